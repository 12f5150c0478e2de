#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>

namespace {

const QString objectPath = QStringLiteral("/app/tellwick/Launch");
const QString interfaceName = QStringLiteral("app.tellwick.Launch");
// A hung instance must not keep a new launch waiting for long.
constexpr int handOverTimeoutMs = 3000;

} // namespace

QString SingleInstance::defaultServiceName()
{
    return QGuiApplication::desktopFileName();
}

bool SingleInstance::handOver(const QStringList& links, QDBusConnection bus, const QString& serviceName)
{
    if (!bus.isConnected() || serviceName.isEmpty())
        return false;
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(serviceName);
    if (!running.isValid() || !running.value())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
    call << links;
    return bus.call(call, QDBus::Block, handOverTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_serviceName(std::move(serviceName))
{
    if (!m_bus.isConnected() || m_serviceName.isEmpty())
        return;
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return;
    m_registered = m_bus.registerService(m_serviceName);
    if (!m_registered)
        m_bus.unregisterObject(objectPath);
}

SingleInstance::~SingleInstance()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(objectPath);
}

void SingleInstance::Open(const QStringList& links)
{
    emit linksReceived(links);
}
