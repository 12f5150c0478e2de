#include "workspace/ConversationHeaderPresets.h"

#include <QList>

namespace SnoozePresets {

QDateTime resolveLocal(QDate date, QTime time, const QTimeZone& zone)
{
    // Local time as if it were UTC; an instant has it when instant + offset equals it.
    const QDateTime naive(date, time, Qt::UTC);
    QList<int> offsets{zone.offsetFromUtc(naive.addDays(-1)), zone.offsetFromUtc(naive.addDays(1))};
    const QTimeZone::OffsetDataList transitions = zone.transitions(naive.addDays(-2), naive.addDays(2));
    for (const QTimeZone::OffsetData& t : transitions)
        offsets.append(t.offsetFromUtc);
    std::optional<QDateTime> first;
    for (int offset : offsets) {
        const QDateTime instant = naive.addSecs(-offset);
        if (zone.offsetFromUtc(instant) == offset && (!first || instant < *first))
            first = instant;
    }
    if (first)
        return first->toTimeZone(zone);
    // A gap: the local clock jumps over the time; the jump itself is the next time that exists.
    for (const QTimeZone::OffsetData& t : transitions) {
        const int before = zone.offsetFromUtc(t.atUtc.addSecs(-1));
        if (t.atUtc.addSecs(before) <= naive && naive < t.atUtc.addSecs(t.offsetFromUtc))
            return t.atUtc.toTimeZone(zone);
    }
    return QDateTime(date, time, zone);
}

QDateTime tomorrowMorning(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime local = now.toTimeZone(zone);
    return resolveLocal(local.date().addDays(1), QTime(9, 0), zone);
}

QDateTime threeDaysOut(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime local = now.toTimeZone(zone);
    return resolveLocal(local.date().addDays(3), local.time(), zone);
}

} // namespace SnoozePresets
