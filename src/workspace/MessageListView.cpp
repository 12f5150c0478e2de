/*
 * Paints the rows of a conversation from a table of row heights, which also gives hit tests, the
 * scroll range and the scroll target. Heights may start as estimates; painting, scrolling to the
 * bottom and an idle timer make them exact through settle, which corrects the scroll bar
 * afterwards. Model changes edit the table, and retop has to follow before positions are read
 * again. A left press goes to an attachment if one is under the mouse, otherwise to the text
 * selection.
 */
#include "workspace/MessageListView.h"

#include "session/Session.h"
#include "workspace/AttachmentImageCache.h"
#include "workspace/MessageDelegate.h"
#include "workspace/MessageListAccessible.h"
#include "workspace/MessageListModel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

// The measuring callback reads m_width and the delegate only when a row is measured. That first
// happens inside setModel, which calls reset, so the delegate has to exist by then.
MessageListView::MessageListView(Session* session, MessageListModel* model, QWidget* parent)
    : QAbstractItemView(parent), m_model(model), m_delegate(new MessageDelegate(this)),
      m_scroller(verticalScrollBar(), this),
      m_selection(this, m_delegate),
      m_rows([this](int row, bool exact, bool* isExact) {
          return m_delegate->rowHeight(m_model->index(row), m_width, exact, isExact);
      })
{
    MessageListAccessible::install();
    setAccessibleName(QStringLiteral("Messages"));
    // Row interfaces name rows by position: any change of rows drops them.
    const auto dropRows = [this] {
        if (!QAccessible::isActive())
            return;
        if (auto* list = dynamic_cast<MessageListAccessible*>(QAccessible::queryAccessibleInterface(this)))
            list->rowsChanged();
    };
    // Connected before setModel connects the view's own slots, so the row interfaces are dropped
    // before the height table changes.
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, changed, this, dropRows);
    connect(model, &QAbstractItemModel::modelReset, this, dropRows);
    setItemDelegate(m_delegate);
    setModel(model);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(24);
    setFrameShape(NoFrame);
    setAutoScroll(false);
    // A zero interval fires whenever the event loop has no other events waiting, which makes the
    // measuring idle work.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &MessageListView::measureSlice);
    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        m_delegate->setSpinnerAngle(m_spinnerAngle);
        viewport()->update();
    });
    // QAbstractItemView has a virtual only for rows about to be removed, so the work that needs
    // the model without them hangs on this signal.
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The content background, on which the visitor's grey bubble stands out.
    viewport()->setBackgroundRole(QPalette::Base);
    connect(model, &MessageListModel::liveContentChanged, this, [this] {
        if (m_appeared)
            scrollToBottom(true);
    });
    // Notes read the signed-in agent (the mention mark) and the teammates (the author's name).
    for (auto changed : {&Session::agentChanged, &Session::assignableAgentsChanged})
        connect(session, changed, this, [this] { keepingView([this] { remeasureAll(); }); });
    connect(&AttachmentImageCache::shared(), &AttachmentImageCache::finished, this,
            &MessageListView::thumbnailFinished);
    remeasureAll();
}

int MessageListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// Tops are summed onward from the one stored at `from`, so pass the first row whose height
// changed, or an earlier one. The scroll range is brought up to date in the same step.
void MessageListView::retop(int from)
{
    m_rows.retop(from);
    updateGeometries();
}

void MessageListView::remeasureAll()
{
    // Stored before the table is reset, since the measuring callback lays rows out at this width.
    m_width = viewport()->width();
    m_rows.reset(m_model->rowCount());
    updateGeometries();
    if (m_rows.estimated() > 0)
        m_slices.start();
    viewport()->update();
}

int MessageListView::rowAtContentY(int y) const
{
    return m_rows.rowAt(y);
}

void MessageListView::settle(int first, int last)
{
    first = qMax(first, 0);
    last = qMin(last, m_rows.count() - 1);
    if (first > last)
        return;
    bool changed = false;
    for (int row = first; row <= last; ++row) {
        if (!m_rows.isExact(row)) {
            // Even when asked for an exact height, the delegate may answer with an estimate for a
            // long body. The row then stays counted as estimated and a later call goes on with it.
            m_rows.measure(row, true);
            changed = true;
        }
    }
    if (!changed)
        return;
    // Keep what is in view in place: pinned to the newest content, or the top row where it was.
    const int value = verticalScrollBar()->value();
    // Judged before retop, while the bar and the tops still belong together. Without a target row
    // targetValue is -1, which the bar never holds, so the view does not count as pinned.
    const bool pinned = !isScrollAnimating() && value == targetValue();
    // With the bar at 130 and the top row starting at 100, the offset is 30. If the rows above
    // grow by 20, that row starts at 120 and the bar goes to 150, so the picture stands still.
    const int anchor = rowAtContentY(value);
    const int anchorOffset = anchor >= 0 ? value - m_rows.top(anchor) : 0;
    retop(first);
    // With the bar's signals blocked, the correction does not run through scrollContentsBy; the
    // repaint is requested below instead.
    const QSignalBlocker quiet(verticalScrollBar());
    if (pinned)
        verticalScrollBar()->setValue(targetValue());
    else if (isScrollAnimating())
        retarget();
    else if (anchor >= 0)
        verticalScrollBar()->setValue(m_rows.top(anchor) + anchorOffset);
    viewport()->update();
}

void MessageListView::retarget()
{
    // A scroll on its way to the newest content ends there, however the rows or the area changed.
    if (const int value = targetValue(); value >= 0)
        m_scroller.retarget(value);
}

void MessageListView::thumbnailFinished(const QUrl& url)
{
    // Only the rows showing that image change height; what is in view stays in place.
    for (int row = 0; row < m_model->messageCount() && row < m_rows.count(); ++row) {
        if (m_model->index(row).data(MessageListModel::AttachmentURLRole).toUrl() != url)
            continue;
        // Without this the row would still count as exact and settle would skip it.
        m_rows.markEstimated(row);
        settle(row, row);
    }
    viewport()->update();
}

// The loop relies on repeated measuring to turn each estimate exact in the end; a row that stayed
// an estimate would keep it running.
void MessageListView::measureAll()
{
    // A long body takes a slice per measurement.
    while (m_rows.estimated() > 0)
        settle(0, m_rows.count() - 1);
    m_slices.stop();
}

void MessageListView::measureSlice()
{
    // From the newest rows up, a slice at a time, so the loop stays responsive.
    int budget = 150;
    int row = m_rows.count() - 1;
    // Only estimated rows use up the budget. With 400 rows of which the last 100 are exact, the
    // loop breaks at row 150, the 150th estimate, and that row is still part of the slice. With
    // fewer estimates left, row runs down to -1 and is clamped to 0.
    for (; row >= 0 && budget > 0; --row) {
        if (!m_rows.isExact(row))
            --budget;
        if (budget == 0)
            break;
    }
    settle(qMax(row, 0), m_rows.count() - 1);
    if (m_rows.estimated() == 0)
        m_slices.stop();
}

void MessageListView::updateGeometries()
{
    // Content 900 high in a viewport of 600 scrolls from 0 to 300; content that fits leaves only
    // 0. A shrinking range clamps the current value, so code that restores a position has to read
    // the value beforehand.
    verticalScrollBar()->setRange(0, qMax(0, m_rows.contentHeight() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    QAbstractItemView::updateGeometries();
}

void MessageListView::scrollContentsBy(int, int)
{
    viewport()->update();
}

QRect MessageListView::visualRect(const QModelIndex& index) const
{
    // A row the table does not hold gets an empty rectangle, which scrollTo takes as nothing to
    // do.
    if (!index.isValid() || index.row() >= m_rows.count())
        return {};
    return QRect(0, m_rows.top(index.row()) - verticalOffset(), viewport()->width(), m_rows.height(index.row()));
}

QModelIndex MessageListView::indexAt(const QPoint& point) const
{
    const int row = rowAtContentY(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : m_model->index(row);
}

// Moves just far enough to bring the row in, whatever the hint. A row sticking out at the top is
// aligned there, even when it is too tall to fit. QRect::bottom is the last pixel inside, hence
// the + 1: a row at 580 with height 40 in a viewport of 600 moves the bar by 20.
void MessageListView::scrollTo(const QModelIndex& index, ScrollHint)
{
    const QRect rect = visualRect(index);
    if (rect.isEmpty())
        return;
    if (rect.top() < 0)
        verticalScrollBar()->setValue(verticalOffset() + rect.top());
    else if (rect.bottom() >= viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + rect.bottom() + 1 - viewport()->height());
}

void MessageListView::paintEvent(QPaintEvent* event)
{
    const int top = verticalOffset();
    int first = rowAtContentY(top);
    int last = rowAtContentY(top + viewport()->height() - 1);
    if (first >= 0) {
        // A last of -1 means the content ends above the lower edge. Settling may change heights
        // and the scroll value, so both ends are looked up again afterwards.
        settle(first, last < 0 ? m_rows.count() - 1 : last);
        first = rowAtContentY(verticalOffset());
        last = rowAtContentY(verticalOffset() + viewport()->height() - 1);
    }
    QPainter painter(viewport());
    if (first < 0) {
        m_spinner.stop();
        return;
    }
    if (last < 0)
        last = m_rows.count() - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row);
        option.rect = visualRect(index);
        if (!option.rect.intersects(event->rect()))
            continue;
        m_delegate->paint(&painter, option, index);
    }
    // Keep the progress marks of loading thumbnails turning while any is in view.
    if (m_delegate->takeSpinnerPainted())
        m_spinner.start();
    else
        m_spinner.stop();
}

void MessageListView::rowsInserted(const QModelIndex& parent, int first, int last)
{
    QAbstractItemView::rowsInserted(parent, first, last);
    // The table takes the rows in before anything is measured, so that its row numbers match those
    // of the model.
    m_rows.insert(first, last - first + 1);
    for (int row = first; row <= last; ++row)
        m_rows.measure(row, true);
    // The rows beside them may change: the e-mail caption above, the list's padding at either end.
    if (first > 0)
        m_rows.remeasure(first - 1);
    if (last + 1 < m_rows.count())
        m_rows.remeasure(last + 1);
    // Starts one row early because the row above may just have changed height, which moves the top
    // of the first new row.
    retop(qMax(first - 1, 0));
    viewport()->update();
}

void MessageListView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
    // Only the entries go here. The neighbours wait for rowsRemoved, because the model still holds
    // the old rows and would measure them beside the wrong ones; until then the tops are out of
    // date.
    m_rows.erase(first, last);
}

void MessageListView::rowsRemoved(int first, int)
{
    const int rows = m_rows.count();
    if (first > 0 && first - 1 < rows)
        m_rows.remeasure(first - 1);
    // After the erase, `first` is the row that followed the removed ones; it does not exist when
    // the end of the list was removed.
    if (first < rows)
        m_rows.remeasure(first);
    retop(qMax(first - 1, 0));
    viewport()->update();
}

void MessageListView::reset()
{
    QAbstractItemView::reset();
    remeasureAll();
}

int MessageListView::targetValue() const
{
    const int row = m_model->scrollTargetRow();
    if (row < 0)
        return -1;
    const QModelIndex index = m_model->index(row);
    const QRect rect = visualRect(index);
    // Adding the offset back undoes the subtraction in visualRect, so the result does not depend
    // on where the view is scrolled. A row ending at 1000 with a bottom padding of 10 in a
    // viewport of 600 gives 390, then limited to the scroll range.
    const int bottom = verticalOffset() + rect.bottom() + 1 - m_delegate->bottomPadding(index);
    return qBound(0, bottom - viewport()->height(), verticalScrollBar()->maximum());
}

void MessageListView::scrollToBottom(bool animated)
{
    const int row = m_model->scrollTargetRow();
    // Makes the rows exact that will be in view at the end of the scroll, before the target is
    // computed from them. The top of row + 1 is the lower edge of the target row; it exists for
    // the last row too, as the table holds one top more than rows.
    if (row >= 0)
        settle(qMax(rowAtContentY(m_rows.top(row + 1) - viewport()->height()), 0), row);
    const int value = targetValue();
    if (value < 0)
        return;
    m_scroller.scrollTo(value, animated);
}

bool MessageListView::isScrollAnimating() const
{
    return m_scroller.isAnimating();
}

void MessageListView::showEvent(QShowEvent* event)
{
    QAbstractItemView::showEvent(event);
    // Only the first showing jumps to the newest content; until then liveContentChanged is
    // ignored, and a later showing leaves the position alone.
    if (!m_appeared) {
        m_appeared = true;
        scrollToBottom(false);
    }
}

void MessageListView::keepingView(const std::function<void()>& change)
{
    // A view kept at its newest content stays there, one scrolling to it still gets there;
    // otherwise the top row keeps its place.
    const bool pinned = m_appeared && !isScrollAnimating() && verticalScrollBar()->value() == targetValue();
    const int value = verticalScrollBar()->value();
    const int anchor = rowAtContentY(value);
    // A fraction rather than a pixel offset, because the top row itself may change height.
    // Scrolled 50 into a row 200 high gives 0.25; if the row becomes 120 high, the bar ends 30
    // below its top.
    const double fraction =
        anchor >= 0 && m_rows.height(anchor) > 0 ? double(value - m_rows.top(anchor)) / m_rows.height(anchor) : 0.0;
    change();
    if (pinned)
        scrollToBottom(false);
    else if (isScrollAnimating())
        retarget();
    else if (anchor >= 0 && anchor < m_rows.count())
        verticalScrollBar()->setValue(m_rows.top(anchor) + int(fraction * m_rows.height(anchor)));
}

void MessageListView::resizeEvent(QResizeEvent* event)
{
    keepingView([&] {
        QAbstractItemView::resizeEvent(event);
        // A change of height alone leaves the row heights valid, so only the scroll range and page
        // step follow.
        if (viewport()->width() != m_width)
            remeasureAll();
        else
            updateGeometries();
    });
}

void MessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // A caption or a block's text may change the row's height.
    if (!topLeft.isValid() || m_rows.count() != m_model->rowCount())
        return;
    // A change of up to 50 rows is measured exactly throughout. In a longer one only the rows that
    // were exact are, and the others may remain estimates.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        m_rows.measure(row, m_rows.isExact(row) || bottomRight.row() - topLeft.row() < 50);
    retop(topLeft.row());
    viewport()->update();
}

void MessageListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The cache has to go first, or the rows would be measured from text sizes of the old
        // font.
        m_delegate->clearCache();
        remeasureAll();
    }
    QAbstractItemView::changeEvent(event);
}

// Without a value there is no attachment at the point; an empty URL means there is one that opens
// nothing. Callers have to tell the two apart.
std::optional<QUrl> MessageListView::attachmentURLAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return std::nullopt;
    if (!m_delegate->attachmentAt(index, visualRect(index), pos))
        return std::nullopt;
    return index.data(MessageListModel::AttachmentURLRole).toUrl();
}

void MessageListView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_selection.release();
    m_pressedAttachment = false;
    if (event->button() != Qt::LeftButton) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (const auto url = attachmentURLAt(pos)) {
        m_pressedAttachment = true;
        // An attachment that opens nothing still takes the press, so no text selection starts on
        // it, but leaves no URL for the release to open.
        m_pressedURL = url->isEmpty() ? std::nullopt : url;
        return;
    }
    m_selection.press(pos);
    viewport()->update();
}

void MessageListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && m_selection.drag(pos))
        return;
    if (attachmentURLAt(pos))
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (m_selection.isOverText(pos))
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->unsetCursor();
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedAttachment && event->button() == Qt::LeftButton) {
        const auto url = attachmentURLAt(event->position().toPoint());
        // Opens only when the release lands on an attachment with the URL that was pressed, so
        // dragging off it cancels the click.
        if (m_pressedURL && url && *url == *m_pressedURL)
            QDesktopServices::openUrl(*m_pressedURL);
        m_pressedAttachment = false;
        m_pressedURL.reset();
        return;
    }
    m_selection.release();
    QAbstractItemView::mouseReleaseEvent(event);
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_selection.selectBody(event->position().toPoint()))
        QAbstractItemView::mouseDoubleClickEvent(event);
}

QString MessageListView::selectedText() const
{
    return m_selection.text();
}

void MessageListView::copy() const
{
    const QString text = selectedText();
    // Copying with nothing selected leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void MessageListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    // Keys move the scroll bar directly, since the view has no current row to move: moveCursor
    // returns an invalid index.
    QScrollBar* bar = verticalScrollBar();
    if (event->matches(QKeySequence::MoveToPreviousPage))
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (event->matches(QKeySequence::MoveToNextPage))
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (event->key() == Qt::Key_Up)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (event->key() == Qt::Key_Down)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    else {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to outlive this method and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(QStringLiteral("Copy"), this, &MessageListView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(!selectedText().isEmpty());
    menu->popup(event->globalPos());
}
