/*
 * Answers the agents' requests: signing in, listing and searching conversations, changing them,
 * sending messages and files, and personal settings. Handlers that act on one conversation fetch
 * it with conversationFor(), which applies the access rule of canSee(), and edit the stored object
 * through the pointer they get. Changes to a conversation end in conversationChanged() and new
 * messages in m_push, so the pushed event carries the same JSON as the stored result. The lists
 * are filtered first and then ordered by sortByRecency(). Most handlers dereference call.agent
 * without a test, so it has to be set before they run.
 */
#include "devserver/Api.h"
#include "devserver/Json.h"
#include "devserver/Multipart.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>

using namespace devjson;

namespace {

// 10,485,760 bytes. The check in uploadAttachment() uses a strict comparison, so a file of exactly
// this size is accepted.
constexpr qsizetype maxAttachmentSize = 10 * 1024 * 1024;

// Tries the format with milliseconds first, then the plain ISO one. Text that fits neither gives
// no value, which callers treat as no time at all or as bad input.
std::optional<QDateTime> parseTime(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A snooze ends by itself: once the time has passed this returns false, although snoozedUntil is
// still stored. A missing or unreadable time counts as not snoozed.
bool snoozedNow(const QJsonObject& conversation)
{
    const std::optional<QDateTime> until = parseTime(text(conversation, "snoozedUntil"));
    return until && *until > QDateTime::currentDateTimeUtc();
}

// Newest first by last-message time; conversations without one last.
void sortByRecency(QList<QJsonObject>& list)
{
    // The sort is stable, so conversations with equal times, or with none, keep their order in the
    // input list.
    std::stable_sort(list.begin(), list.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const auto ta = parseTime(text(a, "lastMessageAt"));
        const auto tb = parseTime(text(b, "lastMessageAt"));
        if (ta && tb)
            return *ta > *tb;
        // With at least one time missing, a goes first only if it is the one that has a time. Two
        // without a time compare as equal, which the sort needs for a consistent order.
        return ta.has_value() && !tb.has_value();
    });
}

// Cuts out the match with up to 40 characters before it and 80 after, and marks each cut end with
// an ellipsis. For a body of 200 characters and a match of 5 at 100 it returns characters 60 to
// 184 with an ellipsis on both sides; for a match at 10 it starts at 0 without one.
QString snippetAround(const QString& body, qsizetype at, qsizetype length)
{
    constexpr qsizetype before = 40;
    constexpr qsizetype after = 80;
    const qsizetype start = qMax<qsizetype>(0, at - before);
    const qsizetype end = qMin(body.size(), at + length + after);
    return (start > 0 ? QStringLiteral("…") : QString()) + body.mid(start, end - start) +
           (end < body.size() ? QStringLiteral("…") : QString());
}

} // namespace

// Admins see everything, and so does an agent without a product list. An agent whose list is empty
// sees nothing, so a missing list and an empty one must not be confused.
bool Api::canSee(const DevAgent& agent, const QJsonObject& conversation) const
{
    return agent.isAdmin() || !agent.productIds ||
           agent.productIds->contains(text(conversation, "productId"));
}

QJsonArray Api::visibleProducts(const DevAgent& agent) const
{
    QJsonArray list;
    for (const QJsonObject& product : m_store.products) {
        if (agent.isAdmin() || !agent.productIds || agent.productIds->contains(text(product, "_id")))
            list.append(product);
    }
    return list;
}

// Returns null both for an unknown id and for a conversation the agent may not see, so callers
// answer 404 in either case and do not reveal that it exists. The pointer leads into the store:
// writing through it changes the stored conversation.
QJsonObject* Api::conversationFor(Call& call)
{
    QJsonObject* conversation = m_store.findConversation(call.params.value(0));
    return conversation && canSee(*call.agent, *conversation) ? conversation : nullptr;
}

// Call this after the edit, since it sends the conversation as it stands now, both as a push event
// and as the reply.
HttpReply Api::conversationChanged(const QJsonObject& conversation)
{
    m_push({{QStringLiteral("type"), QStringLiteral("conversation")},
            {QStringLiteral("conversation"), conversation}});
    return jsonReply(200, {{QStringLiteral("conversation"), conversation}});
}

HttpReply Api::login(Call& call)
{
    const QJsonValue email = call.body.value(QLatin1String("email"));
    const QJsonValue password = call.body.value(QLatin1String("password"));
    if (!email.isString() || !password.isString())
        return errorReply(400, QStringLiteral("Email and password are required"));
    DevAgent* agent = m_store.findAgentByEmail(email.toString());
    // An unknown address and a wrong password give the same reply, so it does not tell which
    // addresses have an account.
    if (!agent || agent->password != password.toString())
        return errorReply(401, QStringLiteral("Invalid email or password"));
    return jsonReply(200, {{QStringLiteral("token"), m_store.tokenFor(agent->id)},
                           {QStringLiteral("agent"), agent->toJson()}});
}

HttpReply Api::me(Call& call)
{
    return jsonReply(200, {{QStringLiteral("agent"), call.agent->toJson()},
                           {QStringLiteral("products"), visibleProducts(*call.agent)}});
}

HttpReply Api::conversationList(Call& call)
{
    const RecordedRequest& r = call.request;
    const std::optional<QString> productId = r.queryValue(QStringLiteral("productId"));
    const std::optional<QString> status = r.queryValue(QStringLiteral("status"));
    const std::optional<QString> assignee = r.queryValue(QStringLiteral("assignee"));
    // Only the exact text "true" includes snoozed conversations; an absent parameter or any other
    // value leaves them out.
    const bool includeSnoozed = r.queryValue(QStringLiteral("includeSnoozed")) == QStringLiteral("true");
    if (status && *status != QLatin1String("open") && *status != QLatin1String("closed"))
        return errorReply(400, QStringLiteral("Unknown status"));

    QList<QJsonObject> list;
    for (const QJsonObject& c : m_store.conversations) {
        // The filters add up: a conversation must pass every one that was sent. A filter left out
        // does not restrict the list.
        if (!canSee(*call.agent, c) || (productId && text(c, "productId") != *productId) ||
            (status && text(c, "status") != *status) || (!includeSnoozed && snoozedNow(c)))
            continue;
        if (assignee) {
            // "me" becomes the caller's id and "unassigned" an empty id, which fits conversations
            // whose assigneeId was removed by assign(). Anything else is taken as an agent id, and
            // an unknown one yields an empty list, not an error.
            const QString want = *assignee == QLatin1String("me")           ? call.agent->id
                                 : *assignee == QLatin1String("unassigned") ? QString()
                                                                            : *assignee;
            if (text(c, "assigneeId") != want)
                continue;
        }
        list.append(c);
    }
    sortByRecency(list);
    return jsonReply(200, {{QStringLiteral("conversations"), toArray(list)}});
}

HttpReply Api::conversationDetail(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    const QString id = text(*conversation, "_id");
    return jsonReply(200, {{QStringLiteral("conversation"), *conversation},
                           {QStringLiteral("messages"), toArray(m_store.messages.value(id))}});
}

HttpReply Api::cannedList(Call& call)
{
    const std::optional<QString> productId = call.request.queryValue(QStringLiteral("productId"));
    QJsonArray list;
    for (const QJsonObject& c : m_store.canned) {
        // Responses without a productId belong to all products and are listed for each of them.
        // Without the query parameter the whole list is returned.
        if (!productId || !c.contains(QLatin1String("productId")) || text(c, "productId") == *productId)
            list.append(c);
    }
    return jsonReply(200, {{QStringLiteral("canned"), list}});
}

HttpReply Api::closeConversation(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    conversation->insert(QStringLiteral("status"), QStringLiteral("closed"));
    return conversationChanged(*conversation);
}

HttpReply Api::openConversation(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    conversation->insert(QStringLiteral("status"), QStringLiteral("open"));
    return conversationChanged(*conversation);
}

HttpReply Api::assign(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    const QJsonValue agentId = call.body.value(QLatin1String("agentId"));
    // Only an explicit null removes the assignee. A missing agentId is undefined, not null, and
    // falls through to the 400 below.
    if (agentId.isNull()) {
        conversation->remove(QStringLiteral("assigneeId"));
        // Both members go together, so an unassigned conversation keeps no old assignment time.
        conversation->remove(QStringLiteral("assignedAt"));
        return conversationChanged(*conversation);
    }
    if (!agentId.isString())
        return errorReply(400, QStringLiteral("agentId must be a text or null"));
    if (!m_store.findAgent(agentId.toString()))
        return errorReply(400, QStringLiteral("Unknown agent"));
    conversation->insert(QStringLiteral("assigneeId"), agentId);
    conversation->insert(QStringLiteral("assignedAt"), isoNow());
    return conversationChanged(*conversation);
}

HttpReply Api::snooze(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    const QJsonValue until = call.body.value(QLatin1String("until"));
    // As in assign(), null clears the value while a missing member is refused.
    if (until.isNull()) {
        conversation->remove(QStringLiteral("snoozedUntil"));
        return conversationChanged(*conversation);
    }
    const std::optional<QDateTime> time = until.isString() ? parseTime(until.toString()) : std::nullopt;
    if (!time)
        return errorReply(400, QStringLiteral("until must be an ISO 8601 time or null"));
    // Stores the parsed time as written by isoTime(), not the client's text. A time in the past is
    // accepted, but snoozedNow() then reports the conversation as not snoozed.
    conversation->insert(QStringLiteral("snoozedUntil"), isoTime(*time));
    return conversationChanged(*conversation);
}

HttpReply Api::mute(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    const QJsonValue muted = call.body.value(QLatin1String("muted"));
    if (!muted.isBool())
        return errorReply(400, QStringLiteral("muted must be true or false"));
    QStringList ids = call.agent->mutedConversationIds.value_or(QStringList());
    const QString id = text(*conversation, "_id");
    // Removing the id first keeps it in the list at most once, even when the same conversation is
    // muted twice; unmuting is this removal alone.
    ids.removeAll(id);
    if (muted.toBool())
        ids.append(id);
    call.agent->mutedConversationIds = ids;
    // Called for its push event only; its reply is dropped because this request answers with the
    // mute state. The conversation itself does not change, as the muted ids are kept with the
    // agent.
    conversationChanged(*conversation);
    return jsonReply(200, {{QStringLiteral("muted"), muted},
                           {QStringLiteral("mutedConversationIds"), QJsonArray::fromStringList(ids)}});
}

HttpReply Api::sendMessage(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    const QJsonValue body = call.body.value(QLatin1String("body"));
    const QJsonValue note = call.body.value(QLatin1String("note"));
    const QJsonValue mentions = call.body.value(QLatin1String("mentions"));
    // Text of spaces alone is refused, but an accepted body is stored untrimmed.
    if (!body.isString() || body.toString().trimmed().isEmpty())
        return errorReply(400, QStringLiteral("Message body is required"));
    if (!note.isUndefined() && !note.isBool())
        return errorReply(400, QStringLiteral("note must be true or false"));
    if (!mentions.isUndefined() && !stringList(mentions))
        return errorReply(400, QStringLiteral("mentions must be a list of agent ids"));

    // An absent note gives false, so the message goes out as an ordinary agent message. A null
    // note has already been refused above.
    const bool isNote = note.toBool();
    QJsonObject message{{QStringLiteral("conversationId"), text(*conversation, "_id")},
                        {QStringLiteral("sender"), isNote ? QStringLiteral("note") : QStringLiteral("agent")},
                        {QStringLiteral("agentId"), call.agent->id},
                        {QStringLiteral("via"), QStringLiteral("chat")},
                        {QStringLiteral("body"), body}};
    // Only notes carry mentions, and they always have the member, if need be as an empty list.
    // Mentions sent with an ordinary message are checked but then dropped.
    if (isNote)
        message.insert(QStringLiteral("mentions"), mentions.isArray() ? mentions : QJsonArray());
    // Takes over what the store returns, so the event and the reply both show the stored message
    // and not the draft built above.
    message = m_store.appendMessage(message);
    m_push({{QStringLiteral("type"), QStringLiteral("message")},
            {QStringLiteral("conversationId"), text(message, "conversationId")},
            {QStringLiteral("message"), message}});
    return jsonReply(200, {{QStringLiteral("message"), message}});
}

HttpReply Api::uploadAttachment(Call& call)
{
    QJsonObject* conversation = conversationFor(call);
    if (!conversation)
        return errorReply(404, QStringLiteral("Conversation not found"));
    const std::optional<QByteArray> boundary = multipartBoundary(call.request.header("Content-Type"));
    // A missing boundary and a body that cannot be parsed both end as no value and share one error
    // reply.
    const std::optional<QList<FormPart>> parts =
        boundary ? parseMultipart(call.request.body, *boundary) : std::nullopt;
    if (!parts)
        return errorReply(400, QStringLiteral("Expected a multipart form body"));
    // The first part named "file" that also has a filename is used; a plain form field of that
    // name does not count as an upload.
    const auto filePart = std::find_if(parts->begin(), parts->end(),
                                       [](const FormPart& p) { return p.name == "file" && p.filename; });
    if (filePart == parts->end())
        return errorReply(400, QStringLiteral("No file in upload"));
    if (filePart->data.size() > maxAttachmentSize)
        return errorReply(413, QStringLiteral("Attachments are limited to 10MB."));
    // The flag arrives as form text here, so only a part holding exactly "true" makes the upload a
    // note.
    const bool isNote = std::any_of(parts->begin(), parts->end(),
                                    [](const FormPart& p) { return p.name == "note" && p.data == "true"; });

    const QString fileId = m_store.newId(QStringLiteral("file"));
    const QString name = QString::fromUtf8(*filePart->filename);
    const QByteArray mime =
        filePart->contentType.isEmpty() ? "application/octet-stream" : filePart->contentType;
    // The file is stored before the message is pushed, so the url in the event can already be
    // served.
    m_store.files.insert(fileId, {name, mime, filePart->data});
    // The kind follows from the type's prefix: image/png gives "image", and the
    // application/octet-stream used for an upload without a type gives "file". In the url, both
    // values go into a single arg() call, so an escape such as %20 in the encoded name is not
    // taken for a placeholder.
    const QJsonObject attachment{
        {QStringLiteral("fileId"), fileId},
        {QStringLiteral("name"), name},
        {QStringLiteral("mime"), QString::fromUtf8(mime)},
        {QStringLiteral("size"), qint64(filePart->data.size())},
        {QStringLiteral("kind"),
         mime.startsWith("image/") ? QStringLiteral("image") : QStringLiteral("file")},
        {QStringLiteral("url"),
         QStringLiteral("/files/%1/%2").arg(fileId, QString::fromLatin1(QUrl::toPercentEncoding(name)))}};
    QJsonObject message{{QStringLiteral("conversationId"), text(*conversation, "_id")},
                        {QStringLiteral("sender"), isNote ? QStringLiteral("note") : QStringLiteral("agent")},
                        {QStringLiteral("agentId"), call.agent->id},
                        {QStringLiteral("via"), QStringLiteral("chat")},
                        {QStringLiteral("body"), QString()},
                        {QStringLiteral("attachment"), attachment}};
    message = m_store.appendMessage(message);
    m_push({{QStringLiteral("type"), QStringLiteral("message")},
            {QStringLiteral("conversationId"), text(message, "conversationId")},
            {QStringLiteral("message"), message}});
    return jsonReply(200, {{QStringLiteral("message"), message}});
}

HttpReply Api::file(Call& call)
{
    // The id alone selects the file; the name in the attachment's url plays no part in this
    // lookup.
    const auto it = m_store.files.constFind(call.params.value(0));
    if (it == m_store.files.cend())
        return errorReply(404, QStringLiteral("File not found"));
    return HttpReply::with(200, it->data, it->mime);
}

HttpReply Api::preferences(Call& call)
{
    const QString mode = text(call.body, "notifyMode");
    if (mode != QLatin1String("all") && mode != QLatin1String("mine") && mode != QLatin1String("mentions"))
        return errorReply(400, QStringLiteral("notifyMode must be all, mine or mentions"));
    call.agent->notifyMode = mode;
    return jsonReply(200, {{QStringLiteral("agent"), call.agent->toJson()}});
}

HttpReply Api::search(Call& call)
{
    const QString query = call.request.queryValue(QStringLiteral("q")).value_or(QString()).trimmed();
    if (query.isEmpty())
        return errorReply(400, QStringLiteral("q is required"));
    bool limitOk = false;
    qsizetype limit =
        call.request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("30")).toLongLong(&limitOk);
    // The default of 30 applies only when limit is absent. Text that is no number clears limitOk,
    // so "abc" is refused just like 0 or -5.
    if (!limitOk || limit < 1)
        return errorReply(400, QStringLiteral("limit must be a positive number"));
    // Larger requests are cut without an error: 500 becomes 100.
    limit = qMin<qsizetype>(limit, 100);

    QList<QJsonObject> visible;
    for (const QJsonObject& c : m_store.conversations) {
        if (canSee(*call.agent, c))
            visible.append(c);
    }
    sortByRecency(visible);

    QJsonArray results;
    const auto add = [&](const QJsonObject& conversation, const QString& snippet, const QString& messageId) {
        QJsonObject hit{{QStringLiteral("conversation"), conversation}, {QStringLiteral("snippet"), snippet}};
        if (!messageId.isEmpty())
            hit.insert(QStringLiteral("messageId"), messageId);
        results.append(hit);
    };
    // Hits follow the order of the conversations, newest first. Within one, a match on the
    // visitor's name comes before the messages, which are read from the latest back. Each matching
    // message adds its own hit, so a conversation can appear several times.
    for (const QJsonObject& c : visible) {
        const QJsonObject visitor = c.value(QLatin1String("visitor")).toObject();
        const QString name = text(visitor, "name");
        // A hit on the name passes no message id, so its result has no messageId member.
        if (name.contains(query, Qt::CaseInsensitive))
            add(c, name, {});
        const QList<QJsonObject> thread = m_store.messages.value(text(c, "_id"));
        for (auto m = thread.crbegin(); m != thread.crend(); ++m) {
            const QString body = text(*m, "body");
            const qsizetype at = body.indexOf(query, 0, Qt::CaseInsensitive);
            if (at >= 0)
                add(c, snippetAround(body, at, query.size()), text(*m, "_id"));
        }
    }
    // Trims from the end, so the hits in the most recently active conversations are the ones that
    // stay.
    while (results.size() > limit)
        results.removeLast();
    return jsonReply(200, {{QStringLiteral("results"), results}});
}

HttpReply Api::visitorConversations(Call& call)
{
    const std::optional<QString> email = call.request.queryValue(QStringLiteral("email"));
    if (!email)
        return errorReply(400, QStringLiteral("email is required"));
    QList<QJsonObject> list;
    for (const QJsonObject& c : m_store.conversations) {
        const QString visitorEmail = text(c.value(QLatin1String("visitor")).toObject(), "email");
        // An address that is present but empty yields an empty list. Without this test it would
        // match every visitor whose own address is empty. Case is ignored in the comparison.
        if (!email->isEmpty() && canSee(*call.agent, c) &&
            visitorEmail.compare(*email, Qt::CaseInsensitive) == 0)
            list.append(c);
    }
    sortByRecency(list);
    return jsonReply(200, {{QStringLiteral("conversations"), toArray(list)}});
}

HttpReply Api::teammates(Call&)
{
    QJsonArray list;
    for (const DevAgent& agent : m_store.agents)
        list.append(agent.toJson());
    return jsonReply(200, {{QStringLiteral("teammates"), list}});
}

HttpReply Api::registerDevice(Call& call)
{
    const QJsonValue platform = call.body.value(QLatin1String("platform"));
    const QJsonValue token = call.body.value(QLatin1String("apnsToken"));
    if (!platform.isString() || !token.isString() || token.toString().isEmpty())
        return errorReply(400, QStringLiteral("platform and apnsToken are required"));
    // Removes earlier entries with the same token, whichever agent they belong to, so a device is
    // listed once and under the agent who registered it last.
    m_store.devices.removeIf(
        [&](const QJsonObject& d) { return d.value(QLatin1String("apnsToken")) == token; });
    m_store.devices.append({{QStringLiteral("agentId"), call.agent->id},
                            {QStringLiteral("platform"), platform},
                            {QStringLiteral("apnsToken"), token}});
    return jsonReply(200, {{QStringLiteral("ok"), true}});
}
