#include "workspace/AttachmentView.h"

#include "app/Symbols.h"
#include "app/Theme.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

constexpr QSize thumbnailLimit{220, 180};
constexpr QSize progressFrame{120, 90};
constexpr int iconSize = 16;

QString cardName(const Attachment& attachment)
{
    return attachment.name.value_or(QStringLiteral("Attachment"));
}

} // namespace

std::optional<QUrl> AttachmentView::resolvedURL(const Attachment& attachment, const QUrl& baseURL)
{
    if (!attachment.url)
        return std::nullopt;
    const QUrl reference(*attachment.url, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    return baseURL.resolved(reference);
}

bool AttachmentView::isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::optional<QUrl> AttachmentView::openableURL(const Attachment& attachment, const QUrl& baseURL)
{
    auto url = resolvedURL(attachment, baseURL);
    if (!url || !isOpenable(*url))
        return std::nullopt;
    return url;
}

AttachmentView::Form AttachmentView::form(const Attachment& attachment, const QUrl& baseURL)
{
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
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QSize AttachmentView::size(const Attachment& attachment, Form form, const QImage& image, int maxWidth,
                           const MessageStyle::Fonts& fonts)
{
    maxWidth = qMax(maxWidth, 0);
    if (form == Form::Thumbnail) {
        if (image.isNull())
            return {qMin(progressFrame.width(), maxWidth), progressFrame.height()};
        const QSize limit(qMin(thumbnailLimit.width(), maxWidth), thumbnailLimit.height());
        return image.size().scaled(limit, Qt::KeepAspectRatio);
    }
    const QFontMetrics name(fonts.system13Medium);
    const QFontMetrics sizeLine(fonts.system11);
    int textWidth = name.horizontalAdvance(cardName(attachment));
    int textHeight = name.height();
    if (attachment.size) {
        textWidth = qMax(textWidth, sizeLine.horizontalAdvance(byteCount(*attachment.size)));
        textHeight += 1 + sizeLine.height();
    }
    const int width = 10 + iconSize + 8 + textWidth + 10;
    return {qMin(width, maxWidth), 8 + qMax(iconSize, textHeight) + 8};
}

void AttachmentView::paint(QPainter* painter, const QRect& rect, const Attachment& attachment, Form form,
                           const QImage& image, const QPalette& palette, const MessageStyle::Fonts& fonts)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), 10, 10);
    if (form == Form::Thumbnail) {
        painter->setClipPath(clip);
        if (!image.isNull()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(QRectF(rect), image);
        } else {
            // An indeterminate progress mark: an open ring in the frame's centre.
            const QRectF ring(rect.center().x() - 8, rect.center().y() - 8, 16, 16);
            painter->setPen(QPen(MessageStyle::secondary(palette), 2, Qt::SolidLine, Qt::RoundCap));
            painter->drawArc(ring, 90 * 16, 270 * 16);
        }
        painter->restore();
        return;
    }
    painter->setPen(QPen(Theme::fieldBorder(palette), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QRect inner = rect.adjusted(10, 8, -10, -8);
    const QIcon icon = symbol(u"doc");
    const QRect iconRect(inner.left(), inner.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Disabled);
    const QFontMetrics nameMetrics(fonts.system13Medium);
    const QFontMetrics sizeMetrics(fonts.system11);
    const int textLeft = iconRect.right() + 1 + 8;
    const int textWidth = qMax(0, inner.right() + 1 - textLeft);
    int textHeight = nameMetrics.height() + (attachment.size ? 1 + sizeMetrics.height() : 0);
    int y = inner.center().y() - textHeight / 2 + 1;
    painter->setFont(fonts.system13Medium);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                      nameMetrics.elidedText(cardName(attachment), Qt::ElideRight, textWidth));
    if (attachment.size) {
        y += nameMetrics.height() + 1;
        painter->setFont(fonts.system11);
        painter->setPen(MessageStyle::secondary(palette));
        painter->drawText(QRect(textLeft, y, textWidth, sizeMetrics.height()),
                          Qt::AlignLeft | Qt::TextSingleLine, byteCount(*attachment.size));
    }
    painter->restore();
}
