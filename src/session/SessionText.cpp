/*
 * Trims text and counts its visible characters, with white space defined by the two scalar tests.
 */
#include "session/SessionText.h"

#include <QChar>
#include <QTextBoundaryFinder>

bool isLineBreakScalar(char32_t c)
{
    switch (c) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isWhiteSpaceScalar(char32_t c)
{
    // Tab is named because Unicode classes it as a control character, not a space separator.
    return c == 0x09 || isLineBreakScalar(c) || QChar::category(c) == QChar::Separator_Space;
}

QString trimmedText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Single code units suffice: no white space lies outside the basic plane, and a surrogate half
    // never matches.
    while (begin < end && isWhiteSpaceScalar(text[begin].unicode()))
        ++begin;
    while (end > begin && isWhiteSpaceScalar(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin).toString();
}

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    // The end gives -1. An "e" with a combining accent has one boundary, at 2, and counts as 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}
