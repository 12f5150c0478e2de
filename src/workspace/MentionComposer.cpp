#include "workspace/MentionComposer.h"

#include "session/SessionText.h"
#include "workspace/ComposerCharacters.h"

namespace {

const QString at = QStringLiteral("@");

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Whether the code unit at `position` is a character of its own: no accent joins it.
bool standsAlone(QStringView text, qsizetype position)
{
    return ComposerCharacters::startsCharacter(text, position) &&
           ComposerCharacters::startsCharacter(text, position + 1);
}

// The offset of the last "@" that is a character of its own, or -1.
qsizetype lastSign(QStringView text)
{
    for (qsizetype sign = text.lastIndexOf(u'@'); sign >= 0;
         sign = sign > 0 ? text.lastIndexOf(u'@', sign - 1) : -1) {
        if (standsAlone(text, sign))
            return sign;
    }
    return -1;
}

// The "@"s of a text, found once and tested against every name; the characters from one are read
// only when a name may stand there. A long note costs one scan for "@", not a pass per teammate.
class MentionScan {
public:
    explicit MentionScan(const QString& text) : m_text(text)
    {
        for (qsizetype sign = m_text.indexOf(u'@'); sign >= 0; sign = m_text.indexOf(u'@', sign + 1))
            m_signs.append({sign, std::nullopt});
    }

    bool mentions(const QString& name)
    {
        if (name.isEmpty())
            return false;
        const ComposerCharacters needle(at + name);
        // Canonically equivalent characters decompose alike: a code unit in ASCII after the "@"
        // that differs from the name's decomposed first one rules the place out at once.
        const QChar first = name.normalized(QString::NormalizationForm_D).at(0);
        qsizetype resume = 0;
        for (Sign& sign : m_signs) {
            if (sign.offset < resume || sign.offset + 1 >= m_text.size())
                continue;
            const QChar next = m_text.at(sign.offset + 1);
            if (next.unicode() < 0x80 && first.unicode() < 0x80 && next != first)
                continue;
            const ComposerCharacters* from = charactersFrom(sign, needle.size() + 1);
            if (!from || !from->matchesAt(0, needle))
                continue;
            if (from->size() == needle.size())
                return true; // the mention ends the text
            const QStringView beyond = from->at(needle.size());
            if (!ComposerCharacters::isLetter(beyond) && !ComposerCharacters::isNumber(beyond))
                return true;
            resume = sign.offset + from->offset(needle.size());
        }
        return false;
    }

private:
    struct Sign {
        qsizetype offset;
        std::optional<ComposerCharacters> from; // the characters read from it so far
    };

    // At least `count` characters from the sign on (fewer where the text ends); none when no
    // character starts there.
    const ComposerCharacters* charactersFrom(Sign& sign, qsizetype count)
    {
        if (!sign.from) {
            if (!ComposerCharacters::startsCharacter(m_text, sign.offset))
                return nullptr;
        } else if (sign.from->size() >= count || sign.offset + sign.from->text().size() == m_text.size()) {
            return &*sign.from;
        }
        sign.from = ComposerCharacters::following(m_text, sign.offset, count);
        return &*sign.from;
    }

    const QString& m_text;
    QList<Sign> m_signs;
};

} // namespace

namespace MentionComposer {

std::optional<QString> query(const QString& text, bool isNote)
{
    if (!isNote)
        return std::nullopt;
    const qsizetype sign = lastSign(text);
    if (sign < 0)
        return std::nullopt;
    // Line breaks always start a character of their own, so a scan of code units finds them.
    int spaces = 0;
    for (qsizetype i = sign + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isLineBreakScalar(c.unicode()))
            return std::nullopt;
        if (c == u' ' && standsAlone(text, i) && ++spaces > 1)
            return std::nullopt;
    }
    if (sign > 0) {
        const qsizetype before = ComposerCharacters::startBefore(text, sign);
        if (!ComposerCharacters::isWhitespace(QStringView(text).sliced(before, sign - before)))
            return std::nullopt;
    }
    return text.mid(sign + 1);
}

QList<Agent> candidates(const QList<Agent>& from, const std::optional<QString>& selfId, const QString& text)
{
    MentionScan scan(text);
    QList<Agent> offered;
    for (const Agent& agent : from) {
        if ((selfId && agent.id == *selfId) || agent.name.isEmpty() || scan.mentions(agent.name))
            continue;
        offered.append(agent);
    }
    return offered;
}

bool mentions(const QString& text, const QString& name)
{
    return MentionScan(text).mentions(name);
}

QString inserting(const Agent& agent, const QString& text)
{
    const qsizetype sign = lastSign(text);
    if (sign < 0)
        return text;
    return text.left(sign) + at + agent.name + u' ';
}

QList<QString> sendableIds(const QList<Agent>& picked, const QString& text)
{
    MentionScan scan(text);
    QList<QString> ids;
    for (const Agent& agent : picked) {
        if (scan.mentions(agent.name))
            ids.append(agent.id);
    }
    return ids;
}

QList<Agent> matches(const QList<Agent>& pool, const std::optional<QString>& selfId, const QString& text,
                     bool isNote, const QList<Agent>& picked)
{
    const std::optional<QString> typed = query(text, isNote);
    if (!typed)
        return {};
    // A mention just picked reads as a query again ("@Ann " holds "ann", and so does "Joanne"):
    // it stays as it is.
    const QString completed = typed->endsWith(u' ') ? typed->chopped(1) : *typed;
    for (const Agent& agent : picked) {
        if (!agent.name.isEmpty() && ComposerCharacters::same(completed, agent.name))
            return {};
    }
    const QString key = nfc(trimmedOfSpaces(*typed).toLower());
    QList<Agent> found;
    for (const Agent& agent : candidates(pool, selfId, text)) {
        if (key.isEmpty() || nfc(agent.name.toLower()).contains(key))
            found.append(agent);
        if (found.size() == suggestionLimit)
            break;
    }
    return found;
}

} // namespace MentionComposer
