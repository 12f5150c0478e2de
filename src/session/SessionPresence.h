#pragma once

#include "model/Message.h"
#include "model/ViewerAgent.h"
#include "server/Cancellation.h"
#include "session/SessionTimings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class SocketClient;

// The store's live presence per conversation: the visitor's typing mark and live text, one
// teammate's draft and the teammates viewing it, each mark with the timer that ends it, and the
// throttle of the agent's own typing signal. The store owns it and forwards its state and signals.
//
// Every change is signalled, even one that changes nothing, first by conversation id and then as
// the whole map's change. The task maps are never pruned: an entry stays until its conversation
// gets a new timer.
class SessionPresence : public QObject {
    Q_OBJECT

public:
    // A teammate's unsent reply, shown live.
    struct AgentDraft {
        QString agentId;
        QString agentName; // "" when the event named nobody
        QString text;

        friend bool operator==(const AgentDraft&, const AgentDraft&) = default;
    };

    // `socket` and `timings` must outlive the presence; `now` is read only by the throttle.
    SessionPresence(SocketClient& socket, const SessionTimings& timings, std::function<QDateTime()> now);

    const QSet<QString>& typingConversations() const { return m_typingConversations; }
    const QHash<QString, QString>& typingPreviews() const { return m_typingPreviews; }
    const QHash<QString, AgentDraft>& agentPreviews() const { return m_agentPreviews; }
    const QHash<QString, QList<ViewerAgent>>& viewers() const { return m_viewers; }

    void sendTyping(const QString& conversationId, const QString& preview);
    void markTyping(const QString& conversationId);
    void markPreview(const QString& conversationId, const QString& preview);
    void clearPreview(const QString& conversationId);
    void markAgentPreview(const QString& conversationId, const AgentDraft& draft);
    void clearAgentPreview(const QString& conversationId, const QString& agentId);
    // A newly added message ends what it makes stale: a visitor's message the typing mark (its timer
    // cancelled, its entry kept) and the live text; a teammate's reply or note that teammate's draft.
    void messageAdded(const Message& message, const QString& conversationId);
    // Replaces the conversation's viewers; an empty list removes its entry.
    void setViewers(const QString& conversationId, const QList<ViewerAgent>& viewers);
    // Sign-out: the live texts, drafts and viewers go. Typing marks, the throttle's record and the
    // timers stay; a timer that fires later removes what is already gone.
    void clear();

signals:
    void typingConversationsChanged();
    void typingPreviewsChanged();
    void agentPreviewsChanged();
    void viewersChanged();
    // The typing mark, live text, teammate draft or viewers of one conversation changed.
    void presenceChanged(const QString& conversationId);

private:
    using Signal = void (SessionPresence::*)();
    using Tasks = QHash<QString, CancellationToken>;

    // A change in place of one conversation's presence: always signalled, by id too.
    template <class T, class Change>
    void edit(const QString& conversationId, T& field, Change&& change, Signal changed)
    {
        std::forward<Change>(change)(field);
        emit presenceChanged(conversationId);
        emit(this->*changed)();
    }
    // Cancels the conversation's pending timer and starts its successor, so a replaced timer never
    // removes a newer mark. A timer that fires forgets itself.
    void restartTimer(Tasks SessionPresence::*tasks, const QString& conversationId,
                      std::chrono::milliseconds delay, std::function<void(SessionPresence&)> step);

    SocketClient& m_socket;
    const SessionTimings& m_timings;
    const std::function<QDateTime()> m_now;

    QSet<QString> m_typingConversations;
    QHash<QString, QString> m_typingPreviews;
    QHash<QString, AgentDraft> m_agentPreviews;
    QHash<QString, QList<ViewerAgent>> m_viewers;

    Tasks m_typingClearTasks;
    Tasks m_previewClearTasks;
    Tasks m_agentPreviewClearTasks;
    QHash<QString, QDateTime> m_lastTypingSentAt;
};
