/*
 * Checks the socket client's URL building and backoff arithmetic directly, then runs live clients
 * against local servers and compares what they report. A harness turns the client's callbacks into
 * lines of text, so the order of connects, losses and events is part of what each test expects.
 * The client counts as up only once a pong or a frame has arrived, not when the handshake ends,
 * and many of the tests rest on that difference. Waiting is done with the QTRY macros, which keep
 * the event loop turning so that sockets and timers can progress.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include "devserver/DevServer.h"
#include "server/SocketClient.h"
#include "server/SocketKeepAlive.h"
#include "support/Waiting.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace {

constexpr int patience = 20000; // ms; generous for sanitizer builds under parallel load
// The values are the ping interval, the base of the reconnection delay and the time allowed for
// the handshake. With a base of 20 ms, the first retries come after 20, 40 and 80 ms.
constexpr SocketTimings fast{30ms, 20ms, 10s};

// A client whose callbacks write one line each into `log`: "up", "down <attempt>", "event <type>".
struct Harness {
    // The callbacks hold this object's address, so a harness has to stay where it was built.
    explicit Harness(SocketTimings timings = fast) : client(timings)
    {
        client.onConnectionChange = [this](bool up) {
            // The attempt number is read while the loss is being reported, before the failure is
            // counted: a first failure logs "down 0" and the next one "down 1".
            log << (up ? QStringLiteral("up") : QStringLiteral("down %1").arg(client.attempt()));
        };
        client.onEvent = [this](const SocketEvent& event) { log << QStringLiteral("event ") + event.type; };
        // Called for frames sent while disconnected too, so `sent` can hold more than the server
        // receives.
        client.onSend = [this](const QString& text) { sent << text; };
    }

    // Connections are children of the client. A replaced one may linger for a while, which is why
    // tests wait for this count to fall to 1.
    qsizetype connections() const { return client.findChildren<QWebSocket*>().size(); }

    SocketClient client;
    QStringList log;
    QStringList sent;
};

// Accepts TCP connections and never answers the upgrade; keeps them open.
struct SilentServer {
    SilentServer()
    {
        // No port is given, so the system picks a free one; baseUrl() is meaningful only after
        // this call.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is drained each
            // time.
            while (QTcpSocket* socket = server.nextPendingConnection())
                held.append(socket);
        });
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }
    QTcpServer server;
    QList<QTcpSocket*> held; // children of the server
};

struct Server {
    // Seeding comes first, because the token belongs to an agent of the fixture.
    Server()
    {
        server.seedFixture();
        server.listen();
        token = server.tokenFor(DevServer::fixtureAgentId);
    }
    DevServer server;
    QString token;
};

} // namespace

// The class has no members: each test builds its own server and client, so no connection or log
// carries over from one to the next.
class TestSocket : public QObject {
    Q_OBJECT
private slots:
    void socketURL_data();
    void socketURL();
    void reconnectDelay_data();
    void reconnectDelay();
    void disconnectBeforeConnecting();
    void firstPongIsTheSignOfLife();
    void tokenArrivesIntact_data();
    void tokenArrivesIntact();
    void framesAreSignsOfLife_data();
    void framesAreSignsOfLife();
    void reconnectsAfterLoss_data();
    void reconnectsAfterLoss();
    void oversizedMessageClosesAndReconnects();
    void keepAliveOnTheConnection_data();
    void keepAliveOnTheConnection();
    void unansweredHandshakeFailsAndRetries();
    void connectWhileConnectedToAServerThatNeverAnswers();
    void goingAwayGivesNoReason_data();
    void goingAwayGivesNoReason();
    void frameResetsTheBackoff();
    void connectWhileConnected();
    void connectToAnInvalidURLChangesNothing();
    void connectWhileReconnectPending();
    void disconnectWhileReconnectPending();
    void framesGoToTheServerOnlyWhileConnected();
    void destroyedWithTasksPending_data();
    void destroyedWithTasksPending();
};

void TestSocket::socketURL_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("expected");

    // The base gives the host and port only; its path and query are replaced, so /api/v2?x=1
    // leaves no trace.
    QTest::newRow("https with port and path") << QUrl("https://chat.example.com:8443/api/v2?x=1") << "abc"
                                              << "wss://chat.example.com:8443/ws?token=abc";
    QTest::newRow("http without port") << QUrl("http://chat.example.com") << "abc"
                                       << "ws://chat.example.com/ws?token=abc";
    QTest::newRow("user info and fragment stay") << QUrl("https://me:pw@h.example/p#frag") << "t"
                                                 << "wss://me:pw@h.example/ws?token=t#frag";
    // The scheme is case-insensitive: an https base never downgrades the token to plain ws.
    QTest::newRow("capital scheme") << QUrl("HTTPS://h.example") << "t"
                                    << "wss://h.example/ws?token=t";
    // Just https turns into wss; a scheme of another kind ends up as plain ws.
    QTest::newRow("other scheme") << QUrl("ftp://h.example") << "t"
                                  << "ws://h.example/ws?token=t";
    // Every delimiter is escaped. A bare & would start a second parameter, a bare # would start
    // the fragment, and a bare + could be read back as a space.
    QTest::newRow("token that could split the query")
        << QUrl("http://h.example") << "a&b=c+d #%/?"
        << "ws://h.example/ws?token=a%26b%3Dc%2Bd%20%23%25%2F%3F";
    QTest::newRow("non-ASCII token") << QUrl("http://h.example") << QString::fromUtf8("t\xc3\xb6k")
                                     << "ws://h.example/ws?token=t%C3%B6k";
    QTest::newRow("empty token") << QUrl("http://h.example") << ""
                                 << "ws://h.example/ws?token=";
    // The null string in the last column stands for "no URL": socketURL() returns an empty
    // optional.
    QTest::newRow("not a URL") << QUrl() << "t" << QString();
    // A token that no header could carry is refused here too.
    QTest::newRow("token with line feed") << QUrl("http://h.example") << "a\nb" << QString();
    QTest::newRow("token with carriage return") << QUrl("http://h.example") << "a\rb" << QString();
    // The literal carries its length, so the NUL stays inside the token; built from a plain C
    // string, the token would end at "a".
    QTest::newRow("token with NUL") << QUrl("http://h.example") << QString(u"a\0b"_qs) << QString();
}

void TestSocket::socketURL()
{
    QFETCH(QUrl, base);
    QFETCH(QString, token);
    QFETCH(QString, expected);
    const std::optional<QUrl> url = SocketClient::socketURL(base, token);
    // Fully encoded output keeps the escapes as they go over the wire; the default form decodes
    // some of them and would hide a difference.
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), expected);
}

void TestSocket::reconnectDelay_data()
{
    QTest::addColumn<qint64>("attempt");
    QTest::addColumn<qint64>("seconds");
    // The delay doubles from 1 and stops at 30: attempt 5 gives 16, and attempt 6 would give 32
    // but is held at 30.
    const qint64 expected[] = {1, 2, 4, 8, 16, 30, 30};
    for (qint64 attempt = 1; attempt <= 7; ++attempt)
        QTest::addRow("attempt %lld", attempt) << attempt << expected[attempt - 1];
    // Doubling this many times would overflow any integer type, so the limit has to take effect
    // before the power is worked out.
    QTest::newRow("very far along") << qint64(1'000'000) << qint64(30);
}

void TestSocket::reconnectDelay()
{
    QFETCH(qint64, attempt);
    QFETCH(qint64, seconds);
    QCOMPARE(SocketClient::reconnectDelay(attempt, 1s), std::chrono::milliseconds(seconds * 1000));
    // The limit scales with the base: attempt 6 gives 30 times 20 ms, which is 600 ms, not 30
    // seconds.
    QCOMPARE(SocketClient::reconnectDelay(attempt, 20ms), std::chrono::milliseconds(seconds * 20));
}

void TestSocket::disconnectBeforeConnecting()
{
    Harness h;
    // There is nothing to close, yet the loss is reported, and before the call returns: no event
    // loop runs between this line and the checks.
    h.client.disconnect();
    QCOMPARE(h.log, QStringList{"down 0"});
    QCOMPARE(h.client.state(), SocketClient::State::Closed);
}

void TestSocket::firstPongIsTheSignOfLife()
{
    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    // Holds as soon as connect() returns, before any network traffic has been handled.
    QCOMPARE(h.client.state(), SocketClient::State::Connecting);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);
    QCOMPARE(h.client.state(), SocketClient::State::Connected);

    const std::optional<RecordedRequest> upgrade = s.server.lastRequest();
    QVERIFY(upgrade);
    QCOMPARE(upgrade->path, QStringLiteral("/ws"));
    QCOMPARE(upgrade->queryValue("token"), std::optional(s.token));

    // Later pings are answered too, but only the first pong counts.
    QSignalSpy pongs(h.client.findChild<QWebSocket*>(), &QWebSocket::pong);
    // The spy was attached after "up" was logged, so both of these pongs are later ones; the log
    // must still hold a single line.
    QTRY_VERIFY_WITH_TIMEOUT(pongs.count() >= 2, patience);
    QCOMPARE(h.log, QStringList{"up"});
}

void TestSocket::tokenArrivesIntact_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("query delimiters") << "a&b=c+d #%/?;";
    QTest::newRow("non-ASCII") << QString::fromUtf8("t\xc3\xb6k\xe2\x82\xac");
}

void TestSocket::tokenArrivesIntact()
{
    QFETCH(QString, token);
    Server s;
    // The server must know the token before the client connects. It then accepts the client only
    // if the token decodes to exactly this text.
    s.server.setToken(token, DevServer::fixtureAgentId);
    Harness h;
    h.client.connect(s.server.baseUrl(), token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);
    QCOMPARE(s.server.lastRequest()->queryValue("token"), std::optional(token));
}

void TestSocket::framesAreSignsOfLife_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QStringList>("expected");

    // A frame that cannot be read still proves that the connection lives, so it logs "up" but no
    // event.
    const QStringList skipped{"up"};
    QTest::newRow("event") << QByteArray(R"({"type":"typing","conversationId":"c1","from":"visitor"})")
                           << false << QStringList{"up", "event typing"};
    QTest::newRow("unknown type still reads")
        << QByteArray(R"({"type":"later","extra":{"a":1}})") << false << QStringList{"up", "event later"};
    // A binary frame is parsed just like a text frame.
    QTest::newRow("binary event") << QByteArray(R"({"type":"read","conversationId":"c1","by":"visitor"})")
                                  << true << QStringList{"up", "event read"};
    QTest::newRow("not JSON") << QByteArray("hello") << false << skipped;
    QTest::newRow("empty") << QByteArray("") << false << skipped;
    QTest::newRow("no type") << QByteArray(R"({"conversationId":"c1"})") << false << skipped;
    QTest::newRow("number as type") << QByteArray(R"({"type":5})") << false << skipped;
    QTest::newRow("array") << QByteArray(R"([{"type":"message"}])") << false << skipped;
    // One unreadable entry in the list discards the whole event, not just that entry.
    QTest::newRow("malformed viewer")
        << QByteArray(R"({"type":"viewers","conversationId":"c1","agents":[{"id":"a1"}]})") << false
        << skipped;
    QTest::newRow("bad timestamp")
        << QByteArray(R"({"type":"read","conversationId":"c1","by":"visitor","at":"yesterday"})") << false
        << skipped;
}

void TestSocket::framesAreSignsOfLife()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, binary);
    QFETCH(QStringList, expected);

    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);
    // Drops the "up" of the first pong, so that the log holds only what the frames below cause.
    h.log.clear();

    if (binary)
        s.server.pushBinaryFrame(frame);
    else
        s.server.pushFrame(frame);
    // Frames arrive in order, so once the sentinel is logged the frame before it has been dealt
    // with. That is how a row can show that no event came.
    s.server.pushFrame(R"({"type":"sentinel"})");
    QTRY_VERIFY_WITH_TIMEOUT(h.log.contains("event sentinel"), patience);
    // Each frame logs "up" ahead of its event. For "hello" the whole log is "up", "up", "event
    // sentinel": one line for the bad frame and two for the sentinel.
    QCOMPARE(h.log, expected + QStringList({"up", "event sentinel"}));
}

void TestSocket::reconnectsAfterLoss_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("dropped") << true;
    QTest::newRow("closed by the server") << false;
}

void TestSocket::reconnectsAfterLoss()
{
    QFETCH(bool, drop);
    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);

    // One way cuts the connection without a closing handshake, the other closes it properly; the
    // client has to treat both as a loss.
    if (drop)
        s.server.dropSockets();
    else
        s.server.closeSockets();
    QTRY_COMPARE_WITH_TIMEOUT(h.log, (QStringList{"up", "down 0", "up"}), patience);
    QCOMPARE(s.server.socketConnectionsTotal(), 2);
    // The loss raised the counter to 1, and the sign of life on the new connection set it back.
    QCOMPARE(h.client.attempt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.connections(), 1, patience); // the lost connection is not kept
}

void TestSocket::oversizedMessageClosesAndReconnects()
{
    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);

    // One byte over the limit is enough. The log then shows no extra "up", so an oversized message
    // does not count as a sign of life.
    s.server.pushFrame(QByteArray(qsizetype(SocketClient::maxMessageSize) + 1, ' '));
    QTRY_COMPARE_WITH_TIMEOUT(h.log, (QStringList{"up", "down 0", "up"}), patience);
    QCOMPARE(s.server.socketConnectionsTotal(), 2);
}

void TestSocket::keepAliveOnTheConnection_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("open") << true;
    QTest::newRow("handshake unanswered") << false;
}

void TestSocket::keepAliveOnTheConnection()
{
    QFETCH(bool, answered);
    Server s;
    SilentServer silent;
    Harness h;
    // Both servers are running, but the client talks to one of them. The silent one leaves it in
    // the handshake, where the options must already be set.
    h.client.connect(answered ? s.server.baseUrl() : silent.baseUrl(), s.token);
    if (answered)
        QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);
    else
        QTRY_COMPARE_WITH_TIMEOUT(silent.held.size(), 1, patience);
    // QWebSocket does not expose its TCP socket, so it is looked up among the child objects.
    auto* transport = h.client.findChild<QWebSocket*>()->findChild<QAbstractSocket*>();
    QVERIFY(transport);
    const int fd = int(transport->socketDescriptor());
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        // A failed query gives -1, which cannot pass for an option that is set.
        return getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
    };
    // Only this option is waited for. The ones below are compared at once, so the client has to
    // set them all in the same go.
    QTRY_COMPARE_WITH_TIMEOUT(option(SOL_SOCKET, SO_KEEPALIVE), 1, patience);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), int(SocketKeepAlive::idle.count()));
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), int(SocketKeepAlive::interval.count()));
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), SocketKeepAlive::probes);
    // The kernel takes this value in milliseconds but the idle time and interval in seconds.
    // count() passes bare numbers, so the constants' duration types must match those units.
    QCOMPARE(option(IPPROTO_TCP, TCP_USER_TIMEOUT), int(SocketKeepAlive::unacknowledged.count()));
    // About a minute for a silent dead peer.
    QVERIFY(SocketKeepAlive::idle + SocketKeepAlive::interval * SocketKeepAlive::probes <= 70s);
    QCOMPARE(h.client.state(), answered ? SocketClient::State::Connected : SocketClient::State::Connecting);
}

// A server that takes the connection and never answers the upgrade: the handshake fails once its
// time is up, and the client reconnects with the usual backoff.
void TestSocket::unansweredHandshakeFailsAndRetries()
{
    SilentServer silent;
    // The handshake is given up after 100 ms, so three attempts with the pauses of 20 and 40 ms
    // between them take well under a second.
    Harness h({30ms, 20ms, 100ms});
    h.client.connect(silent.baseUrl(), QStringLiteral("t"));
    QCOMPARE(h.client.state(), SocketClient::State::Connecting);
    // The client's log and the server's accepted connections grow separately, so both are waited
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(h.log.size() >= 3 && silent.held.size() >= 3, patience);
    QCOMPARE(h.log.mid(0, 3), (QStringList{"down 0", "down 1", "down 2"}));
    // Each attempt is given up on the client's side: the server sees it go.
    QTRY_VERIFY_WITH_TIMEOUT(silent.held.first()->state() == QAbstractSocket::UnconnectedState, patience);
}

// A set-up run again while connected replaces the connection; until the new one answers there is
// no open connection, and that is what is reported.
void TestSocket::connectWhileConnectedToAServerThatNeverAnswers()
{
    Server s;
    SilentServer silent;
    Harness h({30ms, 20ms, 100ms});
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);

    h.client.connect(silent.baseUrl(), s.token);
    // Compared without waiting: connect() reports the loss of the old connection before it
    // returns.
    QCOMPARE(h.log, (QStringList{"up", "down 0"}));
    QTRY_VERIFY_WITH_TIMEOUT(h.log.size() >= 4, patience);
    // A pong still on its way from the replaced connection must not be reported as the new one
    // being up.
    QVERIFY(!h.log.mid(1).contains("up"));
    // The first "down 0" is the replaced connection, the second is the first failed handshake, and
    // "down 1" is the retry after it.
    QCOMPARE(h.log.mid(1, 3), (QStringList{"down 0", "down 0", "down 1"}));
}

void TestSocket::goingAwayGivesNoReason_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("client released") << u"release"_qs;
    QTest::newRow("disconnected") << u"disconnect"_qs;
    QTest::newRow("replaced") << u"connect"_qs;
}

// Every close the client makes is "going away", with no reason text.
void TestSocket::goingAwayGivesNoReason()
{
    QFETCH(QString, how);
    Server s;
    // Held by pointer so that one row can destroy the client while it is connected.
    auto client = std::make_unique<SocketClient>(fast);
    client->connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), SocketClient::State::Connected, patience);

    if (how == QLatin1String("release"))
        client.reset();
    else if (how == QLatin1String("disconnect"))
        client->disconnect();
    else
        client->connect(s.server.baseUrl(), s.token);
    QTRY_VERIFY_WITH_TIMEOUT(!s.server.socketCloses().isEmpty(), patience);
    // 1001 is the WebSocket status code for "going away". The first close is the one checked,
    // which in the replaced row belongs to the old connection.
    QCOMPARE(s.server.socketCloses().first(), (QPair<int, QString>(1001, QString())));
}

void TestSocket::frameResetsTheBackoff()
{
    Server s;
    Harness h;
    // Refused connections push the attempt counter up, so that there is a backoff to reset later.
    s.server.setAcceptSockets(false);
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_VERIFY_WITH_TIMEOUT(h.log.size() >= 3, patience);
    QCOMPARE(h.log.mid(0, 3), (QStringList{"down 0", "down 1", "down 2"}));

    // The server stops reading, so no pong comes: only a frame can show the connection lives.
    s.server.setSocketsStalled(true);
    // The stall has to be set before this: otherwise a retry could connect and get its pong first,
    // and the frame would prove nothing.
    s.server.setAcceptSockets(true);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.socketCount(), 1, patience);
    // The socket is open on the server, yet the client has not reported it and the counter still
    // stands at 3 or more: a finished handshake alone resets nothing.
    QVERIFY(!h.log.contains("up"));
    QVERIFY(h.client.attempt() >= 3);

    h.log.clear();
    s.server.pushFrame("not json");
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);
    QCOMPARE(h.client.attempt(), 0);

    s.server.dropSockets();
    QTRY_VERIFY_WITH_TIMEOUT(h.log.size() >= 2, patience);
    // "down 0" shows that the next loss starts again from the shortest delay.
    QCOMPARE(h.log.mid(0, 2), (QStringList{"up", "down 0"}));
}

void TestSocket::connectWhileConnected()
{
    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);

    // The old connection closes at once; the new one is reported when it answers.
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, (QStringList{"up", "down 0", "up"}), patience);
    // Once the old connection is gone on both ends, it has had every chance to report.
    QTRY_COMPARE_WITH_TIMEOUT(h.connections(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.socketCount(), 1, patience);
    QCOMPARE(s.server.socketConnectionsTotal(), 2);
    QCOMPARE(h.log, (QStringList{"up", "down 0", "up"}));
    QCOMPARE(h.client.state(), SocketClient::State::Connected);
}

void TestSocket::connectToAnInvalidURLChangesNothing()
{
    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);

    // An unusable address is refused before the running connection is touched, so the state and
    // the connection count hold at once.
    h.client.connect(QUrl(), s.token);
    QCOMPARE(h.client.state(), SocketClient::State::Connected);
    QCOMPARE(h.connections(), 1);
    s.server.pushFrame(R"({"type":"sentinel"})");
    // The second "up" comes from the sentinel frame and not from a reconnection; the server's
    // total of 1 confirms it.
    QTRY_COMPARE_WITH_TIMEOUT(h.log, (QStringList{"up", "up", "event sentinel"}), patience);
    QCOMPARE(s.server.socketConnectionsTotal(), 1);
}

void TestSocket::connectWhileReconnectPending()
{
    Server s;
    // The longer base of 300 ms leaves time to connect by hand before the pending retry is due.
    Harness h({30ms, 300ms, 10s});
    s.server.setAcceptSockets(false);
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.client.state(), SocketClient::State::Waiting, patience);

    s.server.setAcceptSockets(true);
    // A new connect() leaves the pending retry running, unlike disconnect(), which cancels it.
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.socketConnectionsTotal(), 1, patience);
    // The reconnection still pending replaces that connection with a fresh one.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.socketConnectionsTotal(), 2, patience);
    QTRY_COMPARE_WITH_TIMEOUT(s.server.socketCount(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(h.client.state(), SocketClient::State::Connected, patience);
}

void TestSocket::disconnectWhileReconnectPending()
{
    Server s;
    const SocketTimings timings{30ms, 50ms, 10s};
    Harness h(timings);
    s.server.setAcceptSockets(false);
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.client.state(), SocketClient::State::Waiting, patience);
    // Asked before disconnecting, while the counter still belongs to the pending retry. After one
    // failure it is 1, which gives 50 ms.
    const auto pending = SocketClient::reconnectDelay(h.client.attempt(), timings.reconnectBase);

    h.client.disconnect();
    // The server now accepts, so a retry that survived the disconnect would show up in its total.
    s.server.setAcceptSockets(true);
    // Had the pending reconnection run, the client would be opening by the end of its delay.
    const Outlast pastReconnect(pending);
    QVERIFY(pastReconnect.wait());
    QCOMPARE(s.server.socketConnectionsTotal(), 0);
    QCOMPARE(h.client.state(), SocketClient::State::Closed);
    QCOMPARE(h.log.last(), QStringLiteral("down 1"));
}

void TestSocket::framesGoToTheServerOnlyWhileConnected()
{
    Server s;
    Harness h;
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.log, QStringList{"up"}, patience);

    h.client.sendViewing(QStringLiteral("c1"));
    // The frame must have arrived before the disconnect below, or the close could overtake the
    // check.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.receivedFrames().size(), 1, patience);

    h.client.disconnect();
    h.client.sendRead(QStringLiteral("c2"));
    // The callback saw both frames, although the second was sent after the disconnect and had no
    // connection to go to.
    QCOMPARE(h.sent.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(h.sent.last().toUtf8()).object(),
             (QJsonObject{{"type", "read"}, {"conversationId", "c2"}}));

    // A frame sent on a new connection arrives; the one sent while disconnected never does.
    h.client.connect(s.server.baseUrl(), s.token);
    QTRY_COMPARE_WITH_TIMEOUT(h.client.state(), SocketClient::State::Connected, patience);
    h.client.sendTyping(QStringLiteral("c3"), QStringLiteral("hi"));
    QTRY_COMPARE_WITH_TIMEOUT(s.server.receivedFrames().size(), 2, patience);
    const QList<QByteArray> frames = s.server.receivedFrames();
    QCOMPARE(QString::fromUtf8(frames[0]), h.sent[0]);
    // The server's second frame is the client's third: the one sent while disconnected was dropped
    // and not queued for the next connection.
    QCOMPARE(QString::fromUtf8(frames[1]), h.sent[2]);
}

void TestSocket::destroyedWithTasksPending_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("connected") << true;
    QTest::newRow("waiting to reconnect") << false;
}

void TestSocket::destroyedWithTasksPending()
{
    QFETCH(bool, accept);
    Server s;
    s.server.setAcceptSockets(accept);
    auto h = std::make_unique<Harness>();
    h->client.connect(s.server.baseUrl(), s.token);
    const SocketClient::State awaited =
        accept ? SocketClient::State::Connected : SocketClient::State::Waiting;
    QTRY_COMPARE_WITH_TIMEOUT(h->client.state(), awaited, patience);
    // The client is asked for its counter here because it is gone after the reset. With one
    // failure behind it the retry is due after 20 ms, so the ping interval of 30 ms is the longer
    // wait.
    const auto latest = std::max(fast.pingInterval, SocketClient::reconnectDelay(h->client.attempt(), fast.reconnectBase));
    h.reset();
    // The ping and reconnection tasks wake, at once or at their deadline: they must find the
    // client gone.
    const Outlast woken(latest);
    QVERIFY(woken.wait());
    // The server has to see the connection go as well, so destroying the client must not leave its
    // socket open.
    QTRY_COMPARE_WITH_TIMEOUT(s.server.socketCount(), 0, patience);
}

// Runs the tests under a QCoreApplication: the sockets and timers need an event loop but no
// display.
QTEST_GUILESS_MAIN(TestSocket)
#include "tst_socket.moc"
