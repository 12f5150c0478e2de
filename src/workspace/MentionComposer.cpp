#include "workspace/MentionComposer.h"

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

} // namespace

namespace MentionComposer {

std::optional<QString> query(const QString& text, bool isNote)
{
    if (!isNote)
        return std::nullopt;
    const ComposerCharacters characters(text);
    const qsizetype sign = characters.lastIndexOf(at);
    if (sign < 0)
        return std::nullopt;
    int spaces = 0;
    for (qsizetype i = sign + 1; i < characters.size(); ++i) {
        if (ComposerCharacters::isLineBreak(characters.at(i)))
            return std::nullopt;
        if (characters.at(i) == u" " && ++spaces > 1)
            return std::nullopt;
    }
    if (sign > 0 && !ComposerCharacters::isWhitespace(characters.at(sign - 1)))
        return std::nullopt;
    return text.mid(characters.offset(sign + 1));
}

QList<Agent> candidates(const QList<Agent>& from, const std::optional<QString>& selfId, const QString& text)
{
    QList<Agent> offered;
    for (const Agent& agent : from) {
        if ((selfId && agent.id == *selfId) || agent.name.isEmpty() || mentions(text, agent.name))
            continue;
        offered.append(agent);
    }
    return offered;
}

bool mentions(const QString& text, const QString& name)
{
    if (name.isEmpty())
        return false;
    const ComposerCharacters haystack(text);
    const ComposerCharacters needle(at + name);
    for (qsizetype i = 0; i + needle.size() <= haystack.size();) {
        if (!haystack.matchesAt(i, needle)) {
            ++i;
            continue;
        }
        const qsizetype end = i + needle.size();
        if (end == haystack.size())
            return true;
        const QStringView next = haystack.at(end);
        if (!ComposerCharacters::isLetter(next) && !ComposerCharacters::isNumber(next))
            return true;
        i = end;
    }
    return false;
}

QString inserting(const Agent& agent, const QString& text)
{
    const ComposerCharacters characters(text);
    const qsizetype sign = characters.lastIndexOf(at);
    if (sign < 0)
        return text;
    return text.left(characters.offset(sign)) + at + agent.name + u' ';
}

QList<QString> sendableIds(const QList<Agent>& picked, const QString& text)
{
    QList<QString> ids;
    for (const Agent& agent : picked) {
        if (mentions(text, agent.name))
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
