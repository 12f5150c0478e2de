#include "workspace/ListPlace.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QScrollBar>

ListPlace::ListPlace(QListView* view, int idRole) : QObject(view), m_view(view), m_idRole(idRole)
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
    QAbstractItemModel* model = m_view->model();
    const QModelIndexList found = model->match(model->index(0, 0), m_idRole, m_topId, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    m_view->scrollTo(found.first(), QAbstractItemView::PositionAtTop);
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + m_view->visualRect(found.first()).top() - m_topOffset);
}
