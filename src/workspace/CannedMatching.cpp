#include "workspace/CannedMatching.h"

#include "workspace/ComposerCharacters.h"

namespace CannedMatching {

QList<CannedResponse> matches(const QString& text, const QList<CannedResponse>& canned, qsizetype limit)
{
    const ComposerCharacters first = ComposerCharacters::following(text, 0, 1);
    if (first.size() == 0 || first.at(0) != u"/")
        return {};
    // A lower-cased response holds at most three code units, and so characters, for each of its
    // own: a query longer than that is read no further, and then matches none of them.
    qsizetype longest = 0;
    for (const CannedResponse& response : canned)
        longest = qMax(longest, 3 * qMax(response.shortcut.size(), response.body.size()));
    const QString lowered = text.mid(first.offset(1)).toLower();
    const ComposerCharacters query = ComposerCharacters::following(lowered, 0, longest + 1);
    QList<CannedResponse> found;
    for (const CannedResponse& response : canned) {
        if (found.size() >= limit)
            break;
        if (query.size() == 0 || ComposerCharacters(response.shortcut.toLower()).matchesAt(0, query) ||
            ComposerCharacters(response.body.toLower()).matchesAt(0, query))
            found.append(response);
    }
    return found;
}

} // namespace CannedMatching
