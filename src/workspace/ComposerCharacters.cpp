#include "workspace/ComposerCharacters.h"

#include "session/SessionText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

char32_t firstScalar(QStringView character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character.at(0).isHighSurrogate() && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

qsizetype scalarStart(QStringView text, qsizetype end)
{
    return end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? end - 2 : end - 1;
}

qsizetype scalarEnd(QStringView text, qsizetype start)
{
    return start + 1 < text.size() && text.at(start).isHighSurrogate() && text.at(start + 1).isLowSurrogate()
               ? start + 2
               : start + 1;
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isScriptLetter(char32_t c)
{
    constexpr int marks = (1 << QChar::Mark_NonSpacing) | (1 << QChar::Mark_SpacingCombining) |
                          (1 << QChar::Mark_Enclosing);
    return QChar::script(c) > QChar::Script_Common && !((1 << QChar::category(c)) & marks);
}

// The part of the text to segment for text[from, to) to come out as in the whole text. Characters
// of some scripts are told by the script of their run, which is the script of the nearest letter
// before them (in the run that opens the text, of the first letter after): the part reaches that
// letter, or is the whole text when none is near.
struct Context {
    qsizetype begin;
    qsizetype end;
};

Context contextOf(QStringView text, qsizetype from, qsizetype to)
{
    constexpr qsizetype reach = 256;
    const qsizetype left = qMax<qsizetype>(from - 1, 0);
    if (isAscii(text.sliced(left, to - left)))
        return {from, to};
    for (qsizetype at = from; at > 0;) {
        if (from - at > reach)
            return {0, text.size()};
        at = scalarStart(text, at);
        if (isScriptLetter(firstScalar(text.sliced(at))))
            return {at, to};
    }
    for (qsizetype at = to; at < text.size(); at = scalarEnd(text, at)) {
        if (at - to > reach)
            return {0, text.size()};
        if (isScriptLetter(firstScalar(text.sliced(at))))
            return {0, scalarEnd(text, at)};
    }
    return {0, text.size()};
}

// The character starts of text[from, to), where `from` starts one and `to` ends a scalar, as in
// the whole text: the rules that look back further than one scalar (emoji sequences, flags) look
// back only within a character, and the script comes from contextOf(). Past `to` nothing is known
// unless it ends the text.
QList<qsizetype> startsIn(QStringView text, qsizetype from, qsizetype to)
{
    const Context context = contextOf(text, from, to);
    QList<qsizetype> starts{from};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + context.begin,
                               context.end - context.begin);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && context.begin + at < to; at = finder.toNextBoundary()) {
        if (context.begin + at > from)
            starts.append(context.begin + at);
    }
    return starts;
}

// Whether a character starts at `position`, when the scalars either side tell; not after a
// joiner (an emoji sequence may go on) nor between two flag halves (it depends on how many).
std::optional<bool> pairBreaks(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    if (text.at(position).isLowSurrogate() && text.at(position - 1).isHighSurrogate())
        return false;
    const char16_t x = text.at(position - 1).unicode();
    const char16_t y = text.at(position).unicode();
    if (x < 0x80 && y < 0x80) // plain ASCII: only a carriage return joins a line feed
        return !(x == u'\r' && y == u'\n');
    const qsizetype before = scalarStart(text, position);
    const char32_t left = firstScalar(text.sliced(before, position - before));
    if (left == 0x200D || (isRegionalIndicator(left) && isRegionalIndicator(firstScalar(text.sliced(position)))))
        return std::nullopt;
    const Context context = contextOf(text, before, scalarEnd(text, position));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + context.begin,
                               context.end - context.begin);
    finder.setPosition(position - context.begin);
    return finder.isAtBoundary();
}

// A place before `position` where a character surely starts.
qsizetype knownStartBefore(QStringView text, qsizetype position)
{
    qsizetype from = scalarStart(text, position);
    while (from > 0 && pairBreaks(text, from) != true)
        from = scalarStart(text, from);
    return from;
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

ComposerCharacters::ComposerCharacters(QString text, QList<qsizetype> starts)
    : m_text(std::move(text)), m_starts(std::move(starts))
{
}

ComposerCharacters ComposerCharacters::following(QStringView text, qsizetype from, qsizetype count)
{
    if (from >= text.size() || count <= 0)
        return ComposerCharacters(QString());
    // A window that holds the characters asked for, widened while it does not.
    for (qsizetype span = 4 * count + 8;; span *= 2) {
        qsizetype to = qMin(text.size(), from + span);
        if (to < text.size() && text.at(to).isLowSurrogate() && text.at(to - 1).isHighSurrogate())
            ++to; // never between the halves of a surrogate pair
        QList<qsizetype> starts = startsIn(text, from, to);
        if (to == text.size())
            starts.append(to);
        if (starts.size() > count || to == text.size()) {
            starts.resize(qMin(starts.size(), count + 1));
            for (qsizetype& start : starts)
                start -= from;
            const qsizetype end = starts.last();
            return ComposerCharacters(text.sliced(from, end).toString(), std::move(starts));
        }
    }
}

bool ComposerCharacters::startsCharacter(QStringView text, qsizetype position)
{
    if (const std::optional<bool> known = pairBreaks(text, position))
        return *known;
    const QList<qsizetype> starts = startsIn(text, knownStartBefore(text, position), scalarEnd(text, position));
    return starts.contains(position);
}

qsizetype ComposerCharacters::startBefore(QStringView text, qsizetype position)
{
    return startsIn(text, knownStartBefore(text, position), position).last();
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
