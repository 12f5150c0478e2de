/*
 * Declares a conversation and its rating together with their comparison, hashing and JSON forms.
 * Members that may be missing on the wire are optionals, so absence survives reading, comparing
 * and writing. Each record can be read as a new value or into an existing object.
 */
#pragma once

#include "model/APIJSON.h"
#include "model/Enums.h"
#include "model/Visitor.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct Rating {
    // The 0 only stands until a read succeeds, since the reader requires a score.
    qint64 score = 0;
    std::optional<QString> comment{};
};

// Its core (id, product, visitor name and e-mail, status) must read or the conversation is refused.
struct Conversation {
    QString id{};
    QString productId{};
    Visitor visitor{};
    ConversationStatus status = ConversationStatus::Open;
    // Absent differs from an empty id, both in comparisons and in the hash.
    std::optional<QString> assigneeId{};
    std::optional<QDateTime> assignedAt{};
    std::optional<QDateTime> snoozedUntil{};
    std::optional<QDateTime> lastMessageAt{};
    std::optional<QString> lastMessagePreview{};
    // Absent and 0 are different values: a conversation without a count does not equal one whose
    // count is 0.
    std::optional<qint64> visitorUnread{};
    std::optional<qint64> agentUnread{};
    std::optional<QDateTime> visitorLastReadAt{};
    std::optional<QDateTime> agentLastReadAt{};
    std::optional<Rating> rating{};
    std::optional<QDateTime> createdAt{};
};

bool operator==(const Rating& a, const Rating& b);
bool operator==(const Conversation& a, const Conversation& b);
size_t qHash(const Rating& rating, size_t seed = 0);
size_t qHash(const Conversation& conversation, size_t seed = 0);

template <> struct JsonReader<Rating> {
    static Decoded<Rating> read(const simdjson::dom::element& value);
    static bool readInto(Rating& out, const simdjson::dom::element& value);
};
template <> struct JsonReader<Conversation> {
    static Decoded<Conversation> read(const simdjson::dom::element& value);
    static bool readInto(Conversation& out, const simdjson::dom::element& value);
};
template <> struct JsonWriter<Rating> {
    static QJsonValue write(const Rating& rating);
};
template <> struct JsonWriter<Conversation> {
    static QJsonValue write(const Conversation& conversation);
};
