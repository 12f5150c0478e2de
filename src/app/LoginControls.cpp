/*
 * Custom-painted controls for the sign-in screen, coloured from the palette. The field adds an
 * outline to Qt's own painting, while the two buttons draw everything themselves, including their
 * focus frames. A timer drives the working indicator by advancing an angle and asking for a
 * repaint.
 */
#include "app/LoginControls.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

LoginField::LoginField(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrame(false);
    setFont(Theme::font(font(), 15));
    setTextMargins(10, 8, 10, 8);
    // paintEvent() already shows the focus, so the native ring is turned off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // No fill: the field shows the window behind it.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void LoginField::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the outline lies on top of the text area.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    Theme::paintFieldOutline(painter, rect(), 8, palette(), Theme::fieldOutline(palette()), hasFocus());
}

SignInButton::SignInButton(QWidget* parent) : QAbstractButton(parent), m_spin(new QTimer(this))
{
    setText(QStringLiteral("Sign In"));
    setAccessibleName(text());
    setFont(Theme::font(font(), 15, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees, 80 ms apart, make a full turn in 960 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void SignInButton::setWorking(bool working)
{
    // Changes the drawing only; enabling or disabling the button is left to the caller.
    m_working = working;
    if (working)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

QSize SignInButton::sizeHint() const
{
    return {120, fontMetrics().height() + 16};
}

void SignInButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The fade comes from the opacity alone, so the active colours are used in every state.
    painter.fillPath(shape, palette().color(QPalette::Active, QPalette::WindowText));
    const QColor label = palette().color(QPalette::Active, QPalette::Window);
    if (m_working) {
        // A small indeterminate indicator: an arc turning in steps.
        const int side = fontMetrics().height() - 4;
        const QRectF ring(width() / 2.0 - side / 2.0, height() / 2.0 - side / 2.0, side, side);
        painter.setPen(QPen(label, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, and negative angles run clockwise. The arc
        // spans 270 degrees, so the 90-degree gap makes the turning visible.
        painter.drawArc(ring, -m_angle * 16, 270 * 16);
        return;
    }
    painter.setPen(label);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Moved in by 1 so that the 2-wide pen stays inside the widget; the radius shrinks from 8
        // to 7 to follow the same corner.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

PlainButton::PlainButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only: a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

QSize PlainButton::sizeHint() const
{
    // The extra 2 pixels each way leave room for the focus frame around the text.
    return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(2, 2);
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isDown() ? QPalette::WindowText : QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        // A 1-wide outline is drawn one pixel past the rectangle's width and height, so without
        // the -1 its right and bottom edges would be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
