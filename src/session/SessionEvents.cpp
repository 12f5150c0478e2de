/*
 * Applies socket events to the session's conversations, messages, typing state and viewers. One
 * dispatcher picks a handler by the event's type and ignores unknown types; handlers return early
 * when a field they need is absent. Handlers that change a conversation row stamp the changed part
 * with markRealtime and then upsert a full record, so that a reply to an earlier request cannot
 * undo the change when it is merged.
 */
#include "session/Session.h"

#include "server/SocketClient.h"

#include <limits>

namespace {

// The list row's text for a message: its body, or the attachment's name for a bare attachment.
QString previewOf(const Message& message)
{
    if (message.body.isEmpty() && message.attachment && message.attachment->name)
        return *message.attachment->name;
    return message.body;
}

// One more unread message; a count already at the largest value stays there.
qint64 oneMore(std::optional<qint64> count)
{
    // An absent count is taken as zero, so the first unread message gives 1. Adding to the largest
    // value would be signed overflow, which is undefined.
    const qint64 value = count.value_or(0);
    return value == std::numeric_limits<qint64>::max() ? value : value + 1;
}

} // namespace

void Session::handle(const SocketEvent& event)
{
    // Handlers never suspend: each event sees the whole effect of the one before.
    if (event.type == u"message")
        handleMessageEvent(event);
    else if (event.type == u"conversation")
        handleConversationEvent(event);
    else if (event.type == u"typing")
        handleTypingEvent(event);
    else if (event.type == u"read")
        handleReadEvent(event);
    else if (event.type == u"viewers")
        handleViewersEvent(event);
}

void Session::handleMessageEvent(const SocketEvent& event)
{
    if (!event.message)
        return;
    const Message& message = *event.message;
    const QString id = event.conversationId.value_or(message.conversationId);
    const bool added = append(message, id);

    const bool visitor = message.sender == MessageSender::Visitor;
    const bool selected = m_selectedConversationId == id;
    // Only a conversation already held gets its row updated; a message for an unknown one creates
    // no row here.
    if (const qsizetype listed = conversationIndex(id); listed >= 0) {
        Conversation changed = m_conversations[listed];
        changed.lastMessagePreview = previewOf(message);
        changed.lastMessageAt = message.createdAt.value_or(QDateTime::currentDateTimeUtc());
        // Without this mark, a list reply requested before the event would put the older preview
        // and time back.
        markRealtime(id, &RealtimeMarks::lastMessage);
        if (visitor && !selected) {
            changed.agentUnread = oneMore(changed.agentUnread);
            markRealtime(id, &RealtimeMarks::unread);
        }
        upsert(changed);
    }
    // The visitor's message counts as read at once in the open conversation, so the server is told
    // instead of the unread count being raised.
    if (visitor && selected)
        m_socket->sendRead(id);
    if (added)
        emit messageArrived(message, id);
}

void Session::handleConversationEvent(const SocketEvent& event)
{
    if (!event.conversation)
        return;
    Conversation conversation = *event.conversation;
    if (m_selectedConversationId == conversation.id)
        conversation.agentUnread = 0;
    // The record mark outranks the partial ones: while it is newer than a request, the merge keeps
    // the whole held record.
    markRealtime(conversation.id, &RealtimeMarks::record);
    upsert(conversation);
}

void Session::handleTypingEvent(const SocketEvent& event)
{
    if (!event.conversationId || !event.from)
        return;
    const QString& id = *event.conversationId;
    if (*event.from == u"agent") {
        if (!event.agentId)
            return;
        // The agent's own typing, echoed back, is not shown as a teammate's draft.
        if (m_agent && m_agent->id == *event.agentId)
            return;
        if (event.preview && !event.preview->isEmpty())
            markAgentPreview(id,
                             AgentDraft{*event.agentId, event.agentName.value_or(QString()), *event.preview});
        else
            clearAgentPreview(id, *event.agentId);
    } else if (*event.from == u"visitor") {
        // An absent preview leaves the visitor's held preview alone, while an empty one clears it.
        // For a teammate, above, both clear the draft. The visitor counts as typing in either
        // case.
        if (event.preview) {
            if (event.preview->isEmpty())
                clearPreview(id);
            else
                markPreview(id, *event.preview);
        }
        markTyping(id);
    }
}

void Session::handleReadEvent(const SocketEvent& event)
{
    if (!event.conversationId || !event.by)
        return;
    const qsizetype listed = conversationIndex(*event.conversationId);
    if (listed < 0)
        return;
    Conversation changed = m_conversations[listed];
    const QDateTime at = event.at.value_or(QDateTime::currentDateTimeUtc());
    // Any value other than visitor is taken as the agent's side.
    const bool visitor = *event.by == u"visitor";
    if (visitor)
        changed.visitorLastReadAt = at;
    else
        changed.agentLastReadAt = at;
    markRealtime(changed.id, visitor ? &RealtimeMarks::visitorRead : &RealtimeMarks::agentRead);
    upsert(changed);
}

void Session::handleViewersEvent(const SocketEvent& event)
{
    if (!event.conversationId)
        return;
    // The agent is left out and a repeated viewer keeps its first place: a, b, a seen by agent b
    // leaves just a. An absent list sets no viewers, which clears those shown before.
    QList<ViewerAgent> kept;
    QSet<QString> seen;
    for (const ViewerAgent& viewer : event.agents.value_or(QList<ViewerAgent>{})) {
        if (m_agent && viewer.id == m_agent->id)
            continue;
        if (seen.contains(viewer.id))
            continue;
        seen.insert(viewer.id);
        kept.append(viewer);
    }
    m_presence.setViewers(*event.conversationId, kept);
}
