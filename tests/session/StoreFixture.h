#pragma once

// What every store test stands on: the local server with its fixture data, preferences on a
// temporary file, an in-memory token store and the network the store's requests go through.

#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

struct StoreFixture {
    DevServer server;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;

    StoreFixture() { server.seedFixture(); }

    // Requests that reached one path, e.g. "/v1/agent/me", in order.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> matching;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path == path)
                matching.append(r);
        }
        return matching;
    }
};

inline ScriptedReply scripted(int status, QByteArray body, int delayMs = 0)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.delayMs = delayMs;
    return reply;
}

// A reply with the server's error body.
inline ScriptedReply failing(int status, const QString& error, int delayMs = 0)
{
    return scripted(
        status, QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact),
        delayMs);
}
