// The client as the start-up and memory benchmarks run it: the real windows and session on a
// given server, with a token and cached identity handed in instead of the system's keyring.
//   startup_probe startup|memory SETTINGS_FILE TOKEN BASE_URL
// startup: prints "painted" at the first paint of the main window and exits.
// memory: prints "rss_kb N" once the session's lists are loaded and exits.
#include "app/MainWindow.h"
#include "app/TellwickApp.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: startup_probe startup|memory SETTINGS_FILE TOKEN BASE_URL\n", stderr);
        return 2;
    }
    configureApplication();
    const bool memory = args.at(1) == u"memory";
    QSettings settings(args.at(2), QSettings::IniFormat);
    InMemoryTokenStore tokens;
    tokens.values.insert(QStringLiteral("agentToken"), args.at(3));
    QNetworkAccessManager network;
    Session session(&settings, &tokens, &network, SessionTimings{}, QUrl(args.at(4)));
    TellwickApp shell(&session);
    MainWindow* window = shell.newWindow();

    if (!memory) {
        QObject::connect(window, &MainWindow::firstPainted, [] {
            std::puts("painted");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    } else {
        // The socket connects after the lists and the teammates have loaded.
        QObject::connect(&session, &Session::socketConnectedChanged, [&session] {
            if (!session.socketConnected())
                return;
            QTimer::singleShot(300, [] {
                std::printf("rss_kb %ld\n", residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }
    return QApplication::exec();
}
