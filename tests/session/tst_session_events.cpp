/*
 * Pushes live event frames (message, conversation, typing, read, viewers and unknown types) at a
 * signed-in session and checks what each does to its conversation list, stored messages, typing
 * marks, drafts and viewers. Small builders make the JSON frames, data tables pair frames with the
 * expected state, and the test of the same name replays each row. A test signs in a new harness,
 * sets up any selection or held state, pushes, and only then compares. Nothing carries over
 * between rows except the constant time and sample ids that builders and checks share.
 */
#include "SessionHarness.h"

#include <limits>

namespace {

using Events = QList<QJsonObject>;

// The sender can be overridden, so agent, note and system messages are built here too. The
// creation time is the same instant as fixedTime, which messageEvent expects as the conversation's
// last message time, so the two must change together.
QJsonObject visitorMessage(const QString& id, const QString& conversationId, const QString& body = "Hello",
                           const QString& sender = "visitor")
{
    return {{"_id", id},
            {"conversationId", conversationId},
            {"sender", sender},
            {"body", body},
            {"createdAt", "2024-05-02T08:00:00Z"}};
}

// Works on its own copy, so a shared base object can be varied row by row. An undefined value
// removes the key, which is how rows express an absent field; a JSON null would be inserted as a
// value instead.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The outer conversation id is independent of the one inside the message, so rows can make the two
// disagree or leave the outer one out by passing Undefined.
QJsonObject messageFrame(const QJsonObject& message, const QJsonValue& conversationId = "conv-open")
{
    return with({{"type", "message"}, {"message", message}}, "conversationId", conversationId);
}

// Passing Undefined for agentUnread leaves the key out, which the rows treat differently from a
// count of 0.
QJsonObject conversationJson(const QString& id, const QJsonValue& agentUnread)
{
    return with({{"_id", id},
                 {"productId", "prod-a"},
                 {"visitor", QJsonObject{{"name", "Gus"}, {"email", "gus@example.com"}}},
                 {"status", "open"},
                 {"lastMessagePreview", "from the event"}},
                "agentUnread", agentUnread);
}

// The given members are written over the defaults, so a row states only what matters to it.
QJsonObject typingFrame(const QJsonObject& members)
{
    QJsonObject event{{"type", "typing"}, {"conversationId", "conv-open"}};
    for (auto it = members.begin(); it != members.end(); ++it)
        event.insert(it.key(), it.value());
    return event;
}

const QDateTime fixedTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC);

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot runs once per row
// of that table. The column names in addColumn and the names in QFETCH have to agree, as do their
// types.
class TestSessionEvents : public QObject {
    Q_OBJECT
private slots:
    void messageEvent_data();
    void messageEvent();
    void conversationEvent_data();
    void conversationEvent();
    void typingEvent_data();
    void typingEvent();
    void readEvent_data();
    void readEvent();
    void viewersEvent_data();
    void viewersEvent();
    void otherTypesChangeNothing_data();
    void otherTypesChangeNothing();
    void visitorTextOutlivesTypingWithoutText();
};

void TestSessionEvents::messageEvent_data()
{
    QTest::addColumn<Events>("events");
    // An empty id means no conversation is selected before the push.
    QTest::addColumn<QString>("selected");
    // Serves twice: as the key under which messages are looked up and as the conversation whose
    // read frames are counted.
    QTest::addColumn<QString>("filedUnder");
    QTest::addColumn<int>("filed");
    QTest::addColumn<QVariant>("preview"); // null: the listed conversation is not changed
    QTest::addColumn<qint64>("unread");    // conv-open holds 2 before
    QTest::addColumn<int>("reads");

    const QJsonObject m = visitorMessage("m1", "conv-open");
    QTest::newRow("visitor, not selected") << Events{messageFrame(m)} << ""
                                           << "conv-open" << 1 << QVariant("Hello") << qint64(3) << 0;
    // A repeated message id is stored once but still counted each time: the unread count goes from
    // 2 to 2 + 1 + 1 = 4.
    QTest::newRow("same event twice") << Events{messageFrame(m), messageFrame(m)} << "conv-mine"
                                      << "conv-open" << 1 << QVariant("Hello") << qint64(4) << 0;
    QTest::newRow("visitor, selected") << Events{messageFrame(m)} << "conv-open"
                                       << "conv-open" << 1 << QVariant("Hello") << qint64(2) << 1;
    // While the conversation is selected the count stays at 2, and each arrival is answered with
    // its own read frame, duplicates included.
    QTest::newRow("same event twice, selected") << Events{messageFrame(m), messageFrame(m)} << "conv-open"
                                                << "conv-open" << 1 << QVariant("Hello") << qint64(2) << 2;
    // Only a visitor's message calls for a read frame; these senders update the preview and
    // nothing else is counted.
    for (const char* sender : {"agent", "note", "system"})
        QTest::addRow("%s, selected", sender)
            << Events{messageFrame(visitorMessage("m1", "conv-open", "Sure", sender))} << "conv-open"
            << "conv-open" << 1 << QVariant("Sure") << qint64(2) << 0;
    QTest::newRow("note, not selected")
        << Events{messageFrame(visitorMessage("m1", "conv-open", "fyi", "note"))} << ""
        << "conv-open" << 1 << QVariant("fyi") << qint64(2) << 0;
    // With an empty body the preview falls back to the attachment's name. The next row shows that
    // a body, when there is one, takes precedence.
    QTest::newRow("bare attachment") << Events{messageFrame(
                                            with(visitorMessage("m1", "conv-open", ""), "attachment",
                                                 QJsonObject{{"name", "screenshot.png"}, {"kind", "image"}}))}
                                     << ""
                                     << "conv-open" << 1 << QVariant("screenshot.png") << qint64(3) << 0;
    QTest::newRow("body and attachment")
        << Events{messageFrame(with(visitorMessage("m1", "conv-open", "see this"), "attachment",
                                    QJsonObject{{"name", "screenshot.png"}}))}
        << ""
        << "conv-open" << 1 << QVariant("see this") << qint64(3) << 0;
    // The expected preview is an empty string, not a null QVariant, so the test still requires the
    // preview and the time to be updated.
    QTest::newRow("attachment without name")
        << Events{messageFrame(with(visitorMessage("m1", "conv-open", ""), "attachment", QJsonObject{}))}
        << ""
        << "conv-open" << 1 << QVariant("") << qint64(3) << 0;
    // The message names conv-elsewhere but is filed, previewed and marked read under the event's
    // conv-open.
    QTest::newRow("event id wins over the message's")
        << Events{messageFrame(visitorMessage("m1", "conv-elsewhere"))} << "conv-open"
        << "conv-open" << 1 << QVariant("Hello") << qint64(2) << 1;
    QTest::newRow("id taken from the message") << Events{messageFrame(m, QJsonValue::Undefined)} << ""
                                               << "conv-open" << 1 << QVariant("Hello") << qint64(3) << 0;
    // The message is stored and answered with a read frame even though no listed conversation has
    // this id. The null preview makes the test check that conv-open is untouched.
    QTest::newRow("not listed, selected")
        << Events{messageFrame(visitorMessage("m1", "conv-new"), "conv-new")} << "conv-new"
        << "conv-new" << 1 << QVariant() << qint64(2) << 1;
    QTest::newRow("no message") << Events{{{"type", "message"}, {"conversationId", "conv-open"}}}
                                << "conv-open"
                                << "conv-open" << 0 << QVariant() << qint64(2) << 0;
    // The first event raises the stored count to the largest qint64, so counting the message must
    // leave it there instead of overflowing. Nothing is selected, because a selected conversation
    // would have its count stored as 0.
    QTest::newRow("unread at the largest value")
        << Events{{{"type", "conversation"},
                   {"conversation", conversationJson("conv-open", std::numeric_limits<qint64>::max())}},
                  messageFrame(m)}
        << ""
        << "conv-open" << 1 << QVariant("Hello") << std::numeric_limits<qint64>::max() << 0;
}

void TestSessionEvents::messageEvent()
{
    QFETCH(Events, events);
    QFETCH(QString, selected);
    QFETCH(QString, filedUnder);
    QFETCH(int, filed);
    QFETCH(QVariant, preview);
    QFETCH(qint64, unread);
    QFETCH(int, reads);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    if (!selected.isEmpty())
        s.setSelectedConversationId(selected);
    // Copied after the selection is made, so a change caused by selecting is not mistaken for an
    // effect of the event.
    const Conversation before = *h.listed("conv-open");
    const qsizetype listedBefore = s.conversations().size();

    QVERIFY(h.push(events));

    QCOMPARE(s.messages().value(filedUnder).size(), filed);
    // A message alone never adds a conversation to the list in these rows, not even one for an
    // unknown id.
    QCOMPARE(s.conversations().size(), listedBefore);
    const Conversation after = *h.listed("conv-open");
    // Preview and time move together: either both keep their old values or both come from the
    // message.
    if (preview.isNull()) {
        QCOMPARE(after.lastMessagePreview, before.lastMessagePreview);
        QCOMPARE(after.lastMessageAt, before.lastMessageAt);
    } else {
        QCOMPARE(after.lastMessagePreview, std::optional(preview.toString()));
        QCOMPARE(after.lastMessageAt, std::optional(fixedTime));
    }
    // Checked on conv-open in every row, including the one whose message belongs to another
    // conversation.
    QCOMPARE(after.agentUnread, std::optional(unread));
    // The flush has to come before counting, since an expected 0 proves little while a read frame
    // may still be on its way.
    QVERIFY(h.flushFrames());
    const auto readFrames = h.frames("read");
    QCOMPARE(std::ranges::count_if(readFrames,
                                   [&](const QJsonObject& f) { return f["conversationId"] == filedUnder; }),
             reads);
}

void TestSessionEvents::conversationEvent_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QJsonValue>("unreadSent");
    QTest::addColumn<QString>("selected");
    // Null and 0 are different results here: the first means the stored conversation has no count
    // at all.
    QTest::addColumn<QVariant>("unreadStored"); // null: absent
    // The count sent, 5, is overridden with 0 because the agent has this conversation open. The
    // next row gets the same 0 from an event without a count.
    QTest::newRow("selected") << "conv-open" << QJsonValue(5) << "conv-open" << QVariant(qint64(0));
    QTest::newRow("selected, absent count")
        << "conv-open" << QJsonValue(QJsonValue::Undefined) << "conv-open" << QVariant(qint64(0));
    QTest::newRow("not selected") << "conv-open" << QJsonValue(5) << "conv-mine" << QVariant(qint64(5));
    // The event's conversation replaces the stored one, so the earlier count of 2 is not carried
    // over.
    QTest::newRow("absent count stays absent")
        << "conv-open" << QJsonValue(QJsonValue::Undefined) << "" << QVariant();
    QTest::newRow("not listed") << "conv-new" << QJsonValue(1) << "" << QVariant(qint64(1));
}

void TestSessionEvents::conversationEvent()
{
    QFETCH(QString, id);
    QFETCH(QJsonValue, unreadSent);
    QFETCH(QString, selected);
    QFETCH(QVariant, unreadStored);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    if (!selected.isEmpty())
        s.setSelectedConversationId(selected);
    const bool wasListed = h.listed(id).has_value();
    const qsizetype listedBefore = s.conversations().size();
    // For a listed id this is its current index, which must not change. For an unlisted one find
    // returns the end, so the position equals the old size, exactly where an appended conversation
    // lands.
    const qsizetype position =
        std::ranges::find(s.conversations(), id, &Conversation::id) - s.conversations().begin();

    QVERIFY(h.push({{{"type", "conversation"}, {"conversation", conversationJson(id, unreadSent)}}}));
    QVERIFY(h.push({{{"type", "conversation"}}})); // without a conversation: ignored

    // Compared after both pushes, so it also shows that the event without a conversation added
    // nothing.
    QCOMPARE(s.conversations().size(), wasListed ? listedBefore : listedBefore + 1);
    QCOMPARE(s.conversations().at(position).id, id);
    const Conversation stored = s.conversations().at(position);
    QCOMPARE(stored.lastMessagePreview, std::optional<QString>("from the event"));
    // Presence is settled first; a failed QCOMPARE leaves the function, so the dereference below
    // is reached only with a value.
    QCOMPARE(stored.agentUnread.has_value(), !unreadStored.isNull());
    if (!unreadStored.isNull())
        QCOMPARE(*stored.agentUnread, unreadStored.toLongLong());
}

void TestSessionEvents::typingEvent_data()
{
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<bool>("typing");
    QTest::addColumn<QString>("preview");   // "": none; "before" is the text held before
    // An empty list means no draft is held any more.
    QTest::addColumn<QStringList>("draft"); // id, name, text; the held one is agent-a's
    const QStringList held{"agent-a", "Ann", "draft A"};
    QTest::newRow("visitor text") << typingFrame({{"from", "visitor"}, {"preview", "hel"}}) << true << "hel"
                                  << held;
    // Present but empty text removes the held text, while the next row, with no text key, keeps
    // it. Both still mark the visitor as typing.
    QTest::newRow("visitor empty text")
        << typingFrame({{"from", "visitor"}, {"preview", ""}}) << true << "" << held;
    QTest::newRow("visitor without text") << typingFrame({{"from", "visitor"}}) << true << "before" << held;
    // A conversation holds one teammate draft, so agent-c's text takes the place of agent-a's.
    QTest::newRow("teammate draft")
        << typingFrame({{"from", "agent"}, {"agentId", "agent-c"}, {"agentName", "Cy"}, {"preview", "on it"}})
        << false << "before" << QStringList{"agent-c", "Cy", "on it"};
    QTest::newRow("teammate without name")
        << typingFrame({{"from", "agent"}, {"agentId", "agent-c"}, {"preview", "x"}}) << false << "before"
        << QStringList{"agent-c", "", "x"};
    // Events carrying the signed-in agent's own id are ignored, or agents would see their own text
    // as a teammate's draft.
    QTest::newRow("own typing") << typingFrame({{"from", "agent"},
                                                {"agentId", DevServer::fixtureAgentId},
                                                {"preview", "me"}})
                                << false << "before" << held;
    // Stopping clears the draft only when the id matches its holder, so agent-c cannot wipe
    // agent-a's.
    QTest::newRow("another teammate stops")
        << typingFrame({{"from", "agent"}, {"agentId", "agent-c"}, {"preview", ""}}) << false << "before"
        << held;
    QTest::newRow("drafting teammate stops")
        << typingFrame({{"from", "agent"}, {"agentId", "agent-a"}, {"preview", ""}}) << false << "before"
        << QStringList{};
    // Unlike for a visitor, missing text from a teammate counts the same as empty text and ends
    // the draft.
    QTest::newRow("drafting teammate without text")
        << typingFrame({{"from", "agent"}, {"agentId", "agent-a"}}) << false << "before" << QStringList{};
    QTest::newRow("teammate without id")
        << typingFrame({{"from", "agent"}, {"preview", "x"}}) << false << "before" << held;
    // The sender is matched case-sensitively, and an unknown one changes nothing.
    QTest::newRow("capitalised sender")
        << typingFrame({{"from", "Visitor"}, {"preview", "x"}}) << false << "before" << held;
    QTest::newRow("no sender") << typingFrame({{"preview", "x"}}) << false << "before" << held;
    QTest::newRow("no conversation") << with(typingFrame({{"from", "visitor"}}), "conversationId",
                                             QJsonValue::Undefined)
                                     << false << "before" << held;
}

void TestSessionEvents::typingEvent()
{
    QFETCH(QJsonObject, event);
    QFETCH(bool, typing);
    QFETCH(QString, preview);
    QFETCH(QStringList, draft);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    // Both a visitor text and a teammate draft are in place beforehand, so every row can tell
    // replaced, removed and untouched apart. Setting the text this way does not mark the visitor
    // as typing, which the rows expecting false rely on.
    s.markPreview("conv-open", "before");
    s.markAgentPreview("conv-open", {"agent-a", "Ann", "draft A"});

    QVERIFY(h.push({event}));

    QCOMPARE(s.typingConversations().contains("conv-open"), typing);
    QCOMPARE(s.typingPreviews().value("conv-open"), preview);
    // value() gives an empty string for a missing key too, so this check is what proves the entry
    // is gone and not merely blank.
    QCOMPARE(s.typingPreviews().contains("conv-open"), !preview.isEmpty());
    QCOMPARE(s.agentPreviews().contains("conv-open"), !draft.isEmpty());
    if (!draft.isEmpty()) {
        const Session::AgentDraft expected{draft[0], draft[1], draft[2]};
        QCOMPARE(s.agentPreviews().value("conv-open"), expected);
    }
}

void TestSessionEvents::readEvent_data()
{
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<QString>("field"); // "visitor", "agent" or "" for no change
    const QJsonObject base{{"type", "read"}, {"conversationId", "conv-open"}, {"at", "2024-05-02T08:00:00Z"}};
    QTest::newRow("by visitor") << with(base, "by", "visitor") << "visitor";
    QTest::newRow("by agent") << with(base, "by", "agent") << "agent";
    // Any reader other than exactly "visitor" is recorded as the agent, whereas a typing event
    // with an unknown sender is dropped.
    QTest::newRow("by anyone else") << with(base, "by", "Visitor") << "agent";
    // Without a time in the event, the session's current time is expected.
    QTest::newRow("without time") << with(with(base, "by", "visitor"), "at", QJsonValue::Undefined)
                                  << "visitor";
    QTest::newRow("not listed") << with(with(base, "by", "visitor"), "conversationId", "conv-new") << "";
    QTest::newRow("no reader") << base << "";
}

void TestSessionEvents::readEvent()
{
    QFETCH(QJsonObject, event);
    QFETCH(QString, field);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    const QList<Conversation> before = s.conversations();
    // The second of slack keeps this bound at or below the stored time even if that time is cut to
    // whole seconds.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);

    QVERIFY(h.push({event}));

    if (field.isEmpty()) {
        QCOMPARE(s.conversations(), before);
        return;
    }
    const Conversation after = *h.listed("conv-open");
    // The row's field selects which timestamp must change; the other one must equal its value from
    // before the push.
    const std::optional<QDateTime> changed =
        field == "visitor" ? after.visitorLastReadAt : after.agentLastReadAt;
    const std::optional<QDateTime> kept =
        field == "visitor" ? after.agentLastReadAt : after.visitorLastReadAt;
    const Conversation old = *std::ranges::find(before, QString("conv-open"), &Conversation::id);
    QCOMPARE(kept, field == "visitor" ? old.agentLastReadAt : old.visitorLastReadAt);
    // Guards the dereferences that follow.
    QVERIFY(changed);
    if (event.contains("at"))
        QCOMPARE(*changed, fixedTime);
    else
        QVERIFY(*changed >= start && *changed <= QDateTime::currentDateTimeUtc());
}

void TestSessionEvents::viewersEvent_data()
{
    QTest::addColumn<QJsonValue>("agents");
    QTest::addColumn<QStringList>("kept"); // id:name
    auto viewer = [](const char* id, const char* name) { return QJsonObject{{"id", id}, {"name", name}}; };
    // Four entries become two: the signed-in agent is removed, and the second agent-a is dropped
    // although its name differs, because duplicates are judged by id.
    QTest::newRow("self dropped, first of each kept")
        << QJsonValue(QJsonArray{viewer(DevServer::fixtureAgentId, "Bo"), viewer("agent-a", "Ann"),
                                 viewer("agent-a", "Another"), viewer("agent-b", "Ben")})
        << QStringList{"agent-a:Ann", "agent-b:Ben"};
    QTest::newRow("only self") << QJsonValue(QJsonArray{viewer(DevServer::fixtureAgentId, "Bo")})
                               << QStringList{};
    QTest::newRow("empty list") << QJsonValue(QJsonArray{}) << QStringList{};
    // A missing list acts like an empty one and clears the viewers instead of leaving them as they
    // were.
    QTest::newRow("no list") << QJsonValue(QJsonValue::Undefined) << QStringList{};
}

void TestSessionEvents::viewersEvent()
{
    QFETCH(QJsonValue, agents);
    QFETCH(QStringList, kept);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    const QJsonObject base{{"type", "viewers"}, {"conversationId", "conv-open"}};
    // Zed is stored first so the second event has something to replace. Without him, the rows
    // expecting nobody would pass even if the event were ignored.
    QVERIFY(h.push({with(base, "agents", QJsonArray{QJsonObject{{"id", "agent-z"}, {"name", "Zed"}}}),
                    with(base, "agents", agents)}));
    QStringList stored;
    for (const ViewerAgent& viewer : s.viewers().value("conv-open"))
        stored.append(viewer.id + ":" + viewer.name);
    QCOMPARE(stored, kept);
    // When nobody is left the conversation's key must go as well; value() alone would return an
    // empty list either way.
    QCOMPARE(s.viewers().contains("conv-open"), !kept.isEmpty());
}

void TestSessionEvents::otherTypesChangeNothing_data()
{
    QTest::addColumn<QJsonObject>("event");
    // A complete, valid message whose type differs only in case, so the type comparison is the
    // only thing that can reject it.
    QTest::newRow("Message") << with(messageFrame(visitorMessage("m1", "conv-open")), "type", "Message");
    QTest::newRow("ping") << QJsonObject{{"type", "ping"}, {"conversationId", "conv-open"}};
    QTest::newRow("viewers without conversation")
        << QJsonObject{{"type", "viewers"}, {"agents", QJsonArray{}}};
}

void TestSessionEvents::otherTypesChangeNothing()
{
    QFETCH(QJsonObject, event);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    const QList<Conversation> conversations = s.conversations();
    QVERIFY(h.push({event}));
    QCOMPARE(s.conversations(), conversations);
    QVERIFY(s.messages().isEmpty());
    QVERIFY(s.typingConversations().isEmpty());
    // The pushed event never names this key, so its being the only one shows that the event itself
    // stored no viewers.
    QCOMPARE(s.viewers().keys(), QList<QString>{"~sentinel"});
}

void TestSessionEvents::visitorTextOutlivesTypingWithoutText()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    Session& s = *h.session;
    QVERIFY(h.push({typingFrame({{"from", "visitor"}, {"preview", "where is my"}})}));
    // Both clocks start once the text has been delivered and bracket its lifetime. With a
    // previewClear of 200 ms, the text must last at least 150 ms and be gone by about 400 ms.
    const Outlast nearlyOver(h.timings.previewClear * 3 / 4);
    const Outlast overLongAgo(h.timings.previewClear * 2);
    // Typing without text keeps the typing mark alive but does not renew the text.
    while (s.typingPreviews().contains("conv-open")) {
        // Bounds the loop: if typing without text renewed the text, it would never expire and the
        // loop would not end.
        QVERIFY2(!overLongAgo.over(), "the visitor's text never expired");
        QVERIFY(h.push({typingFrame({{"from", "visitor"}})}));
        QVERIFY(s.typingConversations().contains("conv-open"));
        // An eighth of the lifetime lets several typing frames arrive while the text is still
        // held, which gives a wrong renewal the chance to show.
        const Outlast step(h.timings.previewClear / 8);
        QVERIFY(step.wait());
    }
    QVERIFY(nearlyOver.over()); // the text lived out its own time, not cut short
    // The text has expired but the typing mark has not, so the two run on separate timers.
    QVERIFY(s.typingConversations().contains("conv-open"));
}

// Runs the tests under QCoreApplication, without a GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSessionEvents)
#include "tst_session_events.moc"
