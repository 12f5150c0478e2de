/*
 * Checks how messages get into a Session's per-conversation lists: by sending, by an echo over the
 * socket, by a direct append and after an upload. These paths can deliver the same message more
 * than once, so the tests look for one entry per id in a conversation, whatever the order of
 * arrival. They also check what sending puts on the wire, and which typing and draft marks an
 * incoming message ends.
 */
#include "SessionHarness.h"

#include <QSignalSpy>

namespace {

// A message in the server's JSON form. The agentId key is left out when no id is given, instead of
// being sent empty. The fixed time makes repeated builds equal.
QJsonObject messageJson(const QString& id, const QString& conversationId, const QString& sender,
                        const QString& body, const QString& agentId = {})
{
    QJsonObject m{{"_id", id},
                  {"conversationId", conversationId},
                  {"sender", sender},
                  {"body", body},
                  {"createdAt", "2024-05-01T12:00:00Z"}};
    if (!agentId.isEmpty())
        m.insert("agentId", agentId);
    return m;
}

Message message(const QString& id, MessageSender sender, std::optional<QString> agentId = std::nullopt)
{
    Message m;
    m.id = id;
    m.conversationId = "elsewhere"; // append files by its argument, never by this
    m.sender = sender;
    m.agentId = std::move(agentId);
    m.body = "text";
    return m;
}

// Counts by id alone, so a duplicate is found even if its other fields differ.
qsizetype countOf(const QList<Message>& list, const QString& id)
{
    return std::ranges::count(list, id, &Message::id);
}

} // namespace

class TestSessionMessages : public QObject {
    Q_OBJECT
private slots:
    void sendPostsTrimmedBody_data();
    void sendPostsTrimmedBody();
    void sendFailureShowsBanner();
    void sendAndEchoListOnce_data();
    void sendAndEchoListOnce();
    void appendEndsStalePresence_data();
    void appendEndsStalePresence();
    void uploadedMessageGoesWhereItWasUploaded();
};

void TestSessionMessages::sendPostsTrimmedBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("note");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<QJsonObject>("sent"); // empty: no request
    // White space goes from both ends, while the line break and the space inside the text stay.
    // The mention is dropped because this is a reply and not a note.
    QTest::newRow("reply drops mentions")
        << " \t hello\n world \n"
        << false << QStringList{"agent-admin"} << QJsonObject{{"body", "hello\n world"}};
    // For a note the mentions go out as given: the repeated id is not removed.
    QTest::newRow("note with mentions")
        << "@Ada Park look" << true << QStringList{"agent-admin", "agent-admin"}
        << QJsonObject{{"body", "@Ada Park look"},
                       {"note", true},
                       {"mentions", QJsonArray{"agent-admin", "agent-admin"}}};
    // With no mentions the key is absent, not an empty array.
    QTest::newRow("note without mentions")
        << "mind this" << true << QStringList{} << QJsonObject{{"body", "mind this"}, {"note", true}};
    // Trimming covers Unicode white space as well: the line separator and no-break space in front,
    // the ideographic space and next-line character behind.
    QTest::newRow("unicode line and space separators")
        << QString::fromUtf8("\u2028\u00a0hi\u3000\u0085") << false << QStringList{}
        << QJsonObject{{"body", "hi"}};
    // Nothing is left after trimming, so sending returns false without a request and without a
    // banner.
    QTest::newRow("only white space") << " \n\r\t\u2029 " << false << QStringList{} << QJsonObject{};
}

void TestSessionMessages::sendPostsTrimmedBody()
{
    QFETCH(QString, body);
    QFETCH(bool, note);
    QFETCH(QStringList, mentions);
    QFETCH(QJsonObject, sent);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    const auto previewBefore = h.listed("conv-open")->lastMessagePreview;
    // Removes what signing in recorded, so the counts below cover the send alone.
    h.server.clearRequests();
    QSignalSpy banner(&s, &Session::bannerChanged);

    const bool taken = QCoro::waitFor(s.sendMessage("conv-open", body, note, mentions));

    QVERIFY(banner.isEmpty());
    QCOMPARE(taken, !sent.isEmpty());
    if (sent.isEmpty()) {
        QVERIFY(h.server.requests().isEmpty());
        QVERIFY(!s.messages().contains("conv-open"));
        return;
    }
    QCOMPARE(h.server.requests().size(), 1);
    const RecordedRequest request = h.server.requests().first();
    QCOMPARE(request.path, "/v1/agent/conversations/conv-open/messages");
    QCOMPARE(request.json().toObject(), sent);
    // Never loaded: the list holds just the returned message.
    const QList<Message> listed = s.messages().value("conv-open");
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.last().body, sent.value("body").toString());
    // The reply to a send adds the message to its list but leaves the conversation's preview
    // alone. The preview follows when the echo comes over the socket, as sendAndEchoListOnce
    // checks.
    QCOMPARE(h.listed("conv-open")->lastMessagePreview, previewBefore);

    // A list started by a send must not pass for a loaded one: loading still brings in the whole
    // conversation, and the sent message is not there twice.
    QCoro::waitFor(s.loadConversation("conv-open"));
    QCOMPARE(s.messages().value("conv-open").size(), h.server.messages("conv-open").size());
}

void TestSessionMessages::sendFailureShowsBanner()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn());
    Session& s = *h.session;
    h.server.script("POST", "/v1/agent/conversations/*/messages", scripted(500, R"({"error":"Boom"})"));
    QSignalSpy messages(&s, &Session::messagesChanged);
    QVERIFY(!QCoro::waitFor(s.sendMessage("conv-open", "hello", false, {})));
    // The banner shows the server's own error text. Nothing is added to the list, as a message
    // appears there only once the server has accepted it.
    QCOMPARE(s.banner(), std::optional<QString>("Boom"));
    QVERIFY(messages.isEmpty());
}

void TestSessionMessages::sendAndEchoListOnce_data()
{
    QTest::addColumn<bool>("echoFirst");
    QTest::newRow("reply first") << false;
    QTest::newRow("echo first") << true;
}

void TestSessionMessages::sendAndEchoListOnce()
{
    QFETCH(bool, echoFirst);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // The reply and the echo carry the same message with the same id, which is what lets the
    // session recognise the second one.
    const QJsonObject sent = messageJson("m-sent", "conv-open", "agent", "On it", DevServer::fixtureAgentId);
    const QJsonObject echo{{"type", "message"}, {"conversationId", "conv-open"}, {"message", sent}};
    // The 400 ms delay lets the echo overtake the reply in the "echo first" row; otherwise the
    // reply comes at once.
    h.server.script(
        "POST", "/v1/agent/conversations/conv-open/messages",
        scripted(200, QJsonDocument(QJsonObject{{"message", sent}}).toJson(), echoFirst ? 400 : 0));

    const auto done = inBackground(s.sendMessage("conv-open", "On it", false, {}));
    if (echoFirst) {
        QVERIFY(h.push({echo}));
        // Proves that the echo really came first. Had the send already finished, this row would
        // repeat the other one.
        QVERIFY(!*done);
        QCOMPARE(countOf(s.messages().value("conv-open"), "m-sent"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(h.push({echo}));
    }
    QCOMPARE(countOf(s.messages().value("conv-open"), "m-sent"), 1);
    QCOMPARE(s.messages().value("conv-open").size(), 1);
    // The preview is the same in both orders, since the echo updates it even when the reply has
    // already listed the message.
    QCOMPARE(h.listed("conv-open")->lastMessagePreview, std::optional<QString>("On it"));
}

void TestSessionMessages::appendEndsStalePresence_data()
{
    QTest::addColumn<Message>("incoming");
    QTest::addColumn<bool>("alreadyListed");
    QTest::addColumn<bool>("typingLeft");
    QTest::addColumn<bool>("previewLeft");
    QTest::addColumn<bool>("draftLeft");
    // The visitor's message replaces what they were typing, so both the typing mark and the
    // preview go. The teammate's draft is still being written and stays.
    QTest::newRow("visitor") << message("m1", MessageSender::Visitor) << false << false << false << true;
    // A repeated message must have no effect: the visitor may have started typing again since it
    // first came in.
    QTest::newRow("visitor, already listed")
        << message("m1", MessageSender::Visitor) << true << true << true << true;
    QTest::newRow("note by the drafting teammate")
        << message("m1", MessageSender::Note, "agent-a") << false << true << true << false;
    QTest::newRow("reply by the drafting teammate")
        << message("m1", MessageSender::Agent, "agent-a") << false << true << true << false;
    // The draft belongs to agent-a, so a message by agent-b does not end it. Neither does one
    // without an agent id, in the next row.
    QTest::newRow("reply by another teammate")
        << message("m1", MessageSender::Agent, "agent-b") << false << true << true << true;
    QTest::newRow("reply without agent")
        << message("m1", MessageSender::Agent) << false << true << true << true;
    QTest::newRow("system") << message("m1", MessageSender::System) << false << true << true << true;
}

void TestSessionMessages::appendEndsStalePresence()
{
    QFETCH(Message, incoming);
    QFETCH(bool, alreadyListed);
    QFETCH(bool, typingLeft);
    QFETCH(bool, previewLeft);
    QFETCH(bool, draftLeft);
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    // Done before the marks are set, so this first append cannot clear them and what the second
    // one does is all that is measured.
    if (alreadyListed)
        s.append(incoming, "c1");
    s.markTyping("c1");
    s.markPreview("c1", "typed so far");
    s.markAgentPreview("c1", {"agent-a", "Ann", "draft"});
    QSignalSpy messages(&s, &Session::messagesChanged);

    s.append(incoming, "c1");

    QCOMPARE(messages.count(), alreadyListed ? 0 : 1);
    QCOMPARE(s.messages().value("c1").size(), 1);
    // The messages name "elsewhere" as their conversation, so an entry there would mean that
    // append used the message's field and not its argument.
    QVERIFY(!s.messages().contains("elsewhere"));
    QCOMPARE(s.typingConversations().contains("c1"), typingLeft);
    QCOMPARE(s.typingPreviews().contains("c1"), previewLeft);
    QCOMPARE(s.agentPreviews().contains("c1"), draftLeft);
}

void TestSessionMessages::uploadedMessageGoesWhereItWasUploaded()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    // Another conversation is selected while the upload belongs to c1, as when the agent moves on
    // before it finishes. The message must not follow the selection.
    s.setSelectedConversationId("c2");
    const Message uploaded = message("m-file", MessageSender::Agent, "agent-me");
    s.addUploadedMessage(uploaded, "c1");
    s.addUploadedMessage(uploaded, "c2"); // the same id may sit in another conversation
    // The repeat in c1 is ignored even though c2 took the same id, so duplicates are looked for
    // within one conversation and not across all of them.
    s.addUploadedMessage(uploaded, "c1");
    QCOMPARE(s.messages().value("c1"), QList<Message>{uploaded});
    QCOMPARE(s.messages().value("c2"), QList<Message>{uploaded});
}

QTEST_GUILESS_MAIN(TestSessionMessages)
#include "tst_session_messages.moc"
