#include "session/Session.h"

#include "server/SocketClient.h"
#include "session/SessionTimer.h"

namespace {

// Cancels the conversation's pending timer and starts its successor, so a replaced timer never
// removes a newer mark. A timer that fires forgets itself.
void restartTimer(QHash<QString, CancellationToken> Session::*tasks, Session* session,
                  const QString& conversationId, std::chrono::milliseconds delay,
                  std::function<void(Session&)> step)
{
    if (const auto it = (session->*tasks).constFind(conversationId); it != (session->*tasks).constEnd())
        it->cancel();
    const CancellationToken task;
    (session->*tasks).insert(conversationId, task);
    startSessionTimer(session, delay, task,
                      [tasks, conversationId, signal = task.signal(), step = std::move(step)](Session& s) {
                          if (const auto it = (s.*tasks).constFind(conversationId);
                              it != (s.*tasks).constEnd() && it->signal() == signal)
                              (s.*tasks).erase(it);
                          step(s);
                      });
}

void cancelTimer(const QHash<QString, CancellationToken>& tasks, const QString& conversationId)
{
    if (const auto it = tasks.constFind(conversationId); it != tasks.constEnd())
        it->cancel();
}

} // namespace

void Session::sendTyping(const QString& conversationId, const QString& preview)
{
    if (preview.isEmpty()) {
        if (!m_lastTypingSentAt.remove(conversationId))
            return;
        m_socket->sendTyping(conversationId, QString());
        return;
    }
    const QDateTime now = m_now();
    if (const auto last = m_lastTypingSentAt.constFind(conversationId);
        last != m_lastTypingSentAt.constEnd()) {
        // A clock set back gives a negative difference, which counts as too soon.
        if (double(last->msecsTo(now)) / 1000.0 < m_timings.typingThrottle)
            return;
    }
    m_lastTypingSentAt.insert(conversationId, now);
    m_socket->sendTyping(conversationId, preview);
}

void Session::markTyping(const QString& conversationId)
{
    editPresence(
        conversationId, m_typingConversations, [&](auto& ids) { ids.insert(conversationId); },
        &Session::typingConversationsChanged);
    restartTimer(&Session::m_typingClearTasks, this, conversationId, m_timings.typingClear,
                 [conversationId](Session& s) {
                     s.editPresence(
                         conversationId, s.m_typingConversations,
                         [&](auto& ids) { ids.remove(conversationId); },
                         &Session::typingConversationsChanged);
                 });
}

void Session::markPreview(const QString& conversationId, const QString& preview)
{
    editPresence(
        conversationId, m_typingPreviews, [&](auto& previews) { previews.insert(conversationId, preview); },
        &Session::typingPreviewsChanged);
    restartTimer(&Session::m_previewClearTasks, this, conversationId, m_timings.previewClear,
                 [conversationId](Session& s) {
                     s.editPresence(
                         conversationId, s.m_typingPreviews,
                         [&](auto& previews) { previews.remove(conversationId); },
                         &Session::typingPreviewsChanged);
                 });
}

void Session::clearPreview(const QString& conversationId)
{
    cancelTimer(m_previewClearTasks, conversationId);
    editPresence(
        conversationId, m_typingPreviews, [&](auto& previews) { previews.remove(conversationId); },
        &Session::typingPreviewsChanged);
}

void Session::markAgentPreview(const QString& conversationId, const AgentDraft& draft)
{
    editPresence(
        conversationId, m_agentPreviews, [&](auto& drafts) { drafts.insert(conversationId, draft); },
        &Session::agentPreviewsChanged);
    // Every newer draft restarts the timer, so the draft it removes is the one that started it.
    restartTimer(&Session::m_agentPreviewClearTasks, this, conversationId, m_timings.previewClear,
                 [conversationId](Session& s) {
                     s.editPresence(
                         conversationId, s.m_agentPreviews,
                         [&](auto& drafts) { drafts.remove(conversationId); },
                         &Session::agentPreviewsChanged);
                 });
}

void Session::clearAgentPreview(const QString& conversationId, const QString& agentId)
{
    const auto it = m_agentPreviews.constFind(conversationId);
    if (it == m_agentPreviews.constEnd() || it->agentId != agentId)
        return;
    cancelTimer(m_agentPreviewClearTasks, conversationId);
    editPresence(
        conversationId, m_agentPreviews, [&](auto& drafts) { drafts.remove(conversationId); },
        &Session::agentPreviewsChanged);
}
