/*
 * Exposes the message area to assistive technology as a list, although its rows are painted and
 * have no widgets of their own. The factory makes the list interface for a view, and child() makes
 * a row interface on first request, registers it and keeps its id in m_rows for later requests. A
 * row stores just its position and asks the view for text and place at each call. It therefore
 * follows changed content but not shifted positions, which is why rowsChanged() has to discard
 * them all.
 */
#include "workspace/MessageListAccessible.h"

#include "workspace/MessageListView.h"

#include <QAbstractItemModel>

namespace {

// One painted row: its text, its place on screen, nothing to act on.
class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(MessageListView* view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return m_view->model()->index(m_row, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, so the viewport does the mapping to the
        // screen, not the view with its frame.
        const QRect local = m_view->visualRect(m_view->model()->index(m_row, 0));
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.selectableText = true;
        // A row scrolled out of the viewport still exists as a child and is merely flagged
        // invisible.
        if (isValid() && !rect().intersects(QRect(m_view->viewport()->mapToGlobal(QPoint(0, 0)),
                                                  m_view->viewport()->size())))
            s.invisible = true;
        return s;
    }
    int row() const { return m_row; }

private:
    // Becomes null when the view is destroyed, as the interface lives in Qt's registry and can
    // outlast it.
    QPointer<MessageListView> m_view;
    int m_row;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The cast rests on this name match. Returning null leaves other objects to other factories.
    if (className == QLatin1String("MessageListView") && object && object->isWidgetType())
        return new MessageListAccessible(static_cast<MessageListView*>(object));
    return nullptr;
}

} // namespace

MessageListAccessible::MessageListAccessible(MessageListView* view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

void MessageListAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

MessageListView* MessageListAccessible::view() const
{
    return static_cast<MessageListView*>(widget());
}

int MessageListAccessible::childCount() const
{
    return view()->model() ? view()->model()->rowCount() : 0;
}

QAccessibleInterface* MessageListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto it = m_rows.constFind(index); it != m_rows.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto* row = new RowAccessible(view(), index);
    // Registration hands ownership to Qt, so m_rows keeps the id and not the pointer.
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int MessageListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only rows already made can match; anything else gives -1.
    for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* MessageListAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
}

void MessageListAccessible::rowsChanged()
{
    // Deleting by id destroys the interface, so a pointer obtained from child() must not be kept
    // across this call.
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}
