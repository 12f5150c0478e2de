/*
 * Turns pointer positions into a character range of one message body and reads that range back as
 * text. The range lives in the delegate, which also finds the cursor under a point; only the flag
 * that a drag is under way is kept here. press sets the flag, drag needs it, release drops it. The
 * message is remembered by id, so drag and text look its row up again and cope with rows that have
 * moved or gone.
 */
#include "workspace/MessageTextSelection.h"

#include "workspace/MessageDelegate.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageListView.h"
#include "workspace/MessageStyle.h"

namespace {

QModelIndex rowOf(const QAbstractItemModel* model, const QString& messageId)
{
    // From the last row up, so a message near the end is found after few steps.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(MessageListModel::IdRole).toString() == messageId)
            return index;
    }
    return {};
}

QString shownBody(const QModelIndex& index)
{
    return MessageStyle::displayText(index.data(Qt::DisplayRole).toString());
}

} // namespace

void MessageTextSelection::press(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    const auto cursor =
        index.isValid() ? m_delegate->cursorAt(index, m_view->visualRect(index), pos, false) : std::nullopt;
    if (cursor) {
        // Both ends start at the same cursor, an empty range; drag then moves only the second.
        m_delegate->setSelection(
            MessageDelegate::Selection{index.data(MessageListModel::IdRole).toString(), *cursor, *cursor});
        m_selecting = true;
    } else {
        m_delegate->setSelection(std::nullopt);
        m_selecting = false;
    }
}

bool MessageTextSelection::drag(const QPoint& pos)
{
    if (!m_selecting)
        return false;
    auto selection = m_delegate->selection();
    const QModelIndex index = rowOf(m_view->model(), selection->messageId);
    if (index.isValid()) {
        if (const auto cursor = m_delegate->cursorAt(index, m_view->visualRect(index), pos, true)) {
            selection->position = *cursor;
            m_delegate->setSelection(selection);
            m_view->viewport()->update();
        }
    }
    // True even if the row is gone or no cursor was found, since the selection is still being
    // made.
    return true;
}

bool MessageTextSelection::selectBody(const QPoint& pos)
{
    if (!isOverText(pos))
        return false;
    const QModelIndex index = m_view->indexAt(pos);
    // The end is counted in the displayed body, where CR LF is one character, so it matches what
    // text() cuts.
    m_delegate->setSelection(MessageDelegate::Selection{index.data(MessageListModel::IdRole).toString(), 0,
                                                        int(shownBody(index).size())});
    m_view->viewport()->update();
    return true;
}

bool MessageTextSelection::isOverText(const QPoint& pos) const
{
    const QModelIndex index = m_view->indexAt(pos);
    return index.isValid() && m_delegate->cursorAt(index, m_view->visualRect(index), pos, false);
}

QString MessageTextSelection::text() const
{
    const auto& selection = m_delegate->selection();
    if (!selection)
        return {};
    const QModelIndex index = rowOf(m_view->model(), selection->messageId);
    if (!index.isValid())
        return {};
    QString text = shownBody(index).mid(selection->start(), selection->end() - selection->start());
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}
