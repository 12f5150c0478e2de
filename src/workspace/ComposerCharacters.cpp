#include "workspace/ComposerCharacters.h"

#include "session/SessionText.h"

#include <QTextBoundaryFinder>

namespace {

char32_t firstScalar(QStringView character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character.at(0).isHighSurrogate() && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

} // namespace

ComposerCharacters::ComposerCharacters(QString text) : m_text(std::move(text))
{
    m_starts.append(0);
    if (m_text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        m_starts.append(at);
}

QStringView ComposerCharacters::at(qsizetype index) const
{
    return QStringView(m_text).mid(m_starts.at(index), m_starts.at(index + 1) - m_starts.at(index));
}

qsizetype ComposerCharacters::lastIndexOf(QStringView character) const
{
    for (qsizetype i = size() - 1; i >= 0; --i) {
        if (at(i) == character)
            return i;
    }
    return -1;
}

bool ComposerCharacters::matchesAt(qsizetype index, const ComposerCharacters& needle) const
{
    if (index < 0 || index + needle.size() > size())
        return false;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (!same(at(index + i), needle.at(i)))
            return false;
    }
    return true;
}

bool ComposerCharacters::isLineBreak(QStringView character)
{
    return isLineBreakScalar(firstScalar(character));
}

bool ComposerCharacters::isWhitespace(QStringView character)
{
    return isWhiteSpaceScalar(firstScalar(character));
}

bool ComposerCharacters::isLetter(QStringView character)
{
    // Alphabetic: the letters, letter numbers and the circled and squared Latin letters.
    const char32_t c = firstScalar(character);
    return QChar::isLetter(c) || QChar::category(c) == QChar::Number_Letter || (c >= 0x24B6 && c <= 0x24E9) ||
           (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169) || (c >= 0x1F170 && c <= 0x1F189);
}

bool ComposerCharacters::isNumber(QStringView character)
{
    return QChar::isNumber(firstScalar(character));
}

bool ComposerCharacters::same(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    return a.toString().normalized(QString::NormalizationForm_C) ==
           b.toString().normalized(QString::NormalizationForm_C);
}
