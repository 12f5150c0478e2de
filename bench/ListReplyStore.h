/*
 * Plants the signed-in state in the token store and settings before the session is constructed on
 * them, and renews the scripted list reply at every list request, so a benchmark can refresh as
 * often as it likes. The server has to be listening and seeded first, since the token, the agent
 * record and the base URL are taken from it. runOnDataFile() supplies the main loop for such a
 * store.
 */
#pragma once

// A store signed in as the fixture admin against the local server, with `products` in its cached
// identity, whose open list is answered with `open` and every other list with none.

#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

struct ListReplyStore {
    DevServer server;
    QNetworkAccessManager nam;
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    // Declared last so that it is destroyed first, while the settings, tokens and network manager
    // it points to still exist.
    std::unique_ptr<Session> session;

    ListReplyStore(const QByteArray& open, const QJsonArray& products)
    {
        server.listen();
        server.seedFixture();
        const QString agentId = QString::fromLatin1(DevServer::fixtureAdminId);
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        const QJsonObject identity{{QStringLiteral("agent"), server.agent(agentId)->toJson()},
                                   {QStringLiteral("products"), products}};
        settings.setValue(QStringLiteral("cachedIdentity"),
                          QJsonDocument(identity).toJson(QJsonDocument::Compact));
        // script() is keyed by method and path alone, so the status in the query has to be
        // examined here, as each request is announced.
        QObject::connect(&server, &DevServer::requestReceived, &server,
                         [this, open](const RecordedRequest& r) {
                             if (r.path != QLatin1String("/v1/agent/conversations"))
                                 return;
                             ScriptedReply reply;
                             reply.body = r.queryValue(QStringLiteral("status")) == QStringLiteral("open")
                                              ? open
                                              : QByteArray(R"({"conversations":[]})");
                             // Good for one answer, so an open list is not left behind for a
                             // request with another status.
                             reply.times = 1;
                             server.script("GET", QStringLiteral("/v1/agent/conversations"), reply);
                         });
        session = std::make_unique<Session>(&settings, &tokens, &nam, SessionTimings{}, server.baseUrl());
    }
};

// Reads the reply TELLWICK_BENCH_DATA names into `data`, then runs the benchmarks on one `Bench`
// made after it, reachable through `current`.
template <class Bench> int runOnDataFile(int& argc, char** argv, QByteArray& data, Bench*& current)
{
    const char* path = std::getenv("TELLWICK_BENCH_DATA");
    QFile file(QString::fromLocal8Bit(path ? path : ""));
    if (!path || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "TELLWICK_BENCH_DATA must name a conversation-list reply\n");
        return 1;
    }
    data = file.readAll();
    // Built after `data` is filled, because its constructor may read it. `current` points at this
    // local and is valid only until the function returns.
    Bench instance;
    current = &instance;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
