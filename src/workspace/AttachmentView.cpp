/*
 * Measures and paints an attachment as a rounded thumbnail or as an outlined card with an icon, a
 * name and an optional size. The form rests on whether an image's resolved address may be opened.
 * Measuring and painting must be given the same form, image and fonts, and they repeat the same
 * insets and gaps, so a spacing changed in one has to change in the other. Nothing is kept between
 * calls.
 */
#include "workspace/AttachmentView.h"

#include "ui/DisplayText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace {

constexpr QSize thumbnailLimit{220, 180};
// Space held while there is no image to take proportions from.
constexpr QSize progressFrame{120, 90};
constexpr int iconSize = 16;

// Only a missing name is replaced; an empty one stays empty.
QString cardName(const Attachment& attachment)
{
    return attachment.name.value_or(QStringLiteral("Attachment"));
}

// The "doc" symbol in the secondary style; drawn by hand where the icon theme has no such icon.
void paintDocSymbol(QPainter* painter, const QRect& rect, const QColor& colour)
{
    const QPixmap themed = symbol(u"doc").pixmap(rect.size());
    if (!themed.isNull()) {
        painter->save();
        // The themed icon keeps its own colours and is only faded; `colour` applies to the
        // hand-drawn one.
        painter->setOpacity(0.6);
        painter->drawPixmap(rect, themed);
        painter->restore();
        return;
    }
    // In a 16 by 16 rect this leaves a page 11 wide and 15 high.
    const QRectF page = QRectF(rect).adjusted(2.5, 0.5, -2.5, -0.5);
    const qreal fold = 4;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    // A second, open subpath adds the two inner edges of the folded corner, meeting the cut at the
    // same points.
    outline.moveTo(page.right() - fold, page.top());
    outline.lineTo(page.right() - fold, page.top() + fold);
    outline.lineTo(page.right(), page.top() + fold);
    painter->save();
    painter->setPen(QPen(colour, 1.2));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);
    painter->restore();
}

} // namespace

std::optional<QUrl> AttachmentView::resolvedURL(const Attachment& attachment, const QUrl& baseURL)
{
    if (!attachment.url)
        return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it. An empty one is invalid
    // too, so it does not resolve to the base itself.
    const QUrl reference(*attachment.url, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    // With a base path of /app/v1, "files/a.png" gives /app/files/a.png and "/a.png" gives /a.png;
    // an absolute address replaces the base.
    return baseURL.resolved(reference);
}

bool AttachmentView::isOpenable(const QUrl& url)
{
    // QUrl stores the scheme in lower case, so "HTTPS" passes as well.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::optional<QUrl> AttachmentView::openableURL(const Attachment& attachment, const QUrl& baseURL)
{
    auto url = resolvedURL(attachment, baseURL);
    // Checked after resolving: a relative reference has no scheme of its own, and an absolute one
    // may bring a different scheme from the base.
    if (!url || !isOpenable(*url))
        return std::nullopt;
    return url;
}

AttachmentView::Form AttachmentView::form(const Attachment& attachment, const QUrl& baseURL)
{
    // An image that may not be opened becomes a card, so a thumbnail always has an address to
    // load.
    return attachment.kind == AttachmentKind::Image && openableURL(attachment, baseURL) ? Form::Thumbnail
                                                                                        : Form::FileCard;
}

QString AttachmentView::tooltip(const Attachment& attachment, Form form)
{
    return attachment.name.value_or(form == Form::Thumbnail ? QStringLiteral("Image")
                                                            : QStringLiteral("Attachment"));
}

QString AttachmentView::byteCount(qint64 bytes)
{
    // One decimal in the default locale's format: 1500000 gives 1.5 MB in English.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

std::optional<QString> AttachmentView::sizeLine(const Attachment& attachment)
{
    if (!attachment.size || *attachment.size < 0)
        return std::nullopt;
    return byteCount(*attachment.size);
}

QSize AttachmentView::size(const Attachment& attachment, Form form, const QImage& image, int maxWidth,
                           const MessageStyle::Fonts& fonts)
{
    maxWidth = qMax(maxWidth, 0);
    if (form == Form::Thumbnail) {
        // A narrow view shrinks the width only; the height stays 90.
        if (image.isNull())
            return {qMin(progressFrame.width(), maxWidth), progressFrame.height()};
        const QSize limit(qMin(thumbnailLimit.width(), maxWidth), thumbnailLimit.height());
        // Scales up as well as down: 400 by 300 becomes 220 by 165, and 11 by 9 becomes 220 by
        // 180.
        return image.size().scaled(limit, Qt::KeepAspectRatio);
    }
    const QFontMetricsF name(fonts.system13Medium);
    const QFontMetricsF sizeMetrics(fonts.system11);
    // Whole points, rounded up, so the painted line never needs eliding at its natural width.
    const auto advance = [](const QFontMetricsF& metrics, const QString& text) {
        return int(std::ceil(metrics.horizontalAdvance(text))) + 1;
    };
    // Measured with control characters made visible, as paint() draws them; otherwise the two
    // widths would differ.
    int textWidth = advance(
        name, DisplayText::withVisibleControls(DisplayText::visiblePrefix(cardName(attachment), maxWidth)));
    int textHeight = QFontMetrics(fonts.system13Medium).height();
    if (const std::optional<QString> line = sizeLine(attachment)) {
        textWidth = qMax(textWidth, advance(sizeMetrics, *line));
        textHeight += 1 + QFontMetrics(fonts.system11).height();
    }
    // Inset, icon, gap, text, inset: a text 100 wide makes a card of 144, from which paint() gets
    // the same 100 back.
    const int width = 10 + iconSize + 8 + textWidth + 10;
    return {qMin(width, maxWidth), 8 + qMax(iconSize, textHeight) + 8};
}

void AttachmentView::paint(QPainter* painter, const QRect& rect, const Attachment& attachment, Form form,
                           const QImage& image, const QPalette& palette, const MessageStyle::Fonts& fonts,
                           int spinnerAngle)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), 10, 10);
    if (form == Form::Thumbnail) {
        painter->setClipPath(clip);
        if (!image.isNull()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            // The image is stretched to the rect, so the rect must have the proportions size()
            // returned.
            painter->drawImage(QRectF(rect), image);
        } else {
            // An indeterminate progress mark: an open ring in the frame's centre.
            const QRectF ring(rect.center().x() - 8, rect.center().y() - 8, 16, 16);
            painter->setPen(QPen(MessageStyle::secondary(palette), 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. At angle
            // 0 the arc runs from twelve round to three, leaving the upper right quarter open; a
            // growing angle turns it clockwise.
            painter->drawArc(ring, (90 - spinnerAngle) * 16, 270 * 16);
        }
        painter->restore();
        return;
    }
    painter->setPen(QPen(Theme::fieldOutline(palette), 1));
    painter->setBrush(Qt::NoBrush);
    // The half-point inset keeps the one-point line wholly inside the rect.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QRect inner = rect.adjusted(10, 8, -10, -8);
    // The centre of an even height rounds up to the earlier pixel, which the added 1 makes good:
    // an inner top of 8 and height of 30 give centre 22 and icon top 15, with 7 free on both
    // sides.
    const QRect iconRect(inner.left(), inner.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    paintDocSymbol(painter, iconRect, MessageStyle::secondary(palette));
    const QFontMetrics nameMetrics(fonts.system13Medium);
    const QFontMetrics sizeMetrics(fonts.system11);
    const int textLeft = iconRect.right() + 1 + 8;
    // Never negative, even when the rect is too narrow for the icon and insets.
    const int textWidth = qMax(0, inner.right() + 1 - textLeft);
    const std::optional<QString> size = sizeLine(attachment);
    int textHeight = nameMetrics.height() + (size ? 1 + sizeMetrics.height() : 0);
    int y = inner.center().y() - textHeight / 2 + 1;
    painter->setFont(fonts.system13Medium);
    painter->setPen(palette.color(QPalette::Text));
    // Eliding matters when size() was capped at the maximum width; at its natural width the name
    // fits.
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                      DisplayText::elidedLine(cardName(attachment), nameMetrics, textWidth,
                                              DisplayText::Controls::Visible));
    if (size) {
        // The same gap of 1 that size() counts between the lines.
        y += nameMetrics.height() + 1;
        painter->setFont(fonts.system11);
        painter->setPen(MessageStyle::secondary(palette));
        painter->drawText(QRect(textLeft, y, textWidth, sizeMetrics.height()),
                          Qt::AlignLeft | Qt::TextSingleLine, *size);
    }
    painter->restore();
}
