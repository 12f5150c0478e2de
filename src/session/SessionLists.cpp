/*
 * Holds the conversation list and works out which rows the inbox shows. The list has two
 * companions, sort keys at the same positions and an index from id to position;
 * replaceConversations and upsert change all three together before emitting signals. A refresh
 * fetches open and closed conversations, merges in newer realtime changes and replaces the list,
 * while filtering only produces positions into it. Opening a search result or deep link loosens
 * the filters first and then selects.
 */
#include "session/Session.h"

#include "server/SocketClient.h"

#include <QCollator>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The assignee the list request sends for a queue; "mine" goes out as "me".
std::optional<QString> assigneeFor(InboxQueue queue)
{
    switch (queue) {
    case InboxQueue::All:
        return std::nullopt;
    case InboxQueue::Unassigned:
        return QStringLiteral("unassigned");
    case InboxQueue::Mine:
        return QStringLiteral("me");
    }
    return std::nullopt;
}

qint64 msecsOrLowest(const std::optional<QDateTime>& time)
{
    // The lowest value stands for a missing time: such a conversation sorts last, and a missing
    // snooze end is never later than now.
    return time ? time->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

QCoro::Task<> Session::refreshConversations()
{
    if (!m_agent)
        co_return;
    // The guard decides whether the reply may be applied, the pointer only whether the object
    // still exists. The loading flag has to be reset even when the guard no longer holds, as long
    // as there is a session to write to.
    const QPointer<Session> self(this);
    const SessionGuard guard(this);
    // Taken before the requests, so that every event handled during either wait counts as newer
    // than the replies.
    const quint64 since = changeStamp();
    write(m_isLoadingList, true, &Session::isLoadingListChanged);

    const std::optional<QString> assignee = assigneeFor(m_queue);
    const CancellationToken closedCancel;
    auto openRequest = api().conversations(std::nullopt, ConversationStatus::Open, assignee, m_showSnoozed);
    auto closedRequest =
        api().conversations(std::nullopt, ConversationStatus::Closed, assignee, true, closedCancel);

    APIResult<QList<Conversation>> open = co_await std::move(openRequest);
    if (!open)
        closedCancel.cancel();
    // Waited for even after a failure of the open list, so that nothing of it outlives the refresh.
    APIResult<QList<Conversation>> closed = co_await std::move(closedRequest);
    if (guard) {
        if (!open) {
            showBanner(open.error().message);
        } else if (!closed) {
            showBanner(closed.error().message);
        } else {
            open->append(std::move(*closed));
            // The lists are applied only when both arrived; with one missing, the replacement
            // would drop that half of the held conversations.
            replaceConversations(mergedWithRealtime(std::move(*open), since));
            m_listsLoaded = true;
        }
    }
    if (self)
        write(m_isLoadingList, false, &Session::isLoadingListChanged);
}

bool Session::matchesQueue(const Conversation& conversation) const
{
    switch (m_queue) {
    case InboxQueue::All:
        return true;
    case InboxQueue::Unassigned:
        return !conversation.assigneeId;
    case InboxQueue::Mine:
        // Without an agent nothing is mine, and an unassigned conversation never equals the
        // agent's id.
        return m_agent && conversation.assigneeId == m_agent->id;
    }
    return false;
}

bool Session::isListed(qsizetype index, qint64 nowMsecs) const
{
    const Conversation& c = m_conversations[index];
    if (c.status != m_statusFilter || (m_productFilter && *m_productFilter != c.productId) ||
        !matchesQueue(c))
        return false;
    // Snoozing hides a row only under the open filter. The comparison below is strict, so a snooze
    // ending exactly now no longer hides it.
    const bool hideSnoozed = m_statusFilter == ConversationStatus::Open && !m_showSnoozed;
    return !(hideSnoozed && m_listKeys[std::size_t(index)].snoozedUntil > nowMsecs);
}

bool Session::listedBefore(qsizetype a, qsizetype b) const
{
    // Newest first, by the same key as filteredConversations. Equal times put neither before the
    // other.
    return m_listKeys[std::size_t(a)].lastMessageAt > m_listKeys[std::size_t(b)].lastMessageAt;
}

ListedConversations Session::filteredConversations() const
{
    // Snooze ends are held against the system clock, not the store's injected one.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    struct Listed {
        qint64 at;
        qsizetype index;
    };
    std::vector<Listed> listed;
    listed.reserve(std::size_t(m_conversations.size()));
    for (qsizetype i = 0; i < m_conversations.size(); ++i) {
        if (isListed(i, now))
            listed.push_back({m_listKeys[std::size_t(i)].lastMessageAt, i});
    }
    // Stable, so equal times keep their order in the held list: times 5, 9, 5 and none at
    // positions 0 to 3 give 1, 0, 2, 3.
    std::ranges::stable_sort(listed, std::ranges::greater(), &Listed::at);

    QList<qsizetype> positions;
    positions.reserve(qsizetype(listed.size()));
    for (const Listed& entry : listed)
        positions.append(entry.index);
    return ListedConversations(m_conversations, std::move(positions));
}

Session::ListKey Session::listKey(const Conversation& c)
{
    return {msecsOrLowest(c.lastMessageAt), msecsOrLowest(c.snoozedUntil)};
}

qsizetype Session::conversationIndex(const QString& id) const
{
    return m_conversationIndex.value(id, -1);
}

const Conversation* Session::conversation(const QString& id) const
{
    // The pointer leads into the held list, so it must not be kept past a change to that list.
    const qsizetype index = conversationIndex(id);
    return index < 0 ? nullptr : &m_conversations[index];
}

void Session::replaceConversations(QList<Conversation> conversations)
{
    // Compared before the move, which gives up the old list. An equal list emits nothing, sparing
    // views a reset.
    const bool same = m_conversations == conversations;
    m_conversations = std::move(conversations);
    // Rebuilt even when equal: ids may differ in normal form, and the index finds them as written.
    m_listKeys.clear();
    m_listKeys.reserve(std::size_t(m_conversations.size()));
    m_conversationIndex.clear();
    m_conversationIndex.reserve(m_conversations.size());
    for (qsizetype i = 0; i < m_conversations.size(); ++i) {
        m_listKeys.push_back(listKey(m_conversations[i]));
        if (!m_conversationIndex.contains(m_conversations[i].id)) // a repeated id keeps its first place
            m_conversationIndex.insert(m_conversations[i].id, i);
    }
    if (same)
        return;
    emit conversationsReplaced();
    emit conversationsChanged();
}

void Session::upsert(const Conversation& conversation)
{
    // A known id is replaced in place and a new one goes to the end, so positions held in the
    // index stay valid without a rebuild. Display order comes from the sort keys, not from this
    // position.
    qsizetype index = conversationIndex(conversation.id);
    if (index < 0) {
        index = m_conversations.size();
        m_conversations.append(conversation);
        m_listKeys.push_back(listKey(conversation));
        m_conversationIndex.insert(conversation.id, index);
        emit conversationInserted(index);
    } else {
        m_conversations[index] = conversation;
        m_listKeys[std::size_t(index)] = listKey(conversation);
        emit conversationUpdated(index);
    }
    emit conversationsChanged();
}

void Session::selectionWritten(const std::optional<QString>& before)
{
    // Tells the server only about a real change of selection; a cleared selection is sent as no
    // conversation.
    if (m_selectedConversationId != before)
        m_socket->sendViewing(m_selectedConversationId);
}

// Makes the filters show the conversation; the product filter is cleared, never narrowed.
void Session::applyFilters(const Conversation& conversation)
{
    if (m_statusFilter != conversation.status)
        setStatusFilter(conversation.status);
    if (m_productFilter && *m_productFilter != conversation.productId)
        setProductFilter(std::nullopt);
    // A queue that does not hold the conversation gives way to all, which matches everything.
    if (!matchesQueue(conversation) && m_queue != InboxQueue::All)
        setQueue(InboxQueue::All);
}

void Session::openSearchResult(const SearchResult& result)
{
    // A copy, because the calls below emit signals and clear the search, after which the
    // referenced result may be gone.
    const Conversation conversation = result.conversation;
    upsert(conversation);
    applyFilters(conversation);
    setSelectedConversationId(conversation.id);
    clearSearch();
}

void Session::openFromDeepLink(const QString& conversationId)
{
    // A conversation not held yet has no status or product to fit the filters to, so they stay as
    // they are and only the id is selected.
    if (const qsizetype index = conversationIndex(conversationId); index >= 0) {
        const Conversation conversation = m_conversations[index];
        applyFilters(conversation);
    }
    setSelectedConversationId(conversationId);
}

std::optional<Product> Session::product(const QString& id) const
{
    const auto it = std::ranges::find(m_products, id, &Product::id);
    if (it == m_products.end())
        return std::nullopt;
    return *it;
}

std::optional<QString> Session::agentName(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    // The agent's own name comes from the held record, so it resolves even when the assignable
    // agents are not loaded. An unknown id gives no name.
    if (m_agent && m_agent->id == *id)
        return m_agent->name;
    const auto it = std::ranges::find(m_assignableAgents, *id, &Agent::id);
    if (it == m_assignableAgents.end())
        return std::nullopt;
    return it->name;
}

bool Session::isMuted(const QString& conversationId) const
{
    return m_agent && m_agent->mutedConversationIds &&
           m_agent->mutedConversationIds->contains(conversationId);
}

QList<Agent> Session::agents(const QString& forProduct) const
{
    QList<Agent> offered;
    for (const Agent& teammate : m_assignableAgents) {
        // Admins are offered for every product; other teammates need the product in their list,
        // and a missing list counts as none.
        if (teammate.role == AgentRole::Admin ||
            (teammate.productIds && teammate.productIds->contains(forProduct)))
            offered.append(teammate);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are compared by locale rules without regard to case, and names that compare equal keep
    // their order.
    std::ranges::stable_sort(
        offered, [&](const Agent& a, const Agent& b) { return collator.compare(a.name, b.name) < 0; });
    return offered;
}
