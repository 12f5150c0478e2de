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

const Conversation* findConversation(const QList<Conversation>& conversations, const QString& id)
{
    const auto it = std::ranges::find(conversations, id, &Conversation::id);
    return it == conversations.end() ? nullptr : &*it;
}

} // namespace

QCoro::Task<> Session::refreshConversations()
{
    if (!m_agent)
        co_return;
    const QPointer<Session> self(this);
    const SessionGuard guard(this);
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
            replaceConversations(mergedWithRealtime(std::move(*open), since));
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
        return m_agent && conversation.assigneeId == m_agent->id;
    }
    return false;
}

bool Session::isListed(const Conversation& c, qint64 nowMsecs) const
{
    if (c.status != m_statusFilter || (m_productFilter && *m_productFilter != c.productId) ||
        !matchesQueue(c))
        return false;
    const bool hideSnoozed = m_statusFilter == ConversationStatus::Open && !m_showSnoozed;
    return !(hideSnoozed && c.snoozedUntil && c.snoozedUntil->toMSecsSinceEpoch() > nowMsecs);
}

namespace {

qint64 listedAt(const Conversation& c)
{
    return c.lastMessageAt ? c.lastMessageAt->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

bool Session::listedBefore(const Conversation& a, const Conversation& b)
{
    return listedAt(a) > listedAt(b);
}

QList<Conversation> Session::filteredConversations() const
{
    // Snooze ends are held against the system clock, not the store's injected one.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::vector<qsizetype> listed;
    listed.reserve(std::size_t(m_conversations.size()));
    for (qsizetype i = 0; i < m_conversations.size(); ++i) {
        if (isListed(m_conversations[i], now))
            listed.push_back(i);
    }
    std::ranges::stable_sort(listed, [&](qsizetype a, qsizetype b) {
        return listedBefore(m_conversations[a], m_conversations[b]);
    });

    QList<Conversation> result;
    result.reserve(qsizetype(listed.size()));
    for (const qsizetype index : listed)
        result.append(m_conversations[index]);
    return result;
}

void Session::replaceConversations(QList<Conversation> conversations)
{
    const bool same = m_conversations == conversations;
    m_conversations = std::move(conversations);
    if (same)
        return;
    emit conversationsReplaced();
    emit conversationsChanged();
}

void Session::upsert(const Conversation& conversation)
{
    const auto it = std::ranges::find(m_conversations, conversation.id, &Conversation::id);
    const qsizetype index = it - m_conversations.begin();
    if (it == m_conversations.end()) {
        m_conversations.append(conversation);
        emit conversationInserted(index);
    } else {
        *it = conversation;
        emit conversationUpdated(index);
    }
    emit conversationsChanged();
}

void Session::selectionWritten(const std::optional<QString>& before)
{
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
    if (!matchesQueue(conversation) && m_queue != InboxQueue::All)
        setQueue(InboxQueue::All);
}

void Session::openSearchResult(const SearchResult& result)
{
    const Conversation conversation = result.conversation;
    upsert(conversation);
    applyFilters(conversation);
    setSelectedConversationId(conversation.id);
    clearSearch();
}

void Session::openFromDeepLink(const QString& conversationId)
{
    if (const Conversation* loaded = findConversation(m_conversations, conversationId)) {
        const Conversation conversation = *loaded;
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
        if (teammate.role == AgentRole::Admin ||
            (teammate.productIds && teammate.productIds->contains(forProduct)))
            offered.append(teammate);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(
        offered, [&](const Agent& a, const Agent& b) { return collator.compare(a.name, b.name) < 0; });
    return offered;
}
