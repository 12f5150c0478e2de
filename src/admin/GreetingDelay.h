#pragma once

#include <QStringView>

// The greeting delay as typed, read as a signed decimal integer: an optional sign and one or more
// ASCII digits, nothing else, inside the 64-bit range. Anything else reads as 0.
qint64 greetingDelayValue(QStringView typed);
