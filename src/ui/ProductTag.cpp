/*
 * Measures and draws one line of text inside a rounded outline, through static functions that need
 * no widget; the widget itself calls them with its own font. Both sizeHint and paint take their
 * dimensions from sizeFor, so the space reserved matches what is drawn. The fonts passed in are
 * base fonts, scaled by tagFont inside.
 */
#include "ui/ProductTag.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 2;
constexpr qreal outlineWidth = 1.0;
constexpr qreal outlineOpacity = 0.35;

} // namespace

ProductTag::ProductTag(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(name);
}

void ProductTag::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    setAccessibleName(name);
    updateGeometry();
    update();
}

QSize ProductTag::sizeHint() const
{
    return sizeFor(m_name, font());
}

QFont ProductTag::tagFont(const QFont& base)
{
    return Theme::font(base, 10);
}

QSize ProductTag::sizeFor(const QString& name, const QFont& font)
{
    const QFontMetrics metrics(tagFont(font));
    // A text 40 wide and 14 high gives a tag of 52 by 18.
    return {metrics.horizontalAdvance(name) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ProductTag::paint(QPainter* painter, const QRect& rect, const QString& name, const QPalette& palette)
{
    // The painter must still hold the base font here; one already passed through tagFont would be
    // scaled twice.
    paint(painter, rect, name, palette, painter->font());
}

void ProductTag::paint(QPainter* painter, const QRect& rect, const QString& name, const QPalette& palette,
                       const QFont& font)
{
    const QSize size = sizeFor(name, font);
    // In a rect 30 high, a tag 18 high starts 6 below the top. The width comes from the name, not
    // from the rect.
    const QRect tag(rect.left(), rect.top() + (rect.height() - size.height()) / 2, size.width(),
                    size.height());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half its width inwards keeps the stroke inside the tag.
    const QRectF outline =
        QRectF(tag).adjusted(outlineWidth / 2, outlineWidth / 2, -outlineWidth / 2, -outlineWidth / 2);
    const qreal radius = outline.height() / 2;
    QColor grey(Qt::gray);
    grey.setAlphaF(float(outlineOpacity));
    painter->setPen(QPen(grey, outlineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(outline, radius, radius);

    painter->setFont(tagFont(font));
    painter->setPen(Theme::secondaryText(palette));
    painter->drawText(tag.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
                      Qt::AlignCenter | Qt::TextSingleLine, name);
    painter->restore();
}

void ProductTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(&painter, rect(), m_name, palette(), font());
}

void ProductTag::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
