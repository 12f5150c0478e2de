/*
 * Mirrors the session's conversation list for item views. Contents are read from the session on
 * demand, while the model itself keeps only the ids and a map from id to row. The session changes
 * its list first and signals afterwards, so the row count comes from the mirrored ids, which
 * change only between the begin and end calls that announce it. An append adds one row, an update
 * or a presence change reports an existing one, and an insert elsewhere or a replaced list
 * rebuilds the mirror in a reset.
 */
#include "workspace/ConversationListModel.h"

#include "session/Session.h"
#include "workspace/ConversationRow.h"
#include "workspace/VisitorDescription.h"

ConversationListModel::ConversationListModel(Session* session, QObject* parent)
    : QAbstractListModel(parent), m_session(session)
{
    rebuildIndex();
    connect(session, &Session::conversationInserted, this, &ConversationListModel::inserted);
    connect(session, &Session::conversationUpdated, this, &ConversationListModel::updated);
    connect(session, &Session::conversationsReplaced, this, &ConversationListModel::replaced);
    connect(session, &Session::presenceChanged, this, &ConversationListModel::presenceChanged);
    // Of the roles, only RowRole carries the product's name.
    connect(session, &Session::productsChanged, this, [this] { everyRowChanged({RowRole}); });
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

// The row indexes the session's list directly, so it must exist there; the reference should not be
// kept past a change of that list.
const Conversation& ConversationListModel::conversation(int row) const
{
    return m_session->conversations().at(row);
}

int ConversationListModel::rowOf(const QString& id) const
{
    return m_rows.value(id, -1);
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation& c = conversation(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return c.visitor.name;
    case IdRole:
        return m_ids.at(index.row()); // also while a reset is announced, before the rows change
    case SnoozedRole:
        return c.snoozedUntil ? QVariant(*c.snoozedUntil) : QVariant();
    case RowRole: {
        ConversationRow row{c, std::nullopt, std::nullopt, m_session->viewers().value(c.id)};
        if (const auto product = m_session->product(c.productId))
            row.productName = product->name;
        if (const auto typing = m_session->typingPreviews().constFind(c.id);
            typing != m_session->typingPreviews().cend())
            row.typingPreview = *typing;
        return QVariant::fromValue(row);
    }
    case Qt::AccessibleTextRole: {
        // The row draws nothing for an empty name; it is read by the fallback the other views show.
        QStringList parts{VisitorDescription::visitorName(c.visitor)};
        ConversationRow row{c, std::nullopt, m_session->typingPreviews().value(c.id),
                            m_session->viewers().value(c.id)};
        if (row.showsUnreadDot())
            parts.append(QStringLiteral("Unread"));
        if (const auto preview = row.preview())
            parts.append(*preview);
        if (const auto caption = row.viewingCaption())
            parts.append(*caption + QStringLiteral(" this conversation"));
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "conversationId");
    names.insert(RowRole, "row");
    names.insert(SortRole, "sortKey");
    names.insert(SnoozedRole, "snoozedUntil");
    return names;
}

void ConversationListModel::inserted(qsizetype index)
{
    const int row = int(m_ids.size());
    // With three rows, index 3 is an append; index 1 would shift the rows after it, and their
    // numbers in m_rows with them.
    if (index != row) { // not an append: the mirror no longer matches, start again
        replaced();
        return;
    }
    beginInsertRows({}, row, row);
    const QString& id = m_session->conversations().at(index).id;
    m_ids.append(id);
    m_rows.insert(id, row);
    endInsertRows();
}

void ConversationListModel::updated(qsizetype index)
{
    if (index < 0 || index >= m_ids.size())
        return;
    const QModelIndex changed = this->index(int(index));
    // Without a role list every role counts as changed, including SortRole, so the row may be
    // sorted and filtered anew.
    emit dataChanged(changed, changed);
}

void ConversationListModel::replaced()
{
    beginResetModel();
    rebuildIndex();
    endResetModel();
}

void ConversationListModel::presenceChanged(const QString& id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    // The roles are named so that a presence change does not count as a change of SortRole.
    emit dataChanged(changed, changed, {RowRole, Qt::AccessibleTextRole});
}

void ConversationListModel::everyRowChanged(const QList<int>& roles)
{
    // An empty model has no first or last index to report.
    if (m_ids.isEmpty())
        return;
    emit dataChanged(index(0), index(int(m_ids.size()) - 1), roles);
}

// Keeps m_rows the inverse of m_ids: ids a, b give a at 0 and b at 1. If an id came twice, rowOf()
// would give the later row.
void ConversationListModel::rebuildIndex()
{
    const QList<Conversation>& conversations = m_session->conversations();
    m_ids.clear();
    m_ids.reserve(conversations.size());
    m_rows.clear();
    m_rows.reserve(conversations.size());
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        m_ids.append(conversations[i].id);
        m_rows.insert(conversations[i].id, int(i));
    }
}
