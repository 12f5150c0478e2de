#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

class Session;
struct Conversation;

// Every conversation of the session, in store order, one row each. Store changes arrive as the
// session's fine signals and become row inserts and dataChanged; only a whole-list write resets.
// Filter and order are ConversationListProxy's.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RowRole,    // a ConversationRow
        SortRole,   // what filter and order read: changes here re-sort and re-filter
        SnoozedRole // the snooze end, for a row's height
    };

    explicit ConversationListModel(Session* session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Conversation& conversation(int row) const;
    // The row of a conversation id, or -1.
    int rowOf(const QString& id) const;
    Session* session() const { return m_session; }

private:
    void inserted(qsizetype index);
    void updated(qsizetype index);
    void replaced();
    void presenceChanged(const QString& id);
    void everyRowChanged(const QList<int>& roles);
    void rebuildIndex();

    Session* const m_session;
    // The ids as this model last reported them: the store signals after it has changed.
    QList<QString> m_ids;
    QHash<QString, int> m_rows;
};
