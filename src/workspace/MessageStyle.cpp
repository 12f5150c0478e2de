/*
 * Turns a base font, a palette and a width into the fonts, muted colours and sizes of the message
 * rows. Sizes come in two grades: measure lays the text out through WrappedText, while estimate
 * only counts characters, so it costs one pass and can be off where glyphs are wide or words wrap
 * early. Nothing is kept between calls.
 */
#include "workspace/MessageStyle.h"

#include "ui/Theme.h"
#include "workspace/WrappedText.h"

#include <QFontMetricsF>
#include <QPalette>

#include <algorithm>
#include <cmath>

MessageStyle::Fonts MessageStyle::Fonts::from(const QFont& base)
{
    Fonts f;
    f.body = Theme::font(base, 13);
    f.bodyItalic = f.body;
    f.bodyItalic.setItalic(true);
    f.caption = Theme::font(base, 10);
    f.caption2 = Theme::font(base, 10);
    f.system10 = Theme::font(base, 10);
    f.system10Medium = Theme::font(base, 10, QFont::Medium);
    f.system11 = Theme::font(base, 11);
    f.system13Medium = Theme::font(base, 13, QFont::Medium);
    return f;
}

QColor MessageStyle::secondary(const QPalette& palette)
{
    return Theme::secondaryText(palette);
}

QColor MessageStyle::tertiary(const QPalette& palette)
{
    return Theme::tertiaryText(palette);
}

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString MessageStyle::displayText(const QString& text)
{
    // Most texts need no change: they are shared, not copied.
    if (std::none_of(text.begin(), text.end(), isLineBreak))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR LF pair is one break: the LF is skipped and c, still the CR, becomes the separator.
        // "a\r\nb" has four characters and comes out with three.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out.append(isLineBreak(c) ? QChar(QChar::LineSeparator) : c);
    }
    return out;
}

QSizeF MessageStyle::measure(const QString& text, const QFont& font, qreal width)
{
    WrappedText wrapped(text, font, width);
    wrapped.layoutAll();
    return wrapped.size();
}

QSizeF MessageStyle::estimate(QStringView text, const QFont& font, qreal width)
{
    // Lines from the length of each paragraph at an average advance.
    const QFontMetricsF metrics(font);
    const qreal average = metrics.averageCharWidth();
    // At least one character per line, so a tiny width still gives a finite count. At 100 wide and
    // an average of 7, a line takes 14.
    const qreal perLine = qMax<qreal>(1, std::floor(qMax<qreal>(width, 1) / average));
    qsizetype lines = 0;
    qsizetype run = 0;
    qsizetype widest = 0;
    // The index runs one past the end so that the last paragraph is closed like the others; an
    // empty text thus counts as one line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QChar::LineSeparator || text[i] == u'\n') {
            // 30 characters at 14 per line need 3 lines; an empty paragraph still takes one.
            lines += qMax<qsizetype>(1, qsizetype(std::ceil(run / perLine)));
            widest = qMax(widest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return {qMin(width, std::ceil(widest * average)), std::ceil(lines * metrics.lineSpacing())};
}
