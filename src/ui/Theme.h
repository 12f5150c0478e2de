#pragma once

#include <QColor>
#include <QFont>
#include <QList>

class QPainter;
class QPalette;
class QRectF;
class QWidget;

// The client's four colours; everything else uses the palette. The greys follow the appearance of
// the palette they are drawn with, so callers resolve them when painting, not once.
namespace Theme {

// Dark when the window colour is darker than its text (Qt 6.4 has no colour-scheme query).
bool isDark(const QPalette& palette);

QColor accentFlame();
QColor noteAccent();
QColor visitorBubble(const QPalette& palette);
QColor fieldBorder(const QPalette& palette);

// Readability: small text reaches 4.5:1 against what it sits on, outlines and marks 3:1.
constexpr qreal textContrast = 4.5;
constexpr qreal markContrast = 3.0;
// The contrast ratio of two colours, each composited over white when it is not opaque.
qreal contrast(const QColor& a, const QColor& b);
// `colour` composited over `background`, opaque.
QColor over(const QColor& colour, const QColor& background);
// `colour` when it reaches `ratio` against every background; otherwise the nearest shade of the
// same hue that does: lighter on dark backgrounds, darker on light ones.
QColor readable(const QColor& colour, const QList<QColor>& backgrounds, qreal ratio);
// What the palette's views sit on: its window and its base.
QList<QColor> backgrounds(const QPalette& palette);

// The client's colours as drawn on the palette's backgrounds.
QColor accentText(const QPalette& palette);   // links, e-mail, "Mentioned you", search hits
QColor accentMark(const QPalette& palette);   // the unread and connection dots, the mention bar
QColor noteMark(const QPalette& palette);     // the note card, the composer and its symbol in note mode
QColor fieldOutline(const QPalette& palette); // outlines of fields and cards
QColor focusMark(const QPalette& palette);    // the frame of the focused field
// The secondary and tertiary text styles: the text colour thinned, never below text contrast.
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);

// Type sizes are points on a scale whose body text is 13. They are scaled from the base font, so
// text follows the desktop's font setting instead of looking large next to a smaller body. A base
// sized in pixels stays in pixels.
QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);
// The font in the system's fixed-pitch family, its size and weight kept.
QFont monospaced(QFont font);

// A field's rounded outline inside `rect`: `outline` 1 wide, or the focus mark 2 wide while the
// field has the focus.
void paintFieldOutline(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette,
                       const QColor& outline, bool focused);
// Repaints `frame` whenever `field` gains or loses the focus, for frames drawn around a field.
void repaintOnFocus(QWidget* frame, const QWidget* field);

// The window's accent: the palette's highlight set to accentFlame, its link colour to accentText;
// the placeholder and selected text raised to text contrast where the palette's fall short.
QPalette tinted(QPalette palette);

} // namespace Theme
