#pragma once

// The push platform's pieces as tests script them: a notification centre that answers the
// permission request as told, a registrar that hands its token over when the test says, and a
// guard that puts both into the push manager for as long as it lives.

#include "push/PushManager.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>

#include <memory>
#include <thread>

class FakeCenter final : public NotificationCenter {
public:
    NotificationCenterDelegate* delegate = nullptr;
    QList<AuthorizationOptions> requests;
    bool grant = true;
    bool answerFromWorker = false; // the answer comes from another thread, as a real centre may

    void setDelegate(NotificationCenterDelegate* d) override { delegate = d; }
    void requestAuthorization(AuthorizationOptions options, std::function<void(bool)> completion) override
    {
        requests.append(options);
        if (answerFromWorker)
            std::thread([completion, g = grant] { completion(g); }).join();
        else
            completion(grant);
    }
};

class FakeRegistrar final : public RemoteNotificationRegistrar {
public:
    int registrations = 0;
    bool onMainThread = true; // every registration so far was asked for on the main thread
    TokenHandler deliver;

    void registerForRemoteNotifications(TokenHandler onToken, FailureHandler) override
    {
        ++registrations;
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        deliver = std::move(onToken);
    }
};

struct FakePush {
    std::shared_ptr<FakeCenter> center = std::make_shared<FakeCenter>();
    std::shared_ptr<FakeRegistrar> registrar = std::make_shared<FakeRegistrar>();

    explicit FakePush(bool grant = true)
    {
        center->grant = grant;
        PushManager::shared().setNotificationCenter(center);
        PushManager::shared().setRegistrar(registrar);
    }
    ~FakePush()
    {
        PushManager::shared().setNotificationCenter(nullptr);
        PushManager::shared().setRegistrar(std::make_shared<NoRemoteNotifications>());
    }
    FakePush(const FakePush&) = delete;
    FakePush& operator=(const FakePush&) = delete;
};
