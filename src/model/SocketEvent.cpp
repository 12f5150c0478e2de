#include "model/SocketEvent.h"

#include "model/JsonRead.h"

Decoded<SocketEvent> JsonReader<SocketEvent>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    SocketEvent event{
        .type = r.required<QString>("type"),
        .conversationId = r.optional<QString>("conversationId"),
        .message = r.optional<Message>("message"),
        .conversation = r.optional<Conversation>("conversation"),
        .from = r.optional<QString>("from"),
        .preview = r.optional<QString>("preview"),
        .by = r.optional<QString>("by"),
        .at = r.optional<QDateTime>("at"),
        .agentId = r.optional<QString>("agentId"),
        .agentName = r.optional<QString>("agentName"),
        .agents = r.optional<QList<ViewerAgent>>("agents"),
    };
    return r.finish(std::move(event));
}
