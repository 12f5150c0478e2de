/*
 * Gives each reply shape a struct and a JsonReader specialisation, so that APIJSON::decode can be
 * called with the envelope type and hands back finished records. The specialisation has to be
 * visible where decode is used, as the general JsonReader has no body. For the same reason encode
 * does not compile for these types: they have no JsonWriter.
 */
#pragma once

// The reply envelopes of the REST interface. Every member is required; list members must be arrays whose
// elements that fail to read are dropped. Only read.

#include "model/APIJSON.h"
#include "model/Agent.h"
#include "model/CannedResponse.h"
#include "model/Conversation.h"
#include "model/Message.h"
#include "model/Product.h"
#include "model/SearchResult.h"

#include <QList>
#include <QString>

struct LoginResponse {
    // Required, so an empty token after a successful decode means the server sent an empty text.
    QString token{};
    Agent agent{};
};

struct MeResponse {
    Agent agent{};
    // Can be empty either because the array was empty or because none of its elements could be
    // read; the two cases look the same here.
    QList<Product> products{};
};

struct ConversationsResponse {
    QList<Conversation> conversations{};
};

// One conversation together with its messages; ConversationResponse is the form that carries the
// conversation alone.
struct ConversationDetailResponse {
    Conversation conversation{};
    QList<Message> messages{};
};

struct ConversationResponse {
    Conversation conversation{};
};

struct MessageResponse {
    Message message{};
};

// An empty list is a successful reply, while a reply without "results" is a DecodeError.
struct SearchResponse {
    QList<SearchResult> results{};
};

struct ProductsResponse {
    QList<Product> products{};
};

struct AgentsResponse {
    QList<Agent> agents{};
};

struct AgentResponse {
    Agent agent{};
};

// The member has the same name as on the wire, "canned".
struct CannedResponsesResponse {
    QList<CannedResponse> canned{};
};

// These specialisations offer only read, without the readInto that Conversation has, so an
// envelope is always returned as a new value.
template <> struct JsonReader<LoginResponse> {
    static Decoded<LoginResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<MeResponse> {
    static Decoded<MeResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<ConversationsResponse> {
    static Decoded<ConversationsResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<ConversationDetailResponse> {
    static Decoded<ConversationDetailResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<ConversationResponse> {
    static Decoded<ConversationResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<MessageResponse> {
    static Decoded<MessageResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<SearchResponse> {
    static Decoded<SearchResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<ProductsResponse> {
    static Decoded<ProductsResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<AgentsResponse> {
    static Decoded<AgentsResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<AgentResponse> {
    static Decoded<AgentResponse> read(const simdjson::dom::element& value);
};
template <> struct JsonReader<CannedResponsesResponse> {
    static Decoded<CannedResponsesResponse> read(const simdjson::dom::element& value);
};
