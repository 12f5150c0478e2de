#include "model/APIJSON.h"

#include "model/JsonText.h"
#include "model/LongIntegers.h"
#include "model/TextInterner.h"
#include "model/Timestamp.h"

#include <simdjson.h>

namespace APIJSON {

namespace detail {

std::optional<DecodeError> parseAndRead(QByteArrayView utf8json, ReadInto read, void* out)
{
    // One parser per thread, reused; a nested decode on the same thread gets a parser of its own so the
    // outer document stays intact. A parser keeps the buffers of the largest document it read until its
    // thread ends (pool threads end after being idle for a while).
    thread_local simdjson::dom::parser shared;
    thread_local bool busy = false;
    std::optional<simdjson::dom::parser> nested;
    simdjson::dom::parser& parser = busy ? nested.emplace() : shared;
    const bool outer = !busy;
    busy = true;

    simdjson::dom::element root;
    // The parser copies its input with memcpy, which must not get a null pointer even for no bytes.
    const char* bytes = utf8json.isNull() ? "" : reinterpret_cast<const char*>(utf8json.data());
    simdjson::error_code code = parser.parse(bytes, std::size_t(utf8json.size())).get(root);
    if (code == simdjson::NUMBER_ERROR) {
        if (const std::optional<QByteArray> widened = widenLongIntegers(utf8json))
            code = parser.parse(widened->constData(), std::size_t(widened->size())).get(root);
    }
    std::optional<DecodeError> error;
    if (code != simdjson::SUCCESS)
        error = DecodeError{
            QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(code))),
            QString()};
    else {
        const TextInterner::Scope sharing(std::size_t(utf8json.size()));
        error = read(root, out);
    }
    if (outer)
        busy = false;
    return error;
}

std::expected<QByteArray, EncodeError> serialize(const QJsonValue& value)
{
    return JsonText::write(value);
}

} // namespace detail

std::optional<QString> writeTimestamp(const QDateTime& time)
{
    if (!time.isValid())
        return std::nullopt;
    const std::optional<std::array<char, 20>> text = formatTimestampSecs(time.toMSecsSinceEpoch());
    if (!text)
        return std::nullopt;
    return QString::fromLatin1(text->data(), qsizetype(text->size()));
}

std::optional<QDateTime> readTimestamp(QStringView text)
{
    const std::optional<qint64> msecs = parseTimestampMs(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    if (!msecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
}

} // namespace APIJSON
