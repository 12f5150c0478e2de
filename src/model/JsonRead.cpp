/*
 * Turns single JSON values into Qt and C++ scalars and builds the errors for those that do not
 * read. An error starts with an empty path, and each enclosing list or record prefixes its own
 * index or member name as the error travels outwards, so the finished path reads from the root
 * inwards. Integers and dates share one conversion between their exact and quick paths, which
 * keeps the two from disagreeing on what is accepted.
 */
#include "model/JsonRead.h"

#include "model/TextInterner.h"
#include "model/Timestamp.h"

#include <cmath>

namespace JsonRead {

QString text(std::string_view utf8)
{
    return TextInterner::text(utf8);
}

QString ownText(std::string_view utf8)
{
    // The view carries its own length and need not end in a null byte, so the size must be passed.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

namespace {

QString kindName(const simdjson::dom::element& value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::ARRAY:
        return QStringLiteral("array");
    case simdjson::dom::element_type::OBJECT:
        return QStringLiteral("object");
    // The three numeric types share one name, so 2.5 read as an integer reports "Expected integer
    // but found number".
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        return QStringLiteral("number");
    case simdjson::dom::element_type::STRING:
        return QStringLiteral("text");
    case simdjson::dom::element_type::BOOL:
        return QStringLiteral("boolean");
    case simdjson::dom::element_type::NULL_VALUE:
        return QStringLiteral("null");
    }
    return QStringLiteral("unknown");
}

} // namespace

DecodeError typeMismatch(std::string_view expected, const simdjson::dom::element& found)
{
    return {QStringLiteral("Expected %1 but found %2").arg(text(expected), kindName(found)), QString()};
}

DecodeError dataCorrupted(QString description)
{
    return {std::move(description), QString()};
}

DecodeError missingMember()
{
    return {QStringLiteral("Required member is missing"), QString()};
}

DecodeError nullMember()
{
    return {QStringLiteral("Required member is null"), QString()};
}

DecodeError invalidElement()
{
    return {QStringLiteral("Invalid JSON"), QString()};
}

DecodeError elementFault(ListSplit::ElementFault fault)
{
    if (fault == ListSplit::ElementFault::TooDeep)
        return {QStringLiteral("Nested too deeply"), QString()};
    return invalidElement();
}

namespace {
// Puts `head` (a member name or "[i]") in front of the error's path.
DecodeError prefixed(DecodeError error, QString head)
{
    // Builds the path from the inside out. An error at "score" under index 3 of "items" goes from
    // "score" to "[3].score" and then "items[3].score": a dot goes before a name, none before a
    // bracket. An empty path becomes just the head.
    if (!error.path.isEmpty()) {
        if (!error.path.startsWith(u'['))
            head += u'.';
        head += error.path;
    }
    error.path = std::move(head);
    return error;
}
} // namespace

DecodeError atMember(DecodeError error, std::string_view key)
{
    return prefixed(std::move(error), text(key));
}

DecodeError atIndex(DecodeError error, std::size_t index)
{
    return prefixed(std::move(error), QStringLiteral("[%1]").arg(index));
}

} // namespace JsonRead

namespace {
// 5.0 and 1e2 are whole numbers; 2^63 no longer fits. -2^63 as a real is refused too: it is also what an
// integer just below -2^63 (read as a real, see LongIntegers.h) rounds to.
bool wholeNumber(const simdjson::dom::element& value, qint64& out)
{
    // An integer above the signed 64-bit range has type UINT64 in simdjson, so it lands in the
    // default branch and is refused, not wrapped to a negative number.
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        out = value.get_int64().value_unsafe();
        return true;
    case simdjson::dom::element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        // NaN fails the first comparison because it equals nothing, itself included; the
        // infinities pass it and fail a bound. The range must be tested before the cast, which is
        // undefined for a real that does not fit.
        if (std::trunc(number) == number && number > -0x1p63 && number < 0x1p63) {
            out = qint64(number);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
} // namespace

Decoded<qint64> JsonReader<qint64>::read(const simdjson::dom::element& value)
{
    qint64 number = 0;
    if (wholeNumber(value, number))
        return number;
    return std::unexpected(JsonRead::typeMismatch("integer", value));
}

bool JsonReader<qint64>::readInto(qint64& out, const simdjson::dom::element& value)
{
    return wholeNumber(value, out);
}

Decoded<bool> JsonReader<bool>::read(const simdjson::dom::element& value)
{
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS)
        return std::unexpected(JsonRead::typeMismatch("boolean", value));
    return flag;
}

Decoded<QDateTime> JsonReader<QDateTime>::read(const simdjson::dom::element& value)
{
    QDateTime time;
    if (readInto(time, value))
        return time;
    // The quick read fails both for a value that is no text and for text that is no date; fetching
    // the text again tells the two apart for the message.
    std::string_view utf8;
    if (value.get_string().get(utf8) != simdjson::SUCCESS)
        return std::unexpected(JsonRead::typeMismatch("text", value));
    return std::unexpected(
        JsonRead::dataCorrupted(QStringLiteral("Unrecognized date: ") + JsonRead::text(utf8)));
}

bool JsonReader<QDateTime>::readInto(QDateTime& out, const simdjson::dom::element& value)
{
    std::string_view utf8;
    if (value.get_string().get(utf8) != simdjson::SUCCESS)
        return false;
    // The target is assigned only after a successful parse, so a failed read leaves it as it was.
    const std::optional<qint64> msecs = parseTimestampMs(utf8);
    if (msecs)
        out = QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    return msecs.has_value();
}

JsonObjectReader::JsonObjectReader(const simdjson::dom::element& value)
{
    // On failure the object handle stays default-constructed. That holds because the member reads
    // check the stored error before they touch the handle, and finish() then returns this error.
    if (value.get_object().get(m_object) != simdjson::SUCCESS)
        m_error = JsonRead::typeMismatch("object", value);
}
