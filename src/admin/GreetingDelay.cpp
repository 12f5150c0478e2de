/*
 * Checks the characters itself before converting, because toLongLong() alone would also accept
 * surrounding spaces.
 */
#include "admin/GreetingDelay.h"

#include <QString>

qint64 greetingDelayValue(QStringView typed)
{
    QStringView digits = typed;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    // Fails on overflow: 9223372036854775808, one above the maximum, reads as 0.
    const qint64 value = typed.toLongLong(&ok, 10);
    return ok ? value : 0;
}
