#pragma once

// The one JSON reader and the one JSON writer of the client, plus the wire form of timestamps.
// Records plug in by specialising JsonReader<T> (model/JsonRead.h) and JsonWriter<T> (model/JsonWrite.h).

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

namespace simdjson::dom {
class element;
}

// What went wrong and where: path reads like "conversations[3].visitor.email" (empty for the root).
struct DecodeError {
    QString message;
    QString path;
};

// Writing fails on text that is not valid UTF-16 (an unpaired surrogate), which would otherwise be replaced
// silently, and on a timestamp that has no wire form (invalid, or outside the years 0000 to 9999).
struct EncodeError {
    QString message;
};

template <class T> using Decoded = std::expected<T, DecodeError>;

// Specialise with: static Decoded<T> read(const simdjson::dom::element& value);
// The error's path is relative to value; containers prefix their member name or index.
template <class T> struct JsonReader;

// Specialise with: static QJsonValue write(const T& value);
template <class T> struct JsonWriter;

namespace APIJSON {

namespace detail {
using ReadInto = std::optional<DecodeError> (*)(const simdjson::dom::element& root, void* out);
std::optional<DecodeError> parseAndRead(QByteArrayView utf8json, ReadInto read, void* out);
std::expected<QByteArray, EncodeError> serialize(const QJsonValue& value);
} // namespace detail

// Safe to call from any number of threads at once.
template <class T> Decoded<T> decode(QByteArrayView utf8json)
{
    std::optional<T> result;
    auto readInto = [](const simdjson::dom::element& root, void* out) -> std::optional<DecodeError> {
        Decoded<T> read = JsonReader<T>::read(root);
        if (!read)
            return std::move(read.error());
        static_cast<std::optional<T>*>(out)->emplace(std::move(*read));
        return std::nullopt;
    };
    if (auto error = detail::parseAndRead(utf8json, readInto, &result))
        return std::unexpected(std::move(*error));
    return std::move(*result);
}

// Compact UTF-8 JSON.
template <class T> std::expected<QByteArray, EncodeError> encode(const T& value)
{
    return detail::serialize(JsonWriter<T>::write(value));
}

// UTC, whole seconds (cut back, never rounded up), designator "Z": 2024-05-01T10:20:30Z. Absent for an
// invalid time and for one outside the years 0000 to 9999, which the form cannot hold.
std::optional<QString> writeTimestamp(const QDateTime& time);

// 2024-05-01T10:20:30.123Z, 2024-05-01T10:20:30Z or with an offset such as +02:00; the result is in UTC
// with millisecond precision (further fraction digits are cut).
std::optional<QDateTime> readTimestamp(QStringView text);

} // namespace APIJSON
