#pragma once

// A signed-in store against the local server, for the conversation view's tests: fixture data,
// short timings, fake push pieces, and the view hosted in a plain window.

#include "push/PushManager.h"
#include "app/Symbols.h"
#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"
#include "workspace/ConversationDetailView.h"
#include "workspace/MessageListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

class QuietCenter final : public NotificationCenter {
public:
    void setDelegate(NotificationCenterDelegate*) override {}
    void requestAuthorization(AuthorizationOptions, std::function<void(bool)> completion) override
    {
        completion(false);
    }
};

struct ConversationFixture {
    DevServer server;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;
    std::unique_ptr<Session> session;
    std::unique_ptr<QWidget> window;

    ConversationFixture()
    {
        PushManager::shared().setNotificationCenter(std::make_shared<QuietCenter>());
        server.seedFixture();
    }
    ~ConversationFixture()
    {
        window.reset();
        session.reset();
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>())
            reply->abort();
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        PushManager::shared().setNotificationCenter(nullptr);
    }

    static SessionTimings timings()
    {
        SessionTimings t;
        t.typingClear = 1500ms;
        t.previewClear = 1500ms;
        t.bannerDismiss = 20s;
        t.sessionRetry = 300ms;
        return t;
    }

    // Signed in as the fixture agent with the lists loaded; with the socket when `live`.
    bool signIn(bool live = false)
    {
        if (!server.listen())
            return false;
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(DevServer::fixtureAgentId));
        session = std::make_unique<Session>(&defaults, &tokens, &network, timings(), server.baseUrl());
        if (live) {
            session->bootstrap();
            return QTest::qWaitFor([&] { return session->socketConnected() && !session->isLoadingList(); },
                                   10000);
        }
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        QCoro::waitFor(session->refreshConversations());
        QCoro::waitFor(session->loadAssignableAgents());
        return !session->conversations().isEmpty();
    }

    std::optional<Conversation> listed(const QString& id) const
    {
        for (const Conversation& c : session->conversations())
            if (c.id == id)
                return c;
        return std::nullopt;
    }

    // The view in a window of its own, shown; the model under the tester from the start.
    ConversationDetailView* open(const QString& id, QSize size = {520, 640})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new ConversationDetailView(session.get(), id, window.get());
        new QAbstractItemModelTester(view->messageModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, view);
        layout->addWidget(view);
        window->show();
        return view;
    }

    static QString shotPath(const QString& name)
    {
        QDir().mkpath(QStringLiteral("screenshots"));
        return QDir::current().filePath(QStringLiteral("screenshots/%1.png").arg(name));
    }
};
