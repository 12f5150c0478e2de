#pragma once

#include <QObject>
#include <QPointer>

class DBusNotificationCenter;
class Session;
struct Message;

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

    Session* const m_session;
    DBusNotificationCenter* const m_center;
};
