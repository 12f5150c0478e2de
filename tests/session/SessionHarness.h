#pragma once

// What every store test stands on: the local server with its fixture data on loopback,
// preferences on a temporary file, an in-memory token store, the network the store's requests go
// through, the timings the test chooses, a clock the test moves and fake push platform pieces.

#include "StoreFixture.h"
#include "push/PushManager.h"
#include "server/SocketClient.h"
#include "session/Session.h"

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

#include <memory>

using namespace std::chrono_literals;

// Every timer fires within a test's patience.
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

// Marks last long enough to be seen; banners stay put while a test reads them.
inline SessionTimings steadyTimings()
{
    SessionTimings t;
    t.typingClear = 1500ms;
    t.previewClear = 1500ms;
    t.bannerDismiss = 20s;
    t.searchDebounce = 10ms;
    t.sessionRetry = 300ms;
    return t;
}

class GrantingCenter final : public NotificationCenter {
public:
    int requests = 0;
    bool grant = true;

    void setDelegate(NotificationCenterDelegate*) override {}
    void requestAuthorization(AuthorizationOptions, std::function<void(bool)> completion) override
    {
        ++requests;
        completion(grant);
    }
};

class FakeRegistrar final : public RemoteNotificationRegistrar {
public:
    int registrations = 0;
    TokenHandler deliver;

    void registerForRemoteNotifications(TokenHandler onToken, FailureHandler) override
    {
        ++registrations;
        deliver = std::move(onToken);
    }
};

template <class T> QCoro::Task<> markWhenDone(QCoro::Task<T> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

// Lets a store operation run on by itself; the flag turns true when it has finished.
template <class T> std::shared_ptr<bool> inBackground(QCoro::Task<T>&& task)
{
    auto done = std::make_shared<bool>(false);
    markWhenDone(std::move(task), done);
    return done;
}

struct SessionHarness : StoreFixture {
    SessionTimings timings;
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0), Qt::UTC};
    std::shared_ptr<GrantingCenter> center = std::make_shared<GrantingCenter>();
    std::shared_ptr<FakeRegistrar> registrar = std::make_shared<FakeRegistrar>();
    // The store made by make(); stores made by store() belong to the test.
    std::unique_ptr<Session> session;
    int sentinels = 0;

    explicit SessionHarness(SessionTimings timings = fastTimings()) : timings(timings)
    {
        server.listen();
        PushManager::shared().setNotificationCenter(center);
        PushManager::shared().setRegistrar(registrar);
    }
    ~SessionHarness()
    {
        session.reset();
        // Requests still under way end as failures, so no task waits on a reply that is gone;
        // then the store's cancelled timers and those tasks wind down.
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            reply->abort();
        QThreadPool::globalInstance()->waitForDone(); // replies being decoded
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        PushManager::shared().setNotificationCenter(nullptr);
        PushManager::shared().setRegistrar(std::make_shared<NoRemoteNotifications>());
    }

    // A store of the test's own on the system clock.
    std::unique_ptr<Session> store()
    {
        return std::make_unique<Session>(&defaults, &tokens, &network, timings, server.baseUrl());
    }

    // The harness's store as the application builds it, on the test's clock, with a token stored
    // for `agentId` when one is given.
    Session& make(const QString& agentId = {}) { return make(agentId, timings); }
    Session& make(const QString& agentId, SessionTimings storeTimings)
    {
        if (!agentId.isEmpty())
            tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        session = std::make_unique<Session>(&defaults, &tokens, &network, storeTimings, server.baseUrl(),
                                            [this] { return clock; });
        return *session;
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

    std::optional<Conversation> listed(const QString& id) const
    {
        for (const Conversation& conversation : session->conversations())
            if (conversation.id == id)
                return conversation;
        return std::nullopt;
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

    // Pushes the events, then waits until one more has been handled: events are handled in order.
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

    // Identity and lists loaded for a stored token, with no socket and no push.
    bool signedInQuietly(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId))
    {
        make(agentId);
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        QCoro::waitFor(session->refreshConversations());
        return !session->conversations().isEmpty();
    }

    // Signs in through a stored token and waits for the whole set-up and a live socket.
    bool bootstrapSignedIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId))
    {
        make(agentId);
        session->bootstrap();
        return QTest::qWaitFor([&] { return session->socketConnected() && !session->isLoadingList(); },
                               10000) &&
               !session->assignableAgents().isEmpty();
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
