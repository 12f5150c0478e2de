// The timestamp reader on any text, and its agreement with the writer.

#include "FuzzCheck.h"

#include "model/APIJSON.h"
#include "model/Timestamp.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<qint64> msecs = parseTimestampMs(text);

    // The same text read as UTF-16 reads the same.
    const QString wide = QString::fromLatin1(text.data(), qsizetype(text.size()));
    const std::optional<QDateTime> time = APIJSON::readTimestamp(wide);
    FUZZ_CHECK(msecs.has_value() == time.has_value());
    if (!msecs)
        return 0;
    FUZZ_CHECK(time->toMSecsSinceEpoch() == *msecs);

    // What is written reads back as the same time cut to the second.
    const std::optional<QString> written = APIJSON::writeTimestamp(*time);
    if (!written)
        return 0;
    const std::optional<QDateTime> back = APIJSON::readTimestamp(*written);
    FUZZ_CHECK(back.has_value());
    const qint64 secs = *msecs / 1000 - (*msecs % 1000 < 0 ? 1 : 0);
    FUZZ_CHECK(back->toMSecsSinceEpoch() == secs * 1000);
    return 0;
}
