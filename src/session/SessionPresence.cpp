/*
 * Holds short-lived marks per conversation and ends them by timer or by event. The mark methods
 * change a map through edit and then call restartTimer, whose step undoes that change after the
 * delay. The clear methods cancel the timer and remove the entry at once, and messageAdded chooses
 * among them by sender. Viewers have no timer: they stay until replaced or cleared.
 */
#include "session/SessionPresence.h"

#include "server/SocketClient.h"
#include "session/SessionTimer.h"

namespace {

// The cancelled token stays in the map, and a conversation without an entry is passed over.
void cancelTimer(const QHash<QString, CancellationToken>& tasks, const QString& conversationId)
{
    if (const auto it = tasks.constFind(conversationId); it != tasks.constEnd())
        it->cancel();
}

} // namespace

SessionPresence::SessionPresence(SocketClient& socket, const SessionTimings& timings,
                                 std::function<QDateTime()> now)
    : m_socket(socket), m_timings(timings), m_now(std::move(now))
{
}

void SessionPresence::restartTimer(Tasks SessionPresence::*tasks, const QString& conversationId,
                                   std::chrono::milliseconds delay,
                                   std::function<void(SessionPresence&)> step)
{
    // This comes before the insert, which overwrites the token through which the old timer can be
    // reached.
    cancelTimer(this->*tasks, conversationId);
    const CancellationToken task;
    (this->*tasks).insert(conversationId, task);
    startSessionTimer(
        this, delay, task,
        [tasks, conversationId, signal = task.signal(), step = std::move(step)](SessionPresence& p) {
            // Only the timer's own entry is erased: the signal tells its token from a successor's
            // under the same id. It goes before the step runs, so a timer the step might start
            // would keep its entry.
            if (const auto it = (p.*tasks).constFind(conversationId);
                it != (p.*tasks).constEnd() && it->signal() == signal)
                (p.*tasks).erase(it);
            step(p);
        });
}

void SessionPresence::sendTyping(const QString& conversationId, const QString& preview)
{
    if (preview.isEmpty()) {
        // An empty preview is sent on only if a typing signal is on record, so repeated empty ones
        // send nothing. Dropping the record also lets the next text go out at once, unthrottled.
        if (!m_lastTypingSentAt.remove(conversationId))
            return;
        m_socket.sendTyping(conversationId, QString());
        return;
    }
    const QDateTime now = m_now();
    // With the default throttle of 1.0, a preview 400 ms after the last gives 0.4 and is dropped,
    // while one after 1000 ms gives 1.0 and is sent. A dropped preview is not kept for later and
    // leaves the recorded time alone, so steady typing still gets through.
    if (const auto last = m_lastTypingSentAt.constFind(conversationId);
        last != m_lastTypingSentAt.constEnd()) {
        // A clock set back gives a negative difference, which counts as too soon.
        if (double(last->msecsTo(now)) / 1000.0 < m_timings.typingThrottle)
            return;
    }
    m_lastTypingSentAt.insert(conversationId, now);
    m_socket.sendTyping(conversationId, preview);
}

void SessionPresence::markTyping(const QString& conversationId)
{
    edit(
        conversationId, m_typingConversations, [&](auto& ids) { ids.insert(conversationId); },
        &SessionPresence::typingConversationsChanged);
    // With the default 4 s, marks at 0 s and 3 s keep the conversation marked until 7 s, as the
    // second call cancels the timer due at 4 s.
    restartTimer(&SessionPresence::m_typingClearTasks, conversationId, m_timings.typingClear,
                 [conversationId](SessionPresence& p) {
                     p.edit(
                         conversationId, p.m_typingConversations,
                         [&](auto& ids) { ids.remove(conversationId); },
                         &SessionPresence::typingConversationsChanged);
                 });
}

void SessionPresence::markPreview(const QString& conversationId, const QString& preview)
{
    edit(
        conversationId, m_typingPreviews, [&](auto& previews) { previews.insert(conversationId, preview); },
        &SessionPresence::typingPreviewsChanged);
    restartTimer(&SessionPresence::m_previewClearTasks, conversationId, m_timings.previewClear,
                 [conversationId](SessionPresence& p) {
                     p.edit(
                         conversationId, p.m_typingPreviews,
                         [&](auto& previews) { previews.remove(conversationId); },
                         &SessionPresence::typingPreviewsChanged);
                 });
}

void SessionPresence::clearPreview(const QString& conversationId)
{
    // Left running, the timer would later signal the removal of a text already gone.
    cancelTimer(m_previewClearTasks, conversationId);
    edit(
        conversationId, m_typingPreviews, [&](auto& previews) { previews.remove(conversationId); },
        &SessionPresence::typingPreviewsChanged);
}

void SessionPresence::markAgentPreview(const QString& conversationId, const AgentDraft& draft)
{
    edit(
        conversationId, m_agentPreviews, [&](auto& drafts) { drafts.insert(conversationId, draft); },
        &SessionPresence::agentPreviewsChanged);
    // Every newer draft restarts the timer, so the draft it removes is the one that started it.
    restartTimer(&SessionPresence::m_agentPreviewClearTasks, conversationId, m_timings.previewClear,
                 [conversationId](SessionPresence& p) {
                     p.edit(
                         conversationId, p.m_agentPreviews,
                         [&](auto& drafts) { drafts.remove(conversationId); },
                         &SessionPresence::agentPreviewsChanged);
                 });
}

void SessionPresence::clearAgentPreview(const QString& conversationId, const QString& agentId)
{
    const auto it = m_agentPreviews.constFind(conversationId);
    // One draft is held per conversation, the newest. If B's draft has replaced A's, a message
    // from A finds B's id here and leaves that draft and its timer alone, without a signal.
    if (it == m_agentPreviews.constEnd() || it->agentId != agentId)
        return;
    cancelTimer(m_agentPreviewClearTasks, conversationId);
    edit(
        conversationId, m_agentPreviews, [&](auto& drafts) { drafts.remove(conversationId); },
        &SessionPresence::agentPreviewsChanged);
}

void SessionPresence::messageAdded(const Message& message, const QString& conversationId)
{
    switch (message.sender) {
    case MessageSender::Visitor:
        cancelTimer(m_typingClearTasks, conversationId);
        edit(
            conversationId, m_typingConversations, [&](auto& ids) { ids.remove(conversationId); },
            &SessionPresence::typingConversationsChanged);
        clearPreview(conversationId);
        break;
    case MessageSender::Agent:
    case MessageSender::Note:
        // Without an agent id there is no telling whose draft the message ends, so the draft is
        // left to its timer.
        if (message.agentId)
            clearAgentPreview(conversationId, *message.agentId);
        break;
    case MessageSender::System:
        break;
    }
}

void SessionPresence::setViewers(const QString& conversationId, const QList<ViewerAgent>& viewers)
{
    // No empty list is stored, so a key in the map means at least one viewer.
    edit(
        conversationId, m_viewers,
        [&](auto& held) {
            if (viewers.isEmpty())
                held.remove(conversationId);
            else
                held.insert(conversationId, viewers);
        },
        &SessionPresence::viewersChanged);
}

void SessionPresence::clear()
{
    // The ids are collected before the maps lose their keys. As a set, they name a conversation
    // once even if it had both a draft and viewers.
    QSet<QString> ids(m_typingPreviews.keyBegin(), m_typingPreviews.keyEnd());
    ids.unite(QSet<QString>(m_agentPreviews.keyBegin(), m_agentPreviews.keyEnd()));
    ids.unite(QSet<QString>(m_viewers.keyBegin(), m_viewers.keyEnd()));
    // Each map is signalled only when it held something.
    const auto empty = [this](auto& map, Signal changed) {
        if (map.isEmpty())
            return;
        map.clear();
        emit(this->*changed)();
    };
    empty(m_typingPreviews, &SessionPresence::typingPreviewsChanged);
    empty(m_agentPreviews, &SessionPresence::agentPreviewsChanged);
    empty(m_viewers, &SessionPresence::viewersChanged);
    // Unlike in edit, the signals by id come last: a listener that reads the maps then finds all
    // three already emptied.
    for (const QString& id : ids)
        emit presenceChanged(id);
}
