#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>

#include <functional>

class QListView;

// Keeps a list view's place across a reset of its model, as a refresh of every row is: the row at the
// top, found again by its id, comes back to where it was. When that row is gone, the view stays at the
// top.
class ListPlace : public QObject {
    Q_OBJECT
public:
    // Connect before anything that scrolls the view on a reset (such as showing the selection), so
    // that it scrolls from the place kept.
    // `find` gives the row of an id in the view's model, invalid when there is none.
    using Find = std::function<QModelIndex(const QString& id)>;
    ListPlace(QListView* view, int idRole, Find find);

private:
    void remember();
    void restore();

    QListView* const m_view;
    const int m_idRole;
    const Find m_find;
    QString m_topId;
    int m_topOffset = 0; // where the top row's upper edge was, at or above the viewport's
};
