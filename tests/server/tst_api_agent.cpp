#include "tst_api_fixture.h"

namespace {

using IdsCall = std::function<QCoro::Task<APIResult<QStringList>>(const APIClient&)>;

// Lets idsOf work on records that offer their id either as a method or as a plain field.
template <class T> QString idOf(const T& record)
{
    // The requires expression is true only if id can be called. For a field it is false, and the
    // discarded branch is not instantiated, so neither kind of record has to support both forms.
    if constexpr (requires { record.id(); })
        return record.id();
    else
        return record.id;
}

// Turns a task for a list of records into a task for their ids, keeping order and duplicates. The
// task is taken by value so that the coroutine frame owns it: callers pass a temporary that is
// gone before the returned task is awaited, and a reference would dangle.
template <class T> QCoro::Task<APIResult<QStringList>> idsOf(APITask<QList<T>> task)
{
    APIResult<QList<T>> result = co_await task;
    // The error is passed on unchanged, so rows can compare its message and status exactly.
    if (!result)
        co_return std::unexpected(result.error());
    QStringList ids;
    for (const T& record : *result)
        ids.append(idOf(record));
    co_return ids;
}

const QByteArray convA =
    R"({"_id":"c1","productId":"p","visitor":{"name":"V","email":"v@x.io"},"status":"open"})";
// The visitor's email is empty here, and rows using this record expect it to be read all the same.
const QByteArray convB =
    R"({"_id":"c2","productId":"p","visitor":{"name":"W","email":""},"status":"closed"})";
const QByteArray agentA = R"({"_id":"a1","name":"Ann","role":"admin"})";
// The unknown notifyMode is deliberate: the teammate must still be read, just like the one above
// that has no notifyMode at all.
const QByteArray agentB = R"({"_id":"a2","name":"Bo","role":"agent","notifyMode":"loud"})";

// The expected outcome for each reply that cannot be read as a whole. It has no status, although
// the scripted replies answer with 200.
const APIResult<QStringList> undecodable =
    std::unexpected(APIError{QStringLiteral("Could not decode server response"), std::nullopt});

} // namespace

// QTest columns need these types known to the meta-type system. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace, before the first use of the type in
// a column.
Q_DECLARE_METATYPE(IdsCall)
Q_DECLARE_METATYPE(APIResult<QStringList>)

class TestApiAgent : public QObject {
    Q_OBJECT
private slots:
    void requestShape_data();
    void requestShape();
    void replyLists_data();
    void replyLists();
    void againstTheServer();
};

// One row for each form of request. The path column leaves out the query, which has a column of
// its own; an empty list there means that no parameter may be sent.
void TestApiAgent::requestShape_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawPath");
    QTest::addColumn<QueryPairs>("query");
    QTest::addColumn<QJsonValue>("body"); // undefined: no body

    const QJsonValue none(QJsonValue::Undefined);
    // Passed to the calls as the id, while the path below spells it out, so both have to change
    // together if the fixture's id does.
    const QString conv = QString::fromLatin1(DevServer::fixtureConvOpen);
    const QByteArray convPath = "/v1/agent/conversations/conv-open";
    // Whole seconds on the wire, the fraction cut.
    const QDateTime until(QDate(2030, 1, 2), QTime(3, 4, 5, 987), Qt::UTC);

    QTest::newRow("login") << Call([](const APIClient& c) {
        return failureOf(c.login(u"bo@x.io"_qs, u"pw"_qs));
    }) << QByteArray("POST")
                           << QByteArray("/v1/agent/login") << QueryPairs()
                           << json(R"({"email":"bo@x.io","password":"pw"})");
    QTest::newRow("me") << Call([](const APIClient& c) { return failureOf(c.me()); }) << QByteArray("GET")
                        << QByteArray("/v1/agent/me") << QueryPairs() << none;
    // Unset filters are left out, and so is includeSnoozed when false; it is not sent as "false".
    QTest::newRow("conversations: nothing") << Call([](const APIClient& c) {
        return failureOf(c.conversations(std::nullopt, std::nullopt, std::nullopt, false));
    }) << QByteArray("GET") << QByteArray("/v1/agent/conversations")
                                            << QueryPairs() << none;
    QTest::newRow("conversations: open") << Call([](const APIClient& c) {
        return failureOf(c.conversations(std::nullopt, ConversationStatus::Open, std::nullopt, false));
    }) << QByteArray("GET") << QByteArray("/v1/agent/conversations")
                                         << QueryPairs{{"status", "open"}} << none;
    QTest::newRow("conversations: open with snoozed")
        << Call([](const APIClient& c) {
               return failureOf(c.conversations(std::nullopt, ConversationStatus::Open, std::nullopt, true));
           })
        << QByteArray("GET") << QByteArray("/v1/agent/conversations")
        << QueryPairs{{"status", "open"}, {"includeSnoozed", "true"}} << none;
    QTest::newRow("conversations: all four") << Call([](const APIClient& c) {
        return failureOf(c.conversations(u"prod-b"_qs, ConversationStatus::Closed, u"me"_qs, true));
    }) << QByteArray("GET") << QByteArray("/v1/agent/conversations")
                                             << QueryPairs{{"productId", "prod-b"},
                                                           {"status", "closed"},
                                                           {"assignee", "me"},
                                                           {"includeSnoozed", "true"}}
                                             << none;
    // A null QString inside the optional still counts as given, so the parameter goes out with an
    // empty value. Only std::nullopt leaves it out.
    QTest::newRow("conversations: empty product id is sent") << Call([](const APIClient& c) {
        return failureOf(c.conversations(QString(), std::nullopt, std::nullopt, false));
    }) << QByteArray("GET") << QByteArray("/v1/agent/conversations")
                                                             << QueryPairs{{"productId", ""}} << none;
    QTest::newRow("conversation detail")
        << Call([conv](const APIClient& c) { return failureOf(c.conversationDetail(conv)); })
        << QByteArray("GET") << convPath << QueryPairs() << none;
    QTest::newRow("canned: all products")
        << Call([](const APIClient& c) { return failureOf(c.canned(std::nullopt)); }) << QByteArray("GET")
        << QByteArray("/v1/agent/canned") << QueryPairs() << none;
    QTest::newRow("canned: one product")
        << Call([](const APIClient& c) { return failureOf(c.canned(u"prod-a"_qs)); }) << QByteArray("GET")
        << QByteArray("/v1/agent/canned") << QueryPairs{{"productId", "prod-a"}} << none;
    // Closing and opening are POST requests without any body, not even an empty object.
    QTest::newRow("close") << Call(
                                  [conv](const APIClient& c) { return failureOf(c.closeConversation(conv)); })
                           << QByteArray("POST") << convPath + "/close" << QueryPairs() << none;
    QTest::newRow("open") << Call([conv](const APIClient& c) { return failureOf(c.openConversation(conv)); })
                          << QByteArray("POST") << convPath + "/open" << QueryPairs() << none;
    QTest::newRow("assign") << Call([conv](const APIClient& c) {
        return failureOf(c.assign(conv, u"agent-bo"_qs));
    }) << QByteArray("POST") << convPath + "/assign"
                            << QueryPairs() << json(R"({"agentId":"agent-bo"})");
    // Here std::nullopt is written as an explicit null, unlike the optional filters above: the key
    // has to be present to say that nobody is assigned.
    QTest::newRow("unassign") << Call([conv](const APIClient& c) {
        return failureOf(c.assign(conv, std::nullopt));
    }) << QByteArray("POST") << convPath + "/assign"
                              << QueryPairs() << json(R"({"agentId":null})");
    // The time has 987 milliseconds, so rounding would give 03:04:06Z; cutting the fraction gives
    // the expected 03:04:05Z.
    QTest::newRow("snooze") << Call([conv, until](const APIClient& c) {
        return failureOf(c.snooze(conv, until));
    }) << QByteArray("POST") << convPath + "/snooze"
                            << QueryPairs() << json(R"({"until":"2030-01-02T03:04:05Z"})");
    // As with unassigning, an explicit null ends the snooze; the key is not dropped.
    QTest::newRow("end snooze") << Call([conv](const APIClient& c) {
        return failureOf(c.snooze(conv, std::nullopt));
    }) << QByteArray("POST") << convPath + "/snooze"
                                << QueryPairs() << json(R"({"until":null})");
    QTest::newRow("mute") << Call([conv](const APIClient& c) { return failureOf(c.setMuted(conv, true)); })
                          << QByteArray("POST") << convPath + "/mute" << QueryPairs()
                          << json(R"({"muted":true})");
    QTest::newRow("unmute") << Call([conv](const APIClient& c) { return failureOf(c.setMuted(conv, false)); })
                            << QByteArray("POST") << convPath + "/mute" << QueryPairs()
                            << json(R"({"muted":false})");
    // When the message is not a note, both "note" and "mentions" are left out, even though a
    // mention was passed in. The trailing space in "Hi " must survive, so the text is not trimmed.
    QTest::newRow("reply drops mentions") << Call([conv](const APIClient& c) {
        return failureOf(c.sendMessage(conv, u"Hi "_qs, false, {u"agent-bo"_qs}));
    }) << QByteArray("POST") << convPath + "/messages"
                                          << QueryPairs() << json(R"({"body":"Hi "})");
    // A note with no mentions leaves the key out instead of sending an empty list.
    QTest::newRow("note without mentions")
        << Call([conv](const APIClient& c) { return failureOf(c.sendMessage(conv, u"psst"_qs, true, {})); })
        << QByteArray("POST") << convPath + "/messages" << QueryPairs()
        << json(R"({"body":"psst","note":true})");
    // agent-bo is passed twice and must be sent twice, in the given order, so the list may be
    // neither sorted nor stripped of duplicates.
    QTest::newRow("note with mentions in order")
        << Call([conv](const APIClient& c) {
               return failureOf(c.sendMessage(conv, u"@Bo @Ada"_qs, true,
                                              {u"agent-bo"_qs, u"agent-admin"_qs, u"agent-bo"_qs}));
           })
        << QByteArray("POST") << convPath + "/messages" << QueryPairs()
        << json(R"({"body":"@Bo @Ada","note":true,)"
                R"("mentions":["agent-bo","agent-admin","agent-bo"]})");
    QTest::newRow("preferences") << Call([](const APIClient& c) {
        return failureOf(c.updatePreferences(NotifyMode::Mentions));
    }) << QByteArray("PATCH") << QByteArray("/v1/agent/me/preferences")
                                 << QueryPairs() << json(R"({"notifyMode":"mentions"})");
    // The pair holds the text before URL encoding, as a raw space cannot stand in a request line;
    // the number 30 is sent as text.
    QTest::newRow("search") << Call([](const APIClient& c) {
        return failureOf(c.search(u"refund please"_qs, 30));
    }) << QByteArray("GET") << QByteArray("/v1/agent/search")
                            << QueryPairs{{"q", "refund please"}, {"limit", "30"}} << none;
    // The address travels as a query parameter and not as part of the path.
    QTest::newRow("visitor conversations")
        << Call([](const APIClient& c) { return failureOf(c.visitorConversations(u"carla@example.com"_qs)); })
        << QByteArray("GET") << QByteArray("/v1/agent/visitors/conversations")
        << QueryPairs{{"email", "carla@example.com"}} << none;
    QTest::newRow("teammates") << Call([](const APIClient& c) { return failureOf(c.teammates()); })
                               << QByteArray("GET") << QByteArray("/v1/agent/teammates") << QueryPairs()
                               << none;
    QTest::newRow("register device") << Call([](const APIClient& c) {
        return failureOf(c.registerDevice(u"macos"_qs, u"0a1b2c"_qs));
    }) << QByteArray("POST") << QByteArray("/v1/agent/devices")
                                     << QueryPairs() << json(R"({"platform":"macos","apnsToken":"0a1b2c"})");
}

void TestApiAgent::requestShape()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawPath);
    QFETCH(QueryPairs, query);
    QFETCH(QJsonValue, body);

    ApiFixture f;
    // The client is a temporary that lives until waitFor has returned, which keeps it valid for
    // the whole coroutine. The outcome of the call is ignored; only the recorded request is
    // checked.
    QCoro::waitFor(call(f.agentClient()));
    verifyShape(f.server, method, rawPath, query, body);
}

// The rows set out two policies: a list of teammates is read completely or not at all, while a
// list of conversations loses only the entries that do not read. In both, a missing or wrongly
// typed list is an error and not an empty result.
void TestApiAgent::replyLists_data()
{
    QTest::addColumn<IdsCall>("call");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<APIResult<QStringList>>("expected");

    const IdsCall teammates = [](const APIClient& c) { return idsOf(c.teammates()); };
    const IdsCall conversations = [](const APIClient& c) {
        return idsOf(c.conversations(std::nullopt, std::nullopt, std::nullopt, false));
    };
    const IdsCall canned = [](const APIClient& c) { return idsOf(c.canned(std::nullopt)); };
    const IdsCall search = [](const APIClient& c) { return idsOf(c.search(u"x"_qs, 30)); };
    const APIResult<QStringList> both = QStringList{u"c1"_qs, u"c2"_qs};

    QTest::newRow("teammates read") << teammates << R"({"teammates":[)" + agentA + "," + agentB + "]}"
                                    << APIResult<QStringList>(QStringList{u"a1"_qs, u"a2"_qs});
    // The first teammate is fine, but the second has no name, and that is enough to lose both.
    QTest::newRow("teammates: one without a name fails all")
        << teammates << R"({"teammates":[)" + agentA + R"(,{"_id":"a3","role":"agent"}]})" << undecodable;
    QTest::newRow("teammates: null list") << teammates << QByteArray(R"({"teammates":null})") << undecodable;
    QTest::newRow("teammates: other key") << teammates << R"({"agents":[)" + agentA + "]}" << undecodable;
    // A number, a null and an object without an id or visitor are skipped, leaving c1 and c2 in
    // their order.
    QTest::newRow("conversations drop what does not read")
        << conversations << R"({"conversations":[)" + convA + R"(,42,null,{"productId":"p"},)" + convB + "]}"
        << both;
    // The third record is complete except for a status the client does not know. It is dropped,
    // not mapped to some default, and its neighbours stay.
    QTest::newRow("conversations: unknown status dropped")
        << conversations
        << R"({"conversations":[)" + convA + "," + convB +
               R"(,{"_id":"c3","productId":"p",)"
               R"("visitor":{"name":"V","email":""},"status":"pending"}]})"
        << both;
    // Leniency covers the entries only: an object where the array should be fails the whole reply.
    QTest::newRow("conversations: object instead of list")
        << conversations << QByteArray(R"({"conversations":{}})") << undecodable;
    QTest::newRow("canned: other key") << canned << QByteArray(R"({"cannedResponses":[]})") << undecodable;
    // The result has no id of its own, so the expected c1 is that of the conversation nested in
    // it. "snippet" is read past or used without harm, and the unknown "count" does not matter.
    QTest::newRow("search: extra members ignored")
        << search << R"({"results":[{"conversation":)" + convA + R"(,"snippet":"x"}],"count":1})"
        << APIResult<QStringList>(QStringList{u"c1"_qs});
}

void TestApiAgent::replyLists()
{
    QFETCH(IdsCall, call);
    QFETCH(QByteArray, body);
    QFETCH(APIResult<QStringList>, expected);

    ApiFixture f;
    // One pattern serves the different list paths in the table, as each row makes a single call.
    f.server.script("GET", QStringLiteral("/v1/agent/**"), reply(200, body));
    const APIResult<QStringList> result = QCoro::waitFor(call(f.agentClient()));
    // Has to come first: a mismatch ends the test here, so the branches below never read a value
    // or an error that result does not hold.
    QCOMPARE(result.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*result, *expected);
    else
        QCOMPARE(result.error(), expected.error());
}

// The operations read what the stand-in server really sends.
void TestApiAgent::againstTheServer()
{
    ApiFixture f;
    // Logging in has to work without a token, since the token is what it returns.
    const APIClient anonymous = f.client(std::nullopt);
    const APIResult<LoginResponse> login =
        QCoro::waitFor(anonymous.login(DevServer::fixtureAgentEmail, DevServer::fixtureAgentPassword));
    QVERIFY(login);
    QCOMPARE(login->agent.id, DevServer::fixtureAgentId);

    // Uses the token just issued, so the calls below also prove that the server accepts what login
    // handed out.
    const APIClient client = f.client(login->token);
    const APIResult<MeResponse> me = QCoro::waitFor(client.me());
    QVERIFY(me);
    QCOMPARE(me->agent.email, DevServer::fixtureAgentEmail);

    const APIResult<ConversationDetailResponse> detail =
        QCoro::waitFor(client.conversationDetail(DevServer::fixtureConvOpen));
    QVERIFY(detail);
    QCOMPARE(detail->conversation.id, DevServer::fixtureConvOpen);

    // Sent before the conversation is closed further down, so the reply goes to one that is still
    // open.
    const APIResult<Message> sent =
        QCoro::waitFor(client.sendMessage(DevServer::fixtureConvOpen, u"On it"_qs, false, {}));
    QVERIFY(sent);
    QCOMPARE(sent->body, u"On it"_qs);

    // The returned conversation must already show the new status, without being fetched again.
    const APIResult<Conversation> closed =
        QCoro::waitFor(client.closeConversation(DevServer::fixtureConvOpen));
    QVERIFY(closed);
    QCOMPARE(closed->status, ConversationStatus::Closed);

    // A token the server does not know must come back as a 401 in the error, not as a decoding
    // failure.
    const APIResult<MeResponse> refused = QCoro::waitFor(f.client(u"not-a-token"_qs).me());
    QVERIFY(!refused);
    QCOMPARE(refused.error().status, 401);
}

QTEST_GUILESS_MAIN(TestApiAgent)
#include "tst_api_agent.moc"
