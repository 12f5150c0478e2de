#include "model/APIJSON.h"

#include "model/JsonText.h"
#include "model/ListSplit.h"
#include "model/LongIntegers.h"
#include "model/TextInterner.h"
#include "model/Timestamp.h"

#include <simdjson.h>

namespace APIJSON {

namespace detail {

namespace {

// Smaller documents are parsed whole: what the parser holds for them is small.
constexpr qsizetype splitFrom = 64 * 1024;

// The document read in split form (ListSplit); absent when that form cannot stand for it or the document
// is not JSON somewhere, which the whole parse then reports.
std::optional<std::optional<DecodeError>> readSplit(std::string_view json, ReadInto read, void* out,
                                                    bool anySize)
{
    std::vector<ListSplit::RootList> lists = ListSplit::findRootLists(json, anySize);
    if (lists.empty())
        return std::nullopt;
    ListSplit::Document document(json, std::move(lists));
    simdjson::dom::element root;
    if (!document.parseSkeleton(root))
        return std::nullopt;
    std::optional<DecodeError> error;
    {
        const TextInterner::Scope sharing(json.size());
        error = read(root, out);
    }
    if (document.metInvalid() || !document.validateRest())
        return std::nullopt;
    return error;
}

std::optional<DecodeError> parseWhole(std::string_view json, ReadInto read, void* out)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::error_code code = parser.parse(json.data(), json.size()).get(root);
    if (code == simdjson::NUMBER_ERROR) {
        if (const std::optional<QByteArray> widened =
                widenLongIntegers(QByteArrayView(json.data(), qsizetype(json.size()))))
            code = parser.parse(widened->constData(), std::size_t(widened->size())).get(root);
    }
    if (code == simdjson::DEPTH_ERROR) {
        // Nesting too deep for the parser is not invalid JSON: in a root list it makes only its element
        // unreadable, which the split form tells apart.
        if (std::optional<std::optional<DecodeError>> split = readSplit(json, read, out, true))
            return *split;
    }
    if (code != simdjson::SUCCESS)
        return DecodeError{
            QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(code))),
            QString()};
    const TextInterner::Scope sharing(json.size());
    return read(root, out);
}

} // namespace

std::optional<DecodeError> parseAndRead(QByteArrayView utf8json, ReadInto read, void* out)
{
    // Parsers live for one document, so nothing stays behind once it is read. The parser copies its input
    // with memcpy, which must not get a null pointer even for no bytes.
    const std::string_view json(utf8json.isNull() ? "" : reinterpret_cast<const char*>(utf8json.data()),
                                std::size_t(utf8json.size()));
    if (utf8json.size() >= splitFrom) {
        if (std::optional<std::optional<DecodeError>> split = readSplit(json, read, out, false))
            return *split;
    }
    return parseWhole(json, read, out);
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
