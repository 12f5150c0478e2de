#include "model/Envelopes.h"

#include "model/JsonRead.h"

Decoded<LoginResponse> JsonReader<LoginResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    LoginResponse response{.token = r.required<QString>("token"), .agent = r.required<Agent>("agent")};
    return r.finish(std::move(response));
}

Decoded<MeResponse> JsonReader<MeResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    MeResponse response{.agent = r.required<Agent>("agent"), .products = r.lenientList<Product>("products")};
    return r.finish(std::move(response));
}

Decoded<ConversationsResponse> JsonReader<ConversationsResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    ConversationsResponse response{.conversations = r.lenientList<Conversation>("conversations")};
    return r.finish(std::move(response));
}

Decoded<ConversationDetailResponse>
JsonReader<ConversationDetailResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    ConversationDetailResponse response{.conversation = r.required<Conversation>("conversation"),
                                        .messages = r.lenientList<Message>("messages")};
    return r.finish(std::move(response));
}

Decoded<ConversationResponse> JsonReader<ConversationResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    ConversationResponse response{.conversation = r.required<Conversation>("conversation")};
    return r.finish(std::move(response));
}

Decoded<MessageResponse> JsonReader<MessageResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    MessageResponse response{.message = r.required<Message>("message")};
    return r.finish(std::move(response));
}

Decoded<SearchResponse> JsonReader<SearchResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    SearchResponse response{.results = r.lenientList<SearchResult>("results")};
    return r.finish(std::move(response));
}

Decoded<ProductsResponse> JsonReader<ProductsResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    ProductsResponse response{.products = r.lenientList<Product>("products")};
    return r.finish(std::move(response));
}

Decoded<AgentsResponse> JsonReader<AgentsResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    AgentsResponse response{.agents = r.lenientList<Agent>("agents")};
    return r.finish(std::move(response));
}

Decoded<AgentResponse> JsonReader<AgentResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    AgentResponse response{.agent = r.required<Agent>("agent")};
    return r.finish(std::move(response));
}

Decoded<CannedResponsesResponse>
JsonReader<CannedResponsesResponse>::read(const simdjson::dom::element& value)
{
    JsonObjectReader r(value);
    CannedResponsesResponse response{.canned = r.lenientList<CannedResponse>("canned")};
    return r.finish(std::move(response));
}
