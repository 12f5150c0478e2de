#include "workspace/CannedMatching.h"

#include "workspace/ComposerCharacters.h"

namespace CannedMatching {

QList<CannedResponse> matches(const QString& text, const QList<CannedResponse>& canned, qsizetype limit)
{
    const ComposerCharacters characters(text);
    if (characters.size() == 0 || characters.at(0) != u"/")
        return {};
    const ComposerCharacters query(text.mid(characters.offset(1)).toLower());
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
