#pragma once

#include <QSortFilterProxyModel>

class ConversationListModel;
class Session;

// The inbox as the list shows it: the session's own filter and order (isListed, listedBefore)
// over ConversationListModel, kept up to date row by row. Equal times keep store order.
class ConversationListProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ConversationListProxy(ConversationListModel* source, QObject* parent = nullptr);

    // The proxy row of a conversation id, or an invalid index when it is not listed.
    QModelIndex indexOf(const QString& id) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ConversationListModel* const m_source;
    Session* const m_session;
};
