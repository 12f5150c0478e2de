#pragma once

// A store signed in against the local server (fixture or demo data), for the list column's tests.

#include "app/Symbols.h"
#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

struct ListHarness {
    DevServer server;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;
    std::unique_ptr<Session> session;
    int sentinels = 0;

    explicit ListHarness(bool demo = false)
    {
        if (demo)
            server.seedDemo();
        else
            server.seedFixture();
    }
    ~ListHarness()
    {
        session.reset();
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            reply->abort();
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Identity and lists loaded; with `live`, the whole start-up and a connected socket too.
    bool signIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId), bool live = false)
    {
        if (!server.listen())
            return false;
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        SessionTimings timings;
        timings.searchDebounce = 1ms;
        session = std::make_unique<Session>(&defaults, &tokens, &network, timings, server.baseUrl());
        if (live) {
            session->bootstrap();
            return QTest::qWaitFor([&] { return session->socketConnected() && !session->isLoadingList(); },
                                   10000) &&
                   !session->conversations().isEmpty();
        }
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        QCoro::waitFor(session->refreshConversations());
        return !session->conversations().isEmpty();
    }

    // Pushes the events and waits until a marker pushed after them has been handled.
    bool push(const QList<QJsonObject>& events)
    {
        for (const QJsonObject& event : events)
            server.pushEvent(event);
        const QString marker = QStringLiteral("sentinel-%1").arg(++sentinels);
        server.pushEvent({{"type", "viewers"},
                          {"conversationId", "~sentinel"},
                          {"agents", QJsonArray{QJsonObject{{"id", marker}, {"name", ""}}}}});
        return QTest::qWaitFor(
            [&] {
                const auto viewers = session->viewers().value(QStringLiteral("~sentinel"));
                return !viewers.isEmpty() && viewers.first().id == marker;
            },
            10000);
    }

    int listRequests() const
    {
        int count = 0;
        for (const RecordedRequest& r : server.requests())
            count += r.path == u"/v1/agent/conversations";
        return count;
    }
};

// A dark palette for the dark screenshots.
inline QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 30, 30));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Base, QColor(22, 22, 22));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Button, QColor(45, 45, 45));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Highlight, QColor(194, 65, 12));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

inline QString screenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QDir::current().filePath(QStringLiteral("screenshots/") + name);
}
