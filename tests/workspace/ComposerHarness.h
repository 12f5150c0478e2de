#pragma once

// A store signed in against the local server with the fixture data, a clock the test sets, and
// helpers to wait for what the server received.

#include "app/Symbols.h"
#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

using namespace std::chrono_literals;

struct ComposerHarness {
    DevServer server;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0), Qt::UTC};
    std::unique_ptr<Session> session;

    ComposerHarness() { server.seedFixture(); }
    ~ComposerHarness()
    {
        session.reset();
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            reply->abort();
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Identity, lists and teammates loaded; with `live`, the whole start-up and a connected socket.
    bool signIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId), bool live = false)
    {
        if (!server.listen())
            return false;
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        SessionTimings timings;
        timings.bannerDismiss = 60s;
        session = std::make_unique<Session>(&defaults, &tokens, &network, timings, server.baseUrl(),
                                            [this] { return clock; });
        if (live) {
            session->bootstrap();
            return QTest::qWaitFor([&] { return session->socketConnected() && !session->isLoadingList(); },
                                   10000) &&
                   !session->assignableAgents().isEmpty();
        }
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        // Snoozed conversations are listed too, as with the switch on.
        session->setShowSnoozed(true);
        QCoro::waitFor(session->refreshConversations());
        QCoro::waitFor(session->loadAssignableAgents());
        return !session->conversations().isEmpty() && !session->assignableAgents().isEmpty();
    }

    std::optional<Conversation> listed(const QString& id) const
    {
        for (const Conversation& c : session->conversations())
            if (c.id == id)
                return c;
        return std::nullopt;
    }

    QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method.toLatin1() && r.path == path)
                found.append(r);
        return found;
    }

    // Waits, in an event loop that does not nap, until `done` holds.
    template <class F> static bool waitUntil(F done, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
};

inline ScriptedReply failing(int status, const QString& error)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
    return reply;
}

// The application's look in UI tests: Fusion, the symbol theme, light or dark.
inline void useAppearance(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installSymbolTheme();
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(30, 30, 30));
        palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
        palette.setColor(QPalette::Base, QColor(22, 22, 22));
        palette.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
        palette.setColor(QPalette::Text, QColor(235, 235, 235));
        palette.setColor(QPalette::Button, QColor(45, 45, 45));
        palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
        palette.setColor(QPalette::Mid, QColor(70, 70, 70));
        palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    }
    QApplication::setPalette(palette);
}

// Where screenshots go: a folder in the test's build directory.
inline QString screenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QDir::current().filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}
