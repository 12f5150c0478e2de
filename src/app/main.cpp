// tellwick: the agent's desktop client.
#include "app/DBusNotificationCenter.h"
#include "app/DisplayGuard.h"
#include "app/MessageNotifier.h"
#include "app/SingleInstance.h"
#include "app/TellwickApp.h"
#include "push/PushManager.h"

#include <QApplication>
#include <QDBusConnection>

#include <memory>

int main(int argc, char** argv)
{
    auto display = std::make_unique<DisplayGuard>();
    QApplication application(argc, argv);
    display.reset();
    configureApplication();
    const QStringList links = QApplication::arguments().mid(1);
    // A client already running takes the links, and this launch ends.
    if (SingleInstance::handOver(links))
        return 0;

    SingleInstance instance;
    const auto notifications = std::make_shared<DBusNotificationCenter>(QDBusConnection::sessionBus());
    PushManager::shared().setNotificationCenter(notifications);

    TellwickApp app;
    const MessageNotifier notifier(app.session(), notifications.get());
    // The session opens a tapped notification's conversation; its window comes forward.
    QObject::connect(notifications.get(), &DBusNotificationCenter::responded, &app,
                     &TellwickApp::raiseWindow);
    QObject::connect(&instance, &SingleInstance::linksReceived, &app, [&app](const QStringList& received) {
        app.openLinks(received);
        app.raiseWindow();
    });
    app.newWindow();
    app.openLinks(links);
    const int status = QApplication::exec();
    // The notification centre lives on the bus connection; it goes before the application does.
    PushManager::shared().setNotificationCenter(nullptr);
    return status;
}
