#include "app/DBusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");

} // namespace

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    // Subscribed by service name, so only the service's owner can deliver these signals.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

void DBusNotificationCenter::setDelegate(NotificationCenterDelegate* delegate)
{
    m_delegate = delegate;
}

void DBusNotificationCenter::requestAuthorization(AuthorizationOptions, std::function<void(bool)> completion)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [completion = std::move(completion)](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                completion(!QDBusPendingReply<QStringList>(*answered).isError());
            });
}

void DBusNotificationCenter::deliver(const QString& title, const QString& body, const QVariantMap& userInfo)
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        post(title, body, userInfo, true);
        return;
    }
    const PresentationOptions options =
        m_delegate ? m_delegate->willPresent(userInfo) : PresentationOptions();
    if (!(options & (PresentationOption::Banner | PresentationOption::List)))
        return;
    post(title, body, userInfo, options.testFlag(PresentationOption::Sound));
}

void DBusNotificationCenter::post(const QString& title, const QString& body, const QVariantMap& userInfo,
                                  bool sound)
{
    QVariantMap hints;
    if (!QGuiApplication::desktopFileName().isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    if (sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QGuiApplication::applicationDisplayName() << uint(0) << QString() << title << body
         << QStringList{defaultAction, QStringLiteral("Open")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, userInfo](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                const QDBusPendingReply<uint> reply(*answered);
                if (reply.isError())
                    return;
                m_posted.insert(reply.value(), userInfo);
                emit posted(reply.value());
            });
}

void DBusNotificationCenter::actionInvoked(uint id, const QString& actionKey)
{
    const auto it = m_posted.constFind(id);
    if (it == m_posted.constEnd() || actionKey != defaultAction || !m_delegate)
        return;
    m_delegate->didReceive(*it, [] {});
}

void DBusNotificationCenter::notificationClosed(uint id, uint)
{
    m_posted.remove(id);
}
