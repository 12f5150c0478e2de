#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

// One running client per desktop session: the first launch owns a service on the session bus
// named after the application id; a later launch hands its links (deep links from argv) to it
// and exits.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tellwick.Launch")
public:
    // The application id, as the desktop file is named.
    static QString defaultServiceName();

    // True when a running instance took the links; this launch should then exit.
    static bool handOver(const QStringList& links, QDBusConnection bus = QDBusConnection::sessionBus(),
                         const QString& serviceName = defaultServiceName());

    // Claims the service; isRegistered() tells whether it could.
    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString serviceName = defaultServiceName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    bool isRegistered() const { return m_registered; }

public slots:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Open(const QStringList& links);

signals:
    void linksReceived(const QStringList& links);

private:
    QDBusConnection m_bus;
    QString m_serviceName;
    bool m_registered = false;
};
