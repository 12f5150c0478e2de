/*
 * Gives a test a running local server and a Session wired to it. Constructing AppFixture seeds and
 * starts the server, and make() or signedIn() then builds the session. The session receives plain
 * pointers to the fixture's settings, token store and network manager, so the fixture must outlive
 * it: declare the fixture first. The free functions below build error replies and take pictures,
 * for which the application's palette is switched for a moment.
 */
#pragma once

// What the shell's widget tests share: the local server with its fixture data, preferences on a
// temporary file, an in-memory token store, short timings, a session on them, and screenshots in
// light and dark.

#include "app/Symbols.h"
#include "app/Theme.h"
#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace std::chrono_literals;

struct AppFixture {
    DevServer server;
    QTemporaryDir dir;
    // Uses `dir`, so it has to be declared after it: members are initialised in order of
    // declaration. Destruction runs the other way, so the settings are gone before their folder is
    // removed.
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;
    SessionTimings timings = [] {
        SessionTimings t;
        t.bannerDismiss = 400ms;
        // Far longer than the five seconds a QTRY check waits by default, so a retry does not fall
        // into an ordinary wait.
        t.sessionRetry = 60s;
        t.searchDebounce = 50ms;
        return t;
    }();

    AppFixture()
    {
        // Seeded before listening, so that no request can meet a server without data.
        server.seedFixture();
        server.listen();
    }

    std::unique_ptr<Session> make(const QUrl& baseURL = {})
    {
        // An empty URL stands for the local server. A test passes its own to reach another
        // address, for example one that refuses connections.
        return std::make_unique<Session>(&defaults, &tokens, &network, timings,
                                         baseURL.isEmpty() ? server.baseUrl() : baseURL);
    }

    // The token and the cached identity a previous run leaves for the agent.
    std::unique_ptr<Session> signedIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAdminId))
    {
        // The token and the identity are stored before make() constructs the session, so they are
        // in place from its first moment.
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        QJsonArray products;
        for (const QJsonObject& product : server.products())
            products.append(product);
        const QJsonObject identity{{QStringLiteral("agent"), server.agent(agentId)->toJson()},
                                   {QStringLiteral("products"), products}};
        defaults.setValue(QStringLiteral("cachedIdentity"),
                          QJsonDocument(identity).toJson(QJsonDocument::Compact));
        return make();
    }

    int requestCount(const QString& path) const
    {
        int n = 0;
        // Compares the path alone, so a GET and a POST to the same path count as two.
        for (const RecordedRequest& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
};

inline ScriptedReply errorReply(int status, const QString& error, int delayMs = 0)
{
    ScriptedReply reply;
    reply.status = status;
    // Built as JSON and not by joining texts, so quotes or line breaks in `error` are escaped
    // properly.
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
    reply.delayMs = delayMs;
    return reply;
}

// The application's palettes for screenshots: the style's light one and a dark one, both tinted.
inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x28, 0x28, 0x28), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Mid, QColor(0x44, 0x44, 0x44));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a group sets the colour for all groups, so the disabled colours must come
    // after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
    return p;
}

// Saves `widget` as screenshots/<name>-light.png and -dark.png in the test's folder.
inline void saveScreenshots(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [suffix, palette] :
         {std::pair{QStringLiteral("light"), light}, std::pair{QStringLiteral("dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        // Lets the widgets handle the palette change before the picture is taken.
        QCoreApplication::processEvents();
        QVERIFY(widget->grab().save(QStringLiteral("screenshots/%1-%2.png").arg(name, suffix)));
    }
    // Leaves the application light again, so later checks do not run with the dark palette.
    QApplication::setPalette(light);
}
