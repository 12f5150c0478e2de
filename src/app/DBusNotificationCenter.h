#pragma once

#include "push/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// The desktop's notification centre over org.freedesktop.Notifications. Permission counts as
// granted when the service answers at all; a tap is the "default" action of a notification this
// centre posted, and carries the user info it was posted with.
class DBusNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    explicit DBusNotificationCenter(QDBusConnection bus, QObject* parent = nullptr);

    void setDelegate(NotificationCenterDelegate* delegate) override;
    void requestAuthorization(AuthorizationOptions options,
                              std::function<void(bool granted)> completion) override;

    // Shows an arriving notification. While the application is frontmost the delegate chooses
    // how; otherwise it is shown as a plain notification.
    void deliver(const QString& title, const QString& body, const QVariantMap& userInfo);

signals:
    // A posted notification got its id from the service.
    void posted(uint id);

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void post(const QString& title, const QString& body, const QVariantMap& userInfo, bool sound);

    QDBusConnection m_bus;
    NotificationCenterDelegate* m_delegate = nullptr;
    // The notifications on screen that this centre posted, by the service's id.
    QHash<uint, QVariantMap> m_posted;
};
