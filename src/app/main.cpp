// tellwick: the agent's desktop client.
#include "app/DBusNotificationCenter.h"
#include "app/DisplayGuard.h"
#include "app/MessageNotifier.h"
#include "app/SingleInstance.h"
#include "app/TellwickApp.h"
#include "push/PushManager.h"
#include "server/Detached.h"

#include <QApplication>
#include <QDBusConnection>

#include <memory>
#include <optional>

namespace {

// What the running client is made of, built once no running instance took the links.
struct Client {
    std::optional<SingleInstance> instance;
    std::optional<TellwickApp> app;
    std::optional<MessageNotifier> notifier;
};

// Runs in the event loop: asking the bus waits on other processes, which the main thread never
// does.
QCoro::Task<> launch(Client& client, QStringList links)
{
    // A client already running takes the links, and this launch ends.
    QCoro::Task<bool> handingOver = SingleInstance::handOver(links);
    if (co_await handingOver) {
        QCoreApplication::exit(0);
        co_return;
    }
    client.instance.emplace();
    QCoro::Task<bool> claiming = client.instance->claim();
    co_await claiming;
    const auto notifications = std::make_shared<DBusNotificationCenter>(QDBusConnection::sessionBus());
    PushManager::shared().setNotificationCenter(notifications);

    TellwickApp& app = client.app.emplace();
    client.notifier.emplace(app.session(), notifications.get());
    // The session opens a tapped notification's conversation; its window comes forward.
    QObject::connect(notifications.get(), &DBusNotificationCenter::responded, &app, &TellwickApp::raiseWindow);
    QObject::connect(&*client.instance, &SingleInstance::linksReceived, &app,
                     [&app](const QStringList& received) {
                         app.openLinks(received);
                         app.raiseWindow();
                     });
    app.newWindow();
    app.openLinks(links);
}

} // namespace

int main(int argc, char** argv)
{
    auto display = std::make_unique<DisplayGuard>();
    QApplication application(argc, argv);
    display.reset();
    configureApplication();
    Client client;
    detached(launch(client, QApplication::arguments().mid(1)));
    const int status = QApplication::exec();
    // The notification centre lives on the bus connection; it goes before the application does.
    PushManager::shared().setNotificationCenter(nullptr);
    return status;
}
