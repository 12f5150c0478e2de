#include "workspace/MessageListView.h"

#include "workspace/AttachmentImageCache.h"
#include "workspace/AttachmentView.h"
#include "workspace/MessageDelegate.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QVariantAnimation>

MessageListView::MessageListView(Session* session, MessageListModel* model, QWidget* parent)
    : QListView(parent), m_model(model), m_delegate(new MessageDelegate(session, this)),
      m_animation(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Messages"));
    setItemDelegate(m_delegate);
    setModel(model);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(false);
    setResizeMode(Adjust);
    setFrameShape(NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The platform's standard background, not the base of an editable list.
    viewport()->setBackgroundRole(QPalette::Window);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(model, &MessageListModel::liveContentChanged, this, [this] {
        if (m_appeared)
            scrollToBottom(true);
    });
    connect(&AttachmentImageCache::shared(), &AttachmentImageCache::finished, this, [this] {
        scheduleDelayedItemsLayout();
        viewport()->update();
    });
}

int MessageListView::targetValue() const
{
    const int row = m_model->scrollTargetRow();
    if (row < 0)
        return -1;
    const QModelIndex index = m_model->index(row);
    const QRect rect = visualRect(index);
    const int bottom = verticalOffset() + rect.bottom() + 1 - m_delegate->bottomPadding(index);
    return qBound(0, bottom - viewport()->height(), verticalScrollBar()->maximum());
}

void MessageListView::scrollToBottom(bool animated)
{
    executeDelayedItemsLayout();
    const int value = targetValue();
    if (value < 0)
        return;
    m_animation->stop();
    if (!animated || value == verticalScrollBar()->value()) {
        verticalScrollBar()->setValue(value);
        return;
    }
    m_animation->setStartValue(verticalScrollBar()->value());
    m_animation->setEndValue(value);
    m_animation->start();
}

bool MessageListView::isScrollAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void MessageListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        scrollToBottom(false);
    }
}

void MessageListView::resizeEvent(QResizeEvent* event)
{
    // A view kept at its newest content stays there when its width changes the heights.
    const bool pinned = m_appeared && !isScrollAnimating() && verticalScrollBar()->value() == targetValue();
    QListView::resizeEvent(event);
    if (pinned)
        scrollToBottom(false);
}

void MessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A caption or a block's text may change the row's height.
    scheduleDelayedItemsLayout();
}

void MessageListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_delegate->clearCache();
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}

std::optional<QUrl> MessageListView::attachmentURLAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return std::nullopt;
    const Attachment* attachment = m_delegate->attachmentAt(index, visualRect(index), pos);
    if (!attachment)
        return std::nullopt;
    return AttachmentView::openableURL(*attachment, m_delegate->baseURL()).value_or(QUrl());
}

void MessageListView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_selecting = false;
    m_pressedAttachment = false;
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (const auto url = attachmentURLAt(pos)) {
        m_pressedAttachment = true;
        m_pressedURL = url->isEmpty() ? std::nullopt : url;
        return;
    }
    const QModelIndex index = indexAt(pos);
    const auto cursor =
        index.isValid() ? m_delegate->cursorAt(index, visualRect(index), pos, false) : std::nullopt;
    if (cursor) {
        m_delegate->setSelection(
            MessageDelegate::Selection{index.data(MessageListModel::IdRole).toString(), *cursor, *cursor});
        m_selecting = true;
    } else {
        m_delegate->setSelection(std::nullopt);
    }
    viewport()->update();
}

void MessageListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        auto selection = m_delegate->selection();
        const QModelIndex index = [&] {
            for (int row = 0; row < m_model->rowCount(); ++row) {
                const QModelIndex i = m_model->index(row);
                if (i.data(MessageListModel::IdRole).toString() == selection->messageId)
                    return i;
            }
            return QModelIndex();
        }();
        if (index.isValid()) {
            if (const auto cursor = m_delegate->cursorAt(index, visualRect(index), pos, true)) {
                selection->position = *cursor;
                m_delegate->setSelection(selection);
                viewport()->update();
            }
        }
        return;
    }
    const QModelIndex index = indexAt(pos);
    if (attachmentURLAt(pos))
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (index.isValid() && m_delegate->cursorAt(index, visualRect(index), pos, false))
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->unsetCursor();
}

void MessageListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedAttachment && event->button() == Qt::LeftButton) {
        const auto url = attachmentURLAt(event->position().toPoint());
        if (m_pressedURL && url && *url == *m_pressedURL)
            QDesktopServices::openUrl(*m_pressedURL);
        m_pressedAttachment = false;
        m_pressedURL.reset();
        return;
    }
    m_selecting = false;
    QListView::mouseReleaseEvent(event);
}

void MessageListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && m_delegate->cursorAt(index, visualRect(index), pos, false)) {
        const int length = int(MessageStyle::displayText(index.data(Qt::DisplayRole).toString()).size());
        m_delegate->setSelection(
            MessageDelegate::Selection{index.data(MessageListModel::IdRole).toString(), 0, length});
        viewport()->update();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

QString MessageListView::selectedText() const
{
    return m_delegate->selectedText();
}

void MessageListView::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void MessageListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QListView::keyPressEvent(event);
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(QStringLiteral("Copy"), this, &MessageListView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(!selectedText().isEmpty());
    menu->popup(event->globalPos());
}
