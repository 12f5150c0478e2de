#pragma once

// What the session tests share: a stand-in server on loopback, preferences on a temporary file, an
// in-memory token store, short timings, and a way to sign a store in without the sign-in flow
// (a stored token plus a cached identity, as a returning agent would have them).

#include "StoreFixture.h"
#include "server/SocketClient.h"
#include "session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

inline SessionTimings fastTimings()
{
    SessionTimings timings;
    timings.typingClear = 200ms;
    timings.previewClear = 200ms;
    timings.bannerDismiss = 300ms;
    timings.searchDebounce = 60ms;
    timings.sessionRetry = 200ms;
    return timings;
}

struct SessionFixture : StoreFixture {
    SessionTimings timings = fastTimings();

    SessionFixture() { server.listen(); }

    std::unique_ptr<Session> make()
    {
        return std::make_unique<Session>(&defaults, &tokens, &network, timings, server.baseUrl());
    }

    // The token and the cache a previous run would have left for the agent.
    void storeSignIn(const QString& agentId)
    {
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        QJsonArray products;
        for (const QJsonObject& product : server.products())
            products.append(product);
        const QJsonObject identity{{QStringLiteral("agent"), server.agent(agentId)->toJson()},
                                   {QStringLiteral("products"), products}};
        defaults.setValue(QStringLiteral("cachedIdentity"),
                          QJsonDocument(identity).toJson(QJsonDocument::Compact));
    }

    std::unique_ptr<Session> signedIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId))
    {
        storeSignIn(agentId);
        return make();
    }

    // Answers each list request whose "status" has an entry here with that reply instead of the
    // real handler. Scripted per request as it arrives, so the two concurrent requests of a refresh
    // are told apart whatever order they reach the server in.
    void scriptListsByStatus(QHash<QString, ScriptedReply> replies)
    {
        QObject::connect(&server, &DevServer::requestReceived, &server,
                         [this, replies](const RecordedRequest& r) {
                             const std::optional<QString> status = r.queryValue(QStringLiteral("status"));
                             if (r.path != QLatin1String("/v1/agent/conversations") || !status ||
                                 !replies.contains(*status))
                                 return;
                             ScriptedReply once = replies.value(*status);
                             once.times = 1;
                             server.script("GET", QStringLiteral("/v1/agent/conversations"), once);
                         });
    }
};

// A conversation with what the list filters read: the snooze end in seconds from now, the last
// message in seconds before a fixed time; each absent when not given.
inline Conversation conversation(const char* id, ConversationStatus status, const char* product = "prod-a",
                                 std::optional<QString> assignee = std::nullopt,
                                 std::optional<qint64> snoozedFor = std::nullopt,
                                 std::optional<qint64> lastMessageAgo = std::nullopt)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Conversation c;
    c.id = QString::fromLatin1(id);
    c.productId = QString::fromLatin1(product);
    c.status = status;
    c.assigneeId = std::move(assignee);
    if (snoozedFor)
        c.snoozedUntil = now.addSecs(*snoozedFor);
    if (lastMessageAgo)
        c.lastMessageAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 - *lastMessageAgo, Qt::UTC);
    return c;
}

inline QList<QString> idsOf(const QList<Conversation>& conversations)
{
    QList<QString> ids;
    for (const Conversation& c : conversations)
        ids.append(c.id);
    return ids;
}
