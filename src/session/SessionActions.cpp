/*
 * Sends an agent's requests to the server as coroutines and folds each reply into the session's
 * held state. A SessionGuard made before the request is tested after the wait, before members are
 * touched, since the session may have moved on meanwhile. Parameters are taken by value so that
 * they live in the coroutine frame across the wait. Failures go to the banner, except in the
 * visitor lookup, which just comes back empty.
 */
#include "session/Session.h"

#include "session/SessionText.h"

QCoro::Task<> Session::loadConversation(QString id)
{
    SessionGuard guard(this);
    // Stamp and held ids are taken before the request goes out; taken after the wait, they would
    // make events handled meanwhile look older than the reply.
    const quint64 since = changeStamp();
    QSet<QString> heldBefore;
    for (const Message& message : m_messages.value(id))
        heldBefore.insert(message.id);
    APIResult<ConversationDetailResponse> detail = co_await api().conversationDetail(id);
    if (!guard)
        co_return;
    if (!detail) {
        showBanner(detail.error().description());
        co_return;
    }
    // Filed under the id asked for, whatever the reply's records say.
    mergeLoadedMessages(id, std::move(detail->messages), heldBefore);
    // If the stamp was 4 at the request and a message event marked 5 during the wait, the held
    // preview and time win over the reply's. Unread is zeroed after the merge, which could
    // otherwise bring back a held count.
    Conversation conversation = withRealtimeChanges(std::move(detail->conversation), since);
    conversation.agentUnread = 0;
    upsert(conversation);
}

QCoro::Task<QList<CannedResponse>> Session::loadCanned(std::optional<QString> productId)
{
    const QString key = productId.value_or(QString());
    // A hit returns without a request. Only successful replies are stored, so a failed load is
    // tried again on the next call.
    if (const auto cached = m_cannedCache.constFind(key); cached != m_cannedCache.constEnd())
        co_return *cached;
    SessionGuard guard(this);
    APIResult<QList<CannedResponse>> canned = co_await api().canned(productId);
    if (!guard)
        co_return {};
    if (!canned) {
        showBanner(canned.error().description());
        co_return {};
    }
    m_cannedCache.insert(key, *canned);
    co_return std::move(*canned);
}

QCoro::Task<> Session::assign(QString conversationId, std::optional<QString> to)
{
    SessionGuard guard(this);
    const APIResult<Conversation> changed = co_await api().assign(conversationId, to);
    if (guard)
        applyConversationReply(changed);
}

QCoro::Task<> Session::snooze(QString conversationId, std::optional<QDateTime> until)
{
    SessionGuard guard(this);
    const APIResult<Conversation> changed = co_await api().snooze(conversationId, until);
    if (guard)
        applyConversationReply(changed);
}

QCoro::Task<> Session::setStatus(ConversationStatus status, QString conversationId)
{
    SessionGuard guard(this);
    // One client held in the frame serves whichever branch runs and outlives the wait.
    const APIClient client = api();
    // Two awaits rather than one on a conditional: GCC 12 miscompiles co_await on a ?: of tasks.
    APIResult<Conversation> changed;
    if (status == ConversationStatus::Closed)
        changed = co_await client.closeConversation(conversationId);
    else
        changed = co_await client.openConversation(conversationId);
    if (guard)
        applyConversationReply(changed);
}

void Session::applyConversationReply(const APIResult<Conversation>& reply)
{
    if (reply)
        upsert(*reply);
    else
        showBanner(reply.error().description());
}

QCoro::Task<> Session::setMuted(QString conversationId, bool muted)
{
    SessionGuard guard(this);
    const APIResult<void> done = co_await api().setMuted(conversationId, muted);
    if (!guard)
        co_return;
    if (!done) {
        showBanner(done.error().description());
        co_return;
    }
    // The muted list as held now, so two quick changes for different conversations both stay.
    if (m_agent) {
        // Removing before appending keeps the id at most once: muting a in [a, b] gives [b, a],
        // and unmuting it gives [b].
        edit(
            m_agent,
            [&](std::optional<Agent>& agent) {
                QList<QString> ids = agent->mutedConversationIds.value_or(QList<QString>{});
                ids.removeAll(conversationId);
                if (muted)
                    ids.append(conversationId);
                agent->mutedConversationIds = std::move(ids);
            },
            &Session::agentChanged);
    }
    cacheIdentity();
}

QCoro::Task<> Session::setNotifyMode(NotifyMode mode)
{
    SessionGuard guard(this);
    APIResult<Agent> agent = co_await api().updatePreferences(mode);
    if (!guard)
        co_return;
    if (!agent) {
        showBanner(agent.error().description());
        co_return;
    }
    // The reply is a whole agent record and replaces the held one, not just its notify mode; the
    // cache is written afterwards so that it stores the new record.
    write(m_agent, std::move(*agent), &Session::agentChanged);
    cacheIdentity();
}

QCoro::Task<QList<Conversation>> Session::visitorConversations(QString email)
{
    const QString address = trimmedText(email);
    if (address.isEmpty())
        co_return {};
    SessionGuard guard(this);
    APIResult<QList<Conversation>> found = co_await api().visitorConversations(address);
    // A failed lookup looks the same to the caller as a visitor without conversations.
    if (!guard || !found)
        co_return {};
    co_return std::move(*found);
}
