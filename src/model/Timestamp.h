#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <string_view>

// Milliseconds since 1970 (UTC) of an internet date-time, with a fraction of a second (any number of digits,
// cut to milliseconds) or without one; the zone is "Z" or an offset such as +02:00. Allocation-free.
std::optional<qint64> parseTimestampMs(std::string_view text);
std::optional<qint64> parseTimestampMs(std::u16string_view text);

// "YYYY-MM-DDTHH:MM:SSZ" of the whole second at or before msecs (UTC); absent outside the years 0000 to 9999.
std::optional<std::array<char, 20>> formatTimestampSecs(qint64 msecs);
