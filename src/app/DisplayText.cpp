#include "app/DisplayText.h"

#include <QFontMetrics>

namespace {

// Code units per pixel of width beyond which nothing more can show: even the narrowest glyphs
// take more than a quarter of a pixel, marks and joiners aside.
constexpr qsizetype unitsPerPixel = 4;
constexpr qsizetype slack = 64;

bool continuesCharacter(QChar c)
{
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D;
}

} // namespace

QString DisplayText::visiblePrefix(const QString& text, int width, int lines)
{
    const qsizetype limit = (unitsPerPixel * qMax(width, 0) + slack) * qMax(lines, 1);
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    while (cut > limit - slack && continuesCharacter(text[cut]))
        --cut;
    return text.left(cut);
}

QString DisplayText::elidedLine(const QString& text, const QFontMetrics& metrics, int width)
{
    QString shown = visiblePrefix(text, width);
    const bool cut = shown.size() < text.size();
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    width = qMax(width, 0);
    QString elided = metrics.elidedText(shown, Qt::ElideRight, width);
    if (cut && elided == shown) {
        // What was cut away is still there: the line says so.
        const QString ellipsis(QChar(0x2026));
        elided = metrics.elidedText(shown, Qt::ElideRight, qMax(0, width - metrics.horizontalAdvance(ellipsis)));
        if (!elided.endsWith(ellipsis))
            elided += ellipsis;
    }
    return elided;
}
