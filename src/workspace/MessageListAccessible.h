#pragma once

#include <QAccessibleWidget>
#include <QHash>

class MessageListView;

// What assistive technology reads of the message area: a list whose items are the painted rows,
// each named by its text. Row interfaces are made on demand and dropped when the rows change.
class MessageListAccessible : public QAccessibleWidget {
public:
    explicit MessageListAccessible(MessageListView* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Installed once; answers for every MessageListView.
    static void install();
    // The rows changed: every row interface handed out so far is dropped.
    void rowsChanged();

private:
    MessageListView* view() const;
    mutable QHash<int, QAccessible::Id> m_rows;
};
