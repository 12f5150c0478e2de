#pragma once

#include "admin/AdminListScreen.h"
#include "admin/RecordListModel.h"
#include "model/Product.h"

// "Products": every product of the service; a row opens its edit sheet, the plus item the create
// sheet. There is no deleting.
class AdminProductsView : public AdminListScreen {
    Q_OBJECT
public:
    explicit AdminProductsView(Session* session, QWidget* parent = nullptr);

    const RecordListModel<Product>& model() const { return m_model; }
    QCoro::Task<> reload() override;

protected:
    void showCreateSheet() override;

private:
    void showReply(const ProductsResponse& reply);
    void edit(const Product& product);
    void showContextMenu(const QPoint& position);

    RecordListModel<Product> m_model;
};
