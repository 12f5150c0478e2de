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
#include <utility>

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
    // The row's height at `width`. Unless `exact`, a body not yet measured at that width is
    // estimated from its length; `isExact` tells which one the answer is.
    int rowHeight(const QModelIndex& index, int width, bool exact, bool* isExact = nullptr) const;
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
    // The progress marks of thumbnails still without an image turn by this angle; the view asks
    // after painting whether any was drawn, to keep them turning.
    void setSpinnerAngle(int degrees) { m_spinnerAngle = degrees; }
    bool takeSpinnerPainted() { return std::exchange(m_spinnerPainted, false); }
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

    RowGeometry rowGeometry(const QModelIndex& index, int width, bool exact = true,
                            bool* isExact = nullptr) const;
    QSizeF textSize(const Message& message, qreal width) const;
    // The measured size when it is known without laying the text out; otherwise an estimate.
    QSizeF cheapTextSize(const Message& message, qreal width, bool* isExact) const;
    std::unique_ptr<QTextLayout> textLayout(const Message& message, qreal width) const;
    QImage thumbnail(const Attachment& attachment) const;
    int rowWidth() const;

    QPointer<Session> m_session;
    QAbstractItemView* m_view;
    MessageStyle::Fonts m_fonts;
    mutable QHash<QString, TextSize> m_textSizes;
    std::optional<Selection> m_selection;
    int m_spinnerAngle = 0;
    mutable bool m_spinnerPainted = false;
};
