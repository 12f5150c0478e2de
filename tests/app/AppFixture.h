#pragma once

// What the shell's widget tests share: the local server with its fixture data, short timings and
// a session on them; screenshots come from support/Look.h.

#include "support/LocalStore.h"
#include "support/Look.h"

#include <memory>

using namespace std::chrono_literals;

struct AppFixture : LocalStore {
    SessionTimings timings = [] {
        SessionTimings t;
        t.bannerDismiss = 400ms;
        t.sessionRetry = 60s;
        t.searchDebounce = 50ms;
        return t;
    }();

    AppFixture()
    {
        server.seedFixture();
        server.listen();
    }

    std::unique_ptr<Session> make(const QUrl& baseURL = {})
    {
        return newSession(
            timings, [] { return QDateTime::currentDateTimeUtc(); }, baseURL);
    }

    // Signed in the way a returning agent is: the stored token and cached identity.
    std::unique_ptr<Session> signedIn(const QString& agentId = QString::fromLatin1(DevServer::fixtureAdminId))
    {
        storeSignIn(agentId);
        return make();
    }

    int requestCount(const QString& path) const { return requestsTo(path).size(); }
};
