#pragma once

#include "push/NotificationRules.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class DBusNotificationCenter;
class Session;

// The desktop has no provider of remote notifications: this takes its place. Each realtime
// message the agent is to be told about becomes a notification of the conversation, handed to
// the centre, whose delegate presents it and whose taps open the conversation.
class MessageNotifier final : public QObject {
    Q_OBJECT
public:
    // Both must outlive the notifier.
    MessageNotifier(Session* session, DBusNotificationCenter* center, QObject* parent = nullptr);

private:
    void arrived(const Message& message, const QString& conversationId);
    // What the store holds now about the conversation and the agent.
    NotificationRules::Situation situation(const QString& conversationId) const;
    void show(const Message& message, const QString& conversationId,
              const NotificationRules::Situation& situation);
    // A conversation outside the lists: its record is fetched to learn the visitor and assignee.
    static QCoro::Task<> showFetched(QPointer<MessageNotifier> self, Message message, QString conversationId);

    Session* const m_session;
    DBusNotificationCenter* const m_center;
};
