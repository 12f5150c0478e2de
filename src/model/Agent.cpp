/*
 * Compares, hashes, reads and writes agent accounts. Equality and hash both go through one tuple
 * of the members, so equal agents hash alike, and reader and writer use the same JSON member
 * names.
 */
#include "model/Agent.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
// The tuple refers into a and must not outlive it. A member left out here would be ignored by
// equality and hash alike.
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
    using namespace JsonRead;
    return object<Agent>(value, required<&Agent::id>("_id"), required<&Agent::name>("name"),
                         optional<&Agent::email>("email"), required<&Agent::role>("role"),
                         optional<&Agent::productIds>("productIds"),
                         lenient<&Agent::notifyMode>("notifyMode"),
                         optional<&Agent::mutedConversationIds>("mutedConversationIds"));
}

QJsonValue JsonWriter<Agent>::write(const Agent& agent)
{
    // email is no optional, so an agent read without one is written back with an empty text
    // instead of no member.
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
