// The stand-in server's realtime socket, driven by Qt's own WebSocket client over loopback.
#include "devserver/DevServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace {

// A frame captured by QSignalSpy is a QVariant holding a QString. Text that is not a JSON object
// gives an empty object here, so the value() comparisons that follow report a mismatch.
QJsonObject parse(const QVariant& frame)
{
    return QJsonDocument::fromJson(frame.toString().toUtf8()).object();
}

} // namespace

class TestDevServerSocket : public QObject {
    Q_OBJECT

private:
    // Owned by hand: created in init() and deleted in cleanup(), so each data row starts with
    // fresh tokens, scripts, records and counters. Clients are locals of the test functions and
    // are gone before the server is deleted.
    DevServer* server = nullptr;

    QString token(const char* agentId) { return server->tokenFor(QString::fromLatin1(agentId)); }

private slots:
    void init()
    {
        server = new DevServer;
        // A failure here marks the test as failed and skips its body, so no test runs against a
        // server without a port.
        QVERIFY(server->listen());
        server->seedFixture();
    }

    void cleanup() { delete server; }

    void checksTheUpgrade_data()
    {
        // Qt Test builds the rows before init() runs, so there is no server to ask for a token
        // yet. Rows write AGENT instead, and the test replaces it once the fixture is seeded.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("acceptSockets");
        QTest::addColumn<int>("scriptedStatus"); // 0: none
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("knownToken");

        // query, path, accepting, scripted status, accepted, token known
        QTest::newRow("valid token") << "token=AGENT"
                                     << "/ws" << true << 0 << true << true;
        // Percent-decoding gives a+b&c=, the token the test registers. An unescaped & would end
        // the parameter early, so this row proves that the server decodes the value after
        // splitting the query.
        QTest::newRow("token with reserved characters") << "token=a%2Bb%26c%3D"
                                                        << "/ws" << true << 0 << true << true;
        QTest::newRow("unknown token") << "token=nope"
                                       << "/ws" << true << 0 << false << false;
        QTest::newRow("no token") << ""
                                  << "/ws" << true << 0 << false << false;
        // Refused for its path alone. The token is still looked up, so the recorded request
        // carries the agent's id.
        QTest::newRow("other path") << "token=AGENT"
                                    << "/socket" << true << 0 << false << true;
        QTest::newRow("not accepting") << "token=AGENT"
                                       << "/ws" << false << 0 << false << true;
        // Path, token and accept switch are all in order here, so the refusal can only come from
        // the scripted 500.
        QTest::newRow("scripted refusal") << "token=AGENT"
                                          << "/ws" << true << 500 << false << true;
    }

    void checksTheUpgrade()
    {
        QFETCH(QString, query);
        QFETCH(QString, path);
        QFETCH(bool, acceptSockets);
        QFETCH(int, scriptedStatus);
        QFETCH(bool, accepted);
        QFETCH(bool, knownToken);

        // Registered for every row but used only by the one with reserved characters. It belongs
        // to the fixture agent, so that row counts as a known token.
        server->setToken("a+b&c=", DevServer::fixtureAgentId);
        server->setAcceptSockets(acceptSockets);
        // A WebSocket upgrade starts as an HTTP GET, which is why a reply scripted for GET on /ws
        // can answer it.
        if (scriptedStatus) {
            ScriptedReply refusal;
            refusal.status = scriptedStatus;
            server->script("GET", "/ws", refusal);
        }
        QUrl url(QStringLiteral("ws://127.0.0.1:%1%2").arg(server->port()).arg(path));
        if (!query.isEmpty())
            url.setQuery(QString(query).replace("AGENT", token(DevServer::fixtureAgentId)));

        QWebSocket client;
        // Both spies have to exist before open(), or an early signal would be missed.
        QSignalSpy connected(&client, &QWebSocket::connected);
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        client.open(url);
        if (accepted) {
            QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);
        } else {
            // A refused client emits disconnected without ever having emitted connected. Waiting
            // for that signal first gives the two zero checks below their meaning: the attempt is
            // over, not still pending.
            QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
            QCOMPARE(connected.size(), 0);
            QCOMPARE(server->socketCount(), 0);
        }
        // Refused upgrades are recorded as well. value(0) gives a default record when the list is
        // empty, so a missing request shows up as a path mismatch and not as an out-of-range
        // access.
        const RecordedRequest handshake = server->requests().value(0);
        QCOMPARE(handshake.path, path);
        QCOMPARE(handshake.agentId.isEmpty(), !knownToken);
    }

    void framesTravelBothWays()
    {
        QWebSocket client;
        QSignalSpy texts(&client, &QWebSocket::textMessageReceived);
        QSignalSpy binaries(&client, &QWebSocket::binaryMessageReceived);
        QSignalSpy received(server, &DevServer::frameReceived);
        client.open(server->socketUrl(token(DevServer::fixtureAgentId)));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);

        // Text pushed this way goes out unchanged, without having to be JSON. The binary push
        // below carries valid JSON and must still arrive on the binary signal, so the frame kind
        // comes from the call and not from the content.
        server->pushFrame("not json");
        server->pushBinaryFrame(R"({"type":"read"})");
        server->pushEvent({{"type", "typing"}, {"conversationId", "conv-open"}});
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(binaries.size(), 1, 10000);
        QCOMPARE(texts[0][0].toString(), QString("not json"));
        // Events are compared by member, because the order in which the object is written does not
        // matter.
        QCOMPARE(parse(texts[1][0]).value("type"), QJsonValue("typing"));
        QCOMPARE(binaries[0][0].toByteArray(), QByteArray(R"({"type":"read"})"));

        client.sendTextMessage(R"({"type":"viewing","conversationId":null})");
        client.sendBinaryMessage("raw");
        // The client sends UTF-16 text and the server records its UTF-8 bytes: é becomes c3 a9.
        // Text and binary frames share one list in order of arrival.
        client.sendTextMessage(QString::fromUtf8("é"));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 10000);
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(server->receivedFrames(), (QList<QByteArray>{R"({"type":"viewing","conversationId":null})",
                                                              "raw", QByteArray("\xc3\xa9")}));
    }

    void dropAndCloseEndTheConnection_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("drop") << true;
        QTest::newRow("close") << false;
    }

    void dropAndCloseEndTheConnection()
    {
        QFETCH(bool, drop);

        QWebSocket client;
        QSignalSpy disconnected(&client, &QWebSocket::disconnected);
        QSignalSpy gone(server, &DevServer::socketDisconnected);
        client.open(server->socketUrl(token(DevServer::fixtureAgentId)));
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);
        if (drop)
            server->dropSockets();
        else
            server->closeSockets();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
        // Not polled: once socketDisconnected has been seen, the count must already have dropped.
        QCOMPARE(server->socketCount(), 0);
        // Only an orderly close has a close code to promise, so the drop row makes no claim about
        // it.
        if (!drop)
            QCOMPARE(client.closeCode(), QWebSocketProtocol::CloseCodeNormal);

        // The same client object connects again, which shows that ending the sockets leaves the
        // server accepting. The total counts both connections, 1 + 1 = 2, while the current count
        // is back at 1.
        client.open(server->socketUrl(token(DevServer::fixtureAgentId)));
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);
        QCOMPARE(server->socketConnectionsTotal(), 2);
    }

    void aStallHoldsPongsAndFrames()
    {
        QWebSocket client;
        QSignalSpy pongs(&client, &QWebSocket::pong);
        client.open(server->socketUrl(token(DevServer::fixtureAgentId)));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, 10000);
        // This first round trip proves that pongs normally arrive. Without it, silence during the
        // stall would show nothing.
        client.ping();
        QTRY_COMPARE_WITH_TIMEOUT(pongs.size(), 1, 10000);

        server->setSocketsStalled(true);
        client.ping();
        client.sendTextMessage("held");
        QTest::qWait(200); // nothing may arrive; there is no event to wait for
        QCOMPARE(pongs.size(), 1);
        QVERIFY(server->receivedFrames().isEmpty());

        // Lifting the stall must deliver what was held back, not discard it: the second pong
        // brings the count from 1 to 2, and the text frame is recorded at last.
        server->setSocketsStalled(false);
        QTRY_COMPARE_WITH_TIMEOUT(pongs.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(server->receivedFrames(), QList<QByteArray>{"held"}, 10000);
    }

    void relaysSignalsWhenAsked()
    {
        server->setRelaySignals(true);
        QWebSocket agent;
        QWebSocket admin;
        QSignalSpy agentEvents(&agent, &QWebSocket::textMessageReceived);
        QSignalSpy adminEvents(&admin, &QWebSocket::textMessageReceived);
        agent.open(server->socketUrl(token(DevServer::fixtureAgentId)));
        admin.open(server->socketUrl(token(DevServer::fixtureAdminId)));
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 2, 10000);
        // The server counts a socket before its client has read the handshake answer, and a
        // client drops what it is asked to send until then.
        QTRY_COMPARE_WITH_TIMEOUT(agent.state(), QAbstractSocket::ConnectedState, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(admin.state(), QAbstractSocket::ConnectedState, 10000);

        // Viewing a conversation makes the server send a viewers event to both sockets, the
        // sender's included.
        agent.sendTextMessage(R"({"type":"viewing","conversationId":"conv-open"})");
        QTRY_COMPARE_WITH_TIMEOUT(adminEvents.size(), 1, 10000);
        const QJsonObject viewers = parse(adminEvents[0][0]);
        QCOMPARE(viewers.value("type"), QJsonValue("viewers"));
        QCOMPARE(viewers.value("agents"),
                 QJsonValue(QJsonArray{QJsonObject{{"id", "agent-bo"}, {"name", "Bo Chen"}}}));

        agent.sendTextMessage(R"({"type":"typing","conversationId":"conv-open","preview":"Hel"})");
        agent.sendTextMessage(R"({"type":"read","conversationId":"conv-open"})");
        // Three in all: the viewers event, then typing, then read. Typing is relayed with the
        // sender's display name, read with the sender's id under "by".
        QTRY_COMPARE_WITH_TIMEOUT(adminEvents.size(), 3, 10000);
        QCOMPARE(parse(adminEvents[1][0]).value("agentName"), QJsonValue("Bo Chen"));
        QCOMPARE(parse(adminEvents[2][0]).value("by"), QJsonValue("agent-bo"));
        // The read frame also changes the stored conversation, not just the other agents' screens.
        QCOMPARE(server->conversation("conv-open")->value("agentUnread"), QJsonValue(0));
        QCOMPARE(agentEvents.size(), 1); // its own viewers event only: typing and read go to the others

        // Closing the socket ends the viewing, although the agent never sent a frame saying so.
        // The admin learns it from a viewers event with an empty list.
        agent.close();
        QTRY_COMPARE_WITH_TIMEOUT(adminEvents.size(), 4, 10000);
        QCOMPARE(parse(adminEvents[3][0]).value("agents"), QJsonValue(QJsonArray{}));
    }

    void aVisitorMessageIsStoredAndPushed()
    {
        QWebSocket client;
        QSignalSpy events(&client, &QWebSocket::textMessageReceived);
        client.open(server->socketUrl(token(DevServer::fixtureAgentId)));
        // The server's side is enough to wait for here, because this client only receives.
        QTRY_COMPARE_WITH_TIMEOUT(server->socketCount(), 1, 10000);

        const QJsonObject message = server->postVisitorMessage("conv-open", "Still waiting");
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 10000);
        QCOMPARE(parse(events[0][0]).value("message").toObject(), message);
        // The 3 includes what the fixture had already counted as unread, so it moves if the seeded
        // conversation changes.
        QCOMPARE(server->conversation("conv-open")->value("agentUnread"), QJsonValue(3));
        QCOMPARE(server->conversation("conv-open")->value("lastMessagePreview"), QJsonValue("Still waiting"));
    }
};

// The sockets need an application object and its event loop, which this main provides.
QTEST_MAIN(TestDevServerSocket)
#include "tst_devserver_socket.moc"
