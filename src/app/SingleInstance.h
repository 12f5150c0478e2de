#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

// One running client per desktop session: the first launch owns a service on the session bus
// named after the application id; a later launch hands its links (deep links from argv) to it
// and exits.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tellwick.Launch")
public:
    // The application id, as the desktop file is named.
    static QString defaultServiceName();

    // How long a running instance gets to take the links: one that hangs must not keep a new
    // launch waiting.
    static constexpr std::chrono::milliseconds handOverTimeout{3000};

    // True when a running instance took the links; this launch should then exit. The caller's
    // thread goes on with its events meanwhile.
    static QCoro::Task<bool> handOver(QStringList links, QDBusConnection bus = QDBusConnection::sessionBus(),
                                      QString serviceName = defaultServiceName(),
                                      std::chrono::milliseconds timeout = handOverTimeout);

    // Exports the object; claim() then asks the bus for the service.
    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString serviceName = defaultServiceName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Whether this instance now owns the service. The bus's answer is awaited, not waited for.
    QCoro::Task<bool> claim();
    bool isRegistered() const { return m_registered; }

public slots:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Open(const QStringList& links);

signals:
    void linksReceived(const QStringList& links);

private:
    QDBusConnection m_bus;
    QString m_serviceName;
    bool m_exported = false;
    bool m_registered = false;
};
