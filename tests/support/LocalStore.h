#pragma once

// What the tests against the local server stand on: the server with its data on loopback,
// preferences on a temporary file, an in-memory token store, the network the store's requests go
// through, and the store the fixture makes.

#include "devserver/DevServer.h"
#include "server/Detached.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct LocalStore {
    DevServer server;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    // What stores made here read and write; a test may put a slower store in front of `tokens`.
    TokenStore* tokenStore = &tokens;
    QNetworkAccessManager network;
    std::unique_ptr<Session> session;

    LocalStore() = default;
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;
    ~LocalStore() { windDown(); }

    // Ends the store and what it left running, once; a fixture calls it early to tear down its
    // own pieces after the store's.
    void windDown()
    {
        if (std::exchange(woundDown, true))
            return;
        session.reset();
        // Requests still under way end as failures, so no task waits on a reply that is gone;
        // then the store's cancelled timers and those tasks wind down.
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            reply->abort();
        QThreadPool::globalInstance()->waitForDone(); // replies being decoded
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void storeToken(const QString& agentId)
    {
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
    }

    // The token and the cached identity a previous run leaves for the agent.
    void storeSignIn(const QString& agentId)
    {
        storeToken(agentId);
        QJsonArray products;
        for (const QJsonObject& product : server.products())
            products.append(product);
        const QJsonObject identity{{QStringLiteral("agent"), server.agent(agentId)->toJson()},
                                   {QStringLiteral("products"), products}};
        defaults.setValue(QStringLiteral("cachedIdentity"),
                          QJsonDocument(identity).toJson(QJsonDocument::Compact));
    }

    // A store on the fixture's pieces, on the system clock unless the test brings its own.
    std::unique_ptr<Session> newSession(
        SessionTimings timings,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); },
        const QUrl& baseURL = {})
    {
        return std::make_unique<Session>(&defaults, tokenStore, &network, timings,
                                         baseURL.isEmpty() ? server.baseUrl() : baseURL, std::move(now));
    }

    // The fixture's store: identity and lists loaded for the stored token, no socket.
    bool loadLists()
    {
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        QCoro::waitFor(session->refreshConversations());
        return !session->conversations().isEmpty();
    }

    // The fixture's store through its whole start-up, up to a live socket and a loaded list.
    bool startLive()
    {
        detached(session->bootstrap());
        return QTest::qWaitFor([&] { return session->socketConnected() && !session->isLoadingList(); },
                               10000);
    }

    std::optional<Conversation> listed(const QString& id) const
    {
        if (const Conversation* conversation = session->conversation(id))
            return *conversation;
        return std::nullopt;
    }

    // Requests that reached one path, e.g. "/v1/agent/me", in order; of one method when given.
    QList<RecordedRequest> requestsTo(const QString& path) const { return requestsTo({}, path); }
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> matching;
        for (const RecordedRequest& r : server.requests()) {
            if ((method.isEmpty() || r.method == method) && r.path == path)
                matching.append(r);
        }
        return matching;
    }

    // Requests to a path or below it, e.g. "/v1/admin/canned", that the stores here have sent and
    // that have not been answered yet.
    int underWay(const QString& path) const
    {
        int count = 0;
        for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            count += !reply->isFinished() && reply->url().path().startsWith(path);
        return count;
    }

    // Every request the stores here sent has had its answer, and what the answer woke has run:
    // replies decode on the pool and hand back to this thread.
    bool answered()
    {
        if (!QTest::qWaitFor([&] { return network.findChildren<QNetworkReply*>().isEmpty(); }, 10000))
            return false;
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return true;
    }

    // Pushes the events, then waits until a marker pushed after them has been handled: events are
    // handled in order.
    bool push(const QList<QJsonObject>& events)
    {
        for (const QJsonObject& event : events)
            server.pushEvent(event);
        const QString marker = QStringLiteral("sentinel-%1").arg(++sentinels);
        server.pushEvent({{"type", "viewers"},
                          {"conversationId", "~sentinel"},
                          {"agents", QJsonArray{QJsonObject{{"id", marker}, {"name", ""}}}}});
        return QTest::qWaitFor(
            [&] {
                const auto viewers = session->viewers().value(QStringLiteral("~sentinel"));
                return !viewers.isEmpty() && viewers.first().id == marker;
            },
            10000);
    }

    int sentinels = 0;

private:
    bool woundDown = false;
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
