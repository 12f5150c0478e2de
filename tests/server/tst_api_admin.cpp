#include "tst_api_fixture.h"

class TestApiAdmin : public QObject {
    Q_OBJECT
private slots:
    void requestShape_data();
    void requestShape();
    void writeReplies_data();
    void writeReplies();
    void listReplies();
    void againstTheServer();
};

void TestApiAdmin::requestShape_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawPath");
    QTest::addColumn<QJsonValue>("body"); // undefined: no body

    // Undefined stands for no body at all; a JSON null could not be used for this, as it is itself
    // a valid body.
    const QJsonValue none(QJsonValue::Undefined);
    const QByteArray product = "/v1/admin/products/prod-a";
    const QByteArray agent = "/v1/admin/agents/agent-bo";
    // Mixes unset members with false and zero values. The unset ones must be missing from the
    // JSON, while "enabled":false and "delaySeconds":0 must be sent, so a test for truthiness in
    // the encoder would fail.
    WidgetConfig widget{.title = u"Help"_qs,
                        .accentColor = std::nullopt,
                        .position = u"right"_qs,
                        .greeting =
                            WidgetGreeting{.enabled = false, .delaySeconds = 0, .text = std::nullopt}};

    // failureOf brings results of different types down to one Failure type, which lets every row
    // share the same Call column.
    QTest::newRow("products") << Call([](const APIClient& c) { return failureOf(c.adminProducts()); })
                              << QByteArray("GET") << QByteArray("/v1/admin/products") << none;
    QTest::newRow("create product") << Call([](const APIClient& c) {
        return failureOf(c.adminCreateProduct(u"Shop"_qs, u"shop"_qs));
    }) << QByteArray("POST") << QByteArray("/v1/admin/products")
                                    << json(R"({"name":"Shop","slug":"shop"})");
    // An argument of std::nullopt leaves its key out, so a PATCH names only what is to change.
    QTest::newRow("update product: name only") << Call([](const APIClient& c) {
        return failureOf(c.adminUpdateProduct(u"prod-a"_qs, u"Shop 2"_qs, std::nullopt));
    }) << QByteArray("PATCH") << product << json(R"({"name":"Shop 2"})");
    QTest::newRow("update product: widget only")
        << Call([widget](const APIClient& c) {
               return failureOf(c.adminUpdateProduct(u"prod-a"_qs, std::nullopt, widget));
           })
        << QByteArray("PATCH") << product
        << json(R"({"widget":{"title":"Help","position":"right",)"
                R"("greeting":{"enabled":false,"delaySeconds":0}}})");
    // A widget that is present but has nothing set is sent as an empty object, unlike
    // std::nullopt, which drops the key.
    QTest::newRow("update product: empty widget") << Call([](const APIClient& c) {
        return failureOf(c.adminUpdateProduct(u"prod-a"_qs, std::nullopt, WidgetConfig{}));
    }) << QByteArray("PATCH") << product << json(R"({"widget":{}})");
    // With nothing to change the request still goes out, and its body is {} and not empty.
    QTest::newRow("update product: nothing") << Call([](const APIClient& c) {
        return failureOf(c.adminUpdateProduct(u"prod-a"_qs, std::nullopt, std::nullopt));
    }) << QByteArray("PATCH") << product << json("{}");
    QTest::newRow("agents") << Call([](const APIClient& c) { return failureOf(c.adminAgents()); })
                            << QByteArray("GET") << QByteArray("/v1/admin/agents") << none;
    // On creation an empty product list is written as [] and the key is kept.
    QTest::newRow("create agent: no products") << Call([](const APIClient& c) {
        return failureOf(c.adminCreateAgent(u"Cy"_qs, u"cy@x.io"_qs, u"s3cret"_qs, AgentRole::Admin, {}));
    }) << QByteArray("POST") << QByteArray("/v1/admin/agents")
                                               << json(
                                                      R"({"name":"Cy","email":"cy@x.io","password":"s3cret",)"
                                                      R"("role":"admin","productIds":[]})");
    // The ids are given as prod-b, prod-a and must arrive in that order, so they may not be sorted
    // on the way.
    QTest::newRow("create agent: products in order")
        << Call([](const APIClient& c) {
               return failureOf(c.adminCreateAgent(u"Di"_qs, u"di@x.io"_qs, u"pw"_qs, AgentRole::Agent,
                                                   {u"prod-b"_qs, u"prod-a"_qs}));
           })
        << QByteArray("POST") << QByteArray("/v1/admin/agents")
        << json(R"({"name":"Di","email":"di@x.io","password":"pw",)"
                R"("role":"agent","productIds":["prod-b","prod-a"]})");
    QTest::newRow("update agent: password only") << Call([](const APIClient& c) {
        return failureOf(c.adminUpdateAgent(u"agent-bo"_qs, std::nullopt, std::nullopt, u"new"_qs));
    }) << QByteArray("PATCH") << agent << json(R"({"password":"new"})");
    // An empty list counts as a given value and is sent as []; only std::nullopt means that the
    // products are not mentioned.
    QTest::newRow("update agent: empty product list") << Call([](const APIClient& c) {
        return failureOf(c.adminUpdateAgent(u"agent-bo"_qs, QList<QString>(), std::nullopt, std::nullopt));
    }) << QByteArray("PATCH") << agent << json(R"({"productIds":[]})");
    QTest::newRow("update agent: role and products") << Call([](const APIClient& c) {
        return failureOf(
            c.adminUpdateAgent(u"agent-bo"_qs, QList<QString>{u"prod-a"_qs}, AgentRole::Admin, std::nullopt));
    }) << QByteArray("PATCH") << agent << json(R"({"productIds":["prod-a"],"role":"admin"})");
    QTest::newRow("canned") << Call([](const APIClient& c) { return failureOf(c.adminCanned()); })
                            << QByteArray("GET") << QByteArray("/v1/admin/canned") << none;
    // For all products the "productId" key is absent, not null.
    QTest::newRow("create canned: all products") << Call([](const APIClient& c) {
        return failureOf(c.adminCreateCanned(u"thanks"_qs, u"Thank you!"_qs, std::nullopt));
    }) << QByteArray("POST") << QByteArray("/v1/admin/canned")
                                                 << json(R"({"shortcut":"thanks","body":"Thank you!"})");
    QTest::newRow("create canned: one product")
        << Call([](const APIClient& c) {
               return failureOf(c.adminCreateCanned(u"hi"_qs, u"Hello"_qs, u"prod-b"_qs));
           })
        << QByteArray("POST") << QByteArray("/v1/admin/canned")
        << json(R"({"shortcut":"hi","body":"Hello","productId":"prod-b"})");
    QTest::newRow("delete canned") << Call([](const APIClient& c) {
        return failureOf(c.adminDeleteCanned(u"cn-1"_qs));
    }) << QByteArray("DELETE") << QByteArray("/v1/admin/canned/cn-1")
                                   << none;
}

void TestApiAdmin::requestShape()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawPath);
    QFETCH(QJsonValue, body);

    ApiFixture f;
    // The temporary client lives until the end of this full expression, so it outlasts the
    // coroutine that uses it. Storing the task first and waiting on a later line would leave it
    // with a dead client. The result is dropped, because only the request that was sent matters
    // here.
    QCoro::waitFor(call(f.adminClient()));
    verifyShape(f.server, method, rawPath, {}, body);
}

// A default Failure means success. The empty body fails although the status is 200, and its error
// carries no status, since the fault lies in decoding and not in the HTTP answer.
void TestApiAdmin::writeReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Failure>("expected");

    QTest::newRow("empty object") << QByteArray("{}") << Failure();
    QTest::newRow("null") << QByteArray("null") << Failure();
    QTest::newRow("empty body") << QByteArray()
                                << Failure(APIError{u"Could not decode server response"_qs, std::nullopt});
}

// Whatever JSON a write is answered with is not used, but it must be JSON.
void TestApiAdmin::writeReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(Failure, expected);

    ApiFixture f;
    // The wildcard method is needed because the two calls below use DELETE and POST; the path
    // pattern likewise covers both.
    f.server.script("*", QStringLiteral("/v1/admin/**"), reply(200, body));
    const APIClient client = f.adminClient();
    QCOMPARE(QCoro::waitFor(failureOf(client.adminDeleteCanned(u"cn-1"_qs))), expected);
    QCOMPARE(QCoro::waitFor(failureOf(client.adminCreateProduct(u"Shop"_qs, u"shop"_qs))), expected);
}

void TestApiAdmin::listReplies()
{
    ApiFixture f;
    // Of three products only p1 survives: p2 has no slug, and p3 has a fractional delay of 2.5
    // deep in its widget, which costs the whole product. One bad entry does not fail the list.
    f.server.script(
        "GET", QStringLiteral("/v1/admin/products"),
        reply(200, R"({"products":[{"_id":"p1","name":"A","slug":"a"},{"_id":"p2","name":"B"},)"
                   R"({"_id":"p3","name":"C","slug":"c","widget":{"greeting":{"delaySeconds":2.5}}}]})"));
    // Dropping bad entries does not extend to the list itself: with "accounts" in place of
    // "agents" the whole reply is an error, not an empty list.
    f.server.script("GET", QStringLiteral("/v1/admin/agents"), reply(200, R"({"accounts":[]})"));
    const APIClient client = f.adminClient();

    const APIResult<ProductsResponse> products = QCoro::waitFor(client.adminProducts());
    QVERIFY(products);
    // QCOMPARE leaves the test on a mismatch, so first() below is not reached with an empty list.
    QCOMPARE(products->products.size(), 1);
    QCOMPARE(products->products.first().id, u"p1"_qs);

    const APIResult<AgentsResponse> agents = QCoro::waitFor(client.adminAgents());
    QVERIFY(!agents);
    QCOMPARE(agents.error(), (APIError{u"Could not decode server response"_qs, std::nullopt}));
}

// Lists read from the stand-in server; a non-admin token is refused by the server, not the client.
void TestApiAdmin::againstTheServer()
{
    ApiFixture f;
    const APIResult<AgentsResponse> agents = QCoro::waitFor(f.adminClient().adminAgents());
    QVERIFY(agents);
    QVERIFY(!agents->agents.isEmpty());
    const APIResult<CannedResponsesResponse> canned = QCoro::waitFor(f.adminClient().adminCanned());
    // Only readability is checked here; the list of canned responses may be empty.
    QVERIFY(canned);

    // The agent's client sends the request like any other, and the 403 has to reach the caller as
    // the error's status together with some message.
    const APIResult<ProductsResponse> refused = QCoro::waitFor(f.agentClient().adminProducts());
    QVERIFY(!refused);
    QCOMPARE(refused.error().status, 403);
    QVERIFY(!refused.error().message.isEmpty());
}

// Creates the QCoreApplication whose event loop QCoro::waitFor needs, without requiring a display.
QTEST_GUILESS_MAIN(TestApiAdmin)
#include "tst_api_admin.moc"
