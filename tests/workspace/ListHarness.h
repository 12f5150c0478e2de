#pragma once

// A store signed in against the local server (fixture or demo data), for the list column's tests.

#include "support/LocalStore.h"
#include "support/Look.h"

using namespace std::chrono_literals;

struct ListHarness : LocalStore {
    explicit ListHarness(bool demo = false)
    {
        if (demo)
            server.seedDemo();
        else
            server.seedFixture();
    }

    // Identity and lists loaded; with `live`, the whole start-up and a connected socket too.
    bool signIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAgentId), bool live = false)
    {
        if (!server.listen())
            return false;
        storeToken(agentId);
        SessionTimings timings;
        timings.searchDebounce = 1ms;
        session = newSession(timings);
        if (live)
            return startLive() && !session->conversations().isEmpty();
        return loadLists();
    }

    int listRequests() const { return requestsTo(QStringLiteral("/v1/agent/conversations")).size(); }
};
