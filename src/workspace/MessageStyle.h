#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

class QPalette;

// Fonts, foreground styles and text layout shared by the painted rows of the message area.
namespace MessageStyle {

struct Fonts {
    QFont body;
    QFont bodyItalic;
    QFont caption;  // text style caption
    QFont caption2; // text style caption2
    QFont system10;
    QFont system10Medium;
    QFont system11;
    QFont system13Medium;

    // Sizes on the 13-point body scale of Theme::font.
    static Fonts from(const QFont& base);
};

QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);

// The body as laid out: every line break (CR LF, CR, LF, VT, FF, NEL, U+2028, U+2029) becomes
// a line separator, so breaks are kept and nothing else changes.
QString displayText(const QString& text);
// The size `text` needs within `width` (rounded up to whole points).
QSizeF measure(const QString& text, const QFont& font, qreal width);
// The size from the length of each line at the font's average advance, without laying it out.
QSizeF estimate(QStringView text, const QFont& font, qreal width);

} // namespace MessageStyle
