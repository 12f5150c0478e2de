/*
 * Holds a chat message and its optional attachment as plain values, with the comparison, hashing
 * and JSON hooks other model code needs. JsonReader and JsonWriter are specialised per type, so
 * that a message's attachment goes through the attachment's own specialisations.
 */
#pragma once

#include "model/APIJSON.h"
#include "model/Enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Each member is optional, which keeps a missing value apart from an empty text or a size of 0.
struct Attachment {
    std::optional<QString> fileId{};
    std::optional<QString> name{};
    std::optional<QString> mime{};
    std::optional<qint64> size{};
    std::optional<AttachmentKind> kind{};
    std::optional<QString> url{}; // may be relative to the server's base URL
};

struct Message {
    QString id{};
    QString conversationId{};
    // The default only serves a message built in code; the reader requires a sender.
    MessageSender sender = MessageSender::Visitor;
    std::optional<QString> agentId{};
    std::optional<MessageVia> via{};
    std::optional<QList<QString>> mentions{};
    QString body{};
    std::optional<Attachment> attachment{};
    std::optional<QDateTime> createdAt{};
};

bool operator==(const Attachment& a, const Attachment& b);
bool operator==(const Message& a, const Message& b);
size_t qHash(const Attachment& attachment, size_t seed = 0);
size_t qHash(const Message& message, size_t seed = 0);

template <> struct JsonReader<Attachment> {
    static Decoded<Attachment> read(const simdjson::dom::element& value);
    // Reads into an object the caller already owns; the result tells only whether it worked.
    static bool readInto(Attachment& out, const simdjson::dom::element& value);
};
template <> struct JsonReader<Message> {
    static Decoded<Message> read(const simdjson::dom::element& value);
    static bool readInto(Message& out, const simdjson::dom::element& value);
};
template <> struct JsonWriter<Attachment> {
    static QJsonValue write(const Attachment& attachment);
};
template <> struct JsonWriter<Message> {
    static QJsonValue write(const Message& message);
};
