#pragma once

// The store tests' fixture: the signed-in store on short timings unless the test chooses others,
// stores of the test's own, and ways to script the server and read what it received.

#include "server/SocketClient.h"
#include "session/Session.h"
#include "support/SignedIn.h"
#include "support/Timings.h"
#include "support/Waiting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

struct SessionHarness : SignedIn {
    explicit SessionHarness(SessionTimings timings = fastTimings()) : SignedIn(timings) {}

    // A store of the test's own on the system clock.
    std::unique_ptr<Session> store() { return newSession(timings); }

    // A store of the test's own, signed in without the sign-in flow: a stored token plus a cached
    // identity, as a returning agent would have them.
    std::unique_ptr<Session> signedIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId))
    {
        storeSignIn(agentId);
        return store();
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

    // The frames the client sent of one type, in order.
    QList<QJsonObject> frames(const QString& type) const
    {
        QList<QJsonObject> found;
        for (const QByteArray& frame : server.receivedFrames()) {
            const QJsonObject object = QJsonDocument::fromJson(frame).object();
            if (object.value(QLatin1String("type")) == type)
                found.append(object);
        }
        return found;
    }

    // Every client frame so far has reached the server: a marker frame sent last has arrived.
    bool flushFrames()
    {
        const QString marker = QStringLiteral("flush-%1").arg(++sentinels);
        session->socket().sendRead(marker);
        return QTest::qWaitFor(
            [&] {
                for (const QJsonObject& read : frames(QStringLiteral("read")))
                    if (read.value(QLatin1String("conversationId")) == marker)
                        return true;
                return false;
            },
            10000);
    }

    // Frames of one type, without the flush markers.
    QList<QJsonObject> signalFrames(const QString& type) const
    {
        QList<QJsonObject> found = frames(type);
        found.removeIf([](const QJsonObject& frame) {
            return frame.value(QLatin1String("conversationId"))
                .toString()
                .startsWith(QLatin1String("flush-"));
        });
        return found;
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
