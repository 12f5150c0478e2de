#pragma once

#include <QColor>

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

// The window's accent: the palette's highlight set to accentFlame.
QPalette tinted(QPalette palette);

} // namespace Theme
