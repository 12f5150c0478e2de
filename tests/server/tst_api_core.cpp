/*
 * Drives the REST client against a scripted loopback server and compares the outcome of an
 * operation with an expected Failure, where an absent value means success. Most tests come in
 * pairs: a _data function fills a table, and its partner builds a fresh ApiFixture for the row,
 * scripts a reply, starts the operation and blocks on it with QCoro::waitFor. Where it matters
 * what was sent, or that nothing was, the test then looks at the requests the server recorded.
 * Replies have to be scripted, and client fields such as baseURL set, before the operation starts.
 */
#include "tst_api_fixture.h"

#include "server/APIClientPerform.h"

#include <QTcpServer>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

// Test tables store their columns by meta type, so a ScriptedReply column needs this.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// A reply record that notes the thread it was read on.
struct ThreadProbe {};
// Written on whichever thread reads the record and checked on the test's thread, hence atomic.
// Null means no record has been read yet.
std::atomic<QThread*> probeThread{nullptr};

// Carries no status although the server did answer: the rows using it script a 200 or 204 whose
// body cannot be read.
const Failure undecodable = APIError{QStringLiteral("Could not decode server response"), std::nullopt};
// Expected both for a base URL that cannot be used and for an id that cannot be placed in a path.
const Failure invalidURL = APIError{QStringLiteral("Invalid server URL"), std::nullopt};

// Pass std::nullopt as the status when the failure did not come from an HTTP error reply, such as
// a refused connection or a timeout.
Failure failed(const char* message, std::optional<int> status)
{
    return APIError{QString::fromUtf8(message), status};
}

// The task is a by-value parameter, so it lives in the coroutine frame until the await is over.
// Its result is dropped here; the caller learns from probeThread whether a record was read.
QCoro::Task<QThread*> resumedOn(APITask<ThreadProbe> task)
{
    co_await task;
    co_return QThread::currentThread();
}

} // namespace

// Ignores the element it is given, so the content of the reply does not matter to the probe. The
// specialization has to stand before the first use of perform<ThreadProbe>.
template <> struct JsonReader<ThreadProbe> {
    static Decoded<ThreadProbe> read(const simdjson::dom::element&)
    {
        probeThread = QThread::currentThread();
        return ThreadProbe{};
    }
};

// QTest runs the private slots it finds here and ties a table to its test by the _data suffix, so
// both names of a pair have to change together.
class TestApiCore : public QObject {
    Q_OBJECT
private slots:
    void replyTable_data();
    void replyTable();
    void refusedConnection();
    void hangUp();
    void hangUpOnceIsOneTransfer_data();
    void hangUpOnceIsOneTransfer();
    void transferTimeout();
    void replySizeLimit_data();
    void replySizeLimit();
    void cancelDuringTransfer();
    void cancelBeforeStart();
    void authorization_data();
    void authorization();
    void unsendableToken_data();
    void unsendableToken();
    void redirects_data();
    void redirects();
    void redirectedPost_data();
    void redirectedPost();
    void baseURL_data();
    void baseURL();
    void unusableBaseURL_data();
    void unusableBaseURL();
    void notAnHttpReply();
    void readsOffTheCallersThread();
    void unwritableBody_data();
    void unwritableBody();
    void hostileIds_data();
    void hostileIds();
    void hostileQueryValues_data();
    void hostileQueryValues();
};

// Two operations stand for the two ways a success reply is used: setMuted needs no more than valid
// JSON, while me has to build a record from it. The rows up to "record: reads" cover 2xx replies,
// the later ones cover other statuses.
void TestApiCore::replyTable_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<ScriptedReply>("scripted");
    QTest::addColumn<Failure>("expected");

    const Call ignored = [](const APIClient& c) {
        return failureOf(c.setMuted(DevServer::fixtureConvOpen, true));
    };
    const Call record = [](const APIClient& c) { return failureOf(c.me()); };
    const QByteArray agent = R"({"_id":"a1","name":"Ann","role":"agent"})";

    // Ignoring the content does not mean skipping the parse: an empty body is not JSON, so even a
    // 204 fails. "{} {}" fails because it holds two values, not one.
    QTest::newRow("ignored: empty 200") << ignored << reply(200, QByteArray()) << undecodable;
    QTest::newRow("ignored: empty 204") << ignored << reply(204, QByteArray()) << undecodable;
    QTest::newRow("ignored: html 200") << ignored << reply(200, QByteArray("<html>ok</html>")) << undecodable;
    QTest::newRow("ignored: two values") << ignored << reply(200, QByteArray("{} {}")) << undecodable;
    // One complete JSON value is enough, be it null, an object, an array, a string or a boolean.
    // The 201 and 299 rows show that success is not tied to 200.
    QTest::newRow("ignored: null") << ignored << reply(200, QByteArray("null")) << Failure();
    QTest::newRow("ignored: object") << ignored << reply(201, QByteArray("{}")) << Failure();
    QTest::newRow("ignored: array") << ignored << reply(200, QByteArray("[]")) << Failure();
    QTest::newRow("ignored: text") << ignored << reply(200, QByteArray("\"done\"")) << Failure();
    QTest::newRow("ignored: boolean") << ignored << reply(299, QByteArray("false")) << Failure();
    QTest::newRow("record: empty") << record << reply(200, QByteArray()) << undecodable;
    // The body becomes {"agent":{...}} without "products", so the record cannot be built. The next
    // row adds an empty "products" array and succeeds.
    QTest::newRow("record: member missing")
        << record << reply(200, R"({"agent":)" + agent + "}") << undecodable;
    QTest::newRow("record: reads") << record << reply(200, R"({"agent":)" + agent + R"(,"products":[]})")
                                   << Failure();
    // Outside 2xx, a string under "error" becomes the message and the status is kept with it.
    QTest::newRow("404 error text") << record << reply(404, QByteArray(R"({"error":"Not found"})"))
                                    << failed("Not found", 404);
    QTest::newRow("500 error text") << ignored << reply(500, QByteArray(R"({"error":"Boom","code":7})"))
                                    << failed("Boom", 500);
    // An empty string is still a string, so it is taken as the message and the generic text does
    // not replace it.
    QTest::newRow("400 empty error text")
        << ignored << reply(400, QByteArray(R"({"error":""})")) << failed("", 400);
    QTest::newRow("401 error text") << record << reply(401, QByteArray(R"({"error":"Unauthorized"})"))
                                    << failed("Unauthorized", 401);
    QTest::newRow("403 error text") << ignored << reply(403, QByteArray(R"({"error":"Admins only"})"))
                                    << failed("Admins only", 403);
    // Without a string under "error" the message is made from the status, so 502 gives "Request
    // failed (502)". The rows reach this through HTML, an empty body, a null, a number and a
    // missing member.
    QTest::newRow("502 html") << record << reply(502, QByteArray("<html>Bad gateway</html>"))
                              << failed("Request failed (502)", 502);
    QTest::newRow("503 empty") << ignored << reply(503, QByteArray()) << failed("Request failed (503)", 503);
    QTest::newRow("422 error null") << ignored << reply(422, QByteArray(R"({"error":null})"))
                                    << failed("Request failed (422)", 422);
    QTest::newRow("409 error number")
        << ignored << reply(409, QByteArray(R"({"error":5})")) << failed("Request failed (409)", 409);
    QTest::newRow("400 error absent")
        << record << reply(400, QByteArray(R"({"message":"x"})")) << failed("Request failed (400)", 400);
    QTest::newRow("418 error text") << record << reply(418, QByteArray(R"({"error":"Teapot"})"))
                                    << failed("Teapot", 418);
    QTest::newRow("407 error text") << record << reply(407, QByteArray(R"({"error":"Proxy"})"))
                                    << failed("Proxy", 407);
    // Qt's network stack handles an authentication challenge itself before it finishes a reply.
    // The server's text and the 401 must still reach the caller.
    ScriptedReply challenge = reply(401, R"({"error":"Token expired"})");
    challenge.headers = {{"WWW-Authenticate", "Bearer realm=\"agents\""}};
    QTest::newRow("401 with challenge") << record << challenge << failed("Token expired", 401);
    // A 3xx status that is not a redirect: there is no location to go to, so it is reported like
    // other error statuses.
    QTest::newRow("304 not followed")
        << ignored << reply(304, QByteArray()) << failed("Request failed (304)", 304);
}

void TestApiCore::replyTable()
{
    QFETCH(Call, call);
    QFETCH(ScriptedReply, scripted);
    QFETCH(Failure, expected);

    ApiFixture f;
    // The wildcards let one script serve both operations of the table, a GET on "me" and a POST on
    // a conversation.
    f.server.script("*", QStringLiteral("/v1/agent/**"), scripted);
    QCOMPARE(QCoro::waitFor(call(f.agentClient())), expected);
}

void TestApiCore::refusedConnection()
{
    // Listening without naming a port makes the system pick a free one. Closing the socket again
    // leaves a port number on which nothing listens, so connecting to it is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    ApiFixture f;
    APIClient client = f.agentClient();
    client.baseURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QCOMPARE(QCoro::waitFor(failureOf(client.me())),
             failed("Network error: Connection refused", std::nullopt));
}

// The connection ends without an HTTP status, so the failure carries the network error's text and
// no status.
void TestApiCore::hangUp()
{
    ApiFixture f;
    ScriptedReply hang;
    hang.hangUp = true;
    f.server.script("GET", QStringLiteral("/v1/agent/me"), hang);
    QCOMPARE(QCoro::waitFor(failureOf(f.agentClient().me())),
             failed("Network error: Connection closed", std::nullopt));
}

// HTTP permits a client to repeat idempotent requests such as GET and DELETE by itself, so they
// are tested beside POST. The two POST rows differ in whether there is a body to send again.
void TestApiCore::hangUpOnceIsOneTransfer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("call");

    QTest::newRow("GET") << QByteArray("GET") << QStringLiteral("/v1/agent/me")
                         << Call([](const APIClient& c) { return failureOf(c.me()); });
    QTest::newRow("POST without body")
        << QByteArray("POST") << QStringLiteral("/v1/agent/conversations/conv-open/close")
        << Call([](const APIClient& c) {
               return failureOf(c.closeConversation(QStringLiteral("conv-open")));
           });
    QTest::newRow("POST with body") << QByteArray("POST")
                                    << QStringLiteral("/v1/agent/conversations/conv-open/messages")
                                    << Call([](const APIClient& c) {
                                           return failureOf(c.sendMessage(QStringLiteral("conv-open"),
                                                                          QStringLiteral("hi"), false, {}));
                                       });
    QTest::newRow("DELETE") << QByteArray("DELETE") << QStringLiteral("/v1/admin/canned/c1")
                            << Call([](const APIClient& c) {
                                   return failureOf(c.adminDeleteCanned(u"c1"_qs));
                               });
}

// A connection closed before any answer fails the request; it is never sent a second time, since
// the server may have acted on the first.
void TestApiCore::hangUpOnceIsOneTransfer()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(Call, call);

    ApiFixture f;
    ScriptedReply hang;
    hang.hangUp = true;
    // Only the first request is hung up on. A repeated one would meet the server's ordinary
    // handling and could succeed, which the checks below would notice as a missing failure and a
    // second recorded request.
    hang.times = 1;
    f.server.script(method, path, hang);
    // The DELETE row addresses an admin path, so the admin's token is used for all rows.
    const Failure failure = QCoro::waitFor(call(f.adminClient()));
    QVERIFY(failure);
    // Only the prefix is compared, which leaves the row independent of how the network layer words
    // the cause.
    QVERIFY2(failure->message.startsWith(QLatin1String("Network error: ")), qPrintable(failure->message));
    QCOMPARE(failure->status, std::nullopt);
    QCOMPARE(f.server.requests().size(), 1);
}

void TestApiCore::transferTimeout()
{
    ApiFixture f;
    ScriptedReply late = reply(200, "{}");
    // The reply is due after 60 s and the client gives up after 100 ms, so the timeout has to come
    // first.
    late.delayMs = 60'000;
    f.server.script("GET", QStringLiteral("/v1/agent/me"), late);
    APIClient client = f.agentClient();
    client.transferTimeout = 100ms;
    QCOMPARE(QCoro::waitFor(failureOf(client.me())),
             failed("Network error: The request timed out", std::nullopt));
}

// The limit is inclusive: 262144 bytes pass and 262145 fail. A plain reply declares its length up
// front, while a chunked one does not, so there the excess shows only as bytes are counted.
void TestApiCore::replySizeLimit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<Failure>("expected");

    constexpr qint64 limit = 256 * 1024;
    const Failure tooLarge = failed("Network error: The reply is too large", std::nullopt);
    QTest::newRow("at the limit") << 200 << limit << false << Failure();
    QTest::newRow("at the limit, chunked") << 200 << limit << true << Failure();
    QTest::newRow("declared past the limit") << 200 << limit + 1 << false << tooLarge;
    QTest::newRow("past the limit as it arrives") << 200 << limit + 1 << true << tooLarge;
    // The limit holds for error replies too, and the size failure replaces the server's: the
    // expected value has no status although the reply is a 500.
    QTest::newRow("error reply past the limit") << 500 << 4 * limit << true << tooLarge;
}

// A body past the limit is aborted rather than buffered whole; the real limit is the same code
// with a size no test should send.
void TestApiCore::replySizeLimit()
{
    QFETCH(int, status);
    QFETCH(qint64, size);
    QFETCH(bool, chunked);
    QFETCH(Failure, expected);

    ApiFixture f;
    // One JSON text of exactly `size` bytes.
    ScriptedReply big = reply(status, '"' + QByteArray(size - 2, 'a') + '"');
    big.chunked = chunked;
    // setMuted accepts any JSON value, so the long string succeeds whenever its size is allowed
    // and the size alone decides the row.
    f.server.script("POST", QStringLiteral("/v1/agent/conversations/*/mute"), big);
    APIClient client = f.agentClient();
    // Has to equal the limit in replySizeLimit_data, or the rows at and just past the limit lose
    // their meaning.
    client.replySizeLimit = 256 * 1024;
    QCOMPARE(QCoro::waitFor(failureOf(client.setMuted(DevServer::fixtureConvOpen, true))), expected);
}

void TestApiCore::cancelDuringTransfer()
{
    ApiFixture f;
    ScriptedReply late = reply(200, "{}");
    late.delayMs = 60'000;
    f.server.script("GET", QStringLiteral("/v1/agent/me"), late);
    CancellationToken cancel;
    // A QCoro task starts running when it is created, so the request is under way before anything
    // waits for it.
    QCoro::Task<Failure> task = failureOf(f.agentClient().me(cancel));
    // Turns the event loop until the server has recorded the request. Cancelling sooner would test
    // the case of cancelBeforeStart instead.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 1, 10'000);
    cancel.cancel();
    QCOMPARE(QCoro::waitFor(task), failed("Network error: Operation canceled", std::nullopt));
}

// A token cancelled beforehand gives the same failure as a cancel in mid-transfer, so callers have
// one outcome to handle.
void TestApiCore::cancelBeforeStart()
{
    ApiFixture f;
    CancellationToken cancel;
    cancel.cancel();
    QCOMPARE(QCoro::waitFor(failureOf(f.agentClient().me(cancel))),
             failed("Network error: Operation canceled", std::nullopt));
}

// An absent token and an empty one differ: the first sends no Authorization header, the second
// sends "Bearer " with nothing after it.
void TestApiCore::authorization_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<QByteArray>>("header");

    QTest::newRow("no token") << std::optional<QString>() << std::optional<QByteArray>();
    QTest::newRow("empty token") << std::optional<QString>(QString()) << std::optional<QByteArray>("Bearer ");
    QTest::newRow("token") << std::optional<QString>(QStringLiteral("t0k.en"))
                           << std::optional<QByteArray>("Bearer t0k.en");
}

void TestApiCore::authorization()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<QByteArray>, header);

    ApiFixture f;
    // The outcome is dropped on purpose, since these tokens were not issued by the server. Only
    // the header it recorded counts.
    QCoro::waitFor(failureOf(f.client(token).me()));
    const std::optional<RecordedRequest> request = f.server.lastRequest();
    QVERIFY(request);
    QCOMPARE(request->hasHeader("Authorization"), header.has_value());
    if (header)
        QCOMPARE(request->header("Authorization"), *header);
}

// Each row holds a character that cannot stand in a header value: CR and LF end a header line, and
// NUL is not allowed in one.
void TestApiCore::unsendableToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("CR LF and a header") << QStringLiteral("tok\r\nX-Admin: yes");
    QTest::newRow("LF") << QStringLiteral("tok\nen");
    QTest::newRow("CR") << QStringLiteral("tok\ren");
    // The _qs literal knows its length, so the text after the NUL is kept. A conversion from a
    // plain char pointer would stop at "tok".
    QTest::newRow("NUL") << QString(u"tok\0en"_qs);
}

void TestApiCore::unsendableToken()
{
    QFETCH(QString, token);
    ApiFixture f;
    QCOMPARE(QCoro::waitFor(failureOf(f.client(token).me())), failed("Invalid sign-in token", std::nullopt));
    // The failure text alone would not show that the token was turned down before anything went
    // out; the empty record does.
    QVERIFY(f.server.requests().isEmpty());
}

// The target is given by a symbolic name because the real address includes a port that is known
// only once the servers listen.
void TestApiCore::redirects_data()
{
    QTest::addColumn<QString>("location"); // "same", "other" or "none"
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Failure>("expected");
    QTest::newRow("same origin followed") << u"same"_qs << QByteArray() << Failure();
    QTest::newRow("other origin not followed")
        << u"other"_qs << QByteArray() << failed("Request failed (302)", 302);
    QTest::newRow("no location") << u"none"_qs << QByteArray() << failed("Request failed (302)", 302);
    QTest::newRow("other origin with error text")
        << u"other"_qs << QByteArray(R"({"error":"Moved away"})") << failed("Moved away", 302);
}

// The bearer token never follows a redirect to another origin; a redirect not followed is answered.
void TestApiCore::redirects()
{
    QFETCH(QString, location);
    QFETCH(QByteArray, body);
    QFETCH(Failure, expected);

    ApiFixture f;
    // A second server on loopback is enough for another origin, because the port is part of an
    // origin.
    ApiFixture other;
    ScriptedReply moved = reply(302, body);
    // In the "same" row the redirect leads back to the path it came from. With the script used up
    // after one reply, the second request gets the server's ordinary answer instead of another
    // redirect.
    moved.times = 1;
    if (location != QLatin1String("none")) {
        const QUrl base = location == QLatin1String("same") ? f.server.baseUrl() : other.server.baseUrl();
        // Resolving an absolute path keeps the scheme, host and port of the chosen server and
        // replaces the rest.
        moved.headers = {{"Location", base.resolved(QUrl(u"/v1/agent/me"_qs)).toEncoded()}};
    }
    f.server.script("GET", QStringLiteral("/v1/agent/me"), moved);

    QCOMPARE(QCoro::waitFor(failureOf(f.agentClient().me())), expected);
    // A followed redirect is recorded twice, as the first request and the hop. Otherwise only the
    // first request arrives.
    QCOMPARE(f.server.requests().size(), location == QLatin1String("same") ? 2 : 1);
    QVERIFY(other.server.requests().isEmpty());
}

// 303 turns the request into a GET without a body, while 307 and 308 keep both method and body.
void TestApiCore::redirectedPost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method"); // of the hop that follows
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("303 continues with a GET") << 303 << QByteArray("GET") << QByteArray();
    QTest::newRow("307 repeats the POST") << 307 << QByteArray("POST") << QByteArray(R"({"muted":true})");
    QTest::newRow("308 repeats the POST") << 308 << QByteArray("POST") << QByteArray(R"({"muted":true})");
}

void TestApiCore::redirectedPost()
{
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);

    ApiFixture f;
    const QString from = QStringLiteral("/v1/agent/conversations/conv-open/mute");
    const QString to = QStringLiteral("/v1/agent/moved/mute");
    ScriptedReply moved = reply(status, QByteArray());
    moved.headers = {{"Location", f.server.baseUrl().resolved(QUrl(to)).toEncoded()}};
    f.server.script("POST", from, moved);
    // Scripted for the expected method only, so a hop made with another method does not get this
    // reply.
    f.server.script(method, to, reply(200, "{}"));

    QCOMPARE(QCoro::waitFor(failureOf(f.agentClient().setMuted(QStringLiteral("conv-open"), true))), Failure());
    const QList<RecordedRequest> requests = f.server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[1].method, method);
    QCOMPARE(requests[1].path, to);
    QCOMPARE(requests[1].body, body);
    // The header describes the body, so it has to go when the 303 hop drops the body and stay when
    // the body is repeated.
    QCOMPARE(requests[1].hasHeader("Content-Type"), !body.isEmpty());
}

// The base URL supplies scheme, host and port, and its query only when the operation has no items
// of its own. "%1" stands for the server's port.
void TestApiCore::baseURL_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("rawPath");
    QTest::addColumn<std::optional<QByteArray>>("rawQuery");

    const Call me = [](const APIClient& c) { return failureOf(c.me()); };
    const Call search = [](const APIClient& c) { return failureOf(c.search(QStringLiteral("hi"), 30)); };

    // Operation paths start at the root, so "/api/v2/" is replaced and not put in front.
    QTest::newRow("own path dropped")
        << "http://127.0.0.1:%1/api/v2/" << me << QByteArray("/v1/agent/me") << std::optional<QByteArray>();
    QTest::newRow("query kept without items")
        << "http://127.0.0.1:%1/x?region=eu" << me << QByteArray("/v1/agent/me")
        << std::optional<QByteArray>("region=eu");
    // The two queries are not merged: "region=eu" is gone once the search brings "q" and "limit".
    QTest::newRow("query replaced by items")
        << "http://127.0.0.1:%1/?region=eu" << search << QByteArray("/v1/agent/search")
        << std::optional<QByteArray>("q=hi&limit=30");
    QTest::newRow("fragment not sent")
        << "http://127.0.0.1:%1#top" << me << QByteArray("/v1/agent/me") << std::optional<QByteArray>();
}

void TestApiCore::baseURL()
{
    QFETCH(QString, base);
    QFETCH(Call, call);
    QFETCH(QByteArray, rawPath);
    QFETCH(std::optional<QByteArray>, rawQuery);

    ApiFixture f;
    APIClient client = f.agentClient();
    // The port is filled in while the text is still a string, because "%1" is not a valid port for
    // QUrl to parse.
    client.baseURL = QUrl(base.arg(f.server.port()));
    QCOMPARE(QCoro::waitFor(call(client)), Failure());
    const std::optional<RecordedRequest> request = f.server.lastRequest();
    QVERIFY(request);
    QCOMPARE(request->rawPath, rawPath);
    // Tells a URL without "?" from one with an empty query, which rawQuery alone might not.
    QCOMPARE(request->hasQuery, rawQuery.has_value());
    if (rawQuery)
        QCOMPARE(request->rawQuery, *rawQuery);
}

// The second address lacks the closing bracket of an IPv6 host, so QUrl holds it as invalid rather
// than empty.
void TestApiCore::unusableBaseURL_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::newRow("empty") << QUrl();
    QTest::newRow("unclosed address") << QUrl(QStringLiteral("http://[::1"));
}

void TestApiCore::unusableBaseURL()
{
    QFETCH(QUrl, base);
    ApiFixture f;
    APIClient client = f.agentClient();
    client.baseURL = base;
    QCOMPARE(QCoro::waitFor(failureOf(client.me())), invalidURL);
}

void TestApiCore::notAnHttpReply()
{
    // The resource ":/v1/agent/me" holds valid JSON, but a resource reply has no HTTP status.
    ApiFixture f;
    APIClient client = f.agentClient();
    // QNetworkAccessManager serves qrc URLs itself, so the transfer succeeds and the missing
    // status has to be noticed separately.
    client.baseURL = QUrl(QStringLiteral("qrc:/"));
    QCOMPARE(QCoro::waitFor(failureOf(client.me())), failed("Invalid server response", std::nullopt));
}

// Checks two sides of one promise: the reply is decoded on another thread, yet the awaiting
// coroutine goes on where it started and may use objects bound to that thread.
void TestApiCore::readsOffTheCallersThread()
{
    ApiFixture f;
    // Cleared so that a value left by an earlier run cannot satisfy the checks.
    probeThread = nullptr;
    QThread* resumed =
        QCoro::waitFor(resumedOn(f.agentClient().perform<ThreadProbe>("GET", APIPath(u"/v1/agent/me"))));
    QCOMPARE(resumed, QThread::currentThread());
    // Needed before the next check, which null would pass as well: without a read, null also
    // differs from the current thread.
    QVERIFY(probeThread.load() != nullptr);
    QVERIFY(probeThread.load() != QThread::currentThread());
}

// An empty base means the fixture's own URL stays. In the second row both body and URL are
// unusable, and the expected message shows that the body is written before the URL is built; the
// other order would give "Invalid server URL".
void TestApiCore::unwritableBody_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::newRow("usable base URL") << QUrl();
    QTest::newRow("unusable base URL: writing comes first") << QUrl(QStringLiteral("http://[::1"));
}

void TestApiCore::unwritableBody()
{
    QFETCH(QUrl, base);
    ApiFixture f;
    APIClient client = f.agentClient();
    if (!base.isEmpty())
        client.baseURL = base;
    // Half of a surrogate pair is no character by itself and has no UTF-8 form, so it cannot be
    // written into the JSON body.
    const QString unpaired(QChar(0xD800));
    const Failure failure =
        QCoro::waitFor(failureOf(client.sendMessage(DevServer::fixtureConvOpen, unpaired, false, {})));
    QVERIFY(failure);
    QVERIFY2(failure->message.startsWith(u"Text with an unpaired surrogate"), qPrintable(failure->message));
    QCOMPARE(failure->status, std::nullopt);
    QVERIFY(f.server.requests().isEmpty());
}

// An id has to stay one path segment whatever it contains. Characters with a meaning in URLs are
// escaped, and ids that escaping cannot help are refused before a request is made.
void TestApiCore::hostileIds_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("rawPath"); // empty: no request may be made

    const auto row = [](const char* tag, bool admin, const char* id, const char* path) {
        QTest::newRow(tag) << admin << QString::fromUtf8(id) << QByteArray(path);
    };
    row("ordinary", false, "conv-open_2.x~", "/v1/agent/conversations/conv-open_2.x~/close");
    // Each "/" becomes %2F, so the id neither adds segments nor climbs out of "conversations".
    row("slashes", false, "../../admin/agents", "/v1/agent/conversations/..%2F..%2Fadmin%2Fagents/close");
    row("query", false, "x?assignee=me", "/v1/agent/conversations/x%3Fassignee%3Dme/close");
    row("fragment", false, "x#y", "/v1/agent/conversations/x%23y/close");
    // The percent sign itself is escaped, "%2F" becoming "%252F", so that decoding once gives back
    // the id and not a slash.
    row("percent escapes", false, "x%2F..%2Fy", "/v1/agent/conversations/x%252F..%252Fy/close");
    row("space and accent", false, "\xC3\xA9 x", "/v1/agent/conversations/%C3%A9%20x/close");
    // Dots need no escaping in a URL, so "." and ".." would still be taken as path steps, and an
    // empty id would leave an empty segment. These are refused instead.
    row("dot dot", false, "..", "");
    row("dot", false, ".", "");
    row("empty", false, "", "");
    row("admin: slashes", true, "c1/../../products", "/v1/admin/canned/c1%2F..%2F..%2Fproducts");
    row("admin: dot dot", true, "..", "");
}

void TestApiCore::hostileIds()
{
    QFETCH(bool, admin);
    QFETCH(QString, id);
    QFETCH(QByteArray, rawPath);

    ApiFixture f;
    const APIClient client = f.adminClient();
    const Failure failure = QCoro::waitFor(admin ? failureOf(client.adminDeleteCanned(id))
                                                 : failureOf(client.closeConversation(id)));
    if (rawPath.isEmpty()) {
        QCOMPARE(failure, invalidURL);
        QVERIFY(f.server.requests().isEmpty());
        return;
    }
    const std::optional<RecordedRequest> request = f.server.lastRequest();
    QVERIFY(request);
    QCOMPARE(request->rawPath, rawPath);
    QVERIFY(!request->hasQuery);
    // Segments count from 0: "v1", "agent", "conversations", then the id, or "v1", "admin",
    // "canned", then the id. Decoding has to give back exactly the text passed in.
    QCOMPARE(request->pathSegments().at(3), id);
}

// Each value contains characters that mean something in a query. The second would turn into an
// extra "status" item if "&" were sent as it is, and "100%25 sure" must not come back as "100%
// sure".
void TestApiCore::hostileQueryValues_data()
{
    QTest::addColumn<QString>("email");
    QTest::newRow("plus address") << QStringLiteral("ann+shop@example.com");
    QTest::newRow("added item") << QStringLiteral("ann@example.com&status=closed");
    QTest::newRow("equals") << QStringLiteral("a=b");
    QTest::newRow("fragment") << QStringLiteral("ann#x");
    QTest::newRow("percent") << QStringLiteral("100%25 sure");
    QTest::newRow("space and accents") << QStringLiteral(" zoë @example.com");
}

void TestApiCore::hostileQueryValues()
{
    QFETCH(QString, email);
    ApiFixture f;
    QCoro::waitFor(failureOf(f.agentClient().visitorConversations(email)));
    const std::optional<RecordedRequest> request = f.server.lastRequest();
    QVERIFY(request);
    QCOMPARE(request->decodedQuery(), (QueryPairs{{QStringLiteral("email"), email}}));
    // Form decoding reads "+" as a space while plain URL decoding does not. Sending %2B and %20
    // gives the same value under both.
    QVERIFY(!request->rawQuery.contains('+'));
    QVERIFY(!request->rawQuery.contains(' '));
}

// Supplies a QCoreApplication, whose event loop the sockets and timers need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestApiCore)
#include "tst_api_core.moc"
