/*
 * Reads the server's replies by naming, for each envelope, the JSON members it needs and the
 * record member each one fills. The records inside are read by their own JsonReader. Lists go
 * through Lossy, so one bad element costs only itself, whereas a single record that fails to read
 * fails the whole reply.
 */
#include "model/Envelopes.h"

#include "model/JsonRead.h"

Decoded<LoginResponse> JsonReader<LoginResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // An agent without a role fails the login reply, and the error's path then leads through the
    // member name, as in "agent.role".
    return object<LoginResponse>(value, required<&LoginResponse::token>("token"),
                                 required<&LoginResponse::agent>("agent"));
}

Decoded<MeResponse> JsonReader<MeResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // The two members differ in strictness: an unreadable agent refuses the reply, an unreadable
    // product is only missing from the list.
    return object<MeResponse>(value, required<&MeResponse::agent>("agent"),
                              required<&MeResponse::products, Lossy<Product>>("products"));
}

Decoded<ConversationsResponse> JsonReader<ConversationsResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // If the second of three conversations has no _id, the list holds the first and third. If
    // "conversations" itself is missing, decoding fails.
    return object<ConversationsResponse>(
        value, required<&ConversationsResponse::conversations, Lossy<Conversation>>("conversations"));
}

Decoded<ConversationDetailResponse>
JsonReader<ConversationDetailResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // The conversation must read, but messages that do not are dropped, so the list can be shorter
    // than the one sent.
    return object<ConversationDetailResponse>(
        value, required<&ConversationDetailResponse::conversation>("conversation"),
        required<&ConversationDetailResponse::messages, Lossy<Message>>("messages"));
}

Decoded<ConversationResponse> JsonReader<ConversationResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // There is no list to drop it from, so a conversation lacking its core makes the reply an
    // error.
    return object<ConversationResponse>(value, required<&ConversationResponse::conversation>("conversation"));
}

Decoded<MessageResponse> JsonReader<MessageResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    return object<MessageResponse>(value, required<&MessageResponse::message>("message"));
}

Decoded<SearchResponse> JsonReader<SearchResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    return object<SearchResponse>(value, required<&SearchResponse::results, Lossy<SearchResult>>("results"));
}

Decoded<ProductsResponse> JsonReader<ProductsResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    return object<ProductsResponse>(value, required<&ProductsResponse::products, Lossy<Product>>("products"));
}

Decoded<AgentsResponse> JsonReader<AgentsResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // An account without a name or role is left out here, though the same account alone in an
    // AgentResponse would be an error.
    return object<AgentsResponse>(value, required<&AgentsResponse::agents, Lossy<Agent>>("agents"));
}

Decoded<AgentResponse> JsonReader<AgentResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    return object<AgentResponse>(value, required<&AgentResponse::agent>("agent"));
}

Decoded<CannedResponsesResponse>
JsonReader<CannedResponsesResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // The wire member is "canned", not the name of the record type.
    return object<CannedResponsesResponse>(
        value, required<&CannedResponsesResponse::canned, Lossy<CannedResponse>>("canned"));
}
