#include "workspace/ConversationListProxy.h"

#include "session/Session.h"
#include "workspace/ConversationListModel.h"

#include <QDateTime>

ConversationListProxy::ConversationListProxy(ConversationListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source), m_session(source->session())
{
    // Only changes of these roles re-sort or re-filter a row; presence and product names don't.
    setSortRole(ConversationListModel::SortRole);
    setFilterRole(ConversationListModel::SortRole);
    setDynamicSortFilter(true);
    setSourceModel(source);
    sort(0, Qt::AscendingOrder);

    for (const auto changed : {&Session::statusFilterChanged, &Session::productFilterChanged,
                               &Session::queueChanged, &Session::showSnoozedChanged, &Session::agentChanged})
        connect(m_session, changed, this, &ConversationListProxy::invalidateFilter);
}

QModelIndex ConversationListProxy::indexOf(const QString& id) const
{
    const int row = m_source->rowOf(id);
    if (row < 0)
        return {};
    return mapFromSource(m_source->index(row));
}

bool ConversationListProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // Snooze ends are held against the system clock, as the session's own list does.
    return m_session->isListed(sourceRow, QDateTime::currentMSecsSinceEpoch());
}

bool ConversationListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Source rows are the store's positions.
    if (m_session->listedBefore(left.row(), right.row()))
        return true;
    if (m_session->listedBefore(right.row(), left.row()))
        return false;
    return left.row() < right.row();
}
