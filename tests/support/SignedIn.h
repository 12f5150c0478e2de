#pragma once

// A store signed in against the local server, as the store and screen tests start: the fixture or
// demo data, the timings the test chooses, a clock the test moves (or the system's), the push
// platform faked, and a token stored for the agent; then the identity and lists loaded without a
// socket, or the whole start-up up to a live socket.

#include "support/FakePush.h"
#include "support/LocalStore.h"

#include <qcoro/qcorotask.h>

struct SignedIn : LocalStore {
    enum class Data { Fixture, Demo };
    enum class Start { Lists, Live };

    SessionTimings timings;
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0), Qt::UTC};
    bool systemClock = false; // the store reads the system clock rather than `clock`
    // What a start without the socket loads besides the identity and lists.
    bool withTeammates = false;
    bool showSnoozed = false;
    FakePush notifications;

    explicit SignedIn(SessionTimings timings = {}, Data data = Data::Fixture) : timings(timings)
    {
        if (data == Data::Demo)
            server.seedDemo();
        else
            server.seedFixture();
        listening = server.listen();
    }
    ~SignedIn() { windDown(); } // the store goes before the push pieces it uses

    // The fixture's store, on the fixture's clock, with a token stored for `agentId` when given.
    Session& make(const QString& agentId = {}) { return make(agentId, timings); }
    Session& make(const QString& agentId, SessionTimings storeTimings)
    {
        if (!agentId.isEmpty())
            storeToken(agentId);
        session = newSession(storeTimings,
                             [this] { return systemClock ? QDateTime::currentDateTimeUtc() : clock; });
        return *session;
    }

    bool signIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId),
                Start start = Start::Lists)
    {
        if (!listening)
            return false;
        make(agentId);
        if (start == Start::Live)
            return startLive() && !session->conversations().isEmpty() &&
                   !session->assignableAgents().isEmpty();
        if (!QCoro::waitFor(session->loadIdentity()))
            return false;
        if (showSnoozed)
            session->setShowSnoozed(true);
        QCoro::waitFor(session->refreshConversations());
        if (withTeammates) {
            QCoro::waitFor(session->loadAssignableAgents());
            if (session->assignableAgents().isEmpty())
                return false;
        }
        return !session->conversations().isEmpty();
    }

    bool signIn(Start start) { return signIn(QString::fromLatin1(DevServer::fixtureAgentId), start); }

private:
    bool listening = false;
};
