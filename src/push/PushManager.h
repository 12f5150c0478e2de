#pragma once

#include "push/NotificationCenter.h"
#include "push/RemoteNotificationRegistrar.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The one push-notification manager of the application: the notification centre's delegate,
// the holder of the device token and the way notification taps reach the session.
// Its fields and callbacks are used on the main thread only.
class PushManager final : public QObject, public NotificationCenterDelegate {
    Q_OBJECT
public:
    static PushManager& shared();

    std::function<void(const QString& deviceToken)> onDeviceToken;
    std::function<void(const QString& conversationId)> onOpenConversation;
    // The last device token received in this run, lowercase hex; never cleared.
    const std::optional<QString>& deviceToken() const { return m_deviceToken; }

    // Becomes the notification centre's delegate and, without waiting, asks for alert, sound and
    // badge permission, registering for remote notifications when it is granted.
    void start();
    void received(const QByteArray& deviceToken);
    void handleTap(const QVariantMap& userInfo);

    PresentationOptions willPresent(const QVariantMap& userInfo) override;
    void didReceive(const QVariantMap& userInfo, const std::function<void()>& completionHandler) override;

    // The platform side; absent centre: nothing is ever authorised.
    void setNotificationCenter(std::shared_ptr<NotificationCenter> center);
    void setRegistrar(std::shared_ptr<RemoteNotificationRegistrar> registrar);

private:
    PushManager();
    void authorisationAnswered(bool granted);

    std::optional<QString> m_deviceToken;
    std::shared_ptr<NotificationCenter> m_center;
    std::shared_ptr<RemoteNotificationRegistrar> m_registrar;
};
