// tellwick: the agent's desktop client.
#include "app/DBusNotificationCenter.h"
#include "app/SingleInstance.h"
#include "app/TellwickApp.h"
#include "push/PushManager.h"

#include <QApplication>
#include <QDBusConnection>

#include <memory>
#include <optional>

namespace {

// What the running client is made of, built once no running instance took the links.
struct Client {
    std::optional<SingleInstance> instance;
    std::optional<TellwickApp> app;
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
    PushManager::shared().setNotificationCenter(
        std::make_shared<DBusNotificationCenter>(QDBusConnection::sessionBus()));

    TellwickApp& app = client.app.emplace();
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
    QApplication application(argc, argv);
    configureApplication();
    Client client;
    launch(client, QApplication::arguments().mid(1));
    const int status = QApplication::exec();
    // The notification centre lives on the bus connection; it goes before the application does.
    PushManager::shared().setNotificationCenter(nullptr);
    return status;
}
