/*
 * Takes a session through its whole life against the harness's server: bootstrap reads the stored
 * token, the identity is asked for, then the lists, the socket and push follow, and logout takes
 * it down again. Most tests hold back or break one step, with a slow token store, a scripted or
 * delayed reply or a dropped socket, and check what the session shows and sends meanwhile.
 * Counting the recorded requests tells one set-up from two. The push manager is shared by the
 * process, so a device token delivered in one test is still known afterwards and the order of the
 * tests matters.
 */
#include "SessionHarness.h"
#include "server/Detached.h"
#include "support/HeldTokenStore.h"

#include <QSignalSpy>
#include <QTimer>

namespace {

// Compared word for word with the banner shown after the server has rejected the identity request.
const QString expiredText = QStringLiteral("Session expired. Please sign in again.");

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The viewing frames the client sent, as their conversation ids ("null" for none).
QStringList viewingFrames(const SessionHarness& h)
{
    QStringList ids;
    // To QJsonValue an absent conversationId is undefined and not null. It comes out as an empty
    // string here, so a frame without the field does not pass for "null".
    for (const QJsonObject& frame : h.frames("viewing"))
        ids.append(frame.value("conversationId").isNull() ? "null"
                                                          : frame.value("conversationId").toString());
    return ids;
}

} // namespace

class TestSessionStartup : public QObject {
    Q_OBJECT
private slots:
    // Has to stay the first slot: Qt Test runs them in the order of declaration, and this one
    // expects that no device token has been delivered in the process.
    void wholeSetUpAgainstTheServer();
    void bootstrapRunsOnce();
    void slowCredentialStoreAtStartUp();
    void slowCredentialStoreAtSignInAndOut();
    void startWithoutTokenOnlyInstallsCallbacks();
    void rejectedIdentitySignsOut_data();
    void rejectedIdentitySignsOut();
    void failedIdentityRetriesWithOnePending();
    void offlineStartGoesOnWithCachedIdentity();
    void logoutCancelsPendingRetry();
    void signInFailureChangesNothing();
    void signInRunsTheSetUp();
    void signInOvertakenBySignOutFails();
    void setUpAgainTellsTheNewConnectionWhatIsViewed();
    void logoutSendsNothingViewedThenCloses();
    void viewingResentWhenConnectionComesUp();
    void socketReturnCatchesUp();
    void staleRepliesAreDropped_data();
    void staleRepliesAreDropped();
    void quietFailures();
    void wholeSessionFromSignInToSignOut();
};

// First in this process: no device token is known yet.
void TestSessionStartup::wholeSetUpAgainstTheServer()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(!PushManager::shared().deviceToken());
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;

    QCOMPARE(s.agent()->id, DevServer::fixtureAgentId);
    QCOMPARE(s.products().size(), 2);
    QCOMPARE(s.conversations().size(),
             h.server.conversations().size() - 1); // open and snoozed is not asked for
    QCOMPARE(s.assignableAgents().size(), h.server.agents().size());
    // The identity is kept in the defaults as well, which is what lets
    // offlineStartGoesOnWithCachedIdentity show an agent without an answer.
    QVERIFY(h.defaults.value("cachedIdentity").toByteArray().contains(DevServer::fixtureAgentId));
    QStringList paths;
    for (const RecordedRequest& request : h.server.requests())
        if (request.path != "/ws")
            paths.append(request.path);
    // Compared in order. The identity comes first because a set-up that has none stops there,
    // before the lists, as failedIdentityRetriesWithOnePending checks.
    QCOMPARE(paths, (QStringList{"/v1/agent/me", "/v1/agent/conversations", "/v1/agent/conversations",
                                 "/v1/agent/teammates"}));
    // Nothing is selected yet, and the client says so with an explicit null instead of staying
    // silent.
    QTRY_COMPARE(viewingFrames(h), QStringList{"null"});
    QTRY_COMPARE(h.notifications.registrar->registrations, 1); // push started, permission granted
    QCOMPARE(h.notifications.center->requests.size(), 1);
    // Push has been asked for, but no device token has been delivered, so there is nothing to
    // register yet.
    QVERIFY(h.server.devices().isEmpty());

    // A token that arrives later registers through the callback.
    h.notifications.registrar->deliver(QByteArray::fromHex("00beef"));
    QTRY_COMPARE(h.server.devices().size(), 1);
    const QJsonObject device = h.server.devices().first();
    QCOMPARE(device.value("platform").toString(), "macos");
    QCOMPARE(device.value("apnsToken").toString(), "00beef");
    QCOMPARE(device.value("agentId").toString(), DevServer::fixtureAgentId);
    QVERIFY(!s.banner());

    // A token already known is registered by the set-up's last step.
    h.server.clearRequests();
    // No token is delivered to this harness: the shared push manager still holds 00beef. Another
    // agent signs in, so the device must be registered for the one who holds the new session.
    SessionHarness again{steadyTimings()};
    QVERIFY(again.signIn(DevServer::fixtureAdminId, SignedIn::Start::Live));
    QTRY_COMPARE(again.server.devices().size(), 1);
    QCOMPARE(again.server.devices().first().value("agentId").toString(), DevServer::fixtureAdminId);
}

void TestSessionStartup::bootstrapRunsOnce()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make(DevServer::fixtureAgentId);
    const QByteArray me =
        json({{"agent", h.server.agent(DevServer::fixtureAgentId)->toJson()}, {"products", QJsonArray{}}});
    // The 300 ms keep the first bootstrap waiting for its identity while the second one is called.
    h.server.script("GET", "/v1/agent/me", scripted(200, me, 300));
    // The flag turns true when the task ends; the test goes on in the meantime.
    const auto first = inBackground(s.bootstrap());
    QVERIFY(*inBackground(s.bootstrap())); // returns at once while the first waits
    QVERIFY(!*first);
    QTRY_VERIFY_WITH_TIMEOUT(*first, 10000);
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1);
}

// The stored token comes from a store that takes its time: the event loop turns meanwhile, and
// start-up goes on from the token, in order, once it is known.
void TestSessionStartup::slowCredentialStoreAtStartUp()
{
    SessionHarness h{steadyTimings()};
    h.storeSignIn(DevServer::fixtureAgentId);
    HeldTokenStore held(h.tokens);
    // The store has to be in place before make() builds the session.
    h.tokenStore = &held;
    Session& s = h.make();
    QSignalSpy known(&s, &Session::tokenKnownChanged);
    // Until the store has answered, an empty token() does not mean signed out; tokenKnown() tells
    // the two apart.
    QVERIFY(!s.tokenKnown() && !s.token() && !s.agent());
    const auto started = inBackground(s.bootstrap());

    bool turned = false;
    // A zero timer fires only when the event loop runs, so a session that blocked on the store
    // would hold it up.
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    QVERIFY(!*started && !s.tokenKnown());
    QVERIFY(h.server.requests().isEmpty());

    held.release();
    QTRY_VERIFY(s.tokenKnown());
    QCOMPARE(known.count(), 1);
    QCOMPARE(s.token(), std::optional(h.server.tokenFor(DevServer::fixtureAgentId)));
    QCOMPARE(s.agent()->id, DevServer::fixtureAgentId); // the cached identity, before any request
    QTRY_VERIFY_WITH_TIMEOUT(*started, 10000);
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1);
    QTRY_VERIFY(s.socketConnected());
    // One read and no write: a token that was found is not stored again.
    QCOMPARE(held.calls, QStringList{"read agentToken"});
}

// Signing in, the set-up starts once the token is stored; a sign-out meanwhile deletes it after
// the write, whatever the store's pace.
void TestSessionStartup::slowCredentialStoreAtSignInAndOut()
{
    SessionHarness h{steadyTimings()};
    HeldTokenStore held(h.tokens);
    held.release(); // the start-up read answers at once
    h.tokenStore = &held;
    Session& s = h.make();
    QVERIFY(*inBackground(s.bootstrap()));

    // From here the write of the new token stays pending until release().
    held.hold();
    const auto signedIn = inBackground(s.login(DevServer::fixtureAgentEmail, DevServer::fixtureAgentPassword));
    QTRY_COMPARE(held.calls.last(), QStringLiteral("write agentToken"));
    QVERIFY(s.token()); // the window already shows the main view
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    // The token is already visible, but login neither ends nor asks for the identity before the
    // write is done. Otherwise the set-up could run with a token that is not stored yet.
    QVERIFY(!*signedIn);
    QVERIFY(h.requestsTo("/v1/agent/me").isEmpty());
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(*signedIn, 10000);
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1);
    QCOMPARE(h.tokens.values.value("agentToken"), *s.token());

    s.logout();
    held.hold();
    const auto interrupted =
        inBackground(s.login(DevServer::fixtureAgentEmail, DevServer::fixtureAgentPassword));
    // The logout before this made its own delete the last call, so only the write of the second
    // sign-in can match here.
    QTRY_COMPARE(held.calls.last(), QStringLiteral("write agentToken"));
    s.logout();
    // Queued behind the write that is still pending. In the other order the write would come last
    // and leave a token in the store after the sign-out.
    QCOMPARE(held.calls.last(), QStringLiteral("delete agentToken"));
    held.release();
    QTRY_VERIFY(*interrupted);
    QVERIFY(!h.tokens.values.contains("agentToken"));
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1); // the interrupted sign-in set nothing up
}

void TestSessionStartup::startWithoutTokenOnlyInstallsCallbacks()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QVERIFY(*inBackground(s.bootstrap()));
    QVERIFY(h.server.requests().isEmpty());
    QVERIFY(!s.token());

    // The tap callback works without a sign-in: the tapped conversation is selected although
    // nobody holds the session.
    PushManager::shared().handleTap({{"conversationId", "conv-tapped"}});
    QCOMPARE(s.selectedConversationId(), std::optional<QString>("conv-tapped"));
    // No agent held: a device token registers nothing.
    PushManager::shared().received(QByteArray::fromHex("0102"));
    QVERIFY(h.server.requests().isEmpty());
    // The server's list would overlook a request still on its way. QNetworkAccessManager is the
    // parent of its replies, so an unfinished one shows up here.
    QVERIFY(h.network.findChildren<QNetworkReply*>().isEmpty()); // none sent either
}

void TestSessionStartup::rejectedIdentitySignsOut_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("403") << 403;
}

void TestSessionStartup::rejectedIdentitySignsOut()
{
    QFETCH(int, status);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // Makes sure that there is a cached identity to lose, so that its absence below means
    // something.
    QVERIFY(h.defaults.contains("cachedIdentity"));
    h.server.script("GET", "/v1/agent/me", scripted(status, R"({"error":"Not allowed"})"));
    h.server.clearRequests();

    // A rejection ends the session although an identity is held. After a 503 the same call returns
    // true in that case, as setUpAgainTellsTheNewConnectionWhatIsViewed shows.
    QVERIFY(!QCoro::waitFor(s.loadIdentity()));

    QVERIFY(!s.token());
    QVERIFY(!s.agent());
    QVERIFY(s.conversations().isEmpty());
    QVERIFY(!h.tokens.values.contains("agentToken"));
    QVERIFY(!h.defaults.contains("cachedIdentity"));
    // The fixed text replaces the server's own "Not allowed".
    QCOMPARE(s.banner(), std::optional(expiredText));
    // Started after the rejection was dealt with, so a retry scheduled by it would be due before
    // this ends.
    const Outlast pastRetry(h.timings.sessionRetry);
    QTRY_VERIFY(!s.socketConnected());
    QVERIFY(pastRetry.wait());
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1); // no retry
    QCOMPARE(h.underWay("/v1/agent/me"), 0);
}

void TestSessionStartup::failedIdentityRetriesWithOnePending()
{
    SessionHarness h{steadyTimings()};
    SessionTimings timings = steadyTimings();
    // Long enough for the two further failures below to fall within the wait for the first retry.
    timings.sessionRetry = 1500ms;
    Session& s = h.make(DevServer::fixtureAgentId, timings);
    h.server.script("GET", "/v1/agent/me", scripted(503, R"({"error":"Down for maintenance"})"));

    QCoro::waitFor(s.bootstrap());
    QCOMPARE(s.banner(), std::optional<QString>("Down for maintenance"));
    // Nothing was cached for this agent, so the failure leaves no identity to go on with.
    QVERIFY(!s.agent());
    QCOMPARE(h.requestsTo("/v1/agent/conversations").size(), 0); // no identity: the set-up stopped
    // Further failures while the retry is pending schedule no second one.
    QVERIFY(!QCoro::waitFor(s.loadIdentity()));
    QVERIFY(!QCoro::waitFor(s.loadIdentity()));
    const Outlast pastRetries(timings.sessionRetry); // after any the failures scheduled

    h.server.clearScripts();
    // Emptied together with the scripts, so the count at the end holds only what the retry asked
    // for and the earlier failures stay out of it.
    h.server.clearRequests();
    QTRY_VERIFY_WITH_TIMEOUT(s.socketConnected(), 10000);
    QCOMPARE(s.agent()->id, DevServer::fixtureAgentId);
    QVERIFY(pastRetries.wait());
    // Recorded requests and those under way are added up, so a second retry would count in
    // whichever state it is caught.
    QCOMPARE(h.requestsTo("/v1/agent/me").size() + h.underWay("/v1/agent/me"), 1);
}

void TestSessionStartup::offlineStartGoesOnWithCachedIdentity()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    // The first session is only here to leave a cached identity in the defaults; the session under
    // test is built after it is gone.
    const Agent cached = *h.session->agent();
    const qsizetype pushStarts = h.notifications.center->requests.size();
    h.session.reset();

    ScriptedReply hangUp;
    hangUp.hangUp = true;
    // The pattern covers the requests under /v1 but not the socket's /ws. The socket can therefore
    // come up while the identity and the lists fail.
    h.server.script("*", "/v1/**", hangUp);
    h.server.clearRequests();
    SessionTimings timings = steadyTimings();
    timings.sessionRetry = 2s; // the first set-up ends well before the retry
    Session& s = h.make(DevServer::fixtureAgentId, timings);
    QCOMPARE(s.agent(), std::optional(cached)); // shown before any request answers
    // Not awaited, so that the checks below can follow the set-up while it runs.
    detached(s.bootstrap());

    QTRY_VERIFY_WITH_TIMEOUT(s.socketConnected(), 10000);
    QCOMPARE(s.agent(), std::optional(cached));
    QVERIFY(s.assignableAgents().isEmpty());
    QVERIFY(s.conversations().isEmpty());
    QVERIFY(s.banner()); // the transfer failure, of the identity and then of the lists
    // Compared with the count from the first session: push starts once more, although the requests
    // of this set-up failed.
    QTRY_COMPARE(h.notifications.center->requests.size(), pushStarts + 1);

    // The whole set-up runs again after the retry delay, and succeeds once the server answers.
    h.server.clearScripts();
    // Nothing in the test asks for the lists again, so they can fill only through the scheduled
    // retry.
    QTRY_VERIFY_WITH_TIMEOUT(!s.conversations().isEmpty(), 10000);
    QTRY_COMPARE(s.assignableAgents().size(), h.server.agents().size());
}

void TestSessionStartup::logoutCancelsPendingRetry()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make(DevServer::fixtureAgentId);
    h.server.script("GET", "/v1/agent/me", scripted(500, R"({"error":"Oops"})"));
    QCoro::waitFor(s.bootstrap());
    // One failed request, with a retry now waiting.
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1);
    s.logout();
    const Outlast pastRetry(h.timings.sessionRetry);
    // The retry would have come due within this span, and signing out has to have dropped it. Left
    // alone, it would run a set-up for somebody who is gone.
    QVERIFY(pastRetry.wait());
    QCOMPARE(h.requestsTo("/v1/agent/me").size(), 1);
    QCOMPARE(h.underWay("/v1/agent/me"), 0);
}

void TestSessionStartup::signInFailureChangesNothing()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QCoro::waitFor(s.bootstrap());
    QSignalSpy token(&s, &Session::tokenChanged);
    const auto result = QCoro::waitFor(s.login(DevServer::fixtureAgentEmail, "wrong"));
    QVERIFY(!result);
    QCOMPARE(result.error().message, "Invalid email or password");
    // For a running session a 401 to the identity request means signing out with a banner; from
    // the login it is only handed back to the caller.
    QCOMPARE(result.error().status, std::optional(401));
    QVERIFY(!s.token());
    QVERIFY(token.isEmpty());
    QVERIFY(h.tokens.values.isEmpty());
    QVERIFY(!s.banner());
    // The login itself and nothing after it: a refused login starts no set-up.
    QCOMPARE(h.server.requests().size(), 1);
}

void TestSessionStartup::signInOvertakenBySignOutFails()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QCoro::waitFor(s.bootstrap());
    // Opens a gap of half a second between the login request and its reply, into which the
    // sign-out below falls.
    h.server.setReplyDelay(500);
    // The task starts running when it is created. It is kept so that its result can be read after
    // the sign-out.
    QCoro::Task<std::expected<void, APIError>> signingIn =
        s.login(DevServer::fixtureAgentEmail, DevServer::fixtureAgentPassword);
    QTRY_VERIFY(!h.requestsTo("/v1/agent/login").isEmpty());
    s.logout();
    const auto result = QCoro::waitFor(signingIn);
    QVERIFY(!result);
    QCOMPARE(result.error().message, "Sign-in was interrupted. Please try again.");
    // There is no status because the server did not refuse anything: the email and password were
    // right, and the failure is the session's own.
    QCOMPARE(result.error().status, std::nullopt);
    QVERIFY(!s.token());
    // The token in the late reply must not reach the store, or the next start would sign in again.
    QVERIFY(h.tokens.values.isEmpty());
}

// A failed identity request runs the whole set-up again, with a new connection, while the old one
// still counts as connected.
void TestSessionStartup::setUpAgainTellsTheNewConnectionWhatIsViewed()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    s.setSelectedConversationId("conv-mine");
    QVERIFY(h.flushFrames());
    // Frames from before the second set-up are dropped, so the final comparison covers only what
    // follows.
    h.server.clearReceivedFrames();
    ScriptedReply busy = failing(503, "Busy");
    // One failure only, so that the retry gets a proper answer and the second set-up runs to its
    // end.
    busy.times = 1;
    h.server.script("GET", "/v1/agent/me", busy);
    QVERIFY(QCoro::waitFor(s.loadIdentity())); // the cached identity holds; a retry is scheduled
    // socketConnected() stays true from the old connection and cannot tell when the new one is up,
    // hence the server's count together with the state of the client's socket.
    QTRY_VERIFY_WITH_TIMEOUT(h.server.socketConnectionsTotal() == 2 &&
                                 s.socket().state() == SocketClient::State::Connected,
                             10000);
    QVERIFY(s.socketConnected());
    QVERIFY(h.flushFrames());
    // The selection was made while the old connection was up. The new one has to be told of it,
    // and is told once.
    QCOMPARE(viewingFrames(h), QStringList{"conv-mine"});
}

void TestSessionStartup::signInRunsTheSetUp()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QCoro::waitFor(s.bootstrap());
    // Texts go out as typed: a password may start or end with a space.
    DevAgent spaced = *h.server.agent(DevServer::fixtureAgentId);
    spaced.password = " pass ";
    h.server.addAgent(spaced);
    // Trimmed at either end, the password would no longer match and the login would be refused.
    const auto result = QCoro::waitFor(s.login(DevServer::fixtureAgentEmail, " pass "));
    QVERIFY(result);
    QCOMPARE(s.token(), std::optional(h.server.tokenFor(DevServer::fixtureAgentId)));
    // The token is held in memory and in the store alike; the stored one is what the next start
    // reads.
    QCOMPARE(h.tokens.values.value("agentToken"), *s.token());
    QCOMPARE(s.banner(), std::nullopt);
    QVERIFY(s.agent());
    QCOMPARE(s.agent()->id, DevServer::fixtureAgentId);
    QVERIFY(!s.conversations().isEmpty());
    QTRY_VERIFY(s.socketConnected());
}

void TestSessionStartup::logoutSendsNothingViewedThenCloses()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // The state is moved away from its initial values first, so that the checks after logout can
    // tell a reset from a value that was never set.
    s.setSelectedConversationId("conv-open");
    s.setStatusFilter(ConversationStatus::Closed);
    s.setShowSnoozed(true);
    s.setQueue(InboxQueue::Mine);
    s.showBanner("kept");
    // Fills the canned cache. Without this the last check of the test could not tell an emptied
    // cache from one that was never filled.
    QVERIFY(!QCoro::waitFor(s.loadCanned(std::nullopt)).isEmpty());
    QCoro::waitFor(s.loadConversation("conv-open"));
    // The visitor's frame brings a typing mark and a preview, the teammate's a draft, so that
    // logout finds one of each.
    QVERIFY(
        h.push({{{"type", "typing"}, {"conversationId", "conv-open"}, {"from", "visitor"}, {"preview", "hi"}},
                {{"type", "typing"},
                 {"conversationId", "conv-open"},
                 {"from", "agent"},
                 {"agentId", "agent-admin"},
                 {"preview", "draft"}}}));
    // Leaves a search for logout to drop, along with its text.
    s.setSearchText("order");
    // Waits until the earlier frames are in, so that the comparison after logout differs only by
    // what logout sends.
    QTRY_COMPARE(viewingFrames(h), (QStringList{"null", "conv-open"}));

    s.logout();

    QTRY_COMPARE(h.server.socketCount(), 0);
    // The last null can arrive only if it is sent before the connection closes, so the order of
    // the two steps in logout matters.
    QCOMPARE(viewingFrames(h), (QStringList{"null", "conv-open", "null"}));
    QVERIFY(!s.socketConnected());
    QVERIFY(!s.token() && !s.agent());
    QVERIFY(!h.tokens.values.contains("agentToken"));
    QVERIFY(!h.defaults.contains("cachedIdentity"));
    QVERIFY(s.products().isEmpty() && s.conversations().isEmpty() && s.messages().isEmpty());
    QVERIFY(!s.selectedConversationId());
    QVERIFY(s.typingPreviews().isEmpty() && s.agentPreviews().isEmpty());
    QVERIFY(s.viewers().isEmpty());
    QVERIFY(s.assignableAgents().isEmpty());
    // The queue falls back to All, while the status filter and the snoozed switch keep their
    // values.
    QCOMPARE(s.queue(), InboxQueue::All);
    QVERIFY(s.searchText().isEmpty() && s.searchResults().isEmpty() && !s.isSearching());
    // Kept as they were.
    QVERIFY(s.typingConversations().contains("conv-open"));
    QCOMPARE(s.statusFilter(), ConversationStatus::Closed);
    QVERIFY(s.showSnoozed());
    QCOMPARE(s.banner(), std::optional<QString>("kept"));

    // The canned cache went with the agent: the next load asks again.
    h.server.clearRequests();
    QCoro::waitFor(s.login(DevServer::fixtureAgentEmail, DevServer::fixtureAgentPassword));
    QCoro::waitFor(s.loadCanned(std::nullopt));
    QCOMPARE(h.requestsTo("/v1/agent/canned").size(), 1);
}

void TestSessionStartup::viewingResentWhenConnectionComesUp()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    s.setSelectedConversationId("conv-mine");
    QSignalSpy connected(&s, &Session::socketConnectedChanged);
    // The handler is called by hand, which plays connection changes to the session while the real
    // connection stays up and can still carry frames.
    auto report = s.socket().onConnectionChange;
    report(true); // already up: nothing
    report(false);
    report(false);
    report(true);
    // Four reports but two changes: the first true and the second false repeat what is already
    // known.
    QCOMPARE(connected.count(), 2);
    QVERIFY(h.flushFrames());
    // The null comes from the set-up, the first conv-mine from the selection and the second from
    // the final report. Had the report of a connection already up counted, there would be one
    // more.
    QCOMPARE(viewingFrames(h), (QStringList{"null", "conv-mine", "conv-mine"}));
}

// What the server took in while the socket was down reaches the store when it is back: the inbox
// and the open conversation are fetched again and merged with what is held.
void TestSessionStartup::socketReturnCatchesUp()
{
    SessionTimings timings = steadyTimings();
    // Keeps the pause before reconnecting short, so that the test does not spend its time waiting
    // for the return.
    timings.socket.reconnectBase = 20ms;
    SessionHarness h{timings};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    const QString open = QString::fromLatin1(DevServer::fixtureConvOpen);
    const QString detailPath = "/v1/agent/conversations/" + open;
    s.setSelectedConversationId(open);
    QCoro::waitFor(s.loadConversation(open));
    // The set-up's own connection fetched nothing more.
    QCOMPARE(h.requestsTo("/v1/agent/conversations").size(), 2);
    QCOMPARE(h.requestsTo(detailPath).size(), 1);

    // Refusing comes before dropping. The other way round the client could be back before the
    // messages are posted and receive them live, with nothing left to catch up.
    h.server.setAcceptSockets(false);
    h.server.dropSockets();
    QTRY_VERIFY(!s.socketConnected());
    for (int i = 0; i < 5; ++i)
        h.server.postVisitorMessage(open, QStringLiteral("missed %1").arg(i));
    // This conversation is not open, so its new preview shows that the inbox was fetched again and
    // not just the open conversation.
    h.server.postVisitorMessage("conv-mine", QStringLiteral("missed elsewhere"));
    h.server.setAcceptSockets(true);

    // Serves the server's JSON objects and the session's messages alike; the second argument says
    // how to read the id.
    const auto ids = [](const auto& messages, auto id) {
        QStringList found;
        for (const auto& message : messages)
            found.append(id(message));
        return found;
    };
    const QStringList held =
        ids(h.server.messages(open), [](const QJsonObject& m) { return m.value("_id").toString(); });
    // The complete id lists are compared, in order. A gap left by the outage or a message merged
    // in twice would keep them from ever matching.
    QVERIFY(waitUntil([&] {
        return ids(s.messages().value(open), [](const Message& m) { return m.id; }) == held &&
               h.listed("conv-mine")->lastMessagePreview == u"missed elsewhere";
    }));
    QVERIFY(s.socketConnected());
    // Five messages were missed, numbered 0 to 4, and the list shows the last of them.
    QCOMPARE(h.listed(open)->lastMessagePreview, std::optional<QString>("missed 4"));
    // One fetch when the conversation was opened and one after the return, however many messages
    // were missed.
    QCOMPARE(h.requestsTo(detailPath).size(), 2);
}

void TestSessionStartup::staleRepliesAreDropped_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("signInAgain");
    // Each operation runs twice. With nobody signed in, the late reply must not bring anything
    // back; with another agent signed in, it must not touch what belongs to that agent.
    for (bool again : {false, true}) {
        const char* after = again ? "after a new sign-in" : "after sign-out";
        QTest::addRow("identity %s", after) << "identity"
                                            << "/v1/agent/me" << 200 << again;
        // A late 401 belongs to the old token. It must neither sign out the next agent nor raise
        // the banner about the expired session.
        QTest::addRow("identity rejected %s", after) << "identity"
                                                     << "/v1/agent/me" << 401 << again;
        QTest::addRow("notify mode %s", after) << "notify"
                                               << "/v1/agent/me/preferences" << 200 << again;
        QTest::addRow("mute %s", after) << "mute"
                                        << "/v1/agent/conversations/*/mute" << 200 << again;
        QTest::addRow("send %s", after) << "send"
                                        << "/v1/agent/conversations/*/messages" << 200 << again;
        QTest::addRow("send failed %s", after) << "send"
                                               << "/v1/agent/conversations/*/messages" << 500 << again;
        QTest::addRow("teammates %s", after) << "teammates"
                                             << "/v1/agent/teammates" << 200 << again;
    }
}

void TestSessionStartup::staleRepliesAreDropped()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, signInAgain);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // The late reply carries a notify mode and a muted conversation of its own, so taking it over
    // would alter the agent compared at the end.
    QJsonObject bo = h.server.agent(DevServer::fixtureAgentId)->toJson();
    bo.insert("notifyMode", "mentions");
    bo.insert("mutedConversationIds", QJsonArray{"conv-open"});
    const QByteArray body = status != 200              ? QByteArray(R"({"error":"Late failure"})")
                            : operation == "identity"  ? json({{"agent", bo}, {"products", QJsonArray{}}})
                            : operation == "notify"    ? json({{"agent", bo}})
                            : operation == "teammates" ? json({{"teammates", QJsonArray{bo}}})
                                                       : QByteArray("{}");
    ScriptedReply late = scripted(status, body, 600);
    // Used up by the first request. The new sign-in asks for some of the same paths and has to get
    // ordinary answers.
    late.times = 1;
    h.server.script("*", path, late);

    h.server.clearRequests();
    std::shared_ptr<bool> done;
    if (operation == "identity")
        done = inBackground(s.loadIdentity());
    else if (operation == "notify")
        done = inBackground(s.setNotifyMode(NotifyMode::Mentions));
    else if (operation == "mute")
        done = inBackground(s.setMuted("conv-open", true));
    else if (operation == "send")
        done = inBackground(s.sendMessage("conv-open", "late", false, {}));
    else
        done = inBackground(s.loadAssignableAgents());
    // Waiting here also makes sure that the delayed reply goes to the first sign-in's request and
    // not to one that the next login makes.
    QTRY_VERIFY(!h.server.requests().isEmpty()); // started under the first sign-in
    s.logout();
    if (signInAgain) {
        // A different agent signs in, so that data left from the first can be told from the new
        // agent's own.
        QVERIFY(QCoro::waitFor(s.login(DevServer::fixtureAdminEmail, DevServer::fixtureAdminPassword)));
        QCOMPARE(s.agent()->id, DevServer::fixtureAdminId);
    }
    // Taken after the sign-out and any new sign-in, so that their own changes are not put down to
    // the late reply.
    const auto agentBefore = s.agent();
    const auto teammatesBefore = s.assignableAgents();
    const auto cacheBefore = h.defaults.value("cachedIdentity");
    const auto bannerBefore = s.banner();

    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);

    QCOMPARE(s.token().has_value(), signInAgain);
    QCOMPARE(s.agent(), agentBefore);
    QCOMPARE(s.assignableAgents(), teammatesBefore);
    QCOMPARE(h.defaults.value("cachedIdentity"), cacheBefore);
    QCOMPARE(s.banner(), bannerBefore);
    // Matters for the send rows: neither a sent message nor a failed one may be left in a
    // conversation after the sign-out.
    QVERIFY(s.messages().value("conv-open").isEmpty());
}

void TestSessionStartup::quietFailures()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // The teammates list falls back to empty without a word.
    h.server.script("GET", "/v1/agent/teammates", scripted(500, R"({"error":"No teammates"})"));
    QCoro::waitFor(s.loadAssignableAgents());
    QVERIFY(s.assignableAgents().isEmpty());
    // The earlier set-up had filled the list, so the failure really emptied it and still raised no
    // banner.
    QVERIFY(!s.banner());
    // A failed device registration says so.
    h.server.script("POST", "/v1/agent/devices", scripted(500, R"({"error":"No devices today"})"));
    // An agent is signed in here, so the token is registered at once; in
    // startWithoutTokenOnlyInstallsCallbacks the same call sends nothing.
    PushManager::shared().received(QByteArray::fromHex("ab"));
    QTRY_COMPARE(s.banner(), std::optional<QString>("Push registration failed: No devices today"));
}

void TestSessionStartup::wholeSessionFromSignInToSignOut()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QCoro::waitFor(s.bootstrap());
    QVERIFY(QCoro::waitFor(s.login(DevServer::fixtureAgentEmail, DevServer::fixtureAgentPassword)));
    QTRY_VERIFY(s.socketConnected());

    s.setSelectedConversationId("conv-open");
    QCoro::waitFor(s.loadConversation("conv-open"));
    // The counts below build on this one and so do not depend on how many messages the fixture
    // holds.
    const qsizetype loaded = s.messages().value("conv-open").size();
    h.server.postVisitorMessage("conv-open", "Any news?");
    QTRY_COMPARE(s.messages().value("conv-open").size(), loaded + 1);
    QCOMPARE(h.listed("conv-open")->lastMessagePreview, std::optional<QString>("Any news?"));
    QCOMPARE(h.listed("conv-open")->agentUnread, std::optional<qint64>(0)); // open on screen
    QVERIFY(h.flushFrames());
    // Taking in a message for the open conversation also tells the server that it has been read.
    // The frame is looked for by its id, since others may have been sent.
    QVERIFY(std::ranges::any_of(h.frames("read"),
                                [](const QJsonObject& f) { return f["conversationId"] == "conv-open"; }));

    QCoro::waitFor(s.sendMessage("conv-open", "It ships today.", false, {}));
    QTRY_COMPARE(h.listed("conv-open")->lastMessagePreview, std::optional<QString>("It ships today."));
    // The messages loaded, the visitor's one and the sent one, which must be held just once.
    QCOMPARE(s.messages().value("conv-open").size(), loaded + 2);
    QCoro::waitFor(s.setStatus(ConversationStatus::Closed, "conv-open"));
    // Read without further waiting: the list has to show the new status by the time setStatus
    // ends.
    QCOMPARE(h.listed("conv-open")->status, ConversationStatus::Closed);
    QVERIFY(!s.banner());

    s.logout();
    QTRY_COMPARE(h.server.socketCount(), 0);
    QVERIFY(!s.token());
    // Nothing may stay in the store, or the next start would take the session up again.
    QVERIFY(h.tokens.values.isEmpty());
}

QTEST_GUILESS_MAIN(TestSessionStartup)
#include "tst_session_startup.moc"
