#pragma once

// A signed-in store against the local server, for the conversation view's tests: fixture data,
// short timings, fake push pieces, and the view hosted in a plain window.

#include "support/FakePush.h"
#include "support/LocalStore.h"
#include "support/Look.h"
#include "support/Timings.h"
#include "workspace/ConversationDetailView.h"
#include "workspace/MessageListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

struct ConversationFixture : LocalStore {
    std::unique_ptr<QWidget> window;
    SessionTimings timings = steadyTimings();
    FakePush notifications{false}; // notifications refused

    ConversationFixture() { server.seedFixture(); }
    ~ConversationFixture()
    {
        window.reset();
        windDown();
    }

    // Signed in as the fixture agent with the lists loaded; with the socket when `live`.
    bool signIn(bool live = false)
    {
        if (!server.listen())
            return false;
        storeToken(QString::fromLatin1(DevServer::fixtureAgentId));
        session = newSession(timings);
        if (live)
            return startLive();
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        QCoro::waitFor(session->refreshConversations());
        QCoro::waitFor(session->loadAssignableAgents());
        return !session->conversations().isEmpty();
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
};
