/*
 * Extracts a conversation id from a link and passes it to the session. The scheme and host are
 * checked on the raw text first, and only then does QUrl parse the path.
 */
#include "app/DeepLink.h"

#include "push/ConversationId.h"
#include "server/Logging.h"
#include "session/Session.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QLatin1String schemePrefix("tellwick://");

// The host as written: QUrl lower-cases it, and the comparison is exact.
QString writtenHost(const QString& link)
{
    const QString rest = link.mid(schemePrefix.size());
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    QString authority = rest.left(end < 0 ? rest.size() : end);
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0)
        authority = authority.left(colon);
    return authority;
}

} // namespace

std::optional<QString> DeepLink::conversationId(const QString& link)
{
    if (!link.startsWith(schemePrefix) || writtenHost(link) != QLatin1String("conversation"))
        return std::nullopt;
    const QUrl url(link);
    if (!url.isValid())
        return std::nullopt;
    // Decoded before it is split, so an encoded slash also separates segments. Both "/42/" and
    // "/x/42" give "42".
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString id = path.mid(path.lastIndexOf(u'/') + 1);
    if (!isPlausibleConversationId(id))
        return std::nullopt;
    return id;
}

void DeepLink::open(Session& session, const QString& link)
{
    const std::optional<QString> id = conversationId(link);
    if (!id) {
        // The link itself is kept out of the log.
        qCDebug(lcApp) << "ignored a link that names no conversation";
        return;
    }
    session.openFromDeepLink(*id);
}
