#pragma once

#include "model/Agent.h"

#include <QList>
#include <QString>

#include <optional>

// Mentions of teammates in internal notes: the mention being typed, the teammates offered for it,
// putting a chosen mention into the text and the ids that go with a note. Stateless.
namespace MentionComposer {

// Mention suggestions shown at most.
inline constexpr qsizetype suggestionLimit = 6;

// The text after the last "@" while a mention is being typed (possibly empty); only in notes.
std::optional<QString> query(const QString& text, bool isNote);
// `from` without the signed-in agent, without teammates already mentioned in `text` and without
// teammates who have no name (they can never be mentioned), in input order.
QList<Agent> candidates(const QList<Agent>& from, const std::optional<QString>& selfId, const QString& text);
// Whether `text` holds "@" and `name`, not followed by a letter or a number.
bool mentions(const QString& text, const QString& name);
// `text` with everything from its last "@" replaced by "@", the agent's name and one space.
QString inserting(const Agent& agent, const QString& text);
// The ids of `picked`, in that order, whose mention is still in `text`.
QList<QString> sendableIds(const QList<Agent>& picked, const QString& text);

// The mention suggestions for the composer text: the candidates of `pool` whose name holds the
// query, at most suggestionLimit. None while the query is a mention just picked from them.
QList<Agent> matches(const QList<Agent>& pool, const std::optional<QString>& selfId, const QString& text,
                     bool isNote, const QList<Agent>& picked);

} // namespace MentionComposer
