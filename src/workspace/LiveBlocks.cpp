#include "workspace/LiveBlocks.h"

#include "app/DisplayText.h"
#include "app/Theme.h"
#include "workspace/TextLayoutCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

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
    return QStringLiteral("Visitor is typing\u2026");
}

QString captionOf(const LiveBlocks::Input& input)
{
    return input.block == LiveBlocks::Block::AgentPreview
               ? LiveBlocks::agentPreviewCaption(DisplayText::isolated(input.draftName))
               : QStringLiteral("typing");
}

// The block's texts are kept under names of their own beside the messages' ids.
WrappedText& kept(TextLayoutCache& layouts, const LiveBlocks::Input& input, QStringView part,
                  const QString& text, const QFont& font, int width)
{
    WrappedText& wrapped =
        layouts.at(QStringLiteral("live-%1-%2").arg(int(input.block)).arg(part), text, font, width);
    wrapped.layoutSome(16384);
    return wrapped;
}

// The preview bubbles: a caption over the italic text, padding 10/7.
Bubble previewBubble(const LiveBlocks::Input& input, int width, const MessageStyle::Fonts& fonts,
                     TextLayoutCache& layouts)
{
    const int maxText = qMax(width - flexibleSpace - 20, 1);
    Bubble b;
    b.captionText = &kept(layouts, input, u"caption", captionOf(input), fonts.system10, maxText);
    b.bodyText = &kept(layouts, input, u"text", input.text, fonts.bodyItalic, maxText);
    const QSizeF captionSize = b.captionText->size();
    const QSizeF textSize = b.bodyText->size();
    const int inner = int(qMax(captionSize.width(), textSize.width()));
    const int w = inner + 20;
    const int h = 7 + int(captionSize.height()) + 3 + int(textSize.height()) + 7;
    const bool trailing = input.block == LiveBlocks::Block::AgentPreview;
    b.rect = QRect(trailing ? width - w : 0, 0, w, h);
    b.caption = QRect(b.rect.left() + 10, 7, inner, int(captionSize.height()));
    b.text = QRect(b.rect.left() + 10, b.caption.bottom() + 1 + 3, inner, int(textSize.height()));
    return b;
}

} // namespace

QString LiveBlocks::agentPreviewCaption(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("A teammate is typing") : name + QStringLiteral(" is typing");
}

QString LiveBlocks::ratingLine(qint64 score)
{
    return QStringLiteral("Rated %1/5").arg(score);
}

QString LiveBlocks::ratingComment(const std::optional<QString>& comment)
{
    if (!comment || comment->isEmpty())
        return {};
    return QStringLiteral("\u201c") + *comment + QStringLiteral("\u201d");
}

int LiveBlocks::topPadding(Block block)
{
    return block == Block::Rating ? 14 : 12;
}

int LiveBlocks::height(const Input& input, int width, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts)
{
    switch (input.block) {
    case Block::Rating: {
        int h = QFontMetrics(fonts.caption).height();
        const QString comment = ratingComment(input.rating.comment.transform(DisplayText::isolated));
        if (!comment.isEmpty())
            h += 2 + int(kept(layouts, input, u"comment", comment, fonts.caption, qMax(width, 1)).size().height());
        return h;
    }
    case Block::TypingIndicator:
        return QFontMetrics(fonts.caption).height() + 12;
    case Block::TypingPreview:
    case Block::AgentPreview:
        return previewBubble(input, width, fonts, layouts).rect.height();
    }
    return 0;
}

void LiveBlocks::paint(QPainter* painter, const QRect& content, const Input& input, const QPalette& palette,
                       const MessageStyle::Fonts& fonts, TextLayoutCache& layouts)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(content.topLeft());
    const int width = content.width();
    switch (input.block) {
    case Block::Rating: {
        painter->setFont(fonts.caption);
        painter->setPen(MessageStyle::secondary(palette));
        const QFontMetrics metrics(fonts.caption);
        painter->drawText(QRect(0, 0, width, metrics.height()), Qt::AlignHCenter | Qt::TextSingleLine,
                          ratingLine(input.rating.score));
        const QString comment = ratingComment(input.rating.comment.transform(DisplayText::isolated));
        if (!comment.isEmpty())
            kept(layouts, input, u"comment", comment, fonts.caption, qMax(width, 1))
                .drawAligned(painter, QPointF(0, metrics.height() + 2), width, Qt::AlignHCenter);
        break;
    }
    case Block::TypingIndicator: {
        const QFontMetrics metrics(fonts.caption);
        const QRect bubble(0, 0, metrics.horizontalAdvance(typingText()) + 20, metrics.height() + 12);
        QPainterPath path;
        path.addRoundedRect(QRectF(bubble), 16, 16);
        painter->fillPath(path, Theme::visitorBubble(palette));
        painter->setFont(fonts.caption);
        painter->setPen(MessageStyle::secondary(palette));
        painter->drawText(bubble.adjusted(10, 6, -10, -6), Qt::AlignLeft | Qt::TextSingleLine, typingText());
        break;
    }
    case Block::TypingPreview:
    case Block::AgentPreview: {
        const Bubble b = previewBubble(input, width, fonts, layouts);
        QPen dashed(Theme::fieldOutline(palette), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({4, 3});
        dashed.setDashOffset(0);
        painter->setPen(dashed);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const Qt::Alignment align = input.block == Block::AgentPreview ? Qt::AlignRight : Qt::AlignLeft;
        QPainterPath clip;
        clip.addRoundedRect(QRectF(b.rect), 16, 16);
        painter->setClipPath(clip, Qt::IntersectClip);
        painter->setPen(MessageStyle::tertiary(palette));
        b.captionText->drawAligned(painter, b.caption.topLeft(), b.caption.width(), align);
        painter->setPen(MessageStyle::secondary(palette));
        b.bodyText->drawAligned(painter, b.text.topLeft(), b.text.width(), align);
        break;
    }
    }
    painter->restore();
}
