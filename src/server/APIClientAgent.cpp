/*
 * Turns the agent operations into requests: login, conversations, messages, search, preferences
 * and devices. An operation builds its path, query or body struct in a plain function and starts
 * the task through `request` or, with a JSON body, through `send`. Where the caller wants one
 * record out of the reply envelope, `replyMember` awaits that task and moves the member out;
 * `replyRead` keeps only success or the error. The JsonReader and JsonWriter specializations come
 * first because the operations below instantiate them.
 */
#include "server/APIClientPerform.h"
#include "server/JSONValueIgnored.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"

// The teammates reply; its list is strict, unlike the envelopes' lists.
struct APIClient::Response {
    QList<Agent> teammates;
};

// Being a friend of APIClient lets this reader use the private Response. It has to precede
// `teammates`, whose `request` instantiates the decoding.
template <> struct JsonReader<APIClient::Response> {
    static Decoded<APIClient::Response> read(const simdjson::dom::element& value)
    {
        JsonObjectReader r(value);
        APIClient::Response response{.teammates = r.required<QList<Agent>>("teammates")};
        // `required` gives a bare list, not a Decoded, so the result has to go through `finish`. A
        // failed read reaches the caller as "Could not decode server response" with no status.
        return r.finish(std::move(response));
    }
};

namespace {

const APIPath conversationsPath(u"/v1/agent/conversations");

struct LoginBody {
    QString email;
    QString password;
};

struct AssignBody {
    std::optional<QString> agentId;
};

struct SnoozeBody {
    std::optional<QDateTime> until;
};

struct MuteBody {
    bool muted = false;
};

// The optionals let a member be absent, which is not the same as sending false or an empty array.
struct MessageBody {
    QString body;
    std::optional<bool> note;
    std::optional<QList<QString>> mentions;
};

struct PreferencesBody {
    NotifyMode notifyMode = NotifyMode::All;
};

struct DeviceBody {
    QString platform;
    QString apnsToken;
};

} // namespace

template <> struct JsonWriter<LoginBody> {
    static QJsonValue write(const LoginBody& b)
    {
        return JsonObjectWriter().add(u"email", b.email).add(u"password", b.password).object();
    }
};

// Unassigning and ending a snooze send their member as an explicit null.
template <> struct JsonWriter<AssignBody> {
    static QJsonValue write(const AssignBody& b)
    {
        // With `addIfPresent` an unset agent would give an object without "agentId", and the wish
        // to unassign would be lost; here it gives {"agentId":null}.
        return JsonObjectWriter().addOrNull(u"agentId", b.agentId).object();
    }
};

template <> struct JsonWriter<SnoozeBody> {
    static QJsonValue write(const SnoozeBody& b)
    {
        return JsonObjectWriter().addOrNull(u"until", b.until).object();
    }
};

template <> struct JsonWriter<MuteBody> {
    static QJsonValue write(const MuteBody& b) { return JsonObjectWriter().add(u"muted", b.muted).object(); }
};

// A reply "Hi" gives just {"body":"Hi"}. The same text as a note that mentions agent "a1" also has
// "note" as true and "mentions" as ["a1"].
template <> struct JsonWriter<MessageBody> {
    static QJsonValue write(const MessageBody& b)
    {
        return JsonObjectWriter()
            .add(u"body", b.body)
            .addIfPresent(u"note", b.note)
            .addIfPresent(u"mentions", b.mentions)
            .object();
    }
};

template <> struct JsonWriter<PreferencesBody> {
    static QJsonValue write(const PreferencesBody& b)
    {
        return JsonObjectWriter().add(u"notifyMode", b.notifyMode).object();
    }
};

template <> struct JsonWriter<DeviceBody> {
    static QJsonValue write(const DeviceBody& b)
    {
        return JsonObjectWriter().add(u"platform", b.platform).add(u"apnsToken", b.apnsToken).object();
    }
};

APITask<LoginResponse> APIClient::login(QString email, QString password, CancellationToken cancel) const
{
    // Nothing from the reply is stored on the client, which is const here; the caller gets the
    // whole LoginResponse and must keep what it needs for later requests.
    return send<LoginResponse>("POST", APIPath(u"/v1/agent/login"), LoginBody{email, password}, cancel);
}

APITask<MeResponse> APIClient::me(CancellationToken cancel) const
{
    return request<MeResponse>("GET", APIPath(u"/v1/agent/me"), {}, cancel);
}

APITask<QList<Conversation>> APIClient::conversations(std::optional<QString> productId,
                                                      std::optional<ConversationStatus> status,
                                                      std::optional<QString> assignee, bool includeSnoozed,
                                                      CancellationToken cancel) const
{
    // Only filters that are set become query items. With the assignee "a1", `includeSnoozed` true
    // and the rest unset, the query holds assignee=a1 and includeSnoozed=true; with no filter at
    // all it stays empty. An optional that holds an empty string still counts as set.
    QList<QueryItem> query;
    if (productId)
        query.append({QStringLiteral("productId"), *productId});
    if (status)
        query.append({QStringLiteral("status"), rawValue(*status)});
    if (assignee)
        query.append({QStringLiteral("assignee"), *assignee});
    // False adds no item, rather than one that says "false".
    if (includeSnoozed)
        query.append({QStringLiteral("includeSnoozed"), QStringLiteral("true")});
    // The envelope lives inside the `replyMember` coroutine, and the member pointer says which
    // part is moved out to the caller. An error passes through with its message and status
    // unchanged.
    return replyMember(request<ConversationsResponse>("GET", conversationsPath, query, cancel),
                       &ConversationsResponse::conversations);
}

APITask<ConversationDetailResponse> APIClient::conversationDetail(QString id, CancellationToken cancel) const
{
    return request<ConversationDetailResponse>("GET", conversationsPath / id, {}, cancel);
}

APITask<QList<CannedResponse>> APIClient::canned(std::optional<QString> productId,
                                                 CancellationToken cancel) const
{
    QList<QueryItem> query;
    if (productId)
        query.append({QStringLiteral("productId"), *productId});
    return replyMember(request<CannedResponsesResponse>("GET", APIPath(u"/v1/agent/canned"), query, cancel),
                       &CannedResponsesResponse::canned);
}

APITask<Conversation> APIClient::closeConversation(QString id, CancellationToken cancel) const
{
    // The path alone says what to do, so the POST has no body: the id "c1" gives
    // /v1/agent/conversations/c1/close.
    return replyMember(request<ConversationResponse>("POST", conversationsPath / id / u"close", {}, cancel),
                       &ConversationResponse::conversation);
}

APITask<Conversation> APIClient::openConversation(QString id, CancellationToken cancel) const
{
    return replyMember(request<ConversationResponse>("POST", conversationsPath / id / u"open", {}, cancel),
                       &ConversationResponse::conversation);
}

APITask<Conversation> APIClient::assign(QString conversationId, std::optional<QString> agentId,
                                        CancellationToken cancel) const
{
    return replyMember(send<ConversationResponse>("POST", conversationsPath / conversationId / u"assign",
                                                  AssignBody{agentId}, cancel),
                       &ConversationResponse::conversation);
}

APITask<Conversation> APIClient::snooze(QString conversationId, std::optional<QDateTime> until,
                                        CancellationToken cancel) const
{
    // Starting and ending a snooze share this path; only the body tells them apart. The time is
    // not compared with the clock here, so one in the past is sent as it is.
    return replyMember(send<ConversationResponse>("POST", conversationsPath / conversationId / u"snooze",
                                                  SnoozeBody{until}, cancel),
                       &ConversationResponse::conversation);
}

APITask<void> APIClient::setMuted(QString conversationId, bool muted, CancellationToken cancel) const
{
    // One path serves both directions because the body carries the wanted state. Calling this
    // twice with the same value repeats the same request and does not toggle.
    return replyRead(send<JSONValueIgnored>("POST", conversationsPath / conversationId / u"mute",
                                            MuteBody{muted}, cancel));
}

APITask<Message> APIClient::sendMessage(QString conversationId, QString body, bool note,
                                        QList<QString> mentions, CancellationToken cancel) const
{
    // A reply never carries "note" or its mentions; a note carries mentions only when there are any.
    MessageBody message{.body = body, .note = std::nullopt, .mentions = std::nullopt};
    // Mentions passed while `note` is false are dropped without an error.
    if (note) {
        message.note = true;
        if (!mentions.isEmpty())
            message.mentions = mentions;
    }
    return replyMember(
        send<MessageResponse>("POST", conversationsPath / conversationId / u"messages", message, cancel),
        &MessageResponse::message);
}

APITask<Agent> APIClient::updatePreferences(NotifyMode notifyMode, CancellationToken cancel) const
{
    return replyMember(send<AgentResponse>("PATCH", APIPath(u"/v1/agent/me/preferences"),
                                           PreferencesBody{notifyMode}, cancel),
                       &AgentResponse::agent);
}

APITask<QList<SearchResult>> APIClient::search(QString query, qint64 limit, CancellationToken cancel) const
{
    // The limit goes out as given, with no range check or default here: 20 becomes limit=20.
    const QList<QueryItem> items{{QStringLiteral("q"), query},
                                 {QStringLiteral("limit"), QString::number(limit)}};
    return replyMember(request<SearchResponse>("GET", APIPath(u"/v1/agent/search"), items, cancel),
                       &SearchResponse::results);
}

APITask<QList<Conversation>> APIClient::visitorConversations(QString email, CancellationToken cancel) const
{
    const QList<QueryItem> items{{QStringLiteral("email"), email}};
    // The reply has the same envelope as that of `conversations`, so a change to
    // ConversationsResponse affects both operations.
    return replyMember(
        request<ConversationsResponse>("GET", APIPath(u"/v1/agent/visitors/conversations"), items, cancel),
        &ConversationsResponse::conversations);
}

APITask<QList<Agent>> APIClient::teammates(CancellationToken cancel) const
{
    return replyMember(request<Response>("GET", APIPath(u"/v1/agent/teammates"), {}, cancel),
                       &Response::teammates);
}

APITask<void> APIClient::registerDevice(QString platform, QString apnsToken, CancellationToken cancel) const
{
    // Success means that the status was 2xx and the reply could be read; its content is dropped.
    return replyRead(send<JSONValueIgnored>("POST", APIPath(u"/v1/agent/devices"),
                                            DeviceBody{platform, apnsToken}, cancel));
}
