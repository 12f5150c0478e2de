/*
 * Covers both sides of a launch on the session bus. A later launch calls handOver, which sends its
 * links to the Open method of the service's owner and reports whether a reply came back. A first
 * launch constructs the object, which exports it, and then awaits claim to ask for the name. Two
 * flags record how far that got, and the destructor undoes just those steps. Links arriving over
 * the bus leave as the linksReceived signal.
 */
#include "app/SingleInstance.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QPointer>

#include <qcoro/qcorodbuspendingcall.h>

namespace {

const QString objectPath = QStringLiteral("/app/tellwick/Launch");
const QString interfaceName = QStringLiteral("app.tellwick.Launch");

QDBusMessage busCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

constexpr uint doNotQueue = 4;   // RequestName: fail rather than wait for the name
constexpr uint primaryOwner = 1; // RequestName: the name is ours

} // namespace

QString SingleInstance::defaultServiceName()
{
    return QGuiApplication::desktopFileName();
}

QCoro::Task<bool> SingleInstance::handOver(QStringList links, QDBusConnection bus, QString serviceName,
                                           std::chrono::milliseconds timeout)
{
    if (!bus.isConnected() || serviceName.isEmpty())
        co_return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
    // The whole list is one string-array argument, matching the single parameter of Open.
    call << links;
    // With nobody owning the name the bus answers at once with an error; it starts nothing.
    call.setAutoStartService(false);
    QDBusPendingCall pending = bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    // An error or a timeout is not a ReplyMessage, so both give false.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_serviceName(std::move(serviceName))
{
    // Exported before claim asks for the name, so a launch that finds the name owned also finds
    // the object.
    if (m_bus.isConnected() && !m_serviceName.isEmpty())
        m_exported = m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
}

SingleInstance::~SingleInstance()
{
    if (m_registered) {
        // The name goes with the connection anyway; nothing here waits for the bus.
        QDBusMessage release = busCall(QStringLiteral("ReleaseName"));
        release << m_serviceName;
        m_bus.call(release, QDBus::NoBlock);
    }
    if (m_exported)
        m_bus.unregisterObject(objectPath);
}

QCoro::Task<bool> SingleInstance::claim()
{
    if (!m_exported)
        co_return false;
    QDBusMessage request = busCall(QStringLiteral("RequestName"));
    request << m_serviceName << doNotQueue;
    // The object can be destroyed while the answer is pending; the pointer is then null and no
    // member may be touched.
    const QPointer<SingleInstance> self(this);
    QDBusPendingCall pending = m_bus.asyncCall(request, int(handOverTimeout.count()));
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return false;
    // With doNotQueue, a name held by another connection is answered with 3 rather than 1, which
    // leaves the flag false.
    m_registered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   reply.arguments().constFirst().toUInt() == primaryOwner;
    co_return m_registered;
}

void SingleInstance::Open(const QStringList& links)
{
    emit linksReceived(links);
}
