#pragma once

#include <QDateTime>
#include <QString>

// A date relative to `now` in words, with named days, weeks, months and years where English has
// them ("yesterday", "next week") and unit names written out ("3 minutes ago", "in 2 hours").
// Formatted when a row is drawn; nothing refreshes it on a timer.
QString relativeTime(const QDateTime& date, const QDateTime& now);
