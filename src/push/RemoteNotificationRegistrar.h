#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Registration of the application for remote (push) notifications.
class RemoteNotificationRegistrar {
public:
    using TokenHandler = std::function<void(const QByteArray& deviceToken)>;
    using FailureHandler = std::function<void(const QString& error)>;

    virtual ~RemoteNotificationRegistrar() = default;

    // Asks the platform for a device token. The answer comes later, on the main thread, through
    // one of the handlers.
    virtual void registerForRemoteNotifications(TokenHandler onToken, FailureHandler onFailure) = 0;
};

// Desktop Linux has no push provider: registration is accepted and never answered.
class NoRemoteNotifications final : public RemoteNotificationRegistrar {
public:
    void registerForRemoteNotifications(TokenHandler, FailureHandler) override {}
};
