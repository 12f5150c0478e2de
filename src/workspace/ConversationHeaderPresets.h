#pragma once

#include <QDateTime>
#include <QTimeZone>

// The snooze presets of the actions menu, in the given time zone, correct across a change of its
// UTC offset.
namespace SnoozePresets {

// 09:00 on the calendar day after `now`'s day. In a gap, the first time after it; when 09:00 occurs
// twice, its first occurrence.
QDateTime tomorrowMorning(const QDateTime& now, const QTimeZone& zone);
// Three calendar days after `now`, at the same time of day, resolved as above.
QDateTime threeDaysOut(const QDateTime& now, const QTimeZone& zone);
// The first instant whose local time in `zone` is `date` at `time`; in a gap, the gap's end.
QDateTime resolveLocal(QDate date, QTime time, const QTimeZone& zone);

} // namespace SnoozePresets
