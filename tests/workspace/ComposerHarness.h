#pragma once

// A store signed in against the local server with the fixture data and a clock the test sets.

#include "support/LocalStore.h"
#include "support/Look.h"
#include "support/Waiting.h"

using namespace std::chrono_literals;

struct ComposerHarness : LocalStore {
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0), Qt::UTC};

    ComposerHarness() { server.seedFixture(); }

    // Identity, lists and teammates loaded; with `live`, the whole start-up and a connected socket.
    bool signIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId), bool live = false)
    {
        if (!server.listen())
            return false;
        storeToken(agentId);
        SessionTimings timings;
        timings.bannerDismiss = 60s;
        session = newSession(timings, [this] { return clock; });
        if (live)
            return startLive() && !session->assignableAgents().isEmpty();
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        // Snoozed conversations are listed too, as with the switch on.
        session->setShowSnoozed(true);
        QCoro::waitFor(session->refreshConversations());
        QCoro::waitFor(session->loadAssignableAgents());
        return !session->conversations().isEmpty() && !session->assignableAgents().isEmpty();
    }
};
