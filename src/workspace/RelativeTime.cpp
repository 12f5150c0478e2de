#include "workspace/RelativeTime.h"

#include <cstdlib>

namespace {

constexpr qint64 minute = 60;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;
constexpr qint64 week = 7 * day;
constexpr qint64 month = 30 * day;
constexpr qint64 year = 365 * day;

struct Unit {
    qint64 seconds;
    const char* singular;
    const char* plural;
    const char* last; // the named form for one unit back, or nullptr
    const char* next; // the named form for one unit ahead, or nullptr
};

// Largest first: the distance is told in the largest unit it holds at least once.
constexpr Unit units[] = {
    {year, "year", "years", "last year", "next year"}, {month, "month", "months", "last month", "next month"},
    {week, "week", "weeks", "last week", "next week"}, {day, "day", "days", "yesterday", "tomorrow"},
    {hour, "hour", "hours", nullptr, nullptr},         {minute, "minute", "minutes", nullptr, nullptr},
    {1, "second", "seconds", nullptr, nullptr},
};

} // namespace

QString relativeTime(const QDateTime& date, const QDateTime& now)
{
    const qint64 delta = now.secsTo(date);
    const qint64 distance = std::llabs(delta);
    if (distance < 1)
        return QStringLiteral("now");
    const bool future = delta > 0;
    for (const Unit& unit : units) {
        const qint64 count = distance / unit.seconds;
        if (count < 1)
            continue;
        if (count == 1 && unit.last)
            return QString::fromLatin1(future ? unit.next : unit.last);
        const QString amount =
            QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? unit.singular : unit.plural));
        return future ? QStringLiteral("in %1").arg(amount) : QStringLiteral("%1 ago").arg(amount);
    }
    return QStringLiteral("now");
}
