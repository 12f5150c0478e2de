/*
 * Answers lookups on a recorded request, whose raw path, query and headers are kept as sent and
 * decoded on demand. Header names match in any case, query names exactly and after decoding; the
 * first of several duplicates wins.
 */
#include "devserver/DevServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QStringList RecordedRequest::pathSegments() const
{
    QStringList segments;
    const QByteArray rest = rawPath.startsWith('/') ? rawPath.mid(1) : rawPath;
    // Splitting before decoding keeps an escaped slash inside its segment: /files/a%2Fb gives
    // "files" and "a/b". The path "/" gives one empty segment.
    for (const QByteArray& part : rest.split('/'))
        segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    return segments;
}

QList<QPair<QString, QString>> RecordedRequest::decodedQuery() const
{
    QList<QPair<QString, QString>> items;
    for (const auto& [name, value] : query) {
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

std::optional<QString> RecordedRequest::queryValue(const QString& name) const
{
    for (const auto& [key, value] : decodedQuery()) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QJsonValue RecordedRequest::json() const
{
    // Wrapped in an array so top-level scalars parse too.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // A body of 1,2 would pass as a two-item array once wrapped, so the size is checked. A body of
    // null is valid and returns Null, not Undefined.
    if (error.error != QJsonParseError::NoError || body.trimmed().isEmpty() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}
