#pragma once

#include "push/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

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
    // how; otherwise it is shown as a plain notification. A notification of the same `thread`
    // still on screen is replaced rather than joined by another. `body` is plain text.
    void deliver(const QString& thread, const QString& title, const QString& body,
                 const QVariantMap& userInfo);

signals:
    // A posted notification got its id from the service.
    void posted(uint id);
    // A tap on a posted notification was handed to the delegate.
    void responded();

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Content {
        QString title;
        QString body;
        QVariantMap userInfo;
        bool sound = false;
    };
    struct Shown {
        QString thread;
        QVariantMap userInfo;
    };

    void post(const QString& thread);
    void withCapabilities(std::function<void()> then);
    void forget(uint id);

    QDBusConnection m_bus;
    NotificationCenterDelegate* m_delegate = nullptr;
    // The service's capabilities, once asked.
    std::optional<QStringList> m_capabilities;
    // The notifications on screen that this centre posted, by the service's id, and each thread's.
    QHash<uint, Shown> m_shown;
    QHash<QString, uint> m_threadIds;
    // A thread's post waits for the one before it, so that it knows which id to replace; only the
    // newest content waits.
    QSet<QString> m_posting;
    QHash<QString, Content> m_waiting;
};
