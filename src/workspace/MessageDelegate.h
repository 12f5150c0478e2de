#pragma once

#include "workspace/AttachmentView.h"
#include "workspace/LiveBlocks.h"
#include "workspace/MessageBubble.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageStyle.h"
#include "workspace/TextLayoutCache.h"

#include <QStyledItemDelegate>

#include <optional>
#include <utility>

class QAbstractItemView;

// Paints the rows of the message area and measures them. Each body is laid out once per content
// and width and kept: painting and hit tests draw from what is kept, and a row's height is then a
// handful of sums. A long body is laid out a slice per measurement, its end first.
class MessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MessageDelegate(QAbstractItemView* view);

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
    // estimated from its length; `exact` lays out a slice more of a long one. `isExact` tells
    // whether the answer is final.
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
    // The progress marks of thumbnails still without an image turn by this angle; the view asks
    // after painting whether any was drawn, to keep them turning.
    void setSpinnerAngle(int degrees) { m_spinnerAngle = degrees; }
    bool takeSpinnerPainted() { return std::exchange(m_spinnerPainted, false); }
    // Whether the row's texts are kept laid out (tests).
    const TextLayoutCache& layouts() const { return m_layouts; }
    // Forgets every measured size (a font change).
    void clearCache();

private:
    // Estimate: from what is kept, else from the text's length. Measure: lays out a slice more.
    // Kept: what is kept, laid out only when nothing is yet (painting and hit tests).
    enum class Sizing { Estimate, Measure, Kept };
    struct RowGeometry {
        int height = 0;
        QRect divider;
        QPoint origin; // of the bubble or block, in the row
        int contentWidth = 0;
        MessageBubble::Input input;
        MessageBubble::Geometry bubble;
        LiveBlocks::Input block;
    };

    RowGeometry rowGeometry(const QModelIndex& index, int width, Sizing sizing = Sizing::Kept,
                            bool* isExact = nullptr) const;
    QSizeF textSize(const Message& message, qreal width, Sizing sizing, bool* isExact) const;
    WrappedText& textLayout(const Message& message, qreal width) const;
    QImage thumbnail(const QModelIndex& index) const;
    int rowWidth() const;

    QAbstractItemView* m_view;
    MessageStyle::Fonts m_fonts;
    mutable TextLayoutCache m_layouts;
    std::optional<Selection> m_selection;
    int m_spinnerAngle = 0;
    mutable bool m_spinnerPainted = false;
};
