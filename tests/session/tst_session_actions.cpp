/*
 * Runs the store's conversation, canned response, mute, preference and visitor actions against the
 * local server, then compares the store's state, its banner and the recorded requests. Most tests
 * sign in, wait for the action with QCoro::waitFor and read the results afterwards. Where one run
 * covers a scripted failure and then a success, clearScripts has to come between them, or the
 * failure would answer again. Requests left from sign-in are cleared wherever a test counts all of
 * them or takes the first. A second Session built on the same settings and tokens shows what an
 * action left in the cache.
 */
#include "SessionHarness.h"

#include <QSignalSpy>

namespace {

// The store is expected to show the text of the error member, so each scripted failure is
// recognised by the banner Nope.
const QByteArray failure = R"({"error":"Nope"})";

QJsonObject wire(const Conversation& conversation)
{
    return JsonWriter<Conversation>::write(conversation).toObject();
}

// The conversation field an action changes, as wire JSON.
QJsonValue wireField(const Conversation& conversation, const QString& name)
{
    // A member missing from the written object reads as Undefined, which does not equal Null.
    // Folding the two lets the unassign and end snooze rows expect a plain null, whether the
    // writer leaves out an empty field or writes it as null.
    const QJsonValue value = wire(conversation).value(name);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

} // namespace

// Each _data slot fills the table for the slot it is named after, and Qt Test runs that slot once
// per row. Every test builds its own SessionHarness, so no state passes from one row to the next.
class TestSessionActions : public QObject {
    Q_OBJECT
private slots:
    void loadConversationReplacesAndMarksRead_data();
    void loadConversationReplacesAndMarksRead();
    void loadConversationFailure();
    void loadKeepsWhatArrivedMeanwhile();
    void cannedIsFetchedOncePerProduct_data();
    void cannedIsFetchedOncePerProduct();
    void conversationActionsMergeTheReply_data();
    void conversationActionsMergeTheReply();
    void mutedListRebuiltWhenReplyArrives_data();
    void mutedListRebuiltWhenReplyArrives();
    void quickMutesBothStay();
    void muteWithoutAgentOnlySends();
    void notifyModeReplacesAgent_data();
    void notifyModeReplacesAgent();
    void visitorConversationsTrimAndStaySilent_data();
    void visitorConversationsTrimAndStaySilent();
};

void TestSessionActions::loadConversationReplacesAndMarksRead_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("listedBefore");
    QTest::newRow("listed, with unread messages") << "conv-open" << true;
    QTest::newRow("not listed") << "conv-snoozed" << false; // the open list leaves snoozed ones out
}

void TestSessionActions::loadConversationReplacesAndMarksRead()
{
    QFETCH(QString, id);
    QFETCH(bool, listedBefore);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    QCOMPARE(h.listed(id).has_value(), listedBefore);
    const QList<Conversation> before = s.conversations();
    // A message the server does not know, put in before the load starts. It must be gone
    // afterwards, because the load replaces what was held; only what arrives while the reply is
    // under way may stay.
    Message stray;
    stray.id = "m-stray";
    stray.conversationId = id;
    s.append(stray, id);

    QCoro::waitFor(s.loadConversation(id));

    const QList<Message> messages = s.messages().value(id);
    QCOMPARE(messages.size(), h.server.messages(id).size());
    QVERIFY(std::ranges::find(messages, QString("m-stray"), &Message::id) == messages.end());
    // A listed conversation keeps its row and an unlisted one is added at the end. With three
    // listed, an id at row 1 stays at row 1 of three, while a new id lands at row 3 of four.
    const qsizetype position =
        listedBefore ? std::ranges::find(before, id, &Conversation::id) - before.begin() : before.size();
    QCOMPARE(s.conversations().size(), listedBefore ? before.size() : before.size() + 1);
    QCOMPARE(s.conversations().at(position).id, id);
    QCOMPARE(s.conversations().at(position).agentUnread, std::optional<qint64>(0));
    QVERIFY(!s.banner());
}

void TestSessionActions::loadConversationFailure()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    // Filed under the id asked for, whatever the reply's records say.
    const QJsonObject detail{{"conversation", *h.server.conversation("conv-open")},
                             {"messages", QJsonArray{h.server.messages("conv-open").first()}}};
    h.server.script("GET", "/v1/agent/conversations/conv-alias",
                    scripted(200, QJsonDocument(detail).toJson(QJsonDocument::Compact)));
    QCoro::waitFor(s.loadConversation("conv-alias"));
    QCOMPARE(s.messages().value("conv-alias").size(), 1);
    QVERIFY(!s.messages().contains("conv-open"));

    // Taken after the alias load, which may itself have changed both, so that any later difference
    // comes from the failed load.
    const QList<Conversation> conversations = s.conversations();
    const auto messages = s.messages();
    // Nothing is scripted for this id, so the server's real handler answers. A failed load may
    // raise the banner but must leave lists and messages as they were, with no empty entry for the
    // id.
    QCoro::waitFor(s.loadConversation("conv-missing"));
    QCOMPARE(s.banner(), std::optional<QString>("Conversation not found"));
    QCOMPARE(s.conversations(), conversations);
    QCOMPARE(s.messages(), messages);
}

// The reply predates a visitor message and a read receipt that the socket brought while it was on
// its way: both stay, and the message keeps its row after the loaded ones.
void TestSessionActions::loadKeepsWhatArrivedMeanwhile()
{
    SessionHarness h{steadyTimings()};
    // The live socket is needed here: the visitor message and the read receipt reach the store
    // through it, not through the reply.
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    const QString id = QString::fromLatin1(DevServer::fixtureConvOpen);
    // Read before the visitor message is posted, so it holds just the messages that the delayed
    // reply is expected to carry.
    const QList<QJsonObject> snapshot = h.server.messages(id);
    QSignalSpy replaced(&s, &Session::messagesReplaced);
    // Holds the reply back long enough for the socket events to be handled first.
    h.server.setReplyDelay(600);
    const auto loaded = inBackground(s.loadConversation(id));
    // The message may be posted only once the server has the request. Posted earlier, it could
    // become part of the reply, and the test would no longer show that a late arrival is kept.
    QVERIFY(waitUntil([&] { return !h.requestsTo("/v1/agent/conversations/" + id).isEmpty(); }));
    const QJsonObject arrived = h.server.postVisitorMessage(id, QStringLiteral("while it loads"));
    const QDateTime readAt(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC);
    // push returns after its own marker event has been handled, so the events sent before it have
    // been handled too.
    QVERIFY(h.push(
        {{{"type", "read"}, {"conversationId", id}, {"by", "visitor"}, {"at", "2030-01-02T03:04:00Z"}}}));
    // One message means that the visitor's has arrived and the loaded ones have not, which
    // confirms the order this test depends on.
    QCOMPARE(s.messages().value(id).size(), 1);
    QVERIFY(waitUntil([&] { return *loaded; }));
    h.server.setReplyDelay(0);

    const QList<Message> messages = s.messages().value(id);
    QCOMPARE(messages.size(), snapshot.size() + 1);
    for (qsizetype i = 0; i < snapshot.size(); ++i)
        QCOMPARE(messages[i].id, snapshot[i].value("_id").toString());
    QCOMPARE(messages.last().id, arrived.value("_id").toString());
    QCOMPARE(replaced.count(), 0); // rows were inserted, none taken away
    // The conversation in the reply is older than these values. Taking it over whole would put
    // back the earlier preview, message time and read time.
    const Conversation conversation = *h.listed(id);
    QCOMPARE(conversation.lastMessagePreview, std::optional<QString>("while it loads"));
    QCOMPARE(conversation.lastMessageAt.value(),
             QDateTime::fromString(arrived.value("createdAt").toString(), Qt::ISODateWithMs));
    QCOMPARE(conversation.visitorLastReadAt.value(), readAt);
    // The visitor message that came in during the load must not leave the conversation unread.
    QCOMPARE(conversation.agentUnread, std::optional<qint64>(0));
}

void TestSessionActions::cannedIsFetchedOncePerProduct_data()
{
    // A QVariant tells no value from an empty string, which a plain QString column would blur. The
    // difference shows in the request: no product sends no query at all, an empty id sends
    // productId= with nothing after it.
    QTest::addColumn<QVariant>("productId"); // null: none
    QTest::addColumn<QString>("rawQuery");
    QTest::newRow("no product") << QVariant() << "";
    QTest::newRow("one product") << QVariant("prod-a") << "productId=prod-a";
    QTest::newRow("empty product id") << QVariant("") << "productId=";
}

void TestSessionActions::cannedIsFetchedOncePerProduct()
{
    QFETCH(QVariant, productId);
    QFETCH(QString, rawQuery);
    const std::optional<QString> product =
        productId.isNull() ? std::nullopt : std::optional(productId.toString());
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    h.server.clearRequests();

    // The failure comes first to show that its empty result is not remembered: the next call has
    // to ask the server again.
    h.server.script("GET", "/v1/agent/canned", scripted(500, failure));
    QVERIFY(QCoro::waitFor(s.loadCanned(product)).isEmpty());
    QCOMPARE(s.banner(), std::optional<QString>("Nope"));
    h.server.clearScripts();

    const QList<CannedResponse> first = QCoro::waitFor(s.loadCanned(product));
    const QList<CannedResponse> second = QCoro::waitFor(s.loadCanned(product));
    QCOMPARE(second, first);
    // Three calls make two requests, since the third is answered from what the second one fetched.
    QCOMPARE(h.requestsTo("/v1/agent/canned").size(), 2); // the failure, then one fetch
    const RecordedRequest request = h.server.requests().last();
    QCOMPARE(request.rawQuery, rawQuery.toUtf8());
    QCOMPARE(request.hasQuery, !rawQuery.isEmpty());
    // Two empty lists would also compare equal above, so the row with a real product must bring
    // something back.
    if (!productId.isNull() && !productId.toString().isEmpty())
        QVERIFY(!first.isEmpty());
}

void TestSessionActions::conversationActionsMergeTheReply_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    // Undefined and Null differ here: close and reopen send no body at all, while unassign and end
    // snooze send a member whose value is null.
    QTest::addColumn<QJsonValue>("body"); // undefined: no body
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("assign") << "assign"
                            << "conv-open"
                            << "/v1/agent/conversations/conv-open/assign"
                            << QJsonValue(QJsonObject{{"agentId", "agent-bo"}}) << "assigneeId"
                            << QJsonValue("agent-bo");
    QTest::newRow("unassign") << "unassign"
                              << "conv-mine"
                              << "/v1/agent/conversations/conv-mine/assign"
                              << QJsonValue(QJsonObject{{"agentId", QJsonValue::Null}}) << "assigneeId"
                              << QJsonValue(QJsonValue::Null);
    QTest::newRow("snooze") << "snooze"
                            << "conv-open"
                            << "/v1/agent/conversations/conv-open/snooze"
                            << QJsonValue(QJsonObject{{"until", "2030-01-02T03:04:05Z"}}) << "snoozedUntil"
                            << QJsonValue("2030-01-02T03:04:05Z");
    QTest::newRow("end snooze") << "wake"
                                << "conv-snoozed"
                                << "/v1/agent/conversations/conv-snoozed/snooze"
                                << QJsonValue(QJsonObject{{"until", QJsonValue::Null}}) << "snoozedUntil"
                                << QJsonValue(QJsonValue::Null);
    QTest::newRow("close") << "close"
                           << "conv-open"
                           << "/v1/agent/conversations/conv-open/close" << QJsonValue(QJsonValue::Undefined)
                           << "status" << QJsonValue("closed");
    QTest::newRow("reopen") << "open"
                            << "conv-closed"
                            << "/v1/agent/conversations/conv-closed/open" << QJsonValue(QJsonValue::Undefined)
                            << "status" << QJsonValue("open");
}

void TestSessionActions::conversationActionsMergeTheReply()
{
    QFETCH(QString, action);
    QFETCH(QString, id);
    QFETCH(QString, path);
    QFETCH(QJsonValue, body);
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    // Run twice, once against the failure and once against the real handler. Each call starts a
    // new operation, because a finished task cannot be run again.
    auto run = [&] {
        // The 678 milliseconds are there to be dropped: the snooze row expects 03:04:05Z both in
        // the request body and in the merged conversation.
        const QDateTime until(QDate(2030, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        // The assign row spells out agent-bo, so it holds only while fixtureAgentId has that
        // value.
        if (action == "assign")
            return s.assign(id, QString(DevServer::fixtureAgentId));
        if (action == "unassign")
            return s.assign(id, std::nullopt);
        if (action == "snooze")
            return s.snooze(id, until);
        if (action == "wake")
            return s.snooze(id, std::nullopt);
        // Takes every name not matched above, and all but close become Open. A new action in the
        // table needs its own branch, or it would quietly reopen the conversation.
        return s.setStatus(action == "close" ? ConversationStatus::Closed : ConversationStatus::Open, id);
    };

    h.server.script("POST", path, scripted(500, failure));
    const QList<Conversation> before = s.conversations();
    QCoro::waitFor(run());
    QCOMPARE(s.banner(), std::optional<QString>("Nope"));
    // A refused action leaves the list exactly as it was, so nothing may be changed ahead of the
    // reply.
    QCOMPARE(s.conversations(), before);
    h.server.clearScripts();
    h.server.clearRequests();

    QCoro::waitFor(run());
    const RecordedRequest request = h.server.requests().first();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.json(), body);
    QCOMPARE(request.body.isEmpty(), body.isUndefined());
    const std::optional<Conversation> merged = h.listed(id);
    QVERIFY(merged);
    QCOMPARE(wireField(*merged, field), value);
    // For an id that was not listed the search ends at before.size(), which is also the row where
    // the merged conversation must be added. That is the case for conv-snoozed, which the open
    // list leaves out.
    const qsizetype was = std::ranges::find(before, id, &Conversation::id) - before.begin();
    QCOMPARE(std::ranges::find(s.conversations(), id, &Conversation::id) - s.conversations().begin(),
             was < before.size() ? was : before.size());
}

void TestSessionActions::mutedListRebuiltWhenReplyArrives_data()
{
    QTest::addColumn<QVariant>("heldBefore"); // null: no list
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QStringList>("heldAfter");
    QTest::newRow("mute") << QVariant(QStringList{"conv-a"}) << true << QStringList{"conv-a", "conv-open"};
    // Muting removes the id before adding it, so conv-open, conv-a becomes conv-a, conv-open and
    // no duplicate appears.
    QTest::newRow("mute again moves to the end")
        << QVariant(QStringList{"conv-open", "conv-a"}) << true << QStringList{"conv-a", "conv-open"};
    QTest::newRow("unmute every copy")
        << QVariant(QStringList{"conv-open", "conv-a", "conv-open"}) << false << QStringList{"conv-a"};
    // The result is an empty list, not an absent one; the comparison of optionals below tells them
    // apart.
    QTest::newRow("unmute without a list") << QVariant() << false << QStringList{};
}

void TestSessionActions::mutedListRebuiltWhenReplyArrives()
{
    QFETCH(QVariant, heldBefore);
    QFETCH(bool, muted);
    QFETCH(QStringList, heldAfter);
    SessionHarness h{steadyTimings()};
    // The list has to be on the server before signIn, since that is how the store comes to hold
    // it.
    DevAgent bo = *h.server.agent(DevServer::fixtureAgentId);
    bo.mutedConversationIds = heldBefore.isNull() ? std::nullopt : std::optional(heldBefore.toStringList());
    h.server.addAgent(bo);
    QVERIFY(h.signIn());
    Session& s = *h.session;
    // Set up after signIn, so that the count covers the mute calls alone.
    QSignalSpy agent(&s, &Session::agentChanged);

    h.server.script("POST", "/v1/agent/conversations/*/mute", scripted(500, failure));
    // The cached identity is compared as well, because a refused mute written there would come
    // back at the next start.
    const QVariant cacheBefore = h.defaults.value("cachedIdentity");
    QCoro::waitFor(s.setMuted("conv-open", muted));
    QCOMPARE(s.banner(), std::optional<QString>("Nope"));
    QVERIFY(agent.isEmpty());
    QCOMPARE(h.defaults.value("cachedIdentity"), cacheBefore);
    h.server.clearScripts();

    QCoro::waitFor(s.setMuted("conv-open", muted));
    QCOMPARE(s.agent()->mutedConversationIds, std::optional(QList<QString>(heldAfter)));
    // One signal in all: none for the refused call and one for the accepted call.
    QCOMPARE(agent.count(), 1);
    QCOMPARE(s.isMuted("conv-open"), muted);
    // An offline start shows the new list.
    const Session restored(&h.defaults, &h.tokens, &h.network, steadyTimings(), h.server.baseUrl());
    QCOMPARE(restored.agent()->mutedConversationIds, std::optional(QList<QString>(heldAfter)));
}

void TestSessionActions::quickMutesBothStay()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    // Both calls are started before either reply can be handled. If each built its list when
    // sending, one would hold only conv-open and the other only conv-other, and the later reply
    // would wipe out the earlier mute.
    const auto first = inBackground(s.setMuted("conv-open", true));
    const auto second = inBackground(s.setMuted("conv-other", true));
    QTRY_VERIFY(*first && *second);
    QVERIFY(s.isMuted("conv-open"));
    QVERIFY(s.isMuted("conv-other"));
}

void TestSessionActions::muteWithoutAgentOnlySends()
{
    SessionHarness h{steadyTimings()};
    // There is a stored token but no signIn, so the store has no agent whose list could change.
    // The request must still go out, with nothing announced and no identity cached.
    Session& s = h.make(DevServer::fixtureAgentId);
    QSignalSpy agent(&s, &Session::agentChanged);
    QCoro::waitFor(s.setMuted("conv-open", true));
    QCOMPARE(h.requestsTo("/v1/agent/conversations/conv-open/mute").size(), 1);
    QVERIFY(agent.isEmpty());
    QVERIFY(!h.defaults.contains("cachedIdentity"));
}

void TestSessionActions::notifyModeReplacesAgent_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("accepted") << 200;
    QTest::newRow("refused") << 500;
}

void TestSessionActions::notifyModeReplacesAgent()
{
    QFETCH(int, status);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    // A copy, so that the refused row can show that the agent is unchanged in every field.
    const Agent before = *s.agent();
    // The server's copy replaces the agent whole, also in fields the request did not name.
    DevAgent renamed = *h.server.agent(DevServer::fixtureAgentId);
    renamed.name = "Bo Renamed";
    // Renamed only after signIn, so the store still holds the old name and can learn the new one
    // only from the reply.
    h.server.addAgent(renamed);
    if (status != 200)
        h.server.script("PATCH", "/v1/agent/me/preferences", scripted(status, failure));

    QCoro::waitFor(s.setNotifyMode(NotifyMode::Mentions));

    const RecordedRequest request = *h.server.lastRequest();
    QCOMPARE(request.method, "PATCH");
    // The extra parentheses keep the comma inside the braces from being read as another argument
    // of the QCOMPARE macro.
    QCOMPARE(request.json().toObject(), (QJsonObject{{"notifyMode", "mentions"}}));
    if (status != 200) {
        QCOMPARE(s.agent(), std::optional(before));
        QCOMPARE(s.banner(), std::optional<QString>("Nope"));
        return;
    }
    QCOMPARE(s.agent()->notifyMode, std::optional(NotifyMode::Mentions));
    QCOMPARE(s.agent()->name, "Bo Renamed");
    // Built from the same settings without loading anything, so an equal agent shows that the
    // whole reply was cached, the new name included.
    const Session restored(&h.defaults, &h.tokens, &h.network, steadyTimings(), h.server.baseUrl());
    QCOMPARE(restored.agent(), s.agent());
}

void TestSessionActions::visitorConversationsTrimAndStaySilent_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QVariant>("sent"); // null: no request
    // In the server's order, newest first, which is not the order of the ids.
    QTest::newRow("trimmed") << " carla@example.com\n"
                             << 200 << QStringList{"conv-other", "conv-open"}
                             << QVariant("carla@example.com");
    // Nothing is left after trimming, so the lookup ends with an empty result and sends no
    // request.
    QTest::newRow("only white space") << " \n\t " << 200 << QStringList{} << QVariant();
    QTest::newRow("server error") << "carla@example.com" << 500 << QStringList{}
                                  << QVariant("carla@example.com");
}

void TestSessionActions::visitorConversationsTrimAndStaySilent()
{
    QFETCH(QString, email);
    QFETCH(int, status);
    QFETCH(QStringList, found);
    QFETCH(QVariant, sent);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    // A banner is already up, so the test notices both a new message and a clearing of the old
    // one. The server error row thus shows that this lookup fails without telling the agent.
    s.showBanner("before");
    const QList<Conversation> conversations = s.conversations();
    if (status != 200)
        h.server.script("GET", "/v1/agent/visitors/conversations", scripted(status, failure));
    h.server.clearRequests();

    const QList<Conversation> result = QCoro::waitFor(s.visitorConversations(email));

    QStringList ids;
    for (const Conversation& conversation : result)
        ids.append(conversation.id);
    QCOMPARE(ids, found);
    QCOMPARE(s.banner(), std::optional<QString>("before"));
    // Conversations found for a visitor are only returned; they must not be merged into the
    // store's list.
    QCOMPARE(s.conversations(), conversations);
    // Counts every request since the clearing above, so a stray extra one fails the test too.
    QCOMPARE(h.server.requests().size(), sent.isNull() ? 0 : 1);
    if (!sent.isNull())
        QCOMPARE(h.server.requests().first().queryValue("email"), std::optional(sent.toString()));
}

QTEST_GUILESS_MAIN(TestSessionActions)
#include "tst_session_actions.moc"
