#pragma once

#include <QPoint>
#include <QString>

class MessageDelegate;
class MessageListView;

// Selecting text in the message area: a press in a body starts a selection in that message, a
// drag extends it (held to that body, wherever the pointer goes), a double click takes the whole
// body. The delegate paints what is selected.
class MessageTextSelection {
public:
    MessageTextSelection(MessageListView* view, MessageDelegate* delegate) : m_view(view), m_delegate(delegate) {}

    // A left press at `pos` in viewport coordinates: starts a selection, or clears the one there was.
    void press(const QPoint& pos);
    // Extends the selection a press started; false when none is being made.
    bool drag(const QPoint& pos);
    void release() { m_selecting = false; }
    // Selects the whole body under `pos`; false when there is none.
    bool selectBody(const QPoint& pos);
    // Whether `pos` is over a body's text.
    bool isOverText(const QPoint& pos) const;
    // The selected text, line breaks as "\n".
    QString text() const;

private:
    MessageListView* m_view;
    MessageDelegate* m_delegate;
    bool m_selecting = false;
};
