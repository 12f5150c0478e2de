/*
 * Shows the product list and opens the sheets that create or edit a product. A reload fetches the
 * products and showReply() puts them in m_model, which the list view displays and the row delegate
 * reads. A click passes the row's product to edit(), and both sheets are given reloadAction() so
 * that a successful save refreshes this list.
 */
#include "admin/AdminProductsView.h"

#include "admin/CreateProductSheet.h"
#include "admin/EditProductSheet.h"
#include "admin/ProductRowDelegate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>

namespace {

QString describe(const Product& product)
{
    return product.name + u'\n' + product.slug;
}

} // namespace

AdminProductsView::AdminProductsView(Session* session, QWidget* parent)
    : AdminListScreen(session, QStringLiteral("Products"), QStringLiteral("New product"), parent),
      m_model(&describe)
{
    listView()->setModel(&m_model);
    listView()->setItemDelegate(new ProductRowDelegate(&m_model, this));
    listView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView(), &QListView::clicked, this,
            [this](const QModelIndex& index) { edit(m_model.at(index.row())); });
    connect(listView(), &QListView::customContextMenuRequested, this, &AdminProductsView::showContextMenu);
}

QCoro::Task<> AdminProductsView::reload()
{
    return load(this, &APIClient::adminProducts, &AdminProductsView::showReply);
}

void AdminProductsView::showReply(const ProductsResponse& reply)
{
    m_model.replace(reply.products);
}

void AdminProductsView::showCreateSheet()
{
    present(new CreateProductSheet(session(), reloadAction(), this));
}

void AdminProductsView::edit(const Product& product)
{
    present(new EditProductSheet(session(), product, reloadAction(), this));
}

// The public key is what an admin pastes into a site's widget snippet, so the row offers it.
void AdminProductsView::showContextMenu(const QPoint& position)
{
    const QModelIndex index = listView()->indexAt(position);
    // A position below the last row gives an invalid index whose row is -1, so validity has to be
    // tested before the model is asked for a record.
    if (!index.isValid() || !m_model.at(index.row()).publicKey)
        return;
    // The action keeps its own copy of the key, because a reload can replace the model's records
    // while the menu is still open.
    const QString key = *m_model.at(index.row()).publicKey;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy Public Key"), this,
                    [key] { QGuiApplication::clipboard()->setText(key); });
    menu->popup(listView()->viewport()->mapToGlobal(position));
}
