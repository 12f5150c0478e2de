/*
 * Sends a message and files messages under their conversation. A sent reply and an uploaded
 * message both pass through append, which drops an id already held, signals the new list and only
 * then lets the presence end stale marks.
 */
#include "session/Session.h"

#include "session/SessionText.h"

#include <algorithm>

QCoro::Task<bool> Session::sendMessage(QString conversationId, QString body, bool note,
                                       QList<QString> mentions)
{
    const QString text = trimmedText(body);
    if (text.isEmpty())
        co_return false;
    SessionGuard guard(this);
    const APIResult<Message> sent = co_await api().sendMessage(conversationId, text, note, mentions);
    // The sign-in this send began under is over: the caller still learns the outcome, but neither
    // a banner nor the list is touched.
    if (!guard)
        co_return sent.has_value();
    if (!sent) {
        showBanner(sent.error().description());
        co_return false;
    }
    append(*sent, conversationId);
    co_return true;
}

void Session::addUploadedMessage(const Message& message, const QString& conversationId)
{
    append(message, conversationId);
}

bool Session::append(const Message& message, const QString& to)
{
    // The send's reply and the socket's echo both arrive here; the second one changes nothing.
    if (const auto list = m_messages.constFind(to); list != m_messages.constEnd()) {
        if (std::ranges::any_of(*list, [&](const Message& held) { return held.id == message.id; }))
            return false;
    }
    insertMessages(to, m_messages.value(to).size(), {message});
    emit messagesChanged();
    m_presence.messageAdded(message, to);
    return true;
}
