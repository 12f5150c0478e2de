#include "model/Agent.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
auto fields(const Agent& a)
{
    return std::tie(a.id, a.name, a.email, a.role, a.productIds, a.notifyMode, a.mutedConversationIds);
}
} // namespace

bool operator==(const Agent& a, const Agent& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const Agent& agent, size_t seed)
{
    return ModelEquality::hashFields(fields(agent), seed);
}

Decoded<Agent> JsonReader<Agent>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    Agent agent{
        .id = r.required<QString>("_id"),
        .name = r.required<QString>("name"),
        .email = r.optional<QString>("email").value_or(QString()),
        .role = r.required<AgentRole>("role"),
        .productIds = r.optional<QList<QString>>("productIds"),
        .notifyMode = r.lenient<NotifyMode>("notifyMode"),
        .mutedConversationIds = r.optional<QList<QString>>("mutedConversationIds"),
    };
    return r.finish(std::move(agent));
}

QJsonValue JsonWriter<Agent>::write(const Agent& agent)
{
    return JsonObjectWriter()
        .add(u"_id", agent.id)
        .add(u"name", agent.name)
        .add(u"email", agent.email)
        .add(u"role", agent.role)
        .addIfPresent(u"productIds", agent.productIds)
        .addIfPresent(u"notifyMode", agent.notifyMode)
        .addIfPresent(u"mutedConversationIds", agent.mutedConversationIds)
        .object();
}
