// devserver: the local stand-in for the hosted service, for the demo and manual testing.
#include "devserver/DevServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

namespace {

// Every few seconds a visitor writes in one of the open conversations, so the demo has life.
void startChatter(DevServer& server, int seconds)
{
    // Static because the timer's lambda uses the lines long after this function has returned.
    static const QStringList lines{QStringLiteral("Are you still there?"),
                                   QStringLiteral("Thanks, that helps!"),
                                   QStringLiteral("One more question about my account."),
                                   QStringLiteral("I just tried again and it works now.")};
    // The server owns the timer, so the ticks end with the server whose reference the lambda
    // holds.
    auto* timer = new QTimer(&server);
    QObject::connect(timer, &QTimer::timeout, &server, [&server] {
        // Collected anew on each tick, so conversations opened or closed in the meantime are taken
        // into account.
        QStringList open;
        for (const QJsonObject& c : server.conversations()) {
            if (c.value(QLatin1String("status")).toString() == QLatin1String("open"))
                open.append(c.value(QLatin1String("_id")).toString());
        }
        // A tick with nothing open is skipped and the timer runs on; the random pick below needs
        // at least one entry.
        if (open.isEmpty())
            return;
        // bounded(n) excludes n: with four lines it gives 0 to 3, which are valid indexes.
        auto* random = QRandomGenerator::global();
        server.postVisitorMessage(open.at(random->bounded(int(open.size()))),
                                  lines.at(random->bounded(int(lines.size()))));
    });
    timer->start(seconds * 1000);
}

} // namespace

// Exit codes: 2 for bad arguments, 1 when the port cannot be opened, otherwise what the event loop
// returns.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in server on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Data set: demo, fixture or none."),
                                        QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption chatterOption(QStringLiteral("chatter"),
                                           QStringLiteral("A visitor message every N seconds (0: never)."),
                                           QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({portOption, seedOption, chatterOption});
    // Prints the help or an error and exits by itself for --help and unknown options; the values
    // are checked further down.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // A failed conversion yields 0, which is also a valid port and chatter value, so only the
    // flags tell "abc" from "0".
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QString seed = parser.value(seedOption);
    bool chatterOk = false;
    const int chatter = parser.value(chatterOption).toInt(&chatterOk);
    // The range is checked while the port is still a uint: cast to quint16, 70000 would turn into
    // 4464.
    if (!portOk || port > 65535 || !chatterOk || chatter < 0 ||
        (seed != QLatin1String("demo") && seed != QLatin1String("fixture") &&
         seed != QLatin1String("none"))) {
        err << parser.helpText();
        return 2;
    }

    DevServer server;
    server.setRelaySignals(true);
    // Data goes in before listening starts, so the first request already finds it. With "none"
    // neither seed runs.
    if (seed == QLatin1String("demo"))
        server.seedDemo();
    else if (seed == QLatin1String("fixture"))
        server.seedFixture();
    if (!server.listen(quint16(port))) {
        err << "Could not listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Printed only after listen() succeeds, because port 0 leaves the choice of port open until
    // then.
    out << "Listening on " << server.baseUrl().toString() << "\n";
    // The demo's logins come from the server, the fixture's are its two fixed accounts, and "none"
    // prints no sign-in lines.
    const QList<QPair<QString, QString>> logins =
        seed == QLatin1String("demo") ? server.demoLogins()
        : seed == QLatin1String("fixture")
            ? QList<QPair<QString, QString>>{{QString::fromLatin1(DevServer::fixtureAdminEmail),
                                              QString::fromLatin1(DevServer::fixtureAdminPassword)},
                                             {QString::fromLatin1(DevServer::fixtureAgentEmail),
                                              QString::fromLatin1(DevServer::fixtureAgentPassword)}}
            : QList<QPair<QString, QString>>{};
    for (const auto& [email, password] : logins)
        out << "Sign in as " << email << " / " << password << "\n";
    // exec() blocks from here on; unflushed, the address and logins could stay in the stream's
    // buffer until the server stops.
    out.flush();
    // The default of 0 creates no timer at all.
    if (chatter > 0)
        startChatter(server, chatter);
    return app.exec();
}
