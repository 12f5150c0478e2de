/*
 * Turns the messages a session reports into desktop notifications when the rules allow it. A
 * conversation in the loaded lists is judged at once; for an unlisted one that might notify, the
 * record is fetched first and the situation is taken again afterwards. Both paths end in show.
 */
#include "app/MessageNotifier.h"

#include "app/DBusNotificationCenter.h"
#include "server/Detached.h"
#include "session/Session.h"

#include <algorithm>

MessageNotifier::MessageNotifier(Session* session, DBusNotificationCenter* center, QObject* parent)
    : QObject(parent), m_session(session), m_center(center)
{
    connect(m_session, &Session::messageArrived, this, &MessageNotifier::arrived);
}

NotificationRules::Situation MessageNotifier::situation(const QString& conversationId) const
{
    NotificationRules::Situation now{m_session->agent(), std::nullopt, m_session->isMuted(conversationId),
                                     m_session->listsLoaded()};
    const QList<Conversation>& listed = m_session->conversations();
    if (const auto it = std::ranges::find(listed, conversationId, &Conversation::id); it != listed.cend())
        now.conversation = *it;
    return now;
}

void MessageNotifier::arrived(const Message& message, const QString& conversationId)
{
    const NotificationRules::Situation now = situation(conversationId);
    // The request is made only when the record is lacking and mayNotify leaves the message a
    // chance; everything else is decided with what the store holds.
    if (!now.conversation && NotificationRules::mayNotify(message, now))
        detached(showFetched(this, message, conversationId));
    else
        show(message, conversationId, now);
}

// The parameters are taken by value because the coroutine outlives the caller's references once it
// suspends.
QCoro::Task<> MessageNotifier::showFetched(QPointer<MessageNotifier> self, Message message,
                                           QString conversationId)
{
    SessionGuard guard(self->m_session);
    const APIResult<ConversationDetailResponse> detail =
        co_await self->m_session->api().conversationDetail(conversationId);
    // The notifier may have been destroyed during the await, so self is tested before any member
    // is touched.
    if (!self || !guard)
        co_return;
    // The agent's mode and mutes as they are now; without the record, as the lists would say.
    NotificationRules::Situation now = self->situation(conversationId);
    // A listing that appeared during the fetch wins over the fetched record.
    if (!now.conversation && detail)
        now.conversation = detail->conversation;
    self->show(message, conversationId, now);
}

void MessageNotifier::show(const Message& message, const QString& conversationId,
                           const NotificationRules::Situation& situation)
{
    if (!NotificationRules::notifies(message, situation))
        return;
    m_center->deliver(conversationId, NotificationRules::title(situation.conversation),
                      NotificationRules::body(message), {{QStringLiteral("conversationId"), conversationId}});
}
