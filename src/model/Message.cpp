/*
 * Compares, hashes, reads and writes chat messages and their attachments. Equality and hashing
 * both go through the tuples that fields() builds, so they cover the same members. Reading goes
 * through one constant member table per type, which serves both read and readInto, while writing
 * names the JSON keys again. A new member therefore has to be added in three places: the tuple,
 * the table and the writer.
 */
#include "model/Message.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
auto fields(const Attachment& a)
{
    // The tuple holds references into the attachment, so it must not outlive it; the callers here
    // use it up within one expression.
    return std::tie(a.fileId, a.name, a.mime, a.size, a.kind, a.url);
}
auto fields(const Message& m)
{
    // A member left out here would be ignored by both equality and hashing, and two messages
    // differing only in it would count as the same.
    return std::tie(m.id, m.conversationId, m.sender, m.agentId, m.via, m.mentions, m.body, m.attachment,
                    m.createdAt);
}
} // namespace

bool operator==(const Attachment& a, const Attachment& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const Message& a, const Message& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const Attachment& attachment, size_t seed)
{
    return ModelEquality::hashFields(fields(attachment), seed);
}
size_t qHash(const Message& message, size_t seed)
{
    return ModelEquality::hashFields(fields(message), seed);
}

namespace {
using namespace JsonRead;

// All members are optional, so an attachment object that lacks some of these keys still reads.
constexpr auto attachmentMembers =
    members<Attachment>(optional<&Attachment::fileId>("fileId"), optional<&Attachment::name>("name"),
                        optional<&Attachment::mime, SharedText>("mime"), optional<&Attachment::size>("size"),
                        optional<&Attachment::kind>("kind"), optional<&Attachment::url>("url"));

// The id, conversation, sender and body are required; the rest may be missing. The id is stored
// under "_id" in JSON, here and in the writer.
constexpr auto messageMembers = members<Message>(
    required<&Message::id>("_id"), required<&Message::conversationId, SharedText>("conversationId"),
    required<&Message::sender>("sender"), optional<&Message::agentId, SharedText>("agentId"),
    optional<&Message::via>("via"), optional<&Message::mentions>("mentions"),
    required<&Message::body>("body"), optional<&Message::attachment>("attachment"),
    optional<&Message::createdAt>("createdAt"));
} // namespace

Decoded<Attachment> JsonReader<Attachment>::read(const simdjson::dom::element& value)
{
    return attachmentMembers.read(value);
}
bool JsonReader<Attachment>::readInto(Attachment& out, const simdjson::dom::element& value)
{
    return attachmentMembers.readInto(out, value);
}

Decoded<Message> JsonReader<Message>::read(const simdjson::dom::element& value)
{
    return messageMembers.read(value);
}
// Fills an existing message and reports failure only as false; read is the one that returns a
// Decoded, which can carry the error.
bool JsonReader<Message>::readInto(Message& out, const simdjson::dom::element& value)
{
    return messageMembers.readInto(out, value);
}

QJsonValue JsonWriter<Attachment>::write(const Attachment& attachment)
{
    return JsonObjectWriter()
        .addIfPresent(u"fileId", attachment.fileId)
        .addIfPresent(u"name", attachment.name)
        .addIfPresent(u"mime", attachment.mime)
        .addIfPresent(u"size", attachment.size)
        .addIfPresent(u"kind", attachment.kind)
        .addIfPresent(u"url", attachment.url)
        .object();
}

// The keys must match those in messageMembers, or a written message would not read back the same.
QJsonValue JsonWriter<Message>::write(const Message& message)
{
    return JsonObjectWriter()
        .add(u"_id", message.id)
        .add(u"conversationId", message.conversationId)
        .add(u"sender", message.sender)
        .addIfPresent(u"agentId", message.agentId)
        .addIfPresent(u"via", message.via)
        .addIfPresent(u"mentions", message.mentions)
        .add(u"body", message.body)
        .addIfPresent(u"attachment", message.attachment)
        .addIfPresent(u"createdAt", message.createdAt)
        .object();
}
