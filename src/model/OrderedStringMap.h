#pragma once

#include "model/APIJSON.h"

#include <QList>
#include <QString>

// A visitor's custom data: text pairs in the order the server sent them (sorted by key when the JSON
// reader does not keep member order). Numbers and booleans become text; null, objects and arrays are
// dropped.
struct OrderedStringMap {
    struct Pair {
        QString key{};
        QString value{};

        const QString& id() const { return key; }
    };

    QList<Pair> pairs{};
};

bool operator==(const OrderedStringMap::Pair& a, const OrderedStringMap::Pair& b);
bool operator==(const OrderedStringMap& a, const OrderedStringMap& b);
size_t qHash(const OrderedStringMap::Pair& pair, size_t seed = 0);
size_t qHash(const OrderedStringMap& map, size_t seed = 0);

template <> struct JsonReader<OrderedStringMap::Pair> {
    static Decoded<OrderedStringMap::Pair> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<OrderedStringMap> {
    static Decoded<OrderedStringMap> read(const simdjson::dom::element& value);
    static bool readInto(OrderedStringMap& out, const simdjson::dom::element& value);
};
template <> struct JsonWriter<OrderedStringMap::Pair> {
    static QJsonValue write(const OrderedStringMap::Pair& pair);
};
template <> struct JsonWriter<OrderedStringMap> {
    static QJsonValue write(const OrderedStringMap& map);
};
