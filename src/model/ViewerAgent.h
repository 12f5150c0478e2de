#pragma once

#include "model/APIJSON.h"

#include <QString>

// An agent who has a conversation open; its id is under "id", not "_id".
struct ViewerAgent {
    QString id{};
    QString name{};
};

bool operator==(const ViewerAgent& a, const ViewerAgent& b);
size_t qHash(const ViewerAgent& viewer, size_t seed = 0);

template <> struct JsonReader<ViewerAgent> {
    static Decoded<ViewerAgent> read(const simdjson::dom::element& value);
};
template <> struct JsonWriter<ViewerAgent> {
    static QJsonValue write(const ViewerAgent& viewer);
};
