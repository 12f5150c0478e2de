#pragma once

// A signed-in store against the local server: fixture data, short timings, a clock the test
// moves, and fake push platform pieces.

#include "StoreFixture.h"
#include "push/PushManager.h"
#include "server/SocketClient.h"
#include "session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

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

inline SessionTimings shortTimings()
{
    SessionTimings t;
    t.typingClear = 1500ms;
    t.previewClear = 1500ms;
    t.bannerDismiss = 20s; // banners stay put while a test reads them
    t.searchDebounce = 10ms;
    t.sessionRetry = 300ms;
    return t;
}

struct Harness : StoreFixture {
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0), Qt::UTC};
    std::shared_ptr<GrantingCenter> center = std::make_shared<GrantingCenter>();
    std::shared_ptr<FakeRegistrar> registrar = std::make_shared<FakeRegistrar>();
    std::unique_ptr<Session> session;
    int sentinels = 0;

    Harness()
    {
        PushManager::shared().setNotificationCenter(center);
        PushManager::shared().setRegistrar(registrar);
    }
    ~Harness()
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

    bool listen() { return server.listen(); }

    // A store as the application builds it, with a token stored for `agentId` when one is given.
    Session& make(const QString& agentId = {}, SessionTimings timings = shortTimings())
    {
        if (!agentId.isEmpty())
            tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        session = std::make_unique<Session>(&defaults, &tokens, &network, timings, server.baseUrl(),
                                            [this] { return clock; });
        return *session;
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
