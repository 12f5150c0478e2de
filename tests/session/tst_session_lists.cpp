/*
 * Runs a Session against the harness's scripted server and checks the conversation list it holds
 * and the views it derives from it. A refresh asks for the open and the closed conversations
 * separately and stores both results as one list. Upserts then edit that list in place, and the
 * filtered view is computed from it by status, product, queue and snooze. Further tests cover what
 * moves the filters or the selection (search hits, deep links), lookups of products and agents,
 * and a logout during a refresh. Tests build their own harness, so no session or server state
 * passes from one to the next.
 */
#include "SessionHarness.h"
#include "server/Detached.h"

#include <QSignalSpy>

class TestSessionLists : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills a table, and the slot without the
    // suffix runs once per row, reading the row with QFETCH. Renaming one of a pair without the
    // other breaks the link.
    void refreshRequestsAndStores_data();
    void refreshRequestsAndStores();
    void refreshFailure_data();
    void refreshFailure();
    void openFailureCancelsSlowClosedList();
    void refreshKeepsWhatArrivedMeanwhile();
    void refreshWithoutAgentDoesNothing();
    void filterAndOrder_data();
    void filterAndOrder();
    void filteredListIsASnapshot();
    void upsertKeepsPositionOrAppends();
    void upsertFindsTheConversationInTheListThatReplacedAnother();
    void selectionSendsOneViewingFramePerChange();
    void openSearchResult_data();
    void openSearchResult();
    void openFromDeepLink_data();
    void openFromDeepLink();
    void productLookup();
    void agentLookups();
    void agentsForProduct_data();
    void agentsForProduct();
    void logoutDropsTheRefreshInFlight();
};

namespace {

// The agent that signedIn() uses when given no id, as the "mine" row of filterAndOrder shows: a
// conversation assigned to this id counts as the session's own.
const QString agentId = QString::fromLatin1(DevServer::fixtureAgentId);
const QString listPath = QStringLiteral("/v1/agent/conversations");

// Finds the first recorded list request with the given status, or nothing when there was none.
// After two refreshes it would still return the request of the first, so callers refresh once.
std::optional<RecordedRequest> listRequest(const SessionHarness& f, const QString& status)
{
    for (const RecordedRequest& r : f.requestsTo(listPath)) {
        if (r.queryValue(QStringLiteral("status")) == status)
            return r;
    }
    return std::nullopt;
}

// Fetches one list with a separate client, so a test can compare what the session stored with what
// the server gives for the same token and parameters. It blocks until the reply is in, and expects
// success. Its requests are recorded by the server too, so count the session's own requests before
// calling it.
QList<Conversation> fetched(SessionHarness& f, const QString& token, ConversationStatus status,
                            std::optional<QString> assignee, bool includeSnoozed)
{
    const APIClient client{f.server.baseUrl(), token, &f.network};
    return QCoro::waitFor(client.conversations(std::nullopt, status, assignee, includeSnoozed)).value();
}

constexpr auto Open = ConversationStatus::Open;
constexpr auto Closed = ConversationStatus::Closed;

} // namespace

void TestSessionLists::refreshRequestsAndStores_data()
{
    QTest::addColumn<InboxQueue>("queue");
    QTest::addColumn<bool>("showSnoozed");
    // An empty optional means that the parameter must be missing from the request, which differs
    // from being sent with an empty value.
    QTest::addColumn<std::optional<QString>>("assignee");

    QTest::newRow("all") << InboxQueue::All << false << std::optional<QString>();
    QTest::newRow("unassigned, snoozed shown")
        << InboxQueue::Unassigned << true << std::optional(QStringLiteral("unassigned"));
    // The queue is sent as the literal word "me", not as the agent's id.
    QTest::newRow("mine goes out as me") << InboxQueue::Mine << false << std::optional(QStringLiteral("me"));
}

void TestSessionLists::refreshRequestsAndStores()
{
    QFETCH(InboxQueue, queue);
    QFETCH(bool, showSnoozed);
    QFETCH(std::optional<QString>, assignee);
    SessionHarness f;
    auto session = f.signedIn();
    session->setQueue(queue);
    session->setShowSnoozed(showSnoozed);
    // Created after the queue and snooze setters, so that the count below covers the refresh
    // alone.
    QSignalSpy loading(session.get(), &Session::isLoadingListChanged);

    QCoro::waitFor(session->refreshConversations());

    const std::optional<RecordedRequest> open = listRequest(f, QStringLiteral("open"));
    const std::optional<RecordedRequest> closed = listRequest(f, QStringLiteral("closed"));
    QVERIFY(open && closed);
    // Has to come before the calls to fetched(), which add two more requests to the same path.
    // Exactly two here also shows that changing the queue or the snooze flag sent no list request
    // of its own.
    QCOMPARE(f.requestsTo(listPath).size(), 2);
    for (const RecordedRequest& r : {*open, *closed}) {
        QCOMPARE(r.queryValue(QStringLiteral("assignee")), assignee);
        // No product filter is set in this test, so the parameter must be absent rather than
        // empty.
        QVERIFY(!r.queryValue(QStringLiteral("productId")));
    }
    // For open conversations the flag is sent when it is on and left out when it is off; it never
    // goes out as "false".
    QCOMPARE(open->queryValue(QStringLiteral("includeSnoozed")),
             showSnoozed ? std::optional(QStringLiteral("true")) : std::nullopt);
    // The closed list asks for snoozed conversations whatever the setting, matching the filter,
    // which ignores the snooze on closed ones.
    QCOMPARE(closed->queryValue(QStringLiteral("includeSnoozed")), std::optional(QStringLiteral("true")));

    const QString token = *session->token();
    // The stored order is the whole open list followed by the whole closed list, each as the
    // server sent it. Sorting by time happens later, in the filtered view.
    QList<Conversation> expected = fetched(f, token, Open, assignee, showSnoozed);
    expected += fetched(f, token, Closed, assignee, true);
    QVERIFY(!expected.isEmpty());
    // Ids go first because QCOMPARE leaves the test at the first mismatch: wrong members or a
    // wrong order then show up as a short list of ids instead of as whole conversations.
    QCOMPARE(idsOf(session->conversations()), idsOf(expected));
    QCOMPARE(session->conversations(), expected);
    // One change to loading and one back.
    QCOMPARE(loading.size(), 2);
    QVERIFY(!session->isLoadingList());
    QVERIFY(!session->banner());
}

void TestSessionLists::refreshFailure_data()
{
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<bool>("closedFails");
    QTest::addColumn<QString>("banner");

    QTest::newRow("open list fails") << true << false << QStringLiteral("open down");
    QTest::newRow("closed list fails") << false << true << QStringLiteral("closed down");
    // Two failures still give a single banner. The open list's error wins, so the text does not
    // depend on which reply comes in first.
    QTest::newRow("both fail: the open list's error") << true << true << QStringLiteral("open down");
}

void TestSessionLists::refreshFailure()
{
    QFETCH(bool, openFails);
    QFETCH(bool, closedFails);
    QFETCH(QString, banner);
    SessionHarness f;
    auto session = f.signedIn();
    // Something already in the list, so that "nothing was stored" can be told apart from "the list
    // was emptied".
    const Conversation held = conversation("held", Open);
    session->upsert(held);
    // Holds just the statuses that fail in this row. When one list fails and the other does not,
    // the expected result is still the old list: half a refresh is never stored.
    QHash<QString, ScriptedReply> replies;
    if (openFails)
        replies.insert(QStringLiteral("open"), failing(500, QStringLiteral("open down")));
    if (closedFails)
        replies.insert(QStringLiteral("closed"), failing(403, QStringLiteral("closed down")));
    f.scriptListsByStatus(replies);
    // Both spies start after the upsert above, which emits conversationsChanged itself and would
    // spoil the count of zero.
    QSignalSpy banners(session.get(), &Session::bannerChanged);
    QSignalSpy lists(session.get(), &Session::conversationsChanged);

    QCoro::waitFor(session->refreshConversations());

    QCOMPARE(session->banner(), banner);
    QCOMPARE(banners.size(), 1);
    QCOMPARE(lists.size(), 0);
    QCOMPARE(session->conversations(), QList<Conversation>{held});
    QVERIFY(!session->isLoadingList());
}

void TestSessionLists::openFailureCancelsSlowClosedList()
{
    SessionHarness f;
    auto session = f.signedIn();
    ScriptedReply slowClosed;
    slowClosed.body = R"({"conversations":[]})";
    // Three times the 20000 ms the test is ready to wait. If the session waited for this reply
    // after the open list had failed, the wait below would time out, so passing means the refresh
    // ended without it.
    slowClosed.delayMs = 60000;
    f.scriptListsByStatus({{QStringLiteral("open"), failing(500, QStringLiteral("open down"))},
                           {QStringLiteral("closed"), slowClosed}});

    // Started without waiting, since the test has to look at the session while the refresh runs.
    // The check on the next line holds because the loading flag is set before the coroutine first
    // suspends.
    detached(session->refreshConversations());
    QVERIFY(session->isLoadingList());
    // Ends long before the closed list would have answered, without storing anything.
    QTRY_VERIFY_WITH_TIMEOUT(!session->isLoadingList(), 20000);
    QCOMPARE(session->banner(), QStringLiteral("open down"));
    QVERIFY(session->conversations().isEmpty());
}

// The lists predate what the socket brought while they were on their way: a message's preview and
// time, a changed conversation and a new one all stay.
void TestSessionLists::refreshKeepsWhatArrivedMeanwhile()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // Taken before anything arrives, so the check at the end can ask for exactly one more. A
    // missing count is read as zero.
    const qint64 unread = h.listed("conv-mine")->agentUnread.value_or(0);
    // Set after sign-in, so the set-up is not slowed. It holds back the list replies long enough
    // for the changes below to reach the session first.
    h.server.setReplyDelay(600);
    const auto refreshed = inBackground(s.refreshConversations());
    // The changes must not be made before both list requests are with the server. Made earlier,
    // they could already be part of the replies, and the test would pass without any merging.
    QVERIFY(waitUntil([&] { return h.requestsTo(listPath).size() == 4; })); // the set-up's two, then these
    const QJsonObject arrived =
        h.server.postVisitorMessage("conv-mine", QStringLiteral("during the refresh"));
    QJsonObject assigned = *h.server.conversation("conv-open");
    assigned.insert("assigneeId", QString::fromLatin1(DevServer::fixtureAdminId));
    h.server.changeConversation(assigned);
    // Copied from the changed conversation with another id, so the server now has one the
    // requested lists did not include.
    QJsonObject started = assigned;
    started.insert("_id", "conv-new");
    h.server.changeConversation(started);
    QVERIFY(h.push({}));
    QVERIFY(waitUntil([&] { return *refreshed; }));
    h.server.setReplyDelay(0);

    const Conversation mine = *h.listed("conv-mine");
    QCOMPARE(mine.lastMessagePreview, std::optional<QString>("during the refresh"));
    // The time must be that of the new message as the server recorded it, not the older one from
    // the list reply.
    QCOMPARE(mine.lastMessageAt.value(),
             QDateTime::fromString(arrived.value("createdAt").toString(), Qt::ISODateWithMs));
    // Exactly one more than before: taking the count from the late list would lose the message,
    // and counting it again on merging would give two.
    QCOMPARE(mine.agentUnread, std::optional<qint64>(unread + 1));
    QCOMPARE(h.listed("conv-open")->assigneeId, std::optional<QString>(DevServer::fixtureAdminId));
    QVERIFY(h.listed("conv-new"));
    // Kept, but not twice: merging what arrived with the fetched list must not add a second entry
    // for the same id.
    QCOMPARE(idsOf(s.conversations()).count("conv-new"), 1);
}

void TestSessionLists::refreshWithoutAgentDoesNothing()
{
    SessionHarness f;
    // A token is stored but no agent is signed in, so this shows that the token alone does not let
    // a refresh go out.
    f.tokens.values.insert(QStringLiteral("agentToken"), f.server.tokenFor(agentId));
    auto session = f.store();
    QSignalSpy loading(session.get(), &Session::isLoadingListChanged);

    QCoro::waitFor(session->refreshConversations());

    // The refresh returns before it touches the loading flag, so nothing flickers, no request is
    // made and no banner appears.
    QCOMPARE(loading.size(), 0);
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(!session->banner());
    // Assigned to the agent the token belongs to, yet the queue stays empty below: "mine" compares
    // with the signed-in agent, and there is none.
    session->upsert(conversation("mine", Open, "prod-a", agentId));
    session->setQueue(InboxQueue::Mine);
    QVERIFY(session->filteredConversations().isEmpty());
}

void TestSessionLists::filterAndOrder_data()
{
    QTest::addColumn<QList<Conversation>>("conversations");
    QTest::addColumn<ConversationStatus>("status");
    QTest::addColumn<std::optional<QString>>("product");
    QTest::addColumn<InboxQueue>("queue");
    QTest::addColumn<bool>("showSnoozed");
    QTest::addColumn<QList<QString>>("listed");

    const std::optional<QString> all;
    // The fifth argument places the end of the snooze, positive for the future and negative for
    // the past. The sixth is the age of the last message, so 10 is newer than 20. That is why
    // "future" comes before "past" once both are listed.
    const QList<Conversation> snoozing{conversation("future", Open, "prod-a", {}, 3600, 10),
                                       conversation("past", Open, "prod-a", {}, -3600, 20),
                                       conversation("closedFuture", Closed, "prod-a", {}, 3600, 30)};
    QTest::newRow("snoozed into the future is hidden")
        << snoozing << Open << all << InboxQueue::All << false << QList<QString>{"past"};
    QTest::newRow("showSnoozed lists it")
        << snoozing << Open << all << InboxQueue::All << true << QList<QString>{"future", "past"};
    // The closed conversation is listed with showSnoozed off, although its snooze still runs.
    QTest::newRow("closed ignores the snooze")
        << snoozing << Closed << all << InboxQueue::All << false << QList<QString>{"closedFuture"};

    // Built so that the filters must work together. For prod-b the product alone would leave
    // "b-other" and "b-closed", and the open status then drops the second. Unassigned likewise
    // leaves out "b-closed" for its status, although nobody is assigned to it.
    const QList<Conversation> mixed{conversation("a-free", Open, "prod-a"),
                                    conversation("a-mine", Open, "prod-a", agentId),
                                    conversation("b-other", Open, "prod-b", QStringLiteral("agent-admin")),
                                    conversation("b-closed", Closed, "prod-b")};
    QTest::newRow("product") << mixed << Open << std::optional(QStringLiteral("prod-b")) << InboxQueue::All
                             << false << QList<QString>{"b-other"};
    QTest::newRow("unassigned") << mixed << Open << all << InboxQueue::Unassigned << false
                                << QList<QString>{"a-free"};
    QTest::newRow("mine") << mixed << Open << all << InboxQueue::Mine << false << QList<QString>{"a-mine"};

    // Ages 1, 100, 100 and 500 give new, tieFirst, tieSecond, old. The two without a time go after
    // all dated ones, even though "undated1" was added first. Equal ages and missing times keep
    // the order of the stored list, so the sort has to be stable.
    const QList<Conversation> timed{conversation("undated1", Open),
                                    conversation("old", Open, "prod-a", {}, {}, 500),
                                    conversation("tieFirst", Open, "prod-a", {}, {}, 100),
                                    conversation("undated2", Open),
                                    conversation("new", Open, "prod-a", {}, {}, 1),
                                    conversation("tieSecond", Open, "prod-a", {}, {}, 100)};
    QTest::newRow("newest first, ties stable, undated last in order")
        << timed << Open << all << InboxQueue::All << false
        << QList<QString>{"new", "tieFirst", "tieSecond", "old", "undated1", "undated2"};
}

void TestSessionLists::filterAndOrder()
{
    QFETCH(QList<Conversation>, conversations);
    QFETCH(ConversationStatus, status);
    QFETCH(std::optional<QString>, product);
    QFETCH(InboxQueue, queue);
    QFETCH(bool, showSnoozed);
    QFETCH(QList<QString>, listed);
    SessionHarness f;
    auto session = f.signedIn();
    // Unknown ids are appended, so the stored list has the order of the row's data. The rows on
    // ties and undated conversations rely on that.
    for (const Conversation& c : conversations)
        session->upsert(c);
    session->setStatusFilter(status);
    session->setProductFilter(product);
    session->setQueue(queue);
    session->setShowSnoozed(showSnoozed);

    // Read straight after the setters with no event loop in between, so the view must already
    // reflect all four of them.
    QCOMPARE(idsOf(session->filteredConversations()), listed);
}

void TestSessionLists::filteredListIsASnapshot()
{
    SessionHarness f;
    auto session = f.signedIn();
    session->upsert(conversation("older", Open, "prod-a", {}, {}, 20));
    session->upsert(conversation("newer", Open, "prod-a", {}, {}, 10));
    // Ages 20 and 10 put "newer" at index 0 and "older" at index 1, which is the entry changed
    // below.
    const ListedConversations listed = session->filteredConversations();

    Conversation closed = listed.at(1);
    closed.status = Closed;
    // Closing "older" takes it out of the live view and the next upsert puts "newest" in front. A
    // view that still read from the session would show both changes, while the one taken earlier
    // must show neither.
    session->upsert(closed);
    session->upsert(conversation("newest", Open, "prod-a", {}, {}, 1));

    QCOMPARE(idsOf(listed), (QList<QString>{"newer", "older"}));
    QCOMPARE(listed.at(1).status, Open);
    // Comparing the two goes by content, so code holding an earlier result can tell that the view
    // has changed.
    QVERIFY(listed != session->filteredConversations());
    // Read through the meta-object, the property still gives a list.
    const QVariant property = session->property("filteredConversations");
    QVERIFY(property.canConvert<QList<Conversation>>());
    QCOMPARE(idsOf(property.value<QList<Conversation>>()), (QList<QString>{"newest", "newer"}));
}

void TestSessionLists::upsertKeepsPositionOrAppends()
{
    SessionHarness f;
    auto session = f.signedIn();
    QCoro::waitFor(session->refreshConversations());
    const QList<QString> before = idsOf(session->conversations());
    // With three or more, index 1 is neither first nor last, so an entry moved to either end would
    // be noticed.
    QVERIFY(before.size() >= 3);
    QSignalSpy changed(session.get(), &Session::conversationsChanged);

    Conversation moved = session->conversations().at(1);
    // Flipping the status matters because a refresh stores open before closed: an upsert must keep
    // the place even when the conversation would now belong to the other group.
    moved.status = moved.status == Open ? Closed : Open;
    session->upsert(moved);
    session->upsert(conversation("new", Open));

    QCOMPARE(idsOf(session->conversations()), before + QList<QString>{"new"});
    QCOMPARE(session->conversations().at(1), moved);
    // One signal for each upsert, whether it replaced an entry or appended one.
    QCOMPARE(changed.size(), 2);
}

void TestSessionLists::upsertFindsTheConversationInTheListThatReplacedAnother()
{
    SessionHarness f;
    auto session = f.signedIn();
    // Loads the list for one queue and then for another, so the second replaces the first with
    // different positions. An upsert that still used positions from the first list would overwrite
    // the wrong entry or append a duplicate.
    session->setQueue(InboxQueue::Mine);
    QCoro::waitFor(session->refreshConversations());
    const QList<QString> mine = idsOf(session->conversations());
    session->setQueue(InboxQueue::All);
    QCoro::waitFor(session->refreshConversations());
    const QList<QString> all = idsOf(session->conversations());
    // A conversation the first list did not hold where the second holds it.
    qsizetype moved = 0;
    // Skips entries that sit at the same index in both lists. With mine = [x, y] and all = [x, z,
    // y] it stops at 1, as z is not in the first list: indexOf gives -1, which never equals an
    // index.
    while (moved < all.size() && mine.indexOf(all.at(moved)) == moved)
        ++moved;
    // Without such an entry the test would prove nothing, so it fails here instead of passing by
    // accident.
    QVERIFY(moved < all.size());

    Conversation changed = session->conversations().at(moved);
    // A year ahead is later than the other messages, so the changed conversation must also move to
    // the top of the filtered view, while its place in the stored list stays the same.
    changed.lastMessageAt = QDateTime::currentDateTimeUtc().addYears(1);
    session->upsert(changed);

    QCOMPARE(idsOf(session->conversations()), all);
    QCOMPARE(session->conversations().at(moved), changed);
    // The entry found may have the status that is not being shown, and then it is not in the
    // filtered view at all.
    if (changed.status == session->statusFilter())
        QCOMPARE(session->filteredConversations().first(), changed);
}

void TestSessionLists::selectionSendsOneViewingFramePerChange()
{
    SessionHarness f;
    auto session = f.signedIn();
    session->socket().connect(f.server.baseUrl(), *session->token());
    // The server counts the socket before the client's end is open, and frames sent before that
    // are lost: wait for the client's own sign of life.
    QTRY_VERIFY_WITH_TIMEOUT(session->socket().state() == SocketClient::State::Connected, 20000);
    QSignalSpy changed(session.get(), &Session::selectedConversationIdChanged);

    session->setSelectedConversationId(QStringLiteral("conv-open"));
    // Selecting the same conversation again must send no frame and emit no signal. The three calls
    // therefore make two changes: none to conv-open, and conv-open to none.
    session->setSelectedConversationId(QStringLiteral("conv-open"));
    session->setSelectedConversationId(std::nullopt);

    QTRY_COMPARE_WITH_TIMEOUT(f.server.receivedFrames().size(), 2, 20000);
    const QList<QByteArray> frames = f.server.receivedFrames();
    QCOMPARE(QJsonDocument::fromJson(frames[0]).object(),
             (QJsonObject{{"type", "viewing"}, {"conversationId", "conv-open"}}));
    // Clearing the selection is announced too, with an explicit null instead of a missing key.
    QCOMPARE(QJsonDocument::fromJson(frames[1]).object(),
             (QJsonObject{{"type", "viewing"}, {"conversationId", QJsonValue::Null}}));
    QCOMPARE(changed.size(), 2);
}

void TestSessionLists::openSearchResult_data()
{
    QTest::addColumn<Conversation>("hit");
    QTest::addColumn<ConversationStatus>("status");
    QTest::addColumn<std::optional<QString>>("product");
    QTest::addColumn<InboxQueue>("queue");
    // The columns ending in "After" hold the filters expected once the hit is open. They are
    // loosened just as far as the hit needs, and "listed" says whether it then shows in the
    // filtered view.
    QTest::addColumn<ConversationStatus>("statusAfter");
    QTest::addColumn<std::optional<QString>>("productAfter");
    QTest::addColumn<InboxQueue>("queueAfter");
    QTest::addColumn<bool>("listed");

    const std::optional<QString> all;
    const std::optional<QString> prodA = QStringLiteral("prod-a");
    QTest::newRow("closed hit switches the status")
        << conversation("c", Closed) << Open << all << InboxQueue::All << Closed << all << InboxQueue::All
        << true;
    // The filter is cleared, not switched to the hit's product prod-b.
    QTest::newRow("another product clears the product filter")
        << conversation("c", Open, "prod-b") << Open << prodA << InboxQueue::All << Open << all
        << InboxQueue::All << true;
    QTest::newRow("the same product keeps it") << conversation("c", Open, "prod-a") << Open << prodA
                                               << InboxQueue::All << Open << prodA << InboxQueue::All << true;
    // Assigned to another agent, so "mine" cannot show it and the queue falls back to all.
    QTest::newRow("outside the queue: back to all")
        << conversation("c", Open, "prod-a", QStringLiteral("agent-admin")) << Open << all << InboxQueue::Mine
        << Open << all << InboxQueue::All << true;
    QTest::newRow("inside the queue: kept")
        << conversation("c", Open) << Open << all << InboxQueue::Unassigned << Open << all
        << InboxQueue::Unassigned << true;
    // The snooze setting is the one filter that does not give way: it stays off, so the hit is
    // selected without being listed.
    QTest::newRow("snoozed hit is selected, not listed")
        << conversation("c", Open, "prod-a", {}, 3600) << Open << all << InboxQueue::All << Open << all
        << InboxQueue::All << false;
}

void TestSessionLists::openSearchResult()
{
    QFETCH(Conversation, hit);
    QFETCH(ConversationStatus, status);
    QFETCH(std::optional<QString>, product);
    QFETCH(InboxQueue, queue);
    QFETCH(ConversationStatus, statusAfter);
    QFETCH(std::optional<QString>, productAfter);
    QFETCH(InboxQueue, queueAfter);
    QFETCH(bool, listed);
    SessionHarness f;
    auto session = f.signedIn();
    // Already in the list, so the hit, which the session has not seen, must be added after it and
    // is found with last().
    session->upsert(conversation("other", Open));
    session->setStatusFilter(status);
    session->setProductFilter(product);
    session->setQueue(queue);
    session->setSearchText(QStringLiteral("Carla"));
    // Searching counts as begun as soon as the text is set, before any result. That makes the
    // check at the end meaningful: opening a hit has to end it.
    QVERIFY(session->isSearching());

    SearchResult result;
    result.conversation = hit;
    result.snippet = QStringLiteral("Carla");
    session->openSearchResult(result);

    QCOMPARE(session->conversations().last(), hit);
    QCOMPARE(session->statusFilter(), statusAfter);
    QCOMPARE(session->productFilter(), productAfter);
    QCOMPARE(session->queue(), queueAfter);
    QVERIFY(!session->showSnoozed());
    QCOMPARE(session->selectedConversationId(), hit.id);
    QCOMPARE(idsOf(session->filteredConversations()).contains(hit.id), listed);
    QCOMPARE(session->searchText(), QString());
    QVERIFY(session->searchResults().isEmpty());
    QVERIFY(!session->isSearching());
}

void TestSessionLists::openFromDeepLink_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<ConversationStatus>("statusAfter");
    QTest::addColumn<std::optional<QString>>("productAfter");

    // The conversation is closed and belongs to prod-b while the filters say open and prod-a, so
    // both have to give way: the status becomes closed and the product filter is cleared.
    QTest::newRow("loaded: filters follow it")
        << QStringLiteral("closed-b") << Closed << std::optional<QString>();
    // Without the conversation there is nothing to adapt the filters to, so they stay as they were
    // and just the id is selected.
    QTest::newRow("not loaded: only selected")
        << QStringLiteral("unknown") << Open << std::optional(QStringLiteral("prod-a"));
}

void TestSessionLists::openFromDeepLink()
{
    QFETCH(QString, id);
    QFETCH(ConversationStatus, statusAfter);
    QFETCH(std::optional<QString>, productAfter);
    SessionHarness f;
    auto session = f.signedIn();
    session->upsert(conversation("closed-b", Closed, "prod-b"));
    session->setProductFilter(QStringLiteral("prod-a"));
    session->setSearchText(QStringLiteral("Carla"));

    session->openFromDeepLink(id);

    QCOMPARE(session->selectedConversationId(), id);
    QCOMPARE(session->statusFilter(), statusAfter);
    QCOMPARE(session->productFilter(), productAfter);
    // An unknown id must not leave a placeholder in the list.
    QCOMPARE(session->conversations().size(), 1);
    // Unlike opening a search hit, a deep link leaves the search as it is.
    QCOMPARE(session->searchText(), QStringLiteral("Carla"));
    QVERIFY(f.server.requests().isEmpty());
}

void TestSessionLists::productLookup()
{
    SessionHarness f;
    auto session = f.signedIn();
    QCOMPARE(session->product(QStringLiteral("prod-b"))->id, QStringLiteral("prod-b"));
    // Ids are matched with their case, and an empty id finds nothing.
    QVERIFY(!session->product(QStringLiteral("PROD-B")));
    QVERIFY(!session->product(QString()));
}

namespace {

// Builds an agent for the server. The products argument tells "no list at all" (nullopt) from a
// list, which matters for who is offered a product. The name is read as UTF-8 because some have
// accents; id and role are plain ASCII.
DevAgent teammate(const char* id, const char* name, const char* role, std::optional<QStringList> products)
{
    DevAgent agent;
    agent.id = QString::fromLatin1(id);
    agent.name = QString::fromUtf8(name);
    agent.email = agent.id + QStringLiteral("@example.com");
    agent.role = QString::fromLatin1(role);
    agent.productIds = std::move(products);
    return agent;
}

} // namespace

void TestSessionLists::agentLookups()
{
    SessionHarness f;
    DevAgent me = *f.server.agent(agentId);
    me.mutedConversationIds = QStringList{QStringLiteral("conv-open")};
    f.server.addAgent(me);
    // Has to run between the two addAgent calls: it stores the sign-in while the server still has
    // the old name, and the rename afterwards makes the cached identity and the loaded agents
    // disagree.
    f.storeSignIn(agentId);
    // The server now names the signed-in agent differently from the cached identity.
    me.name = QStringLiteral("Renamed On Server");
    f.server.addAgent(me);
    auto session = f.store();
    QCoro::waitFor(session->loadAssignableAgents());
    QVERIFY(!session->assignableAgents().isEmpty());

    QCOMPARE(session->agentName(std::nullopt), std::nullopt);
    // The loaded list now has the new name for this id, but the signed-in agent's own identity is
    // asked first. Other ids, such as agent-admin, are looked up in the loaded list.
    QCOMPARE(session->agentName(agentId), QStringLiteral("Bo Chen"));
    QCOMPARE(session->agentName(QStringLiteral("agent-admin")), QStringLiteral("Ada Park"));
    QCOMPARE(session->agentName(QStringLiteral("nobody")), std::nullopt);
    QVERIFY(session->isMuted(QStringLiteral("conv-open")));
    QVERIFY(!session->isMuted(QStringLiteral("conv-mine")));

    // Mutes belong to the agent, so another agent on the same server must not see them. The line
    // after this makes sure the admin has none of its own, whether the list is missing or empty.
    auto admin = f.signedIn(QStringLiteral("agent-admin"));
    QVERIFY(!admin->agent()->mutedConversationIds || admin->agent()->mutedConversationIds->isEmpty());
    QVERIFY(!admin->isMuted(QStringLiteral("conv-open")));
    // A fresh harness, because the first one still has a stored sign-in. With no agent and no
    // loaded list, nothing is muted and even a known id has no name.
    SessionHarness elsewhere;
    auto signedOut = elsewhere.store();
    QVERIFY(!signedOut->isMuted(QStringLiteral("conv-open")));
    QCOMPARE(signedOut->agentName(agentId), std::nullopt);
}

void TestSessionLists::agentsForProduct_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("names");
    // Locale-aware and case-insensitive: "abe" first, "Émile" among the e's; equal names keep their order.
    QTest::newRow("prod-a") << QStringLiteral("prod-a")
                            << QStringList{"abe", "Ada Park", "Bo Chen",   "Émile",
                                           "Sam", "sam",      "Zed Admin", "zoë"};
    // No agent here is given prod-x, so what remains are the admins, who are offered for any
    // product.
    QTest::newRow("admins always") << QStringLiteral("prod-x") << QStringList{"Ada Park", "Zed Admin"};
}

void TestSessionLists::agentsForProduct()
{
    QFETCH(QString, product);
    QFETCH(QStringList, names);
    // Sorting names depends on the locale, so the expected order holds only with a fixed one. The
    // default is process-wide and stays set after this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SessionHarness f;
    const QStringList a{QStringLiteral("prod-a")};
    // Added out of order, with "Sam" before "sam" so that equal names can show a stable sort.
    // Aaron has no product list and is not an admin, and Otto has just prod-b, so neither is
    // offered for prod-a. Zed Admin has no list either, but the role is enough.
    for (const DevAgent& agent :
         {teammate("zoe", "zoë", "agent", a), teammate("upper", "Sam", "agent", a),
          teammate("emile", "Émile", "agent", a), teammate("lower", "sam", "agent", a),
          teammate("abe", "abe", "agent", a), teammate("aaron", "Aaron", "agent", std::nullopt),
          teammate("otto", "Otto", "agent", QStringList{QStringLiteral("prod-b")}),
          teammate("root", "Zed Admin", "admin", std::nullopt)})
        f.server.addAgent(agent);
    auto session = f.signedIn();
    QCoro::waitFor(session->loadAssignableAgents());

    QStringList offered;
    for (const Agent& agent : session->agents(product))
        offered.append(agent.name);
    QCOMPARE(offered, names);
}

void TestSessionLists::logoutDropsTheRefreshInFlight()
{
    SessionHarness f;
    auto session = f.signedIn();
    // Keeps both replies on their way while the session logs out.
    f.server.setReplyDelay(300);
    detached(session->refreshConversations());
    // Logging out before the requests are with the server would test a refresh that never really
    // began.
    QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(listPath).size(), 2, 20000);

    session->logout();
    QTRY_VERIFY_WITH_TIMEOUT(!session->isLoadingList(), 20000);
    // The late replies must not fill the list of a session that is logged out, and dropping them
    // is not a failure to report, so there is no banner.
    QVERIFY(session->conversations().isEmpty());
    QVERIFY(!session->banner());
}

// Starts a QCoreApplication, which supplies the event loop for network and timers without needing
// a display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSessionLists)
#include "tst_session_lists.moc"
