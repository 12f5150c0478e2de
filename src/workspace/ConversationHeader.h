#pragma once

#include "model/Agent.h"
#include "model/Conversation.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class BoundedLabel;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class Session;

// The strip above the messages: assignment, snooze and mute state, the visitor panel button and
// the actions menu. Holds no state of its own; it redraws from the session, and each menu item
// starts one session operation that runs on after the header is gone.
class ConversationHeader : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    ConversationHeader(Session* session, QString conversationId, QWidget* parent = nullptr);

    // The clock and time zone of the snoozed rule and the snooze presets (by default the current
    // time and the system's zone).
    void setClock(Clock now, QTimeZone zone);

    QMenu* actionsMenu() const { return m_menu; }
    QToolButton* actionsButton() const { return m_actionsButton; }
    QToolButton* infoButton() const { return m_infoButton; }
    // The visible state line: assignment, then the snooze and mute parts.
    QString stateLine() const;

    // "Unassigned", "Assigned to you" or "Assigned to " and a name ("a teammate" without one).
    static QString assignmentLine(const std::optional<Conversation>& conversation,
                                  const std::optional<Agent>& agent,
                                  const std::function<std::optional<QString>(const QString&)>& nameOf);

protected:
    void changeEvent(QEvent* event) override;

private:
    std::optional<Conversation> conversation() const;
    bool isSnoozed(const Conversation& conversation) const;
    void refresh();
    void rebuildMenu();

    QPointer<Session> m_session;
    const QString m_conversationId;
    Clock m_now;
    QTimeZone m_zone;

    QWidget* m_strip = nullptr;
    QLabel* m_assigneeSymbol = nullptr;
    BoundedLabel* m_assignment = nullptr;
    QList<QWidget*> m_snoozedPart;
    BoundedLabel* m_snoozed = nullptr;
    QList<QWidget*> m_mutedPart;
    QToolButton* m_infoButton = nullptr;
    QToolButton* m_actionsButton = nullptr;
    QMenu* m_menu = nullptr;
    QFrame* m_divider = nullptr;
};
