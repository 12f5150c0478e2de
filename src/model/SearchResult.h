/*
 * Pairs a whole conversation with the text snippet that matched, and adds comparison, hashing and
 * JSON conversion.
 */
#pragma once

#include "model/APIJSON.h"
#include "model/Conversation.h"

#include <QString>

#include <optional>

// One search hit; hits in the same conversation share an identity.
struct SearchResult {
    Conversation conversation{};
    QString snippet{};
    std::optional<QString> messageId{};

    // Returns a reference into this result, so it must not be kept after the result is gone.
    const QString& id() const { return conversation.id; }
};

bool operator==(const SearchResult& a, const SearchResult& b);
size_t qHash(const SearchResult& result, size_t seed = 0);

template <> struct JsonReader<SearchResult> {
    static Decoded<SearchResult> read(const simdjson::dom::element& value);
};
template <> struct JsonWriter<SearchResult> {
    static QJsonValue write(const SearchResult& result);
};
