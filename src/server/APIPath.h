#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// A request path kept as its segments until the URL is formed, so a segment taken from outside input
// (an id from a deep link or a notification) always goes out as exactly one segment.
class APIPath {
public:
    // A fixed path of the program such as "/v1/agent/conversations", split at its slashes.
    explicit APIPath(QStringView fixed);

    // Appends one segment; any "/", "?", "#" or "%" in it stays part of that segment.
    APIPath operator/(QStringView segment) const;

    const QStringList& segments() const { return m_segments; }

private:
    QStringList m_segments;
};

struct QueryItem {
    QString name;
    QString value;
};

// The base URL with its path replaced by `path` and, when `query` is not empty, its query replaced by
// the items in order; scheme, user information, host, port and fragment stay. Absent when the base URL
// is unusable or a segment is empty, "." or ".." (which would lead to another endpoint).
std::optional<QUrl> requestURL(const QUrl& baseURL, const APIPath& path, const QList<QueryItem>& query);
