/*
 * Turns a block's data into a height for the row and, later, into drawing at that row's content
 * area. LiveBlocks::height and LiveBlocks::paint switch on the same enum and hand over to one pair
 * of functions per block. Both halves of a pair must use the same paddings, fonts and width, or
 * the drawing will not fill the height given to the row. The two preview bubbles get this by
 * sharing one geometry function, and wrapped texts come from the caller's layout cache under the
 * same key in both passes.
 */
#include "workspace/LiveBlocks.h"

#include "ui/DisplayText.h"
#include "ui/Theme.h"
#include "workspace/TextLayoutCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

using LiveBlocks::Block;

constexpr int flexibleSpace = 48 + 8; // the flexible space and the row's spacing

struct Bubble {
    QRect rect;
    QRect caption;
    QRect text;
    WrappedText* captionText = nullptr;
    WrappedText* bodyText = nullptr;
};

QString typingText()
{
    // Measured and drawn from this one string, so the bubble's width always fits the words in it.
    return QStringLiteral("Visitor is typing\u2026");
}

// The block's texts are kept under names of their own beside the messages' ids.
WrappedText& kept(TextLayoutCache& layouts, Block block, QStringView part, const QString& text,
                  const QFont& font, int width)
{
    // The key joins block and part, for example "live-2-caption" and "live-2-text", so the two
    // texts of one bubble do not replace each other. One key serves one block of a kind at a time.
    WrappedText& wrapped =
        layouts.at(QStringLiteral("live-%1-%2").arg(int(block)).arg(part), text, font, width);
    wrapped.layoutSome(16384);
    return wrapped;
}

// The preview bubbles: a caption over the italic text, padding 10/7; the teammate's on the
// trailing side.
Bubble previewBubble(Block block, const QString& caption, const QString& text, int width,
                     const MessageStyle::Fonts& fonts, TextLayoutCache& layouts)
{
    // Both texts wrap within what is left after the flexible space and 10 of padding on each side:
    // a width of 400 gives 400 - 56 - 20 = 324. The floor of 1 keeps the wrapping width positive
    // in a very narrow row.
    const int maxText = qMax(width - flexibleSpace - 20, 1);
    Bubble b;
    // The bubble only points at texts the cache owns. The caption's entry has to stay in place
    // while the body's is fetched, and both until the drawing is done.
    b.captionText = &kept(layouts, block, u"caption", caption, fonts.system10, maxText);
    b.bodyText = &kept(layouts, block, u"text", text, fonts.bodyItalic, maxText);
    const QSizeF captionSize = b.captionText->size();
    const QSizeF textSize = b.bodyText->size();
    // The wider of the two texts sets the width for both, so aligning either one within it lines
    // them up on the same edge.
    const int inner = int(qMax(captionSize.width(), textSize.width()));
    const int w = inner + 20;
    // Padding, caption, a gap of 3, body, padding: a caption of 12 and a body of 30 give 7 + 12 +
    // 3 + 30 + 7 = 59.
    const int h = 7 + int(captionSize.height()) + 3 + int(textSize.height()) + 7;
    const bool trailing = block == Block::AgentPreview;
    // With a width of 400 and a bubble of 120, the teammate's starts at 280 and ends flush with
    // the content's edge; the visitor's starts at 0.
    b.rect = QRect(trailing ? width - w : 0, 0, w, h);
    b.caption = QRect(b.rect.left() + 10, 7, inner, int(captionSize.height()));
    // QRect::bottom() is the last row inside the rectangle, so the 1 steps past it before the gap
    // of 3. A caption at 7 with height 12 has its bottom at 18, and the body starts at 22.
    b.text = QRect(b.rect.left() + 10, b.caption.bottom() + 1 + 3, inner, int(textSize.height()));
    return b;
}

void paintPreviewBubble(QPainter* painter, const QRect& content, Block block, const QString& caption,
                        const QString& text, const QPalette& palette, const MessageStyle::Fonts& fonts,
                        TextLayoutCache& layouts)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The geometry is relative to the content's corner, so the painter moves there and the bubble
    // needs only the width.
    painter->translate(content.topLeft());
    const Bubble b = previewBubble(block, caption, text, content.width(), fonts, layouts);
    QPen dashed(Theme::fieldOutline(palette), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths; at width 1 these are 4 drawn and 3 left open.
    dashed.setDashPattern({4, 3});
    dashed.setDashOffset(0);
    painter->setPen(dashed);
    painter->setBrush(Qt::NoBrush);
    // A stroke of width 1 is centred on its path. Moving the path in by half a pixel keeps the
    // whole stroke inside the bubble's rectangle and the row's height.
    painter->drawRoundedRect(QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const Qt::Alignment align = block == Block::AgentPreview ? Qt::AlignRight : Qt::AlignLeft;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(b.rect), 16, 16);
    // Set after the outline is drawn, so only the texts are cut. Intersecting keeps a clip the
    // caller has already set, such as one for the visible area.
    painter->setClipPath(clip, Qt::IntersectClip);
    painter->setPen(MessageStyle::tertiary(palette));
    b.captionText->drawAligned(painter, b.caption.topLeft(), b.caption.width(), align);
    painter->setPen(MessageStyle::secondary(palette));
    b.bodyText->drawAligned(painter, b.text.topLeft(), b.text.width(), align);
    painter->restore();
}

QString typingCaption()
{
    return QStringLiteral("typing");
}

QString shownCaption(const QString& name)
{
    // Only the name is isolated, before the fixed words are joined to it.
    return AgentPreviewBubble::caption(DisplayText::isolated(name));
}

QString shownComment(const Rating& rating)
{
    // An absent comment passes through transform as absent and ends up as "". The quotation marks
    // are added after the isolation, so they stay outside it.
    return RatingBlock::comment(rating.comment.transform(DisplayText::isolated));
}

} // namespace

QString RatingBlock::line(qint64 score)
{
    return QStringLiteral("Rated %1/5").arg(score);
}

QString RatingBlock::comment(const std::optional<QString>& comment)
{
    if (!comment || comment->isEmpty())
        return {};
    return QStringLiteral("\u201c") + *comment + QStringLiteral("\u201d");
}

int RatingBlock::height(const Rating& rating, int width, const MessageStyle::Fonts& fonts,
                        TextLayoutCache& layouts)
{
    // One line for the score, then the comment 2 below it if there is one: a line of 14 and a
    // comment of 28 give 44. paint() repeats the same gap, font and least width of 1, and has to
    // change along with this.
    int h = QFontMetrics(fonts.caption).height();
    if (const QString text = shownComment(rating); !text.isEmpty())
        h += 2 + int(kept(layouts, Block::Rating, u"comment", text, fonts.caption, qMax(width, 1))
                         .size()
                         .height());
    return h;
}

void RatingBlock::paint(QPainter* painter, const QRect& content, const Rating& rating,
                        const QPalette& palette, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(content.topLeft());
    const int width = content.width();
    painter->setFont(fonts.caption);
    painter->setPen(MessageStyle::secondary(palette));
    const QFontMetrics metrics(fonts.caption);
    painter->drawText(QRect(0, 0, width, metrics.height()), Qt::AlignHCenter | Qt::TextSingleLine,
                      line(rating.score));
    if (const QString text = shownComment(rating); !text.isEmpty())
        kept(layouts, Block::Rating, u"comment", text, fonts.caption, qMax(width, 1))
            .drawAligned(painter, QPointF(0, metrics.height() + 2), width, Qt::AlignHCenter);
    painter->restore();
}

int TypingIndicator::height(const MessageStyle::Fonts& fonts)
{
    // The 12 is 6 above and 6 below the line, the same insets paint() takes off the bubble for its
    // text.
    return QFontMetrics(fonts.caption).height() + 12;
}

void TypingIndicator::paint(QPainter* painter, const QRect& content, const QPalette& palette,
                            const MessageStyle::Fonts& fonts)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(content.topLeft());
    const QFontMetrics metrics(fonts.caption);
    const QRect bubble(0, 0, metrics.horizontalAdvance(typingText()) + 20, metrics.height() + 12);
    QPainterPath path;
    path.addRoundedRect(QRectF(bubble), 16, 16);
    painter->fillPath(path, Theme::visitorBubble(palette));
    painter->setFont(fonts.caption);
    painter->setPen(MessageStyle::secondary(palette));
    painter->drawText(bubble.adjusted(10, 6, -10, -6), Qt::AlignLeft | Qt::TextSingleLine, typingText());
    painter->restore();
}

int TypingPreviewBubble::height(const QString& text, int width, const MessageStyle::Fonts& fonts,
                                TextLayoutCache& layouts)
{
    // Builds the whole bubble just for its height, so the measured row and the painted one cannot
    // drift apart.
    return previewBubble(Block::TypingPreview, typingCaption(), text, width, fonts, layouts).rect.height();
}

void TypingPreviewBubble::paint(QPainter* painter, const QRect& content, const QString& text,
                                const QPalette& palette, const MessageStyle::Fonts& fonts,
                                TextLayoutCache& layouts)
{
    paintPreviewBubble(painter, content, Block::TypingPreview, typingCaption(), text, palette, fonts,
                       layouts);
}

QString AgentPreviewBubble::caption(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("A teammate is typing") : name + QStringLiteral(" is typing");
}

int AgentPreviewBubble::height(const QString& name, const QString& text, int width,
                               const MessageStyle::Fonts& fonts, TextLayoutCache& layouts)
{
    return previewBubble(Block::AgentPreview, shownCaption(name), text, width, fonts, layouts).rect.height();
}

void AgentPreviewBubble::paint(QPainter* painter, const QRect& content, const QString& name,
                               const QString& text, const QPalette& palette, const MessageStyle::Fonts& fonts,
                               TextLayoutCache& layouts)
{
    paintPreviewBubble(painter, content, Block::AgentPreview, shownCaption(name), text, palette, fonts,
                       layouts);
}

int LiveBlocks::topPadding(Block block)
{
    // The caller adds this gap; it is not part of height(), and paint() expects a content area
    // that already starts below it.
    return block == Block::Rating ? 14 : 12;
}

int LiveBlocks::height(const Input& input, int width, const MessageStyle::Fonts& fonts,
                       TextLayoutCache& layouts)
{
    // There is no default case, so a compiler can warn when a new Block is not handled here. The 0
    // at the end is reached only by a value outside the enum.
    switch (input.block) {
    case Block::Rating:
        return RatingBlock::height(input.rating, width, fonts, layouts);
    case Block::TypingIndicator:
        return TypingIndicator::height(fonts);
    case Block::TypingPreview:
        return TypingPreviewBubble::height(input.text, width, fonts, layouts);
    case Block::AgentPreview:
        return AgentPreviewBubble::height(input.draftName, input.text, width, fonts, layouts);
    }
    return 0;
}

void LiveBlocks::paint(QPainter* painter, const QRect& content, const Input& input, const QPalette& palette,
                       const MessageStyle::Fonts& fonts, TextLayoutCache& layouts)
{
    // The block decides which fields of the input are read: the rating only for Rating, the text
    // for both previews, and the draft's name only for AgentPreview.
    switch (input.block) {
    case Block::Rating:
        RatingBlock::paint(painter, content, input.rating, palette, fonts, layouts);
        break;
    case Block::TypingIndicator:
        TypingIndicator::paint(painter, content, palette, fonts);
        break;
    case Block::TypingPreview:
        TypingPreviewBubble::paint(painter, content, input.text, palette, fonts, layouts);
        break;
    case Block::AgentPreview:
        AgentPreviewBubble::paint(painter, content, input.draftName, input.text, palette, fonts, layouts);
        break;
    }
}
