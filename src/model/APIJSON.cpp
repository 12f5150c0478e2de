#include "model/APIJSON.h"

#include "model/LongIntegers.h"
#include "model/TextInterner.h"
#include "model/Timestamp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

namespace {

bool isUnpaired(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

std::optional<EncodeError> invalidText(const QJsonValue& value, const QString& path)
{
    const auto error = [&path](const QString& where) {
        return EncodeError{QStringLiteral("Text with an unpaired surrogate at %1")
                               .arg(where.isEmpty() ? QStringLiteral("the root") : where)};
    };
    switch (value.type()) {
    case QJsonValue::String:
        if (isUnpaired(value.toString()))
            return error(path);
        return std::nullopt;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (auto found = invalidText(array.at(i), path + QStringLiteral("[%1]").arg(i)))
                return found;
        }
        return std::nullopt;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString member = path.isEmpty() ? it.key() : path + u'.' + it.key();
            if (isUnpaired(it.key()))
                return error(member);
            if (auto found = invalidText(it.value(), member))
                return found;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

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
    if (auto error = invalidText(value, QString()))
        return std::unexpected(std::move(*error));
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A document holds only an object or an array: write a one-element array and keep its element.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace detail

QString writeTimestamp(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    const qint64 msecs = time.toMSecsSinceEpoch();
    const qint64 secs = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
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
