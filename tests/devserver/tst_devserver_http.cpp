// The stand-in server's REST side, driven over loopback by Qt's own HTTP client and, where
// exact bytes matter, by a plain TCP connection.
#include "devserver/DevServer.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

using Pairs = QList<QPair<QString, QString>>;

namespace {

// Runs the event loop until a precise timer started now ends: after every timer due before it.
bool outlasted(int ms)
{
    QTimer timer;
    // Qt's default coarse timers may be off by about five percent, too much for comparing delays
    // that lie 50 ms apart.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QSignalSpy over(&timer, &QTimer::timeout);
    timer.start(ms);
    // The extra ten seconds are only slack for a busy machine; the wait ends as soon as the timer
    // fires, and false means it did not fire even then.
    return over.wait(ms + 10000);
}

// A copy of what the tests need, so that it outlives the QNetworkReply it was read from. The
// status stays 0 when no HTTP status line arrived.
struct Reply {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // A body that is not a JSON object gives an empty object, so a lookup yields undefined and the
    // comparison fails instead of crashing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

} // namespace

class TestDevServerHttp : public QObject {
    Q_OBJECT

private:
    // Both are made afresh for each test and each data row, so changes to the fixture, scripts and
    // the request log do not carry over. A token or pointer taken from the server is good for that
    // row only.
    DevServer* server = nullptr;
    QNetworkAccessManager* nam = nullptr;

    QString agentToken() { return server->tokenFor(QString::fromLatin1(DevServer::fixtureAgentId)); }
    QString adminToken() { return server->tokenFor(QString::fromLatin1(DevServer::fixtureAdminId)); }

    // Sends one request and waits for its answer. Without a token no Authorization header goes
    // out, while an empty token sends "Bearer " with nothing after it; the access tests need both
    // cases. The path is appended as text, so callers pass it already percent-encoded.
    Reply call(const QByteArray& method, const QString& pathAndQuery, const std::optional<QString>& token,
               const QByteArray& body = {}, const QByteArray& contentType = "application/json")
    {
        QNetworkRequest request(QUrl(server->baseUrl().toString() + pathAndQuery));
        if (token)
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        // A request without a body carries no content type, as with the actions that are posted
        // empty.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // The custom form takes the method as text, so PATCH and DELETE go the same way as GET and
        // POST.
        QNetworkReply* reply = nam->sendCustomRequest(request, method, body);
        return finish(reply);
    }

    // Takes over the reply: it is scheduled for deletion here, so the caller must not use it
    // afterwards. If twenty seconds pass first, the result holds whatever has arrived by then.
    Reply finish(QNetworkReply* reply)
    {
        // A local loop rather than QTest::qWaitFor, whose naps between rounds throttle large
        // bodies moving between client and server on this one thread.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // With the loop as its context, the timer's call is dropped once the loop is gone, so
            // an early finish leaves nothing behind that could touch it.
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                  reply->error()};
        // Deletion waits for the event loop, since the reply may still have events of its own
        // pending.
        reply->deleteLater();
        return out;
    }

    // Sends bytes as they are and returns what came back before the server closed or went quiet.
    QByteArray rawExchange(const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        // This wait does not run the event loop, yet it can succeed with the server on the same
        // thread, because the system completes the connection for a listening socket before the
        // server accepts it.
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(bytes);
        QByteArray received;
        // The server needs this thread's event loop to read and answer, so the wait has to keep it
        // turning. It ends at the blank line after the headers, so the body may be cut short;
        // callers should look at the status line and headers. Five seconds without either
        // condition give an empty result.
        const bool answered = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
            },
            5000);
        return answered ? received : QByteArray();
    }

private slots:
    void init()
    {
        // Runs before each data row as well as each plain test. The server has to listen before a
        // test asks for its port or address.
        server = new DevServer;
        QVERIFY(server->listen());
        server->seedFixture();
        nam = new QNetworkAccessManager;
    }

    void cleanup()
    {
        // The client goes first, so that its connections are closed while the server still exists.
        delete nam;
        delete server;
    }

    void recordsTheRequestAsSent_data()
    {
        // The first column is the request line without its line break; the test appends that along
        // with the headers. An empty raw query stands for a request without a question mark.
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QByteArray>("rawQuery");
        QTest::addColumn<Pairs>("query");

        // Segments are split before they are decoded. Thus a%2Fb stays one segment and becomes
        // "a/b", and %2E%2E becomes ".." without removing the segment before it; decoding first
        // would give a different path.
        QTest::newRow("encoded separators and dots stay encoded")
            << QByteArray("GET /v1/agent/conversations/a%2Fb/%2E%2E HTTP/1.1")
            << QByteArray("/v1/agent/conversations/a%2Fb/%2E%2E")
            << QStringList{"v1", "agent", "conversations", "a/b", ".."} << QByteArray() << Pairs{};
        // Here %2B decodes to a plus and %26 to an ampersand inside a value, so the query has to
        // be split at its separators first. Items keep their order: email, z, a.
        QTest::newRow("query items in order, plus and ampersand encoded")
            << QByteArray("GET /v1/agent/visitors/conversations?email=a%2Bb%40x.test&z=1&a=%26 HTTP/1.1")
            << QByteArray("/v1/agent/visitors/conversations")
            << QStringList{"v1", "agent", "visitors", "conversations"}
            << QByteArray("email=a%2Bb%40x.test&z=1&a=%26")
            << Pairs{{"email", "a+b@x.test"}, {"z", "1"}, {"a", "&"}};
        QTest::newRow("a literal plus is not a space")
            << QByteArray("GET /v1/agent/search?q=a+b&limit=30 HTTP/1.1") << QByteArray("/v1/agent/search")
            << QStringList{"v1", "agent", "search"} << QByteArray("q=a+b&limit=30")
            << Pairs{{"q", "a+b"}, {"limit", "30"}};
    }

    void recordsTheRequestAsSent()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, rawPath);
        QFETCH(QStringList, segments);
        QFETCH(QByteArray, rawQuery);
        QFETCH(Pairs, query);

        // The spy has to exist before the exchange, because the signal is emitted while
        // rawExchange runs the event loop.
        QSignalSpy seen(server, &DevServer::requestReceived);
        // The token is empty, so the answer is 401, which shows that a refused request is recorded
        // too. Qt's client might tidy up the odd spacing, hence the raw bytes.
        const QByteArray answer =
            rawExchange(wire + "\r\nHost: x\r\nAuthorization: Bearer \r\nX-Custom:  two  spaces \r\n\r\n");
        QVERIFY(answer.startsWith("HTTP/1.1 401"));
        QCOMPARE(seen.size(), 1);

        // value(0) gives an empty record when the log has no entry, so the comparisons below fail
        // instead of reading out of range.
        const RecordedRequest request = server->requests().value(0);
        QCOMPARE(request.rawPath, rawPath);
        QCOMPARE(request.pathSegments(), segments);
        QCOMPARE(request.hasQuery, !rawQuery.isEmpty());
        QCOMPARE(request.rawQuery, rawQuery);
        QCOMPARE(request.decodedQuery(), query);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer ")); // trailing space kept
        // The blanks between the colon and the value are dropped, while the double space inside
        // and the one at the end are kept.
        QCOMPARE(request.header("X-Custom"), QByteArray("two  spaces "));
        // The list of headers keeps the order and letter case in which they were sent, unlike the
        // lookup above, which ignores case.
        QCOMPARE(request.headers.value(0).first, QByteArray("Host"));
    }

    void recordsBodiesOfKeptAliveRequests()
    {
        // Both calls use one access manager, which can keep the connection open between them. The
        // server must then consume the first body exactly, or what is left would be read as the
        // start of the PATCH request.
        const Reply first =
            call("POST", "/v1/agent/devices", agentToken(), R"({"platform":"macos","apnsToken":"ab01"})");
        const Reply second =
            call("PATCH", "/v1/agent/me/preferences", agentToken(), R"({"notifyMode":"mentions"})");
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, 200);
        const QList<RecordedRequest> log = server->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].json().toObject().value("apnsToken"), QJsonValue("ab01"));
        QCOMPARE(log[1].method, QByteArray("PATCH"));
        QCOMPARE(log[1].agentId, QString::fromLatin1(DevServer::fixtureAgentId));
        // The body named no agent, so this id can only have come from the token.
        QCOMPARE(server->devices().value(0).value("agentId"),
                 QJsonValue(QString::fromLatin1(DevServer::fixtureAgentId)));
        QCOMPARE(second.json().value("agent").toObject().value("notifyMode"), QJsonValue("mentions"));
    }

    void checksAccess_data()
    {
        // The rows also fix the order of the checks: a missing token gives 401 even for an unknown
        // path, and only a request with a known token gets as far as 403, 404 or 405.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("who"); // "none", "bad", "empty", "agent", "admin"
        QTest::addColumn<int>("status");

        QTest::newRow("no token") << QByteArray("GET") << "/v1/agent/me"
                                  << "none" << 401;
        QTest::newRow("unknown token") << QByteArray("GET") << "/v1/agent/me"
                                       << "bad" << 401;
        QTest::newRow("empty token") << QByteArray("GET") << "/v1/agent/me"
                                     << "empty" << 401;
        QTest::newRow("unknown path needs a token too") << QByteArray("GET") << "/v1/agent/nope"
                                                        << "none" << 401;
        QTest::newRow("agent") << QByteArray("GET") << "/v1/agent/me"
                               << "agent" << 200;
        QTest::newRow("admin list as agent") << QByteArray("GET") << "/v1/admin/agents"
                                             << "agent" << 403;
        QTest::newRow("admin write as agent") << QByteArray("DELETE") << "/v1/admin/canned/canned-thanks"
                                              << "agent" << 403;
        QTest::newRow("admin list as admin") << QByteArray("GET") << "/v1/admin/agents"
                                             << "admin" << 200;
        QTest::newRow("unknown path") << QByteArray("GET") << "/v1/agent/nope"
                                      << "agent" << 404;
        QTest::newRow("wrong method") << QByteArray("DELETE") << "/v1/agent/me"
                                      << "agent" << 405;
        // The encoded slash keeps this a single segment, so it is looked up as a conversation id
        // that does not exist.
        QTest::newRow("unknown conversation") << QByteArray("GET") << "/v1/agent/conversations/a%2Fb"
                                              << "agent" << 404;
    }

    void checksAccess()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(int, status);

        // Names other than the first four fall through to the admin token, so a misspelt name in a
        // row would run as admin.
        const std::optional<QString> token = who == "none"    ? std::nullopt
                                             : who == "bad"   ? std::optional<QString>("nope")
                                             : who == "empty" ? std::optional<QString>("")
                                             : who == "agent" ? agentToken()
                                                              : adminToken();
        const Reply reply = call(method, path, token);
        QCOMPARE(reply.status, status);
        // Every refusal has to carry a JSON "error" text, not just a status.
        if (status >= 400)
            QVERIFY(reply.json().value("error").isString());
    }

    void loginIssuesTheAgentsToken_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        // The address matches in any letter case, the password only exactly: "BO@" is let in,
        // while "Agent-pass" is refused in the next row.
        QTest::newRow("right password")
            << QByteArray(R"({"email":"BO@example.com","password":"agent-pass"})") << 200;
        QTest::newRow("wrong password")
            << QByteArray(R"({"email":"bo@example.com","password":"Agent-pass"})") << 401;
        QTest::newRow("unknown e-mail")
            << QByteArray(R"({"email":"x@example.com","password":"agent-pass"})") << 401;
        // A body that lacks a member or cannot be parsed is a bad request, 400, and is kept apart
        // from wrong credentials, 401.
        QTest::newRow("missing password") << QByteArray(R"({"email":"bo@example.com"})") << 400;
        QTest::newRow("not JSON") << QByteArray("email=bo") << 400;
    }

    void loginIssuesTheAgentsToken()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);

        const Reply reply = call("POST", "/v1/agent/login", std::nullopt, body);
        QCOMPARE(reply.status, status);
        if (status == 200) {
            // Login hands out the same token that tokenFor gives, so tests may skip the login and
            // use agentToken directly.
            QCOMPARE(reply.json().value("token").toString(), agentToken());
            QCOMPARE(reply.json().value("agent").toObject().value("_id"),
                     QJsonValue(DevServer::fixtureAgentId));
            QVERIFY(!reply.json().value("agent").toObject().contains("password"));
        }
    }

    void filtersConversationLists_data()
    {
        // A query that starts with VISITOR is a marker for the visitor endpoint and is not sent as
        // written.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids"); // newest first

        // The snoozed conversation is open as well, but is left out unless includeSnoozed=true is
        // given, as the next row shows.
        QTest::newRow("open, snoozed hidden")
            << "?status=open" << QStringList{"conv-other", "conv-mine", "conv-open"};
        QTest::newRow("open with snoozed")
            << "?status=open&includeSnoozed=true"
            << QStringList{"conv-other", "conv-mine", "conv-open", "conv-snoozed"};
        QTest::newRow("mine") << "?status=open&assignee=me" << QStringList{"conv-other", "conv-mine"};
        QTest::newRow("unassigned") << "?status=open&assignee=unassigned" << QStringList{"conv-open"};
        QTest::newRow("by product and status")
            << "?productId=prod-b&status=closed&includeSnoozed=true" << QStringList{"conv-closed"};
        // %40 is the at sign, and the capitals show that the visitor's address matches in any
        // letter case.
        QTest::newRow("visitor's conversations")
            << "VISITOR?email=CARLA%40example.com" << QStringList{"conv-other", "conv-open"};
        QTest::newRow("visitor without conversations")
            << "VISITOR?email=nobody%40example.com" << QStringList{};
    }

    void filtersConversationLists()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);

        // mid(7) drops the seven letters of VISITOR, so "VISITOR?email=x" becomes
        // "/v1/agent/visitors/conversations?email=x".
        const QString path = query.startsWith("VISITOR") ? "/v1/agent/visitors/conversations" + query.mid(7)
                                                         : "/v1/agent/conversations" + query;
        const Reply reply = call("GET", path, agentToken());
        QCOMPARE(reply.status, 200);
        QStringList got;
        for (const QJsonValue& c : reply.json().value("conversations").toArray())
            got.append(c.toObject().value("_id").toString());
        // The lists are compared in order, so a wrong sort fails as well as a wrong filter.
        QCOMPARE(got, ids);
    }

    void searchMatchesBodiesAndVisitorNames_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QStringList>("hits"); // conversation id, ":" and message id or "name"

        QTest::newRow("message body, any case") << "TRACKING" << QStringList{"conv-open:conv-open-m2"};
        // A match on the visitor's name gives one hit per conversation, with no message id.
        QTest::newRow("visitor name in two conversations")
            << "carla" << QStringList{"conv-other:name", "conv-open:name"};
        QTest::newRow("nothing") << "zebra" << QStringList{};
    }

    void searchMatchesBodiesAndVisitorNames()
    {
        QFETCH(QString, q);
        QFETCH(QStringList, hits);

        const Reply reply = call("GET", "/v1/agent/search?q=" + q + "&limit=30", agentToken());
        QCOMPARE(reply.status, 200);
        QStringList got;
        for (const QJsonValue& v : reply.json().value("results").toArray()) {
            const QJsonObject hit = v.toObject();
            QVERIFY(hit.value("snippet").isString());
            // A hit without a messageId was found by name, so the default text "name" takes its
            // place. A message hit reads "conv-open:conv-open-m2", a name hit "conv-open:name".
            got.append(hit.value("conversation").toObject().value("_id").toString() + ":" +
                       hit.value("messageId").toString("name"));
        }
        QCOMPARE(got, hits);
        // The limit is an upper bound, so a search with fewer hits passes as well.
        QVERIFY(call("GET", "/v1/agent/search?q=a&limit=1", agentToken())
                    .json()
                    .value("results")
                    .toArray()
                    .size() <= 1);
    }

    void actionsChangeTheConversationAndPush_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // undefined: the member is gone

        // Each row names one member of the conversation and the value it must have after the
        // action.
        QTest::newRow("close") << "close" << QByteArray() << "status" << QJsonValue("closed");
        QTest::newRow("assign") << "assign" << QByteArray(R"({"agentId":"agent-admin"})") << "assigneeId"
                                << QJsonValue("agent-admin");
        // The time is sent without a fraction and comes back with milliseconds, so the server
        // rewrites it instead of storing the text as sent.
        QTest::newRow("snooze") << "snooze" << QByteArray(R"({"until":"2030-01-02T03:04:05Z"})")
                                << "snoozedUntil" << QJsonValue("2030-01-02T03:04:05.000Z");
        // Muting belongs to the agent, not the conversation, so this row expects the status to
        // stay "open"; the mute itself is checked at the end of the test.
        QTest::newRow("mute") << "mute" << QByteArray(R"({"muted":true})") << "status" << QJsonValue("open");
    }

    void actionsChangeTheConversationAndPush()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, body);
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);

        QWebSocket socket;
        socket.open(server->socketUrl(agentToken()));
        // The server must have counted the socket before the action is posted, or the push could
        // go out with nobody there to receive it.
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);
        QSignalSpy events(&socket, &QWebSocket::textMessageReceived);

        const Reply reply = call("POST", "/v1/agent/conversations/conv-open/" + action, agentToken(), body);
        QCOMPARE(reply.status, 200);
        // The new value is checked in three places: the server's own data, the pushed event and,
        // except for mute, the reply.
        QCOMPARE(server->conversation("conv-open")->value(member), value);
        // The reply and the push travel on separate connections, so the event may arrive after the
        // call has returned.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 10000);
        const QJsonObject event =
            QJsonDocument::fromJson(events.first().first().toString().toUtf8()).object();
        QCOMPARE(event.value("type"), QJsonValue("conversation"));
        QCOMPARE(event.value("conversation").toObject().value(member), value);
        if (action == "mute")
            QCOMPARE(server->agent(DevServer::fixtureAgentId)->mutedConversationIds,
                     QStringList{"conv-open"});
        else
            QCOMPARE(reply.json().value("conversation").toObject().value(member), value);
    }

    void nullAssignAndSnoozeClearTheMember()
    {
        // Makes sure the member is there to begin with; otherwise its absence at the end would
        // prove nothing.
        QVERIFY(server->conversation("conv-mine")->contains("assigneeId"));
        QCOMPARE(call("POST", "/v1/agent/conversations/conv-mine/assign", agentToken(), R"({"agentId":null})")
                     .status,
                 200);
        QCOMPARE(
            call("POST", "/v1/agent/conversations/conv-snoozed/snooze", agentToken(), R"({"until":null})")
                .status,
            200);
        // A null removes the member altogether instead of storing a null, so contains() is the
        // right test.
        QVERIFY(!server->conversation("conv-mine")->contains("assigneeId"));
        QVERIFY(!server->conversation("conv-snoozed")->contains("snoozedUntil"));
        QCOMPARE(
            call("POST", "/v1/agent/conversations/conv-mine/assign", agentToken(), R"({"agentId":"ghost"})")
                .status,
            400);
        // A missing agentId is refused, unlike an explicit null, which unassigns the conversation.
        QCOMPARE(call("POST", "/v1/agent/conversations/conv-mine/assign", agentToken(), "{}").status, 400);
    }

    void sendingAMessageReturnsAndPushesIt()
    {
        QWebSocket socket;
        // The admin listens while the agent sends, so the test shows that a push reaches another
        // person's connection.
        socket.open(server->socketUrl(adminToken()));
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);
        QSignalSpy events(&socket, &QWebSocket::textMessageReceived);

        const Reply reply = call("POST", "/v1/agent/conversations/conv-open/messages", agentToken(),
                                 R"({"body":"Let me check","note":true,"mentions":["agent-admin"]})");
        QCOMPARE(reply.status, 200);
        const QJsonObject message = reply.json().value("message").toObject();
        // With "note" set to true the message is stored under the sender "note" instead of
        // "agent".
        QCOMPARE(message.value("sender"), QJsonValue("note"));
        QCOMPARE(message.value("mentions"), QJsonValue(QJsonArray{"agent-admin"}));
        // The stored, returned and pushed messages must be the same object, member for member.
        QCOMPARE(server->messages("conv-open").last(), message);

        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 10000);
        const QJsonObject event =
            QJsonDocument::fromJson(events.first().first().toString().toUtf8()).object();
        QCOMPARE(event.value("type"), QJsonValue("message"));
        QCOMPARE(event.value("message").toObject(), message);

        // A body of nothing but spaces counts as empty and is refused.
        QCOMPARE(call("POST", "/v1/agent/conversations/conv-open/messages", agentToken(), R"({"body":"  "})")
                     .status,
                 400);
    }

    void scriptedRepliesTakePrecedence_data()
    {
        // These are answers the built-in routes would not give for this request, such as an empty
        // success or an HTML error page; the client must get them as scripted.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");

        QTest::newRow("empty 2xx") << 200 << QByteArray() << QByteArray("application/json");
        QTest::newRow("204") << 204 << QByteArray() << QByteArray();
        QTest::newRow("HTML 502") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                  << QByteArray("text/html");
        QTest::newRow("empty error text")
            << 400 << QByteArray(R"({"error":""})") << QByteArray("application/json");
    }

    void scriptedRepliesTakePrecedence()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);

        ScriptedReply scripted;
        scripted.status = status;
        scripted.body = body;
        scripted.contentType = contentType;
        // The script serves one request and is then used up, so the second call reaches the
        // built-in route again.
        scripted.times = 1;
        server->script("GET", "/v1/agent/conversations/*", scripted);

        // No token is sent, yet the scripted status comes back and not 401: scripts are consulted
        // before the access check.
        const Reply first = call("GET", "/v1/agent/conversations/conv-open", std::nullopt);
        QCOMPARE(first.status, status);
        QCOMPARE(first.body, body);
        const Reply spent = call("GET", "/v1/agent/conversations/conv-open", agentToken());
        QCOMPARE(spent.status, 200);
        QCOMPARE(spent.json().value("conversation").toObject().value("_id"), QJsonValue("conv-open"));
    }

    void scriptPatterns_data()
    {
        // A single star stands for one path segment and a double star for the rest of the path.
        // The pattern is compared with the path as sent, still encoded and without its query.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("scripted");

        QTest::newRow("exact") << "/v1/agent/me"
                               << "/v1/agent/me" << true;
        QTest::newRow("query does not count") << "/v1/agent/conversations"
                                              << "/v1/agent/conversations?status=open" << true;
        QTest::newRow("one segment") << "/v1/agent/conversations/*/close"
                                     << "/v1/agent/conversations/c1/close" << true;
        // "me/preferences" is two segments, so one star does not cover it.
        QTest::newRow("one segment only") << "/v1/agent/*"
                                          << "/v1/agent/me/preferences" << false;
        QTest::newRow("rest") << "/v1/agent/**"
                              << "/v1/agent/me/preferences" << true;
        QTest::newRow("raw path") << "/v1/agent/conversations/a%2Fb"
                                  << "/v1/agent/conversations/a%2Fb" << true;
    }

    void scriptPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(bool, scripted);

        ScriptedReply teapot;
        teapot.status = 418;
        server->script("*", pattern, teapot);
        // Without a token an unmatched request would be refused with 401, so a 418 can only come
        // from the script.
        QCOMPARE(call("GET", path, std::nullopt).status == 418, scripted);
    }

    void delaysAndHangUps()
    {
        ScriptedReply slow;
        slow.delayMs = 300;
        slow.body = "{}";
        server->script("GET", "/v1/agent/me", slow);
        // Sent directly, since call() would wait for the answer and leave no moment to look at the
        // reply while it is pending.
        QNetworkReply* pending = nam->get(QNetworkRequest(QUrl(server->baseUrl().toString() + "/v1/agent/me")));
        // A precise timer started before the request arrived, shorter than the delay, ends first.
        QVERIFY(outlasted(250));
        QVERIFY(!pending->isFinished());
        // finish() takes up the wait for the remaining part of the 300 ms delay.
        QCOMPARE(finish(pending).status, 200);

        // Qt's client resends a request whose connection closed before any answer, so a hang-up
        // script has no use limit here.
        ScriptedReply hangUp;
        hangUp.hangUp = true;
        server->script("GET", "/v1/agent/teammates", hangUp);
        const Reply lost = call("GET", "/v1/agent/teammates", agentToken());
        // No status line ever arrived, so the status stays 0 and the failure shows only in the
        // network error.
        QCOMPARE(lost.status, 0);
        QVERIFY(lost.error != QNetworkReply::NoError);
    }

    void aClientLeavingDuringADelayIsHarmless()
    {
        // This delay applies to the server's ordinary replies, not just to a scripted one.
        server->setReplyDelay(200);
        QNetworkReply* reply = nam->get(QNetworkRequest(QUrl(server->baseUrl().toString() + "/v1/agent/me")));
        // The request must have reached the server before it is aborted, or there would be no
        // delayed reply to lose its connection.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 1, 10000);
        reply->abort();
        reply->deleteLater();
        QVERIFY(outlasted(250)); // the delayed reply, due by then, finds its connection gone
        server->setReplyDelay(0);
        // A normal answer afterwards shows that the server survived the abandoned request.
        QCOMPARE(call("GET", "/v1/agent/me", agentToken()).status, 200);
    }

    void acceptsTheAttachmentUpload_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<QByteArray>("file");

        // The file holds a line that starts with two dashes like a delimiter, so the server must
        // compare the whole boundary, not just the dashes.
        QTest::newRow("reply with a file") << false << QByteArray("hello\r\n--not-the-boundary\r\n");
        QTest::newRow("note with an empty file") << true << QByteArray();
        // 10 × 1024 × 1024 = 10,485,760 bytes, sent and then fetched again over loopback.
        QTest::newRow("the largest file") << false << QByteArray(10 * 1024 * 1024, 'x');
    }

    void acceptsTheAttachmentUpload()
    {
        QFETCH(bool, note);
        QFETCH(QByteArray, file);

        // The body is put together by hand, so the test controls its exact bytes. The boundary
        // must not occur inside the file, or the file would end there.
        const QByteArray boundary = "tellwick-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
        QByteArray body;
        if (note)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\ntrue\r\n";
        // The line break before the closing delimiter belongs to the delimiter, not the file: the
        // first row's file counts 27 bytes, including its own final line break. The semicolon in
        // the quoted file name must not be taken for the end of the parameter.
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a_b; c.txt\"\r\n" +
                "Content-Type: text/plain\r\n\r\n" + file + "\r\n--" + boundary + "--\r\n";
        const Reply reply = call("POST", "/v1/agent/conversations/conv-open/attachments", agentToken(), body,
                                 "multipart/form-data; boundary=" + boundary);
        QCOMPARE(reply.status, 200);
        const QJsonObject message = reply.json().value("message").toObject();
        QCOMPARE(message.value("sender"), QJsonValue(note ? "note" : "agent"));
        const QJsonObject attachment = message.value("attachment").toObject();
        QCOMPARE(attachment.value("name"), QJsonValue("a_b; c.txt"));
        QCOMPARE(attachment.value("mime"), QJsonValue("text/plain"));
        QCOMPARE(attachment.value("kind"), QJsonValue("file"));
        QCOMPARE(attachment.value("size").toInteger(), file.size());

        // The URL in the message is relative to the server, as call() puts the base address in
        // front. The download works without a token.
        const Reply download = call("GET", attachment.value("url").toString(), std::nullopt);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, file);
    }

    void refusesABrokenUpload()
    {
        // The body does not contain the announced boundary, so no part can be found in it.
        const Reply reply = call("POST", "/v1/agent/conversations/conv-open/attachments", agentToken(),
                                 "just text", "multipart/form-data; boundary=xyz");
        QCOMPARE(reply.status, 400);
        // The fixture's two messages are still the only ones, so a refused upload leaves no
        // message behind.
        QVERIFY(server->messages("conv-open").size() == 2);
    }

    void adminWritesChangeTheData()
    {
        // The steps build on each other and share one server, so their order matters.
        const QString admin = adminToken();
        // The slug is already taken by a product in the fixture, which is a conflict, 409; a free
        // slug in the next step gives 201.
        QCOMPARE(call("POST", "/v1/admin/products", admin, R"({"name":"Gamma","slug":"acme-shop"})").status,
                 409);
        QCOMPARE(call("POST", "/v1/admin/products", admin, R"({"name":"Gamma","slug":"gamma"})").status, 201);
        // A delay with a fraction of a second is refused.
        QCOMPARE(call("PATCH", "/v1/admin/products/prod-b", admin,
                      R"({"widget":{"greeting":{"delaySeconds":2.5}}})")
                     .status,
                 400);
        QCOMPARE(
            call("PATCH", "/v1/admin/products/prod-b", admin, R"({"widget":{"position":"left"}})").status,
            200);
        // The widget holds the position alone, so nothing of the refused greeting was kept. Index
        // 1 is still prod-b after the new product was added.
        QCOMPARE(server->products().value(1).value("widget").toObject(), QJsonObject({{"position", "left"}}));

        QCOMPARE(
            call("POST", "/v1/admin/agents", admin,
                 R"({"name":"Cy","email":"cy@example.com","password":"pw","role":"agent","productIds":[]})")
                .status,
            201);
        // Logging in with the new credentials shows that the created agent is usable, not merely
        // listed.
        QCOMPARE(
            call("POST", "/v1/agent/login", std::nullopt, R"({"email":"cy@example.com","password":"pw"})")
                .status,
            200);
        QCOMPARE(call("PATCH", "/v1/admin/agents/agent-bo", admin, R"({"role":"admin"})").status, 200);
        // Read from the server's own data, so the new role is really stored and not just echoed in
        // the reply.
        QVERIFY(server->agent(DevServer::fixtureAgentId)->isAdmin());

        QCOMPARE(call("POST", "/v1/admin/canned", admin, R"({"shortcut":"x","body":"y"})").status, 201);
        QCOMPARE(call("DELETE", "/v1/admin/canned/canned-docs", admin).status, 200);
        // Deleting the same entry again finds nothing, so a repeated delete is reported as 404 and
        // not as success.
        QCOMPARE(call("DELETE", "/v1/admin/canned/canned-docs", admin).status, 404);
        // One entry was added and one removed, so the count is back at the fixture's three.
        QCOMPARE(server->canned().size(), 3);
    }
};

QTEST_MAIN(TestDevServerHttp)
#include "tst_devserver_http.moc"
