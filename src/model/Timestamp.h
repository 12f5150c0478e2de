#pragma once

#include <QtGlobal>

#include <optional>
#include <string_view>

// Milliseconds since 1970 (UTC) of an internet date-time, with a fraction of a second (any number of digits,
// cut to milliseconds) or without one; the zone is "Z" or an offset such as +02:00. Allocation-free.
std::optional<qint64> parseTimestampMs(std::string_view text);
std::optional<qint64> parseTimestampMs(std::u16string_view text);
