#include "ui/DisplayText.h"

#include <QFontMetrics>

namespace {

// Code units per pixel of width beyond which nothing more can show: even the narrowest glyphs
// take more than a quarter of a pixel, marks and joiners aside.
constexpr qsizetype unitsPerPixel = 4;
constexpr qsizetype slack = 64;

bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool mayReorder(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString visibleControls(QString text)
{
    for (QChar& c : text) {
        if (isDirectionControl(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

bool continuesCharacter(QChar c)
{
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D;
}

} // namespace

QString DisplayText::isolated(const QString& text)
{
    // A text of left-to-right and neutral characters alone cannot reorder anything: it stays as
    // it is, and so do its line metrics (the isolates come from a fallback font).
    if (!mayReorder(text))
        return text;
    return QChar(0x2068) + text + QChar(0x2069); // first-strong isolate ... pop directional isolate
}

QString DisplayText::withVisibleControls(const QString& text)
{
    return isolated(visibleControls(text));
}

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

QString DisplayText::elidedLine(const QString& text, const QFontMetrics& metrics, int width,
                                Controls controls)
{
    QString shown = visiblePrefix(text, width);
    const bool cut = shown.size() < text.size();
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (controls == Controls::Visible)
        shown = visibleControls(shown);
    width = qMax(width, 0);
    QString elided = metrics.elidedText(shown, Qt::ElideRight, width);
    if (cut && elided == shown) {
        // What was cut away is still there: the line says so.
        const QString ellipsis(QChar(0x2026));
        elided =
            metrics.elidedText(shown, Qt::ElideRight, qMax(0, width - metrics.horizontalAdvance(ellipsis)));
        if (!elided.endsWith(ellipsis))
            elided += ellipsis;
    }
    return isolated(elided);
}
