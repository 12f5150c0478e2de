#pragma once

#include "model/APIJSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A saved reply, found by typing "/" and its shortcut.
struct CannedResponse {
    QString id{};
    std::optional<QString> productId{}; // absent: applies to all products
    QString shortcut{};
    QString body{};
    std::optional<QDateTime> createdAt{};
};

bool operator==(const CannedResponse& a, const CannedResponse& b);
size_t qHash(const CannedResponse& canned, size_t seed = 0);

template <> struct JsonReader<CannedResponse> {
    static Decoded<CannedResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonWriter<CannedResponse> {
    static QJsonValue write(const CannedResponse& canned);
};
