#include "model/Conversation.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
auto fields(const Rating& r)
{
    return std::tie(r.score, r.comment);
}
auto fields(const Conversation& c)
{
    return std::tie(c.id, c.productId, c.visitor, c.status, c.assigneeId, c.assignedAt, c.snoozedUntil,
                    c.lastMessageAt, c.lastMessagePreview, c.visitorUnread, c.agentUnread,
                    c.visitorLastReadAt, c.agentLastReadAt, c.rating, c.createdAt);
}
} // namespace

bool operator==(const Rating& a, const Rating& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const Conversation& a, const Conversation& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const Rating& rating, size_t seed)
{
    return ModelEquality::hashFields(fields(rating), seed);
}
size_t qHash(const Conversation& conversation, size_t seed)
{
    return ModelEquality::hashFields(fields(conversation), seed);
}

Decoded<Rating> JsonReader<Rating>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    Rating rating{
        .score = r.required<qint64>("score"),
        .comment = r.optional<QString>("comment"),
    };
    return r.finish(std::move(rating));
}

Decoded<Conversation> JsonReader<Conversation>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    Conversation conversation{
        .id = r.required<QString>("_id"),
        .productId = r.required<QString>("productId"),
        .visitor = r.required<Visitor>("visitor"),
        .status = r.required<ConversationStatus>("status"),
        .assigneeId = r.optional<QString>("assigneeId"),
        .assignedAt = r.optional<QDateTime>("assignedAt"),
        .snoozedUntil = r.optional<QDateTime>("snoozedUntil"),
        .lastMessageAt = r.optional<QDateTime>("lastMessageAt"),
        .lastMessagePreview = r.optional<QString>("lastMessagePreview"),
        .visitorUnread = r.optional<qint64>("visitorUnread"),
        .agentUnread = r.optional<qint64>("agentUnread"),
        .visitorLastReadAt = r.optional<QDateTime>("visitorLastReadAt"),
        .agentLastReadAt = r.optional<QDateTime>("agentLastReadAt"),
        .rating = r.optional<Rating>("rating"),
        .createdAt = r.optional<QDateTime>("createdAt"),
    };
    return r.finish(std::move(conversation));
}

QJsonValue JsonWriter<Rating>::write(const Rating& rating)
{
    return JsonObjectWriter().add(u"score", rating.score).addIfPresent(u"comment", rating.comment).object();
}

QJsonValue JsonWriter<Conversation>::write(const Conversation& c)
{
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
