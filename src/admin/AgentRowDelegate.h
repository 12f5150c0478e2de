#pragma once

#include "admin/RecordListModel.h"
#include "model/Agent.h"

#include <QStyledItemDelegate>

// An agent row: name and e-mail on the leading side, the "admin" capsule on the trailing side
// for admins.
class AgentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    AgentRowDelegate(const RecordListModel<Agent>* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const RecordListModel<Agent>* m_model;
};
