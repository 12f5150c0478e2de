#include "session/Session.h"

#include <algorithm>

// A reply reflects the server at some moment after its request went out. Realtime events handled
// meanwhile may be newer than that moment, and the socket reports every later change anyway, so
// what an event wrote since the request went out stands over what the reply says.

void Session::markRealtime(const QString& conversationId, quint64 RealtimeMarks::*part)
{
    m_realtimeMarks[conversationId].*part = ++m_changeStamp;
}

Conversation Session::withRealtimeChanges(Conversation snapshot, quint64 since) const
{
    const auto marks = m_realtimeMarks.constFind(snapshot.id);
    if (marks == m_realtimeMarks.constEnd())
        return snapshot;
    const RealtimeMarks& m = *marks;
    if (std::max({m.record, m.lastMessage, m.unread, m.visitorRead, m.agentRead}) <= since)
        return snapshot;
    const qsizetype index = conversationIndex(snapshot.id);
    if (index < 0)
        return snapshot;
    const Conversation* const held = &m_conversations[index];
    if (m.record > since)
        return *held;
    if (m.lastMessage > since) {
        snapshot.lastMessagePreview = held->lastMessagePreview;
        snapshot.lastMessageAt = held->lastMessageAt;
    }
    if (m.unread > since)
        snapshot.agentUnread = held->agentUnread;
    if (m.visitorRead > since)
        snapshot.visitorLastReadAt = held->visitorLastReadAt;
    if (m.agentRead > since)
        snapshot.agentLastReadAt = held->agentLastReadAt;
    return snapshot;
}

QList<Conversation> Session::mergedWithRealtime(QList<Conversation> snapshot, quint64 since) const
{
    if (m_changeStamp == since)
        return snapshot;
    QSet<QString> listed;
    listed.reserve(snapshot.size());
    for (Conversation& conversation : snapshot) {
        listed.insert(conversation.id);
        conversation = withRealtimeChanges(std::move(conversation), since);
    }
    // A conversation an event brought in after the request went out, which the reply predates.
    for (const Conversation& held : m_conversations) {
        if (!listed.contains(held.id) && m_realtimeMarks.value(held.id).record > since) {
            listed.insert(held.id);
            snapshot.append(held);
        }
    }
    return snapshot;
}

void Session::insertMessages(const QString& conversationId, qsizetype row, const QList<Message>& messages)
{
    if (messages.isEmpty())
        return;
    const qsizetype last = row + messages.size() - 1;
    emit messagesAboutToBeInserted(conversationId, row, last);
    QList<Message>& list = m_messages[conversationId];
    list.insert(row, messages.size(), Message{});
    std::ranges::copy(messages, list.begin() + row);
    emit messagesInserted(conversationId, row, last);
}

void Session::mergeLoadedMessages(const QString& conversationId, QList<Message> loaded,
                                  const QSet<QString>& heldBefore)
{
    const bool created = !m_messages.contains(conversationId);
    const QList<Message> held = m_messages.value(conversationId);
    QSet<QString> loadedIds;
    loadedIds.reserve(loaded.size());
    for (const Message& message : loaded)
        loadedIds.insert(message.id);
    for (const Message& message : held) {
        if (!heldBefore.contains(message.id) && !loadedIds.contains(message.id)) {
            loadedIds.insert(message.id);
            loaded.append(message);
        }
    }

    // When every held message keeps its order in the merged list, the list only grows: the loaded
    // messages go in as rows between those shown and no row shown goes away.
    qsizetype matched = 0;
    for (const Message& message : loaded) {
        if (matched < held.size() && held[matched].id == message.id)
            ++matched;
    }
    bool changed = created;
    if (created)
        m_messages.insert(conversationId, {});
    if (matched == held.size()) {
        qsizetype row = 0;
        while (row < loaded.size()) {
            const QList<Message>& shown = m_messages[conversationId];
            const auto keeps = [&](qsizetype at) {
                return row < shown.size() && shown[row].id == loaded[at].id;
            };
            if (keeps(row)) {
                ++row;
                continue;
            }
            qsizetype end = row + 1;
            while (end < loaded.size() && !keeps(end))
                ++end;
            insertMessages(conversationId, row, loaded.mid(row, end - row));
            changed = true;
            row = end;
        }
    }
    // A held message the server no longer lists, or one it holds in another form than shown.
    if (m_messages.value(conversationId) != loaded) {
        m_messages.insert(conversationId, std::move(loaded));
        emit messagesReplaced(conversationId);
        changed = true;
    }
    if (changed)
        emit messagesChanged();
}
