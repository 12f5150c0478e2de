/*
 * Runs an angle from 0 to 360 in a loop and paints a three-quarter arc at it. Each value change
 * asks for a repaint, paintEvent reads the current angle, and the show and hide events start and
 * stop the loop.
 */
#include "workspace/SearchProgressIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

SearchProgressIndicator::SearchProgressIndicator(int size, QWidget* parent)
    : QWidget(parent), m_size(size), m_spin(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Searching"));
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void SearchProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    // A size of 12 gives 1.5 and a size of 24 gives 3; the circle is inset by the same amount so
    // that the stroke stays inside.
    const qreal pen = std::max(1.5, m_size / 8.0);
    painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    const int angle = m_spin->currentValue().toInt();
    // drawArc counts in sixteenths of a degree and anticlockwise, so the negative start turns the
    // arc clockwise.
    painter.drawArc(circle, -angle * 16, 270 * 16);
}

void SearchProgressIndicator::showEvent(QShowEvent* event)
{
    m_spin->start();
    QWidget::showEvent(event);
}

void SearchProgressIndicator::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}
