/*
 * Checks the rules that lay out message rows: when a time divider appears, how much space goes
 * above a row, how the divider's time reads, which e-mail messages get a caption and how wide a
 * bubble may grow. The tests are table-driven, each _data() function filling the rows that the
 * function of the same name fetches. The rules are called directly, with sample messages from
 * MessageSamples, and no widget is built. Divider and spacing are tested together because the
 * spacing rule takes the divider's result as an argument.
 */
#include "MessageSamples.h"
#include "workspace/MessageRowRules.h"

#include <QTest>

using namespace MessageSamples;

// The caption test passes whole lists of messages through addColumn and QFETCH, so the list type
// must be known to Qt's meta-type system.
Q_DECLARE_METATYPE(QList<Message>)

class TestMessageRowRules : public QObject {
    Q_OBJECT
private slots:
    void timeDividerAndSpacing_data();
    void timeDividerAndSpacing();
    void dividerText_data();
    void dividerText();
    void emailCaption_data();
    void emailCaption();
    void maxBubbleWidth_data();
    void maxBubbleWidth();
};

void TestMessageRowRules::timeDividerAndSpacing_data()
{
    QTest::addColumn<Message>("previous");
    // A column cannot hold a missing message, so this flag says whether to pass a null pointer. In
    // the first row Message{} is only a filler.
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<Message>("current");
    QTest::addColumn<bool>("divider");
    QTest::addColumn<int>("spacing");
    // With nullopt the time stays as msg() left it; the rows "without time" rely on that being
    // unset.
    const auto at = [](MessageSender s, std::optional<int> secs) {
        Message m = msg("m", s);
        if (secs)
            m.createdAt = t0.addSecs(*secs);
        return m;
    };
    const auto V = MessageSender::Visitor;
    const auto A = MessageSender::Agent;
    QTest::newRow("first row") << Message{} << false << at(V, 0) << false << 0;
    // The limit is exclusive: a gap of exactly 600 s gives no divider, 601 s does. Rows of one
    // sender sit 3 apart.
    QTest::newRow("600 s apart, same sender") << at(V, 0) << true << at(V, 600) << false << 3;
    // The sender changes here too, which alone would give 12, but the divider takes precedence and
    // the spacing is 0.
    QTest::newRow("601 s apart: divider, no gap") << at(V, 0) << true << at(A, 601) << true << 0;
    QTest::newRow("sender changes") << at(V, 0) << true << at(A, 10) << false << 12;
    QTest::newRow("agent to note") << at(A, 0) << true << at(MessageSender::Note, 10) << false << 12;
    // A missing time on either side means no divider, and spacing then depends on the sender
    // alone: 3 here, 12 in the next row despite its 9999 s.
    QTest::newRow("current without time") << at(V, 0) << true << at(V, std::nullopt) << false << 3;
    QTest::newRow("previous without time") << at(V, std::nullopt) << true << at(A, 9999) << false << 12;
}

void TestMessageRowRules::timeDividerAndSpacing()
{
    QFETCH(Message, previous);
    QFETCH(bool, hasPrevious);
    QFETCH(Message, current);
    QFETCH(bool, divider);
    QFETCH(int, spacing);
    const Message* p = hasPrevious ? &previous : nullptr;
    const bool shown = MessageRowRules::showsTimeDivider(p, current);
    QCOMPARE(shown, divider);
    QCOMPARE(MessageRowRules::topSpacing(p, current, shown), spacing);
}

void TestMessageRowRules::dividerText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    // The C locale's short time has seconds: hours and minutes instead.
    QTest::newRow("C") << QLocale::c() << QStringLiteral("15:07");
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("3:07 PM");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("15:07");
    // The dot shows that the separator comes from the locale and is not a fixed colon.
    QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << QStringLiteral("15.07");
}

void TestMessageRowRules::dividerText()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // Built as local time and passed as UTC, so the rule has to convert back, and the expected
    // texts hold in whatever time zone the test runs. The 9 seconds must not show up.
    const QDateTime local(QDate(2024, 5, 1), QTime(15, 7, 9), Qt::LocalTime);
    QCOMPARE(MessageRowRules::dividerText(local.toUTC(), locale), text);
}

void TestMessageRowRules::emailCaption_data()
{
    QTest::addColumn<QList<Message>>("thread");
    // One flag per message. A caption goes on an e-mail only when the next message is not an
    // e-mail from the same kind of sender: of V, V, A the first has none, the second ends the
    // visitor's run and the third ends the thread.
    QTest::addColumn<QList<bool>>("captions");
    const auto E = MessageVia::Email;
    const auto V = MessageSender::Visitor;
    const auto A = MessageSender::Agent;
    QTest::newRow("visitor, visitor, agent by e-mail")
        << QList<Message>{msg("1", V, 0, E), msg("2", V, 1, E), msg("3", A, 2, E)}
        << QList<bool>{false, true, true};
    QTest::newRow("a chat message splits a run")
        << QList<Message>{msg("1", V, 0, E), msg("2", V, 1, MessageVia::Chat), msg("3", V, 2, E)}
        << QList<bool>{true, false, true};
    QTest::newRow("two agents count as one run")
        << QList<Message>{msg("1", A, 0, E), msg("2", A, 1, E)} << QList<bool>{false, true};
    QTest::newRow("via absent") << QList<Message>{msg("1", V, 0)} << QList<bool>{false};
}

void TestMessageRowRules::emailCaption()
{
    QFETCH(QList<Message>, thread);
    QFETCH(QList<bool>, captions);
    for (qsizetype i = 0; i < thread.size(); ++i) {
        // The last message has no successor and gets a null pointer, which ends its run.
        const Message* next = i + 1 < thread.size() ? &thread[i + 1] : nullptr;
        QCOMPARE(MessageRowRules::showsEmailCaption(thread[i], next), captions[i]);
    }
}

void TestMessageRowRules::maxBubbleWidth_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("bubble");
    // The rows fit three quarters of what is left after 28 of padding: (828 - 28) * 0.75 = 600.
    // Below 28 the difference is negative and the result stays at 0.
    QTest::newRow("narrower than the padding") << 20 << 0;
    QTest::newRow("exactly the padding") << 28 << 0;
    QTest::newRow("828") << 828 << 600;
    // (30 - 28) * 0.75 = 1.5, cut to 1.
    QTest::newRow("fraction floors") << 30 << 1;
}

void TestMessageRowRules::maxBubbleWidth()
{
    QFETCH(int, area);
    QFETCH(int, bubble);
    QCOMPARE(MessageRowRules::maxBubbleWidth(area), bubble);
}

QTEST_MAIN(TestMessageRowRules)
#include "tst_message_row_rules.moc"
