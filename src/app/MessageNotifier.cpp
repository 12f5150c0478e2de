#include "app/MessageNotifier.h"

#include "app/DBusNotificationCenter.h"
#include "push/NotificationRules.h"
#include "session/Session.h"

#include <algorithm>

MessageNotifier::MessageNotifier(Session* session, DBusNotificationCenter* center, QObject* parent)
    : QObject(parent), m_session(session), m_center(center)
{
    connect(m_session, &Session::messageArrived, this, &MessageNotifier::arrived);
}

void MessageNotifier::arrived(const Message& message, const QString& conversationId)
{
    NotificationRules::Situation situation{m_session->agent(), std::nullopt,
                                           m_session->isMuted(conversationId), m_session->listsLoaded()};
    const QList<Conversation>& listed = m_session->conversations();
    if (const auto it = std::ranges::find(listed, conversationId, &Conversation::id); it != listed.cend())
        situation.conversation = *it;
    if (!NotificationRules::notifies(message, situation))
        return;
    m_center->deliver(conversationId, NotificationRules::title(situation.conversation),
                      NotificationRules::body(message), {{QStringLiteral("conversationId"), conversationId}});
}
