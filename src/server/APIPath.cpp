#include "server/APIPath.h"

namespace {
// Everything but the unreserved characters is escaped: no name or value can add, split or override a
// query item, a "+" is never read as a space, and no segment text can end its segment.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

APIPath::APIPath(QStringView fixed)
{
    for (QStringView segment : fixed.split(u'/', Qt::SkipEmptyParts))
        m_segments.append(segment.toString());
}

APIPath APIPath::operator/(QStringView segment) const
{
    APIPath path = *this;
    path.m_segments.append(segment.toString());
    return path;
}

std::optional<QUrl> requestURL(const QUrl& baseURL, const APIPath& path, const QList<QueryItem>& query)
{
    if (!baseURL.isValid())
        return std::nullopt;
    QString encodedPath;
    for (const QString& segment : path.segments()) {
        // The transport resolves dot segments, and the URL decodes "%2E" back to ".", so these cannot
        // be escaped into a single segment: no such request is made.
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
        encodedPath += u'/' + encoded(segment);
    }
    QUrl url = baseURL;
    url.setPath(encodedPath, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QStringList items;
        for (const QueryItem& item : query)
            items.append(encoded(item.name) + u'=' + encoded(item.value));
        url.setQuery(items.join(u'&'), QUrl::StrictMode);
    }
    if (!url.isValid())
        return std::nullopt;
    return url;
}
