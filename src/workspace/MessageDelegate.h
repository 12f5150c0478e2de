#pragma once

#include "workspace/AttachmentView.h"
#include "workspace/LiveBlocks.h"
#include "workspace/MessageBubble.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageStyle.h"

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QUrl>

#include <memory>
#include <optional>

class QAbstractItemView;
class QTextLayout;
class Session;

// Paints the rows of the message area and measures them. A body's size is measured once per
// content and once per width; a row's height is then a handful of sums.
class MessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MessageDelegate(Session* session, QAbstractItemView* view);

    // The part of a row the user selects: one message's body, by character positions.
    struct Selection {
        QString messageId;
        int anchor = 0;
        int position = 0;
        int start() const { return qMin(anchor, position); }
        int end() const { return qMax(anchor, position); }
    };

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Hit tests, with `rect` the row's rectangle and `pos` in the same coordinates.
    std::optional<int> cursorAt(const QModelIndex& index, const QRect& rect, const QPoint& pos,
                                bool clampToText) const;
    const Attachment* attachmentAt(const QModelIndex& index, const QRect& rect, const QPoint& pos) const;
    // The gap below a row that is not its content (the list's bottom padding).
    int bottomPadding(const QModelIndex& index) const;

    void setSelection(std::optional<Selection> selection) { m_selection = std::move(selection); }
    const std::optional<Selection>& selection() const { return m_selection; }
    QString selectedText() const;
    QUrl baseURL() const;
    // Forgets every measured size (a font change).
    void clearCache();

private:
    struct TextSize {
        QString body;
        QSizeF natural{-1, -1};
        qreal wrapWidth = -1;
        QSizeF wrapped;
    };
    struct RowGeometry {
        int height = 0;
        QRect divider;
        QPoint origin; // of the bubble or block, in the row
        int contentWidth = 0;
        MessageBubble::Input input;
        MessageBubble::Geometry bubble;
        LiveBlocks::Input block;
    };

    RowGeometry rowGeometry(const QModelIndex& index, int width) const;
    QSizeF textSize(const Message& message, qreal width) const;
    std::unique_ptr<QTextLayout> textLayout(const Message& message, qreal width) const;
    QImage thumbnail(const Attachment& attachment) const;
    int rowWidth() const;

    QPointer<Session> m_session;
    QAbstractItemView* m_view;
    MessageStyle::Fonts m_fonts;
    mutable QHash<QString, TextSize> m_textSizes;
    std::optional<Selection> m_selection;
};
