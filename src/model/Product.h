/*
 * Describes a product and the chat widget that belongs to it, as plain values that can be
 * compared, hashed, and read from or written to JSON. Optional members record whether a value was
 * given at all, which a default such as false or an empty text could not show.
 */
#pragma once

#include "model/APIJSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

// An unset enabled is a third state besides true and false, so code using it has to choose what
// absence means.
struct WidgetGreeting {
    std::optional<bool> enabled{};
    std::optional<qint64> delaySeconds{};
    std::optional<QString> text{};
};

// The chat widget's settings; the admin screens write it in a product update.
struct WidgetConfig {
    std::optional<QString> title{};
    std::optional<QString> accentColor{}; // hex text such as "#c2410c"
    std::optional<QString> position{};    // "right" or "left"
    std::optional<WidgetGreeting> greeting{};
};

// The id, name and slug are plain texts because the reader insists on them; an object built in
// code starts with them empty.
struct Product {
    QString id{};
    QString name{};
    QString slug{};
    std::optional<QString> publicKey{};
    // Absent when the product carries no widget object, which differs from a widget whose members
    // are all unset.
    std::optional<WidgetConfig> widget{};
    std::optional<QDateTime> createdAt{};
};

// Equality and the hash of each type must cover the same members, or hashed containers would miss
// equal values.
bool operator==(const WidgetGreeting& a, const WidgetGreeting& b);
bool operator==(const WidgetConfig& a, const WidgetConfig& b);
bool operator==(const Product& a, const Product& b);
size_t qHash(const WidgetGreeting& greeting, size_t seed = 0);
size_t qHash(const WidgetConfig& widget, size_t seed = 0);
size_t qHash(const Product& product, size_t seed = 0);

template <> struct JsonReader<WidgetGreeting> {
    static Decoded<WidgetGreeting> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<WidgetConfig> {
    static Decoded<WidgetConfig> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<Product> {
    static Decoded<Product> read(const simdjson::dom::element& value);
};
template <> struct JsonWriter<WidgetGreeting> {
    static QJsonValue write(const WidgetGreeting& greeting);
};
template <> struct JsonWriter<WidgetConfig> {
    static QJsonValue write(const WidgetConfig& widget);
};
template <> struct JsonWriter<Product> {
    static QJsonValue write(const Product& product);
};
