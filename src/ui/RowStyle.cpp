/*
 * Fills row backgrounds and draws wrapped text for item delegates, with text colours derived from
 * a palette. For a selected row, palette flattens the same translucent highlight that
 * paintBackground fills with, so the secondary and tertiary colours are measured against what is
 * on screen. Measuring and drawing share wrapFlags, so heights match when font and width do.
 */
#include "ui/RowStyle.h"

#include "ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionViewItem>

namespace {

constexpr int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere;

QColor selectionFill(const QPalette& palette)
{
    QColor fill = palette.color(QPalette::Highlight);
    fill.setAlphaF(0.25f);
    return fill;
}

} // namespace

QPalette RowStyle::palette(const QStyleOptionViewItem& option)
{
    QPalette palette = option.palette;
    if (option.state & QStyle::State_Selected) {
        // Contrast needs an opaque background. Both roles are set because Theme::backgrounds reads
        // both.
        const QColor shown = Theme::over(selectionFill(palette), palette.color(QPalette::Base));
        palette.setColor(QPalette::Window, shown);
        palette.setColor(QPalette::Base, shown);
    }
    return palette;
}

QColor RowStyle::secondary(const QPalette& palette)
{
    return Theme::secondaryText(palette);
}

QColor RowStyle::tertiary(const QPalette& palette)
{
    return Theme::tertiaryText(palette);
}

void RowStyle::paintBackground(QPainter* painter, const QStyleOptionViewItem& option, bool clickable)
{
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, selectionFill(option.palette));
        return;
    }
    if (clickable && (option.state & QStyle::State_MouseOver)) {
        QColor hover = option.palette.color(QPalette::Text);
        hover.setAlphaF(0.06f);
        painter->fillRect(option.rect, hover);
    }
}

int RowStyle::wrappedHeight(const QFont& font, int width, const QString& text)
{
    const QFontMetrics metrics(font);
    // An empty text still takes one line.
    if (text.isEmpty())
        return metrics.height();
    // The width is at least 1 and the height is a large bound, so only the width limits the
    // wrapping.
    return metrics.boundingRect(QRect(0, 0, qMax(width, 1), 1 << 20), wrapFlags, text).height();
}

void RowStyle::drawWrapped(QPainter* painter, const QRect& rect, const QFont& font, const QColor& colour,
                           const QString& text)
{
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(rect, wrapFlags, text);
    painter->restore();
}
