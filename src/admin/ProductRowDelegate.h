#pragma once

#include "admin/RecordListModel.h"
#include "model/Product.h"

#include <QStyledItemDelegate>

// A product row: its name, then its slug and, when it has one, its public key.
class ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProductRowDelegate(const RecordListModel<Product>* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const RecordListModel<Product>* m_model;
};
