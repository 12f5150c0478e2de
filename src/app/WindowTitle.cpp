#include "app/WindowTitle.h"

#include <QTextBoundaryFinder>

namespace WindowTitle {

QString shown(const QString& text)
{
    QString title = text;
    // Past the limit, the first characters but one and the ellipsis.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (int count = 1; characters.toNextBoundary() >= 0; ++count) {
        if (count == maxCharacters - 1)
            cut = characters.position();
        if (count > maxCharacters) {
            title = text.left(cut) + QChar(0x2026);
            break;
        }
    }
    // Qt drops a lone "[*]" from a title and shows "[*][*]" as one "[*]".
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

} // namespace WindowTitle
