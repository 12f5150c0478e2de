#include "workspace/MessageDelegate.h"

#include "session/Session.h"
#include "ui/DisplayText.h"
#include "workspace/AttachmentImageCache.h"
#include "workspace/ConversationDetailView.h"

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

const MessageListModel* modelOf(const QModelIndex& index)
{
    return static_cast<const MessageListModel*>(index.model());
}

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

MessageDelegate::MessageDelegate(Session* session, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_session(session), m_view(view),
      m_fonts(MessageStyle::Fonts::from(view->font()))
{
}

void MessageDelegate::clearCache()
{
    m_fonts = MessageStyle::Fonts::from(m_view->font());
    m_layouts.clear();
}

QUrl MessageDelegate::baseURL() const
{
    return m_session ? m_session->baseURL() : QUrl();
}

int MessageDelegate::rowWidth() const
{
    return m_view->viewport()->width();
}

WrappedText& MessageDelegate::textLayout(const Message& message, qreal width) const
{
    return m_layouts.at(message.id, message.body, MessageBubble::bodyFont(message, m_fonts), width);
}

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
    if (isExact && !text->isComplete())
        *isExact = false;
    return text->size();
}

QImage MessageDelegate::thumbnail(const Attachment& attachment) const
{
    const auto url = AttachmentView::openableURL(attachment, baseURL());
    return url ? AttachmentImageCache::shared().image(*url) : QImage();
}

MessageDelegate::RowGeometry MessageDelegate::rowGeometry(const QModelIndex& index, int width, Sizing sizing,
                                                          bool* isExact) const
{
    if (isExact)
        *isExact = true;
    RowGeometry g;
    const MessageListModel* model = modelOf(index);
    const MessageListModel::Row row = model->row(index.row());
    g.contentWidth = qMax(width - 2 * areaPaddingX, 0);
    int y = index.row() == 0 ? areaPaddingY : 0;
    if (row.kind == MessageListModel::RowKind::Message) {
        const Message& message = *row.message;
        const bool divider = ConversationDetailView::showsTimeDivider(row.previous, message);
        if (divider) {
            const int h = QFontMetrics(m_fonts.caption2).height() + 20;
            g.divider = QRect(areaPaddingX, y, g.contentWidth, h);
            y += h;
        }
        y += ConversationDetailView::topSpacing(row.previous, message, divider);
        g.input.message = &message;
        g.input.showsEmailCaption = ConversationDetailView::showsEmailCaption(message, row.next);
        g.input.showsSeenCaption = row.seen;
        g.input.maxBubbleWidth = ConversationDetailView::maxBubbleWidth(width);
        g.input.width = g.contentWidth;
        if (message.sender == MessageSender::Note && m_session) {
            g.input.mentionsMe = MessageBubble::mentionsMe(message, m_session->agent());
            g.input.noteCaption = MessageBubble::noteCaption(message, *m_session);
        }
        const QUrl base = baseURL();
        g.bubble = MessageBubble::geometry(
            g.input, m_fonts, [&](qreal w) { return textSize(message, w, sizing, isExact); },
            [&](int maxWidth) {
                const Attachment& a = *message.attachment;
                const auto form = AttachmentView::form(a, base);
                return AttachmentView::size(a, form, thumbnail(a), maxWidth, m_fonts);
            });
        g.origin = QPoint(areaPaddingX, y);
        y += g.bubble.height;
    } else {
        g.block.block = blockOf(row.kind);
        g.block.rating = row.rating.value_or(Rating{});
        g.block.text = row.text;
        g.block.draftName = row.draftName;
        y += LiveBlocks::topPadding(g.block.block);
        g.origin = QPoint(areaPaddingX, y);
        y += LiveBlocks::height(g.block, g.contentWidth, m_fonts, m_layouts);
    }
    g.height = y + bottomPadding(index);
    return g;
}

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
                          ConversationDetailView::dividerText(*message.createdAt));
    }
    WrappedText* text = g.bubble.text.isEmpty() ? nullptr : &textLayout(message, g.bubble.textWidth);
    int selStart = 0;
    int selEnd = 0;
    if (m_selection && m_selection->messageId == message.id) {
        selStart = m_selection->start();
        selEnd = m_selection->end();
    }
    MessageBubble::paint(painter, origin, g.input, g.bubble, text, palette, m_fonts, selStart, selEnd);
    if (message.attachment && message.sender != MessageSender::System) {
        const Attachment& a = *message.attachment;
        const QUrl base = baseURL();
        const auto form = AttachmentView::form(a, base);
        const QImage image = thumbnail(a);
        bool loading = false;
        if (form == AttachmentView::Form::Thumbnail) {
            AttachmentImageCache& cache = AttachmentImageCache::shared();
            const QUrl url = *AttachmentView::openableURL(a, base);
            cache.request(url);
            // A failed load keeps its progress mark, standing still: nothing is coming.
            loading = image.isNull() && cache.state(url) != AttachmentImageCache::State::Failed;
        }
        m_spinnerPainted = m_spinnerPainted || loading;
        AttachmentView::paint(painter, g.bubble.attachment.translated(origin), a, form, image, palette,
                              m_fonts, loading ? m_spinnerAngle : 0);
    }
    painter->restore();
}

std::optional<int> MessageDelegate::cursorAt(const QModelIndex& index, const QRect& rect, const QPoint& pos,
                                             bool clampToText) const
{
    const RowGeometry g = rowGeometry(index, rect.width());
    if (!g.input.message || g.input.message->sender == MessageSender::System || g.bubble.text.isEmpty())
        return std::nullopt;
    const QRect textRect = g.bubble.text.translated(rect.topLeft() + g.origin);
    if (!clampToText && !textRect.contains(pos))
        return std::nullopt;
    return textLayout(*g.input.message, g.bubble.textWidth).cursorAt(pos - textRect.topLeft());
}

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
        QToolTip::hideText();
        return true;
    }
    const QString tip = DisplayText::withVisibleControls(
        AttachmentView::tooltip(*attachment, AttachmentView::form(*attachment, baseURL())));
    // Shown verbatim: escaped inside a rich-text paragraph so no markup in a name takes effect.
    QToolTip::showText(event->globalPos(),
                       tip.isEmpty()
                           ? QString()
                           : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(tip.toHtmlEscaped()),
                       view);
    return true;
}

QString MessageDelegate::selectedText() const
{
    if (!m_selection || !m_session)
        return {};
    const QAbstractItemModel* model = m_view->model();
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(MessageListModel::IdRole).toString() != m_selection->messageId)
            continue;
        const QString shown = MessageStyle::displayText(index.data(Qt::DisplayRole).toString());
        QString text = shown.mid(m_selection->start(), m_selection->end() - m_selection->start());
        text.replace(QChar::LineSeparator, u'\n');
        return text;
    }
    return {};
}
