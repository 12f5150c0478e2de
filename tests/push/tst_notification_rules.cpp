/*
 * Checks the rules that decide whether a message raises a notification and what its title and body
 * say. A decision combines the message with a Situation: the signed-in agent and the notify mode,
 * the conversation if it is listed, whether notifications are muted, and whether the lists have
 * loaded. notifies() gives the final answer, while mayNotify() answers for a conversation that is
 * not listed yet. The tests call these functions directly with values built by the helpers, so no
 * test depends on another.
 */
#include "push/NotificationRules.h"

#include <QTest>

using NotificationRules::Situation;

namespace {

// The agent signed in throughout; rows tell my own messages and conversations from a teammate's by
// comparing with this id.
const QString me = QStringLiteral("agent-me");
const QString teammate = QStringLiteral("agent-teammate");

// An empty mode stands for an agent whose record does not state one, which the rules treat as All.
Agent agentWith(std::optional<NotifyMode> mode)
{
    Agent agent;
    agent.id = me;
    agent.name = QStringLiteral("Mia");
    agent.notifyMode = mode;
    return agent;
}

// An empty assignee makes the conversation unassigned. That differs from having no conversation at
// all, which the rows express with std::nullopt in the Situation.
Conversation conversationAssignedTo(std::optional<QString> assignee)
{
    Conversation conversation;
    conversation.id = QStringLiteral("c-1");
    conversation.visitor.name = QStringLiteral("Carla Diaz");
    conversation.assigneeId = std::move(assignee);
    return conversation;
}

// For a note, agentId is the author and mentions holds the ids of the agents addressed. Both stay
// unset for a visitor's message.
Message message(MessageSender sender, std::optional<QString> agentId = std::nullopt,
                std::optional<QList<QString>> mentions = std::nullopt)
{
    Message m;
    m.id = QStringLiteral("m-1");
    m.conversationId = QStringLiteral("c-1");
    m.sender = sender;
    m.agentId = std::move(agentId);
    m.mentions = std::move(mentions);
    m.body = QStringLiteral("Hello");
    return m;
}

} // namespace

// Table cells are stored by meta-type, which these two lines declare. The macro has to stand at
// file scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Message)
Q_DECLARE_METATYPE(Situation)

class TestNotificationRules : public QObject {
    Q_OBJECT
private slots:
    void whatNotifies_data();
    void whatNotifies();
    void mayNotifyOutsideTheLists_data();
    void mayNotifyOutsideTheLists();
    void titleIsTheVisitorsName();
    void bodyIsTheTextCutAtACharacter_data();
    void bodyIsTheTextCutAtACharacter();
};

void TestNotificationRules::whatNotifies_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<bool>("notifies");

    const Message visitor = message(MessageSender::Visitor);
    const Message noteForMe = message(MessageSender::Note, teammate, QList<QString>{me});
    // Stands for the normal state: the two flags are muted = false and lists loaded = true. Rows
    // that need another state write out the Situation themselves.
    const auto loaded = [](std::optional<NotifyMode> mode, std::optional<QString> assignee) {
        return Situation{agentWith(mode), conversationAssignedTo(std::move(assignee)), false, true};
    };

    QTest::newRow("all: a visitor in anyone's conversation")
        << visitor << loaded(NotifyMode::All, teammate) << true;
    // Mode All needs nothing from the conversation, so a visitor's message notifies even when the
    // conversation is unknown.
    QTest::newRow("all: a visitor in an unlisted conversation")
        << visitor << Situation{agentWith(NotifyMode::All), std::nullopt, false, true} << true;
    QTest::newRow("absent mode counts as all") << visitor << loaded(std::nullopt, std::nullopt) << true;
    QTest::newRow("mine: a visitor in my conversation") << visitor << loaded(NotifyMode::Mine, me) << true;
    QTest::newRow("mine: a visitor in a teammate's conversation")
        << visitor << loaded(NotifyMode::Mine, teammate) << false;
    // Mine means assigned to me; a conversation that belongs to nobody does not count.
    QTest::newRow("mine: a visitor in an unassigned conversation")
        << visitor << loaded(NotifyMode::Mine, std::nullopt) << false;
    // Without the conversation there is no assignee to compare, so notifies() says no here.
    // mayNotify() gives the opposite answer for the same input.
    QTest::newRow("mine: a visitor in an unlisted conversation")
        << visitor << Situation{agentWith(NotifyMode::Mine), std::nullopt, false, true} << false;
    // In this mode even a visitor writing in my own conversation stays silent; only a note that
    // mentions me gets through.
    QTest::newRow("mentions: a visitor in my conversation")
        << visitor << loaded(NotifyMode::Mentions, me) << false;

    // These outcomes must be the same in each mode, so the rows are repeated with the mode's name
    // in front, which also keeps the row names distinct.
    for (const NotifyMode mode : notifyModeAllCases) {
        const QByteArray name = rawValueUtf8(mode).data();
        // A mention outweighs the assignment: the conversation belongs to the teammate, and mode
        // Mine still notifies.
        QTest::newRow(name + ": a teammate's note mentioning me")
            << noteForMe << loaded(mode, teammate) << true;
        // The conversation is mine here and in the rows that follow, so the refusal comes from the
        // message and not from the assignment.
        QTest::newRow(name + ": a note mentioning someone else")
            << message(MessageSender::Note, teammate, QList<QString>{teammate}) << loaded(mode, me) << false;
        QTest::newRow(name + ": a note without mentions")
            << message(MessageSender::Note, teammate) << loaded(mode, me) << false;
        // Being the author outweighs being mentioned, so nobody is notified of their own note.
        QTest::newRow(name + ": my own note mentioning me")
            << message(MessageSender::Note, me, QList<QString>{me}) << loaded(mode, me) << false;
        QTest::newRow(name + ": my own reply")
            << message(MessageSender::Agent, me) << loaded(mode, me) << false;
        QTest::newRow(name + ": a teammate's reply")
            << message(MessageSender::Agent, teammate) << loaded(mode, me) << false;
        QTest::newRow(name + ": a system line")
            << message(MessageSender::System) << loaded(mode, me) << false;
        // Would notify in modes All and Mine if it were not muted; the mute decides before mode
        // and assignment matter.
        QTest::newRow(name + ": muted, a visitor")
            << visitor << Situation{agentWith(mode), conversationAssignedTo(me), true, true} << false;
        QTest::newRow(name + ": muted, a note mentioning me")
            << noteForMe << Situation{agentWith(mode), conversationAssignedTo(me), true, true} << false;
        // Until the lists have loaded nothing notifies, not even a message in a conversation
        // already known to be mine.
        QTest::newRow(name + ": before the lists, a visitor")
            << visitor << Situation{agentWith(mode), conversationAssignedTo(me), false, false} << false;
        QTest::newRow(name + ": before the lists, a note mentioning me")
            << noteForMe << Situation{agentWith(mode), conversationAssignedTo(me), false, false} << false;
    }
    // With no agent there is neither a mode nor an id to compare with, and the answer is no.
    QTest::newRow("signed out") << visitor << Situation{std::nullopt, conversationAssignedTo(me), false, true}
                                << false;
}

void TestNotificationRules::whatNotifies()
{
    // This local variable hides the message() helper for the rest of the function, so the helper
    // cannot be called here.
    QFETCH(Message, message);
    QFETCH(Situation, situation);
    QFETCH(bool, notifies);
    QCOMPARE(NotificationRules::notifies(message, situation), notifies);
}

void TestNotificationRules::mayNotifyOutsideTheLists_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<std::optional<NotifyMode>>("mode");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("mayNotify");
    const Message visitor = message(MessageSender::Visitor);
    QTest::newRow("all") << visitor << std::optional(NotifyMode::All) << false << true;
    // The assignee is still unknown, so the answer is yes for now. Refusing here would lose the
    // notification if the conversation turned out to be mine.
    QTest::newRow("mine: it may be mine") << visitor << std::optional(NotifyMode::Mine) << false << true;
    // The mode alone rules this out, whoever the conversation belongs to, so there is nothing left
    // to find out.
    QTest::newRow("mentions: a visitor") << visitor << std::optional(NotifyMode::Mentions) << false << false;
    QTest::newRow("muted") << visitor << std::optional(NotifyMode::All) << true << false;
    QTest::newRow("my own reply") << message(MessageSender::Agent, me) << std::optional(NotifyMode::All)
                                  << false << false;
}

void TestNotificationRules::mayNotifyOutsideTheLists()
{
    QFETCH(Message, message);
    QFETCH(std::optional<NotifyMode>, mode);
    QFETCH(bool, muted);
    QFETCH(bool, mayNotify);
    // The conversation is fixed as std::nullopt and the lists count as loaded, the state in which
    // mayNotify() differs from notifies().
    QCOMPARE(NotificationRules::mayNotify(message, Situation{agentWith(mode), std::nullopt, muted, true}),
             mayNotify);
}

void TestNotificationRules::titleIsTheVisitorsName()
{
    QCOMPARE(NotificationRules::title(conversationAssignedTo(me)), QStringLiteral("Carla Diaz"));
    // An empty name and an absent conversation both fall back to the same general title, so the
    // title is never blank.
    Conversation nameless = conversationAssignedTo(me);
    nameless.visitor.name.clear();
    QCOMPARE(NotificationRules::title(nameless), QStringLiteral("Visitor"));
    QCOMPARE(NotificationRules::title(std::nullopt), QStringLiteral("Visitor"));
}

void TestNotificationRules::bodyIsTheTextCutAtACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("attachmentName");
    QTest::addColumn<QString>("body");

    // One visible character made of three emoji and two joiners, eight UTF-16 units in all. A cut
    // by plain index could split it.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Tags and the ampersand pass through unescaped, since the body is plain text.
    QTest::newRow("short, markup kept as text")
        << "<b>Tom & Jerry</b>" << std::optional<QString>{} << "<b>Tom & Jerry</b>";
    QTest::newRow("exactly the limit")
        << QString(200, u'a') << std::optional<QString>{} << QString(200, u'a');
    // The ellipsis is added after the 200 characters kept, so the result is 201 long; text of
    // exactly 200 gets none.
    QTest::newRow("one over the limit")
        << QString(201, u'a') << std::optional<QString>{} << QString(200, u'a') + QChar(0x2026);
    // The cluster starts at index 199 and ends at 207, so the cut waits for its end: 207 units and
    // the ellipsis are kept, and "bc" goes.
    QTest::newRow("a cluster at the cut stays whole")
        << QString(199, u'a') + family + "bc" << std::optional<QString>{}
        << QString(199, u'a') + family + QChar(0x2026);
    // The file name stands in only when the text is empty; in the next row the text wins and the
    // name is not shown.
    QTest::newRow("a bare attachment")
        << "" << std::optional<QString>(QStringLiteral("invoice.pdf")) << "invoice.pdf";
    QTest::newRow("text beside an attachment")
        << "See this" << std::optional<QString>(QStringLiteral("a.png")) << "See this";
}

void TestNotificationRules::bodyIsTheTextCutAtACharacter()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, attachmentName);
    QFETCH(QString, body);
    Message m = message(MessageSender::Visitor);
    m.body = text;
    // Sets an attachment only for rows that name one, with its other members left unset.
    if (attachmentName)
        m.attachment = Attachment{.name = attachmentName};
    QCOMPARE(NotificationRules::body(m), body);
}

// Runs without an application object, so the rules under test must not come to depend on one.
QTEST_APPLESS_MAIN(TestNotificationRules)
#include "tst_notification_rules.moc"
