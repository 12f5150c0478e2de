#pragma once

#include "model/CannedResponse.h"

#include <QList>
#include <QString>

// The canned responses offered while the composer text begins with "/". Stateless.
namespace CannedMatching {

// Canned suggestions shown at most, and the limit the send operation uses.
inline constexpr qsizetype suggestionLimit = 6;

// With `text` beginning with "/": the responses whose shortcut or body, lower-cased, begins with the
// rest of the text lower-cased (all of them for "/"), in input order, at most `limit`.
QList<CannedResponse> matches(const QString& text, const QList<CannedResponse>& canned, qsizetype limit);

} // namespace CannedMatching
