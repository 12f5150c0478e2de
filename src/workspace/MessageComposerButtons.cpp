/*
 * Paints the composer's symbol and send buttons by hand. Setters store state and ask for a
 * repaint, and paintEvent picks colours and shapes from that state, with drawSymbol centring the
 * image in either button. The symbol button also owns a timer that turns its busy arc.
 */
#include "workspace/MessageComposerButtons.h"

#include "ui/Theme.h"
#include "workspace/ComposerStyle.h"
#include "workspace/MessageStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

void drawSymbol(QPainter& painter, const QWidget& widget, QStringView name, int extent, const QColor& colour)
{
    const QPixmap pixmap = ComposerStyle::symbolPixmap(name, extent, colour, widget.devicePixelRatioF());
    // Pixmaps count device pixels, widgets logical ones. A 40-pixel image at ratio 2 is 20 wide,
    // so in a 24-wide button it starts at x = 2.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QPointF at((widget.width() - size.width()) / 2.0, (widget.height() - size.height()) / 2.0);
    painter.drawPixmap(at, pixmap);
}

} // namespace

ComposerSymbolButton::ComposerSymbolButton(QString symbolName, QSize frame, QWidget* parent)
    : QAbstractButton(parent), m_symbolName(std::move(symbolName)), m_frame(frame)
{
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ComposerSymbolButton::setSymbolColour(std::optional<QColor> colour)
{
    m_colour = colour;
    update();
}

// The timer is created on the first busy state and then reused. An unchanged state returns early,
// so repeated calls from a refresh do not restart the interval and stall the arc.
void ComposerSymbolButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy && !m_spin) {
        m_spin = new QTimer(this);
        m_spin->setInterval(80);
        connect(m_spin, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 80 ms make one turn in 960 ms; 330 wraps to 0.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    if (m_spin) {
        if (busy)
            m_spin->start();
        else
            m_spin->stop();
    }
    update();
}

void ComposerSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_colour.value_or(MessageStyle::secondary(palette()));
    if (m_busy) {
        // A small indeterminate indicator: an arc that turns.
        const QRectF ring(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14);
        QPen pen(MessageStyle::secondary(palette()), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, anticlockwise. The negated angle makes the arc
        // turn clockwise, and its 270-degree span leaves a quarter open.
        painter.drawArc(ring, -m_angle * 16, 270 * 16);
        return;
    }
    // The symbol's size follows the font's height, so it grows with the text.
    const int extent = QFontMetrics(Theme::font(font(), 15)).height();
    drawSymbol(painter, *this, m_symbolName, extent, isDown() ? colour.darker(130) : colour);
}

ComposerSendButton::ComposerSendButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ComposerSendButton::setNoteMode(bool note)
{
    m_note = note;
    update();
}

QColor ComposerSendButton::fill() const
{
    return m_note ? Theme::noteAccent() : Theme::accentFlame();
}

void ComposerSendButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    QColor background = fill();
    // Disabled is tested before pressed, so a disabled button stays grey in either mode.
    if (!isEnabled()) {
        background = QColor(142, 142, 147);
        background.setAlphaF(0.4f);
    } else if (isDown()) {
        background = background.darker(115);
    }
    painter.fillPath(circle, background);
    const int extent = QFontMetrics(Theme::font(font(), 13, QFont::DemiBold)).height();
    drawSymbol(painter, *this, u"arrow.up", extent, Qt::white);
}
