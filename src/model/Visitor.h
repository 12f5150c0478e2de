/*
 * Declares what is known about a visitor and how it is compared, hashed and converted to and from
 * JSON. A Visitor owns the two identity texts and an optional meta, which in turn holds the
 * location, the pages and the custom data. The context members are optional, so a missing value
 * can be told from an empty one. The functions declared below the records work on whole records,
 * nested ones included.
 */
#pragma once

#include "model/APIJSON.h"
#include "model/OrderedStringMap.h"
#include "model/SharedOptional.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the chat widget reported is read member by member: a member that does not read is absent, so bad
// widget data never hides a conversation.
struct VisitorGeo {
    std::optional<QString> city{};
    std::optional<QString> region{};
    std::optional<QString> country{};
    std::optional<QString> countryCode{};
    std::optional<QString> timezone{};
    std::optional<QString> org{};
};

// One entry of VisitorMeta::pages; a page with no members set is still a valid entry.
struct VisitorPage {
    std::optional<QString> url{};
    std::optional<QString> title{};
    std::optional<QDateTime> at{};
};

// Absent pages and an empty list are different values, in comparison as well as in JSON.
struct VisitorMeta {
    std::optional<QString> url{};
    std::optional<QString> referrer{};
    std::optional<QString> userAgent{};
    std::optional<QString> ip{};
    std::optional<VisitorGeo> geo{};
    std::optional<QString> language{};
    std::optional<QString> screen{};
    // A whole number, independent of geo's timezone, which is text; either can be present without
    // the other.
    std::optional<qint64> timezoneOffset{};
    std::optional<QList<VisitorPage>> pages{}; // one element that is not an object empties the member
    std::optional<OrderedStringMap> data{};
};

struct Visitor {
    // Unlike the context members these are not optional: a visitor without either in its JSON does
    // not read, but an empty text is accepted.
    QString name{};
    QString email{};
    // Present but not an object fails the visitor. Shared between copies: it is most of a record.
    SharedOptional<VisitorMeta> meta{};
};

bool operator==(const VisitorGeo& a, const VisitorGeo& b);
bool operator==(const VisitorPage& a, const VisitorPage& b);
bool operator==(const VisitorMeta& a, const VisitorMeta& b);
bool operator==(const Visitor& a, const Visitor& b);
size_t qHash(const VisitorGeo& geo, size_t seed = 0);
size_t qHash(const VisitorPage& page, size_t seed = 0);
size_t qHash(const VisitorMeta& meta, size_t seed = 0);
size_t qHash(const Visitor& visitor, size_t seed = 0);

// These specialisations must be declared before code that reads or writes the records, or that
// code would instantiate the primary templates instead.
template <> struct JsonReader<VisitorGeo> {
    static Decoded<VisitorGeo> read(const simdjson::dom::element& value);
    static bool readInto(VisitorGeo& out, const simdjson::dom::element& value);
};
template <> struct JsonReader<VisitorPage> {
    static Decoded<VisitorPage> read(const simdjson::dom::element& value);
    static bool readInto(VisitorPage& out, const simdjson::dom::element& value);
};
template <> struct JsonReader<VisitorMeta> {
    static Decoded<VisitorMeta> read(const simdjson::dom::element& value);
    static bool readInto(VisitorMeta& out, const simdjson::dom::element& value);
};
template <> struct JsonReader<Visitor> {
    static Decoded<Visitor> read(const simdjson::dom::element& value);
    static bool readInto(Visitor& out, const simdjson::dom::element& value);
};
template <> struct JsonWriter<VisitorGeo> {
    static QJsonValue write(const VisitorGeo& geo);
};
template <> struct JsonWriter<VisitorPage> {
    static QJsonValue write(const VisitorPage& page);
};
template <> struct JsonWriter<VisitorMeta> {
    static QJsonValue write(const VisitorMeta& meta);
};
template <> struct JsonWriter<Visitor> {
    static QJsonValue write(const Visitor& visitor);
};
