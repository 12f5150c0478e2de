/*
 * Compares, hashes, reads and writes conversations and their ratings. Equality and hash share one
 * tuple per record, and both forms of reading share one member table per record, so neither pair
 * can drift apart. A conversation reaches its visitor and rating through those types' own
 * operators, hashes, readers and writers.
 */
#include "model/Conversation.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
// Both overloads return references into their argument, which must outlive the tuple.
auto fields(const Rating& r)
{
    return std::tie(r.score, r.comment);
}
auto fields(const Conversation& c)
{
    // The order decides which member is compared first: a differing id ends the comparison before
    // the other members are looked at. It also fixes the hash, since each member is mixed into the
    // seed left by the one before.
    return std::tie(c.id, c.productId, c.visitor, c.status, c.assigneeId, c.assignedAt, c.snoozedUntil,
                    c.lastMessageAt, c.lastMessagePreview, c.visitorUnread, c.agentUnread,
                    c.visitorLastReadAt, c.agentLastReadAt, c.rating, c.createdAt);
}
} // namespace

bool operator==(const Rating& a, const Rating& b)
{
    // A conversation's equality ends up here for its rating when both sides have one, so comments
    // are compared as canonically equivalent text there too.
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const Conversation& a, const Conversation& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const Rating& rating, size_t seed)
{
    // Hashing a conversation calls this with the default seed 0 and then mixes the result into its
    // own running seed.
    return ModelEquality::hashFields(fields(rating), seed);
}
size_t qHash(const Conversation& conversation, size_t seed)
{
    return ModelEquality::hashFields(fields(conversation), seed);
}

namespace {
using namespace JsonRead;

// A rating without a comment is still complete, but one without a score is not.
constexpr auto ratingMembers =
    members<Rating>(required<&Rating::score>("score"), optional<&Rating::comment>("comment"));

// Built at compile time and used by read and readInto alike, so a member added here reaches both.
// productId and assigneeId are the ones read through SharedText: many conversations of a list can
// carry the same value there, unlike _id.
constexpr auto conversationMembers = members<Conversation>(
    required<&Conversation::id>("_id"), required<&Conversation::productId, SharedText>("productId"),
    required<&Conversation::visitor>("visitor"), required<&Conversation::status>("status"),
    optional<&Conversation::assigneeId, SharedText>("assigneeId"),
    optional<&Conversation::assignedAt>("assignedAt"), optional<&Conversation::snoozedUntil>("snoozedUntil"),
    optional<&Conversation::lastMessageAt>("lastMessageAt"),
    optional<&Conversation::lastMessagePreview>("lastMessagePreview"),
    optional<&Conversation::visitorUnread>("visitorUnread"),
    optional<&Conversation::agentUnread>("agentUnread"),
    optional<&Conversation::visitorLastReadAt>("visitorLastReadAt"),
    optional<&Conversation::agentLastReadAt>("agentLastReadAt"), optional<&Conversation::rating>("rating"),
    optional<&Conversation::createdAt>("createdAt"));
} // namespace

Decoded<Rating> JsonReader<Rating>::read(const simdjson::dom::element& value)
{
    return ratingMembers.read(value);
}
// Fills an object the caller already has and answers with a bool, so the message and path that
// read gives for a failure are not available here.
bool JsonReader<Rating>::readInto(Rating& out, const simdjson::dom::element& value)
{
    return ratingMembers.readInto(out, value);
}

Decoded<Conversation> JsonReader<Conversation>::read(const simdjson::dom::element& value)
{
    return conversationMembers.read(value);
}
// Goes through the same table as read, so the same members are required in both.
bool JsonReader<Conversation>::readInto(Conversation& out, const simdjson::dom::element& value)
{
    return conversationMembers.readInto(out, value);
}

QJsonValue JsonWriter<Rating>::write(const Rating& rating)
{
    return JsonObjectWriter().add(u"score", rating.score).addIfPresent(u"comment", rating.comment).object();
}

QJsonValue JsonWriter<Conversation>::write(const Conversation& c)
{
    // An absent optional is left out, while an unread count of 0 is present and is written as 0.
    return JsonObjectWriter()
        .add(u"_id", c.id)
        .add(u"productId", c.productId)
        .add(u"visitor", c.visitor)
        .add(u"status", c.status)
        .addIfPresent(u"assigneeId", c.assigneeId)
        .addIfPresent(u"assignedAt", c.assignedAt)
        .addIfPresent(u"snoozedUntil", c.snoozedUntil)
        .addIfPresent(u"lastMessageAt", c.lastMessageAt)
        .addIfPresent(u"lastMessagePreview", c.lastMessagePreview)
        .addIfPresent(u"visitorUnread", c.visitorUnread)
        .addIfPresent(u"agentUnread", c.agentUnread)
        .addIfPresent(u"visitorLastReadAt", c.visitorLastReadAt)
        .addIfPresent(u"agentLastReadAt", c.agentLastReadAt)
        .addIfPresent(u"rating", c.rating)
        .addIfPresent(u"createdAt", c.createdAt)
        .object();
}
