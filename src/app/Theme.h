#pragma once

#include <QColor>
#include <QFont>

class QPalette;

// The client's four colours; everything else uses the palette. The greys follow the appearance of
// the palette they are drawn with, so callers resolve them when painting, not once.
namespace Theme {

// Dark when the window colour is darker than its text (Qt 6.4 has no colour-scheme query).
bool isDark(const QPalette& palette);

QColor accentFlame();
QColor noteAccent();
QColor visitorBubble(const QPalette& palette);
QColor fieldBorder(const QPalette& palette);

// Type sizes are points on a scale whose body text is 13. They are scaled from the base font, so
// text follows the desktop's font setting instead of looking large next to a smaller body. A base
// sized in pixels stays in pixels.
QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);
// The font in the system's fixed-pitch family, its size and weight kept.
QFont monospaced(QFont font);

// The window's accent: the palette's highlight set to accentFlame.
QPalette tinted(QPalette palette);

} // namespace Theme
