/*
 * Sizes, paints and hit-tests the rows of the message list. rowGeometry is the common source:
 * sizeHint and rowHeight take its height, while paint, cursorAt and attachmentAt shift its
 * rectangles to the row's place, so clicks land on what was drawn. Text layouts are kept in
 * m_layouts under message id, body, font and width, and the Sizing mode decides how much layout
 * work a call may do. Fonts are read from the view once, so clearCache must run after the view's
 * font changes.
 */
#include "workspace/MessageDelegate.h"

#include "session/Session.h"
#include "ui/DisplayText.h"
#include "workspace/AttachmentImageCache.h"
#include "workspace/MessageRowRules.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int areaPaddingX = 14;
constexpr int areaPaddingY = 12;
// Characters of a long body laid out per measurement: a few milliseconds.
constexpr qsizetype measureSlice = 16384;

// The pointer comes from the model and is not owned here.
const Message* messageOf(const QModelIndex& index)
{
    return index.data(MessageListModel::MessageRole).value<const Message*>();
}

AttachmentView::Form formOf(const QModelIndex& index)
{
    return AttachmentView::Form(index.data(MessageListModel::AttachmentFormRole).toInt());
}

// Meant for rows other than messages; a kind not listed falls to the agent preview.
LiveBlocks::Block blockOf(MessageListModel::RowKind kind)
{
    switch (kind) {
    case MessageListModel::RowKind::Rating:
        return LiveBlocks::Block::Rating;
    case MessageListModel::RowKind::TypingIndicator:
        return LiveBlocks::Block::TypingIndicator;
    case MessageListModel::RowKind::TypingPreview:
        return LiveBlocks::Block::TypingPreview;
    default:
        return LiveBlocks::Block::AgentPreview;
    }
}

} // namespace

MessageDelegate::MessageDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view), m_fonts(MessageStyle::Fonts::from(view->font()))
{
}

void MessageDelegate::clearCache()
{
    m_fonts = MessageStyle::Fonts::from(m_view->font());
    m_layouts.clear();
}

// The viewport's width leaves out the vertical scroll bar, so text wraps to the room it really
// has.
int MessageDelegate::rowWidth() const
{
    return m_view->viewport()->width();
}

WrappedText& MessageDelegate::textLayout(const Message& message, qreal width) const
{
    return m_layouts.at(message.id, message.body, MessageBubble::bodyFont(message, m_fonts), width);
}

// Estimate uses a layout only if one is already kept, and otherwise returns a rough size marked
// inexact. The other modes create the layout: Measure lays out a further slice on each call, Kept
// only when nothing has been laid out yet. At 16384 characters a slice, a body of 40000 takes
// three Measure calls to complete.
QSizeF MessageDelegate::textSize(const Message& message, qreal width, Sizing sizing, bool* isExact) const
{
    const QFont& font = MessageBubble::bodyFont(message, m_fonts);
    WrappedText* text = sizing == Sizing::Estimate ? m_layouts.find(message.id, message.body, font, width)
                                                   : &textLayout(message, width);
    if (!text) {
        if (isExact)
            *isExact = false;
        return MessageStyle::estimate(MessageStyle::displayText(message.body), font, width);
    }
    if (sizing == Sizing::Measure || (sizing == Sizing::Kept && text->laidOutCharacters() == 0))
        text->layoutSome(measureSlice);
    // Only ever lowered to false here; rowGeometry sets it to true first. If the body is measured
    // at several widths, one unfinished layout is enough to mark the row inexact.
    if (isExact && !text->isComplete())
        *isExact = false;
    return text->size();
}

QImage MessageDelegate::thumbnail(const QModelIndex& index) const
{
    // A row without a URL gives a null image. Loading is requested from paint(), when the row is
    // actually drawn.
    const QUrl url = index.data(MessageListModel::AttachmentURLRole).toUrl();
    return url.isEmpty() ? QImage() : AttachmentImageCache::shared().image(url);
}

// Stacks the row from the top in `y`: first-row padding, divider, spacing, bubble, last-row
// padding. If a single row has a divider font 13 high, spacing 8 and a bubble 40 high, the divider
// takes 33, the bubble starts at 12 + 33 + 8 = 53 and the height is 53 + 40 + 12 = 105.
MessageDelegate::RowGeometry MessageDelegate::rowGeometry(const QModelIndex& index, int width, Sizing sizing,
                                                          bool* isExact) const
{
    if (isExact)
        *isExact = true;
    RowGeometry g;
    const auto kind = MessageListModel::RowKind(index.data(MessageListModel::KindRole).toInt());
    // Clamped for very narrow views: a width of 20 less 28 of padding gives 0, not -8.
    g.contentWidth = qMax(width - 2 * areaPaddingX, 0);
    int y = index.row() == 0 ? areaPaddingY : 0;
    if (kind == MessageListModel::RowKind::Message) {
        const Message& message = *messageOf(index);
        if (index.data(MessageListModel::TimeDividerRole).toBool()) {
            const int h = QFontMetrics(m_fonts.caption2).height() + 20;
            g.divider = QRect(areaPaddingX, y, g.contentWidth, h);
            y += h;
        }
        y += index.data(MessageListModel::TopSpacingRole).toInt();
        g.input.message = &message;
        g.input.showsEmailCaption = index.data(MessageListModel::EmailCaptionRole).toBool();
        g.input.showsSeenCaption = index.data(MessageListModel::SeenCaptionRole).toBool();
        // Worked out from the full row width, whereas input.width is the width inside the padding.
        g.input.maxBubbleWidth = MessageRowRules::maxBubbleWidth(width);
        g.input.width = g.contentWidth;
        if (message.sender == MessageSender::Note) {
            g.input.mentionsMe = index.data(MessageListModel::MentionsMeRole).toBool();
            g.input.noteCaption = index.data(MessageListModel::NoteCaptionRole).toString();
        }
        // The attachment callback dereferences the optional, so it may be called only for a
        // message that has an attachment. The text callback passes `isExact` on, which is how an
        // estimate reaches the caller.
        g.bubble = MessageBubble::geometry(
            g.input, m_fonts, [&](qreal w) { return textSize(message, w, sizing, isExact); },
            [&](int maxWidth) {
                return AttachmentView::size(*message.attachment, formOf(index), thumbnail(index), maxWidth,
                                            m_fonts);
            });
        // Relative to the row's top left, and the bubble's rectangles are relative to this point
        // in turn. Callers must add both offsets to reach view coordinates.
        g.origin = QPoint(areaPaddingX, y);
        y += g.bubble.height;
    } else {
        // input.message stays null on this path, and paint and the hit tests take that as the sign
        // of a live block.
        g.block.block = blockOf(kind);
        g.block.rating = index.data(MessageListModel::RatingRole).value<Rating>();
        g.block.text = index.data(Qt::DisplayRole).toString();
        g.block.draftName = index.data(MessageListModel::DraftNameRole).toString();
        y += LiveBlocks::topPadding(g.block.block);
        g.origin = QPoint(areaPaddingX, y);
        y += LiveBlocks::height(g.block, g.contentWidth, m_fonts, m_layouts);
    }
    g.height = y + bottomPadding(index);
    return g;
}

// Depends on the row count: when a row is appended, the former last row loses this padding, so its
// height changes as well.
int MessageDelegate::bottomPadding(const QModelIndex& index) const
{
    return index.row() == index.model()->rowCount() - 1 ? areaPaddingY : 0;
}

int MessageDelegate::rowHeight(const QModelIndex& index, int width, bool exact, bool* isExact) const
{
    return rowGeometry(index, width, exact ? Sizing::Measure : Sizing::Estimate, isExact).height;
}

QSize MessageDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = rowWidth();
    return {width, rowGeometry(index, width, Sizing::Measure).height};
}

void MessageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const RowGeometry g = rowGeometry(index, option.rect.width());
    const QPalette& palette = option.palette;
    const QPoint origin = option.rect.topLeft() + g.origin;
    painter->save();
    // Nothing of a row paints outside it (a pile of marks reaches far above its line), and a long
    // body draws only what is in view.
    painter->setClipRect(option.rect & m_view->viewport()->rect(), Qt::IntersectClip);
    if (!g.input.message) {
        LiveBlocks::paint(painter, QRect(origin, QSize(g.contentWidth, g.height)), g.block, palette, m_fonts,
                          m_layouts);
        painter->restore();
        return;
    }
    const Message& message = *g.input.message;
    if (!g.divider.isEmpty()) {
        painter->setFont(m_fonts.caption2);
        painter->setPen(MessageStyle::secondary(palette));
        painter->drawText(g.divider.translated(option.rect.topLeft()), Qt::AlignCenter | Qt::TextSingleLine,
                          index.data(MessageListModel::TimeDividerTextRole).toString());
    }
    // Uses the width the geometry settled on, so the lookup matches the layout that was measured.
    // An empty text rectangle means there is no body to lay out.
    WrappedText* text = g.bubble.text.isEmpty() ? nullptr : &textLayout(message, g.bubble.textWidth);
    int selStart = 0;
    int selEnd = 0;
    // The selection belongs to one message id; other rows pass the empty range 0 to 0.
    if (m_selection && m_selection->messageId == message.id) {
        selStart = m_selection->start();
        selEnd = m_selection->end();
    }
    MessageBubble::paint(painter, origin, g.input, g.bubble, text, palette, m_fonts, selStart, selEnd);
    // attachmentAt applies the same two conditions, so an attachment that is not painted cannot be
    // hit.
    if (message.attachment && message.sender != MessageSender::System) {
        const Attachment& a = *message.attachment;
        const auto form = formOf(index);
        const QImage image = thumbnail(index);
        bool loading = false;
        if (form == AttachmentView::Form::Thumbnail) {
            AttachmentImageCache& cache = AttachmentImageCache::shared();
            const QUrl url = index.data(MessageListModel::AttachmentURLRole).toUrl();
            cache.request(url);
            // A failed load keeps its progress mark, standing still: nothing is coming.
            loading = image.isNull() && cache.state(url) != AttachmentImageCache::State::Failed;
        }
        // Only raised here, so one loading row is enough, whatever rows are painted after it.
        m_spinnerPainted = m_spinnerPainted || loading;
        AttachmentView::paint(painter, g.bubble.attachment.translated(origin), a, form, image, palette,
                              m_fonts, loading ? m_spinnerAngle : 0);
    }
    painter->restore();
}

// With `clampToText` a position outside the text is still handed to the layout, as a drag beyond
// the bubble needs; without it such a position gives no cursor. Live blocks, system lines and
// messages without a body have none either way.
std::optional<int> MessageDelegate::cursorAt(const QModelIndex& index, const QRect& rect, const QPoint& pos,
                                             bool clampToText) const
{
    const RowGeometry g = rowGeometry(index, rect.width());
    if (!g.input.message || g.input.message->sender == MessageSender::System || g.bubble.text.isEmpty())
        return std::nullopt;
    const QRect textRect = g.bubble.text.translated(rect.topLeft() + g.origin);
    if (!clampToText && !textRect.contains(pos))
        return std::nullopt;
    // The layout counts from its own corner: with the text at (30, 50), a click at (42, 55) is
    // looked up at (12, 5).
    return textLayout(*g.input.message, g.bubble.textWidth).cursorAt(pos - textRect.topLeft());
}

// Returns a pointer into the model's message, so it must not be kept beyond that message's life.
const Attachment* MessageDelegate::attachmentAt(const QModelIndex& index, const QRect& rect,
                                                const QPoint& pos) const
{
    const RowGeometry g = rowGeometry(index, rect.width());
    if (!g.input.message || !g.input.message->attachment || g.input.message->sender == MessageSender::System)
        return nullptr;
    if (!g.bubble.attachment.translated(rect.topLeft() + g.origin).contains(pos))
        return nullptr;
    return &*g.input.message->attachment;
}

bool MessageDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Attachment* attachment = attachmentAt(index, option.rect, event->pos());
    if (!attachment) {
        // Hiding the tip and reporting the event as handled keeps an attachment's tooltip from
        // lingering once the pointer is elsewhere in the row.
        QToolTip::hideText();
        return true;
    }
    // An empty tip is passed on bare, not wrapped in a paragraph, because showText hides the
    // tooltip only when its text is empty.
    const QString tip = DisplayText::withVisibleControls(AttachmentView::tooltip(*attachment, formOf(index)));
    // Shown verbatim: escaped inside a rich-text paragraph so no markup in a name takes effect.
    QToolTip::showText(event->globalPos(),
                       tip.isEmpty()
                           ? QString()
                           : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(tip.toHtmlEscaped()),
                       view);
    return true;
}
