/*
 * Lists the saved replies and deletes the selected ones. The toolbar button, the Delete key and
 * the context menu share one action, whose enabled state follows the selection. A delete turns
 * selected rows into ids, removes the rows at once, then sends the requests one by one in a
 * detached coroutine that ends with a reload. The placeholder shows whenever the model is empty.
 */
#include "admin/AdminCannedView.h"

#include "admin/CannedRowDelegate.h"
#include "admin/CreateCannedSheet.h"
#include "server/Detached.h"
#include "ui/ContentUnavailableView.h"
#include "ui/Symbols.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shortcut "hi" with body "Hello" gives "/hi" and "Hello" on two lines.
QString describe(const CannedResponse& canned)
{
    return u'/' + canned.shortcut + u'\n' + canned.body;
}

} // namespace

// m_delete is declared before m_deleteButton, so the action exists by the time addToolbarAction()
// wraps it.
AdminCannedView::AdminCannedView(Session* session, QWidget* parent)
    : AdminListScreen(session, QStringLiteral("Canned Responses"), QStringLiteral("New canned response"),
                      parent),
      m_model(&describe), m_placeholder(new ContentUnavailableView(
                              QStringLiteral("text.badge.plus"), QStringLiteral("No Canned Responses"), {})),
      m_delete(new QAction(symbol(u"trash"), QStringLiteral("Delete"), this)),
      m_deleteButton(addToolbarAction(m_delete))
{
    QListView* list = listView();
    // Must come before the selectionModel() connection below: setting a model gives the view a new
    // selection model.
    list->setModel(&m_model);
    list->setItemDelegate(new CannedRowDelegate(&m_model, session, this));
    // Rows take no click of their own; selecting is what the delete gesture acts on.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_delete->setShortcut(QKeySequence::Delete);
    // The key works only while the list itself has focus, which also requires adding the action to
    // the list.
    m_delete->setShortcutContext(Qt::WidgetShortcut);
    m_delete->setToolTip(QStringLiteral("Delete the selected canned responses"));
    m_delete->setEnabled(false);
    list->addAction(m_delete);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AdminCannedView::updateDeleteAction);
    connect(m_delete, &QAction::triggered, this, &AdminCannedView::deleteSelected);
    connect(list, &QListView::customContextMenuRequested, this, &AdminCannedView::showContextMenu);

    auto* overlay = new QVBoxLayout(list->viewport());
    overlay->addWidget(m_placeholder);
    // Lets clicks pass through the placeholder to the list beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &AdminCannedView::updatePlaceholder);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &AdminCannedView::updatePlaceholder);
    // Rows leaving the list take their selection with them.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &AdminCannedView::updateDeleteAction);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &AdminCannedView::updateDeleteAction);
    // The model starts out empty without a signal to say so, hence this first call.
    updatePlaceholder();
}

QCoro::Task<> AdminCannedView::reload()
{
    return load(this, &APIClient::adminCanned, &AdminCannedView::showReply);
}

void AdminCannedView::showReply(const CannedResponsesResponse& reply)
{
    m_model.replace(reply.canned);
}

void AdminCannedView::showCreateSheet()
{
    present(new CreateCannedSheet(session(), reloadAction(), this));
}

void AdminCannedView::updatePlaceholder()
{
    m_placeholder->setVisible(m_model.rowCount() == 0);
}

void AdminCannedView::updateDeleteAction()
{
    m_delete->setEnabled(listView()->selectionModel()->hasSelection());
}

void AdminCannedView::showContextMenu(const QPoint& position)
{
    QListView* list = listView();
    const QModelIndex index = list->indexAt(position);
    // No menu opens over the empty area below the rows.
    if (!index.isValid())
        return;
    // A right click inside the selection keeps it whole; outside, it selects that row alone. With
    // rows 1 to 3 selected, a click on row 5 offers to delete only row 5.
    if (!list->selectionModel()->isSelected(index))
        list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu deletes itself on closing. The action belongs to the
    // screen and outlives it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_delete);
    menu->popup(list->viewport()->mapToGlobal(position));
}

void AdminCannedView::deleteSelected()
{
    QList<int> positions;
    for (const QModelIndex& index : listView()->selectionModel()->selectedRows())
        positions.append(index.row());
    deleteRows(positions);
}

void AdminCannedView::deleteRows(QList<int> positions)
{
    if (positions.isEmpty())
        return;
    // Sorted and without repeats, {4, 1, 4} becomes {1, 4}: on-screen order, with one request per
    // record.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Ids are read before the rows go, since removal shifts the rows below and the positions would
    // then name other records.
    QList<QString> ids;
    for (int row : positions)
        ids.append(m_model.at(row).id);
    m_model.removePositions(positions);
    detached(deleteInOrder(session(), ids, reloadAction()));
}

// One delete at a time; a failure is reported and the rest still go out. The closing reload
// brings back whatever the server kept.
QCoro::Task<> AdminCannedView::deleteInOrder(QPointer<Session> session, QList<QString> ids,
                                             AdminSheet::OnDone reload)
{
    for (const QString& id : ids) {
        // Checked on every pass, because the session can go away during a wait; the remaining
        // deletes and the reload are then dropped.
        if (!session)
            co_return;
        const APIClient api = session->api();
        APITask<void> deleting = api.adminDeleteCanned(id);
        const APIResult<void> done = co_await deleting;
        if (session && !done)
            session->showBanner(done.error().description());
    }
    // The action checks for the screen itself, so this does nothing if the screen was closed
    // meanwhile.
    QCoro::Task<> reloading = reload();
    co_await reloading;
}
