#include "workspace/MessageDelegate.h"

#include "session/Session.h"
#include "workspace/AttachmentImageCache.h"
#include "workspace/ConversationDetailView.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int areaPaddingX = 14;
constexpr int areaPaddingY = 12;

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
    m_textSizes.clear();
}

QUrl MessageDelegate::baseURL() const
{
    return m_session ? m_session->baseURL() : QUrl();
}

int MessageDelegate::rowWidth() const
{
    return m_view->viewport()->width();
}

QSizeF MessageDelegate::textSize(const Message& message, qreal width) const
{
    TextSize& size = m_textSizes[message.id];
    if (size.body != message.body || size.natural.width() < 0) {
        size = TextSize{};
        size.body = message.body;
        size.natural = MessageStyle::measure(MessageStyle::displayText(message.body),
                                             MessageBubble::bodyFont(message, m_fonts), 1e6);
    }
    if (size.natural.width() <= width)
        return size.natural;
    if (size.wrapWidth != width) {
        size.wrapWidth = width;
        size.wrapped = MessageStyle::measure(MessageStyle::displayText(message.body),
                                             MessageBubble::bodyFont(message, m_fonts), width);
    }
    return size.wrapped;
}

QSizeF MessageDelegate::cheapTextSize(const Message& message, qreal width, bool* isExact) const
{
    const auto it = m_textSizes.constFind(message.id);
    if (it != m_textSizes.constEnd() && it->body == message.body && it->natural.width() >= 0 &&
        (it->natural.width() <= width || it->wrapWidth == width))
        return it->natural.width() <= width ? it->natural : it->wrapped;
    if (isExact)
        *isExact = false;
    // Lines from the length of each paragraph at an average advance.
    const QFont& font = MessageBubble::bodyFont(message, m_fonts);
    const QFontMetricsF metrics(font);
    const qreal average = metrics.averageCharWidth();
    const qreal perLine = qMax<qreal>(1, std::floor(qMax<qreal>(width, 1) / average));
    qsizetype lines = 0;
    qsizetype run = 0;
    qsizetype widest = 0;
    const QString& body = message.body;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == u'\n') {
            lines += qMax<qsizetype>(1, qsizetype(std::ceil(run / perLine)));
            widest = qMax(widest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return {qMin(width, std::ceil(widest * average)), std::ceil(lines * metrics.lineSpacing())};
}

std::unique_ptr<QTextLayout> MessageDelegate::textLayout(const Message& message, qreal width) const
{
    auto layout = std::make_unique<QTextLayout>(MessageStyle::displayText(message.body),
                                                MessageBubble::bodyFont(message, m_fonts));
    MessageStyle::layout(*layout, width);
    return layout;
}

QImage MessageDelegate::thumbnail(const Attachment& attachment) const
{
    const auto url = AttachmentView::openableURL(attachment, baseURL());
    return url ? AttachmentImageCache::shared().image(*url) : QImage();
}

MessageDelegate::RowGeometry MessageDelegate::rowGeometry(const QModelIndex& index, int width, bool exact,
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
            g.input, m_fonts,
            [&](qreal w) { return exact ? textSize(message, w) : cheapTextSize(message, w, isExact); },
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
        y += LiveBlocks::height(g.block, g.contentWidth, m_fonts);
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
    return rowGeometry(index, width, exact, isExact).height;
}

QSize MessageDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = rowWidth();
    return {width, rowGeometry(index, width).height};
}

void MessageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const RowGeometry g = rowGeometry(index, option.rect.width());
    const QPalette& palette = option.palette;
    const QPoint origin = option.rect.topLeft() + g.origin;
    if (!g.input.message) {
        LiveBlocks::paint(painter, QRect(origin, QSize(g.contentWidth, g.height)), g.block, palette, m_fonts);
        return;
    }
    const Message& message = *g.input.message;
    if (!g.divider.isEmpty()) {
        painter->save();
        painter->setFont(m_fonts.caption2);
        painter->setPen(MessageStyle::secondary(palette));
        painter->drawText(g.divider.translated(option.rect.topLeft()), Qt::AlignCenter | Qt::TextSingleLine,
                          ConversationDetailView::dividerText(*message.createdAt));
        painter->restore();
    }
    std::unique_ptr<QTextLayout> text;
    if (!g.bubble.text.isEmpty())
        text = textLayout(message, g.bubble.textWidth);
    int selStart = 0;
    int selEnd = 0;
    if (m_selection && m_selection->messageId == message.id) {
        selStart = m_selection->start();
        selEnd = m_selection->end();
    }
    MessageBubble::paint(painter, origin, g.input, g.bubble, text.get(), palette, m_fonts, selStart, selEnd);
    if (message.attachment && message.sender != MessageSender::System) {
        const Attachment& a = *message.attachment;
        const QUrl base = baseURL();
        const auto form = AttachmentView::form(a, base);
        if (form == AttachmentView::Form::Thumbnail)
            AttachmentImageCache::shared().request(*AttachmentView::openableURL(a, base));
        const QImage image = thumbnail(a);
        if (form == AttachmentView::Form::Thumbnail && image.isNull())
            m_spinnerPainted = true;
        AttachmentView::paint(painter, g.bubble.attachment.translated(origin), a, form, image, palette,
                              m_fonts, m_spinnerAngle);
    }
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
    const auto layout = textLayout(*g.input.message, g.bubble.textWidth);
    const QPointF local = pos - textRect.topLeft();
    if (local.y() < 0)
        return 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() + line.height())
            return line.xToCursor(local.x());
    }
    return int(layout->text().size());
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
    const QString tip = AttachmentView::tooltip(*attachment, AttachmentView::form(*attachment, baseURL()));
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
