/*
 * Reads a realtime event of whatever kind into one flat structure, without checking which members
 * belong to which type.
 */
#include "model/SocketEvent.h"

#include "model/JsonRead.h"

Decoded<SocketEvent> JsonReader<SocketEvent>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // Only the type is required, so code handling an event must check that the members it needs
    // are present.
    return object<SocketEvent>(
        value, required<&SocketEvent::type>("type"), optional<&SocketEvent::conversationId>("conversationId"),
        optional<&SocketEvent::message>("message"), optional<&SocketEvent::conversation>("conversation"),
        optional<&SocketEvent::from>("from"), optional<&SocketEvent::preview>("preview"),
        optional<&SocketEvent::by>("by"), optional<&SocketEvent::at>("at"),
        optional<&SocketEvent::agentId>("agentId"), optional<&SocketEvent::agentName>("agentName"),
        optional<&SocketEvent::agents>("agents"));
}
