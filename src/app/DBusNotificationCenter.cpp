/*
 * Posts notifications over D-Bus and routes clicks on them back to the delegate. deliver() parks
 * the content under its thread in m_waiting, post() sends it once the capabilities question is
 * settled, and the reply records the new id in m_shown and m_threadIds. Later signals carry just
 * an id, which those maps turn back into a thread and its user info until forget() drops it.
 * m_posting keeps a thread to one post at a time.
 */
#include "app/DBusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// Sent with Notify and compared again in actionInvoked(), so both ends must use the same key.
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
    // Dropping the earlier answer forces a new question, so the result tells whether the service
    // answers now.
    m_capabilities.reset();
    withCapabilities([this, completion = std::move(completion)] { completion(m_capabilities.has_value()); });
}

// Runs `then` once the service's capabilities are known; a service that does not answer leaves
// them unknown, and `then` runs all the same.
void DBusNotificationCenter::withCapabilities(std::function<void()> then)
{
    if (m_capabilities) {
        then();
        return;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, then = std::move(then)](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                // An error leaves m_capabilities as it was; while that is empty, the next caller
                // asks again.
                const QDBusPendingReply<QStringList> reply(*answered);
                if (!reply.isError())
                    m_capabilities = reply.value();
                then();
            });
}

void DBusNotificationCenter::deliver(const QString& thread, const QString& title, const QString& body,
                                     const QVariantMap& userInfo)
{
    bool sound = true;
    // In the background the sound stays on. In front, a missing delegate counts as empty options,
    // so nothing is shown.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        const PresentationOptions options =
            m_delegate ? m_delegate->willPresent(userInfo) : PresentationOptions();
        if (!(options & (PresentationOption::Banner | PresentationOption::List)))
            return;
        sound = options.testFlag(PresentationOption::Sound);
    }
    // Overwrites content still waiting: with A in flight, B and then C leave just C to go out
    // after A's reply.
    m_waiting.insert(thread, {title, body, userInfo, sound});
    if (!m_posting.contains(thread))
        post(thread);
}

void DBusNotificationCenter::post(const QString& thread)
{
    // Marked before the capabilities are asked for, because that answer may come later and a
    // deliver() in between must replace the waiting content, not start a second post.
    m_posting.insert(thread);
    withCapabilities([this, thread] {
        // Taken as late as possible, so the newest content goes out if more arrived while the
        // capabilities were pending.
        const Content content = m_waiting.take(thread);
        QVariantMap hints;
        if (!QGuiApplication::desktopFileName().isEmpty())
            hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
        if (content.sound)
            hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        // A service that reads markup would take a visitor's "<" for a tag.
        const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
        // A thread without a notification yields id 0, which asks the service for a new one. The
        // final -1 leaves the expiry time to the service.
        call << QGuiApplication::applicationDisplayName() << m_threadIds.value(thread) << QString()
             << content.title << (markup ? content.body.toHtmlEscaped() : content.body)
             << QStringList{defaultAction, QStringLiteral("Open")} << hints << int(-1);
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, thread, userInfo = content.userInfo](QDBusPendingCallWatcher* answered) {
                    answered->deleteLater();
                    // Cleared on failure too, or the thread could not post again.
                    m_posting.remove(thread);
                    const QDBusPendingReply<uint> reply(*answered);
                    // If the thread held 7 and the reply is 9, forget(7) clears both maps before 9
                    // is stored. An earlier id of 0 has no entry, so forget() does nothing.
                    if (!reply.isError()) {
                        // A service may hand out a new id where the old notification was gone.
                        if (const uint earlier = m_threadIds.value(thread); earlier != reply.value())
                            forget(earlier);
                        m_shown.insert(reply.value(), {thread, userInfo});
                        m_threadIds.insert(thread, reply.value());
                        emit posted(reply.value());
                    }
                    if (m_waiting.contains(thread))
                        post(thread);
                });
    });
}

void DBusNotificationCenter::actionInvoked(uint id, const QString& actionKey)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || actionKey != defaultAction || !m_delegate)
        return;
    m_delegate->didReceive(it->userInfo, [] {});
    emit responded();
}

void DBusNotificationCenter::notificationClosed(uint id, uint)
{
    forget(id);
}

void DBusNotificationCenter::forget(uint id)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    // The thread's entry goes only if it still names this id. The check reads the thread from the
    // m_shown entry, so it must come before the erase.
    if (m_threadIds.value(it->thread) == id)
        m_threadIds.remove(it->thread);
    m_shown.erase(it);
}
