/*
 * Notes the id and pixel offset of the top row just before the model resets, then looks that id up
 * among the new rows and scrolls until it sits at the same offset.
 */
#include "workspace/ListPlace.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QScrollBar>

ListPlace::ListPlace(QListView* view, int idRole, Find find)
    : QObject(view), m_view(view), m_idRole(idRole), m_find(std::move(find))
{
    QAbstractItemModel* model = view->model();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ListPlace::remember);
    connect(model, &QAbstractItemModel::modelReset, this, &ListPlace::restore);
}

void ListPlace::remember()
{
    m_topId.clear();
    if (m_view->verticalScrollBar()->value() == 0)
        return;
    const QModelIndex top = m_view->indexAt(QPoint(0, 0));
    if (!top.isValid())
        return;
    m_topId = top.data(m_idRole).toString();
    m_topOffset = m_view->visualRect(top).top();
}

void ListPlace::restore()
{
    if (m_topId.isEmpty())
        return;
    const QModelIndex found = m_find(m_topId);
    if (!found.isValid())
        return;
    m_view->scrollTo(found, QAbstractItemView::PositionAtTop);
    QScrollBar* bar = m_view->verticalScrollBar();
    // scrollTo only brings the row to the top edge. With an old offset of -12 and the row now at
    // 0, the bar moves 0 - (-12) = 12 further, hiding the same part as before.
    bar->setValue(bar->value() + m_view->visualRect(found).top() - m_topOffset);
}
