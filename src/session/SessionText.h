#pragma once

#include <QString>
#include <QStringView>

// Line breaks: line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and U+2029.
bool isLineBreakScalar(char32_t c);
// White space: the line breaks, tab and the Unicode space separators.
bool isWhiteSpaceScalar(char32_t c);

// The text minus the white space and line breaks at both ends: the Unicode space separators, tab,
// line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and U+2029. Nothing else.
QString trimmedText(QStringView text);

// User-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(QStringView text);
