/*
 * Exercises the conversation header from its menu and buttons through the session to a scripted
 * server and back to the state line it shows. Except for the snooze time calculations, which are
 * tested as plain functions, each test row builds its own harness and signs in before creating the
 * header, so no session or server state carries over. The usual path is to find a menu action by
 * its text, trigger it, wait until the header or session reflects the reply, then inspect the
 * recorded request. Time-dependent rows inject the harness clock together with a fixed zone. The
 * light or dark appearance is shared by the whole process, so it is set at the start and put back
 * after the screenshots.
 */
#include "ComposerHarness.h"

#include "workspace/ConversationHeader.h"
#include "workspace/ConversationHeaderPresets.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

// A named zone with daylight saving, passed explicitly so that expected times do not depend on the
// zone of the machine running the tests.
const QTimeZone berlin("Europe/Berlin");

QDateTime inBerlin(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Flattens the menu into one list so that a single comparison covers entries, order and grouping.
// A titled section is a separator with text, so it becomes "--Assign", while a plain dividing line
// becomes just "--".
QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") + action->text() : action->text());
    return texts;
}

// Returns the first action whose stored text matches exactly, or nullptr. Stored text keeps
// mnemonic escapes, so a literal ampersand has to be searched for as "&&". Callers that trigger
// the result directly depend on the entry being present.
QAction* item(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class ConversationHeaderTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, giving all of them the same light starting point.
    void initTestCase() { useAppearance(false); }

    // Inputs are Berlin wall times and expectations are UTC instants, so a wrong offset cannot
    // cancel out. In the winter row, 12:00 on 26 October is 10:00 UTC and 12:00 on the 29th is
    // 11:00 UTC: keeping the wall time means 73 elapsed hours, not 72.
    void snoozePresets_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("tomorrowMorning");
        QTest::addColumn<QDateTime>("threeDaysOut");

        // Monday 23:30 and Tuesday 00:30 in summer time (UTC+2).
        QTest::newRow("late on a Monday")
            << inBerlin(2024, 5, 6, 23, 30) << utc(2024, 5, 7, 7, 0) << utc(2024, 5, 9, 21, 30);
        // "Tomorrow" follows the Berlin date. This moment is still 22:30 UTC on 6 May, so counting
        // from the UTC date would give 7 May instead of 8 May.
        QTest::newRow("just after midnight")
            << inBerlin(2024, 5, 7, 0, 30) << utc(2024, 5, 8, 7, 0) << utc(2024, 5, 9, 22, 30);
        // Clocks go forward on 31 March: 09:00 is then UTC+2, and three days keep the wall time.
        QTest::newRow("into summer time")
            << inBerlin(2024, 3, 30, 23, 30) << utc(2024, 3, 31, 7, 0) << utc(2024, 4, 2, 21, 30);
        // Clocks go back on 27 October.
        QTest::newRow("into winter time")
            << inBerlin(2024, 10, 26, 12, 0) << utc(2024, 10, 27, 8, 0) << utc(2024, 10, 29, 11, 0);
        // 02:30 does not exist on 31 March: the first time after the gap, 03:00 summer time.
        QTest::newRow("three days into the gap")
            << inBerlin(2024, 3, 28, 2, 30) << utc(2024, 3, 29, 8, 0) << utc(2024, 3, 31, 1, 0);
        // 02:30 occurs twice on 27 October: the first, still in summer time.
        QTest::newRow("three days into the repeated hour")
            << inBerlin(2024, 10, 24, 2, 30) << utc(2024, 10, 25, 7, 0) << utc(2024, 10, 27, 0, 30);
    }
    void snoozePresets()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, tomorrowMorning);
        QFETCH(QDateTime, threeDaysOut);
        // Equality of date-times already compares instants; converting to UTC makes a failure
        // message print both sides in the zone the table uses.
        QCOMPARE(SnoozePresets::tomorrowMorning(now, berlin).toUTC(), tomorrowMorning);
        QCOMPARE(SnoozePresets::threeDaysOut(now, berlin).toUTC(), threeDaysOut);
    }

    // The lists are in display order. The current assignee is left out of the named entries, and
    // "Unassign" appears only when there is one. The signed-in agent is Bo, who is offered both as
    // "Me" and by name while the conversation is not his.
    void menuItems_data()
    {
        QTest::addColumn<QString>("conversationId");
        QTest::addColumn<QString>("stateLine");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QDateTime>("now"); // invalid: the harness's clock

        const QString assignAda = QStringLiteral("Assign to Ada Park");
        const QString assignBo = QStringLiteral("Assign to Bo Chen");
        QTest::newRow("unassigned") << "conv-open"
                                    << "Unassigned"
                                    << QStringList({"--Assign", "Assign to Me", assignAda, assignBo,
                                                    "--Snooze", "Snooze Until Tomorrow Morning",
                                                    "Snooze for 3 Days", "--", "Mute Notifications",
                                                    "Close Conversation"})
            << QDateTime();
        QTest::newRow("assigned to me")
            << "conv-mine"
            << "Assigned to you"
            << QStringList({"--Assign", "Unassign", assignAda, "--Snooze", "Snooze Until Tomorrow Morning",
                            "Snooze for 3 Days", "--", "Mute Notifications", "Close Conversation"})
            << QDateTime();
        QTest::newRow("assigned to a teammate, closed")
            << "conv-closed"
            << "Assigned to Ada Park"
            << QStringList({"--Assign", "Assign to Me", "Unassign", assignBo, "--Snooze",
                            "Snooze Until Tomorrow Morning", "Snooze for 3 Days", "--", "Mute Notifications",
                            "Reopen Conversation"})
            << QDateTime();
        // The time left is cut down to whole years: from May 2024 to the start of 2099 is 74 years
        // and about eight months, shown as 74.
        QTest::newRow("snoozed") << "conv-snoozed"
                                 << "Unassigned \u00b7 Snoozed in 74 years"
                                 << QStringList({"--Assign", "Assign to Me", assignAda, assignBo, "--Snooze",
                                                 "Snooze Until Tomorrow Morning", "Snooze for 3 Days",
                                                 "Unsnooze", "--", "Mute Notifications",
                                                 "Close Conversation"})
            << QDateTime();
        // The fixture's snooze runs to 2099: a day later it has ended.
        QTest::newRow("snooze over") << "conv-snoozed"
                                     << "Unassigned"
                                     << QStringList({"--Assign", "Assign to Me", assignAda, assignBo,
                                                     "--Snooze", "Snooze Until Tomorrow Morning",
                                                     "Snooze for 3 Days", "--", "Mute Notifications",
                                                     "Close Conversation"})
                                     << utc(2099, 1, 2, 0, 0);
    }
    void menuItems()
    {
        QFETCH(QString, conversationId);
        QFETCH(QString, stateLine);
        QFETCH(QStringList, items);

        ComposerHarness h;
        QVERIFY(h.signIn());
        QFETCH(QDateTime, now);
        // The clock is moved before the header exists, so the header never sees the earlier time
        // in this row.
        if (now.isValid())
            h.clock = now;
        ConversationHeader header(h.session.get(), conversationId);
        // The lambda refers to the harness rather than copying the time. The header is declared
        // after the harness and therefore destroyed first, which keeps that reference valid.
        header.setClock([&] { return h.clock; }, berlin);
        QCOMPARE(header.stateLine(), stateLine);
        QCOMPARE(itemTexts(header.actionsMenu()), items);
    }

    // In action text a single ampersand marks a keyboard mnemonic and is not drawn, so the name
    // must be escaped for the menu to show it as written.
    void ampersandInTeammateName()
    {
        ComposerHarness h;
        DevAgent tom;
        tom.id = QStringLiteral("agent-tom");
        tom.name = QStringLiteral("Tom & Jerry");
        tom.email = QStringLiteral("tom@example.com");
        tom.password = QStringLiteral("tom-pass");
        tom.productIds = QStringList{QStringLiteral("prod-a"), QStringLiteral("prod-b")};
        // Registered before signing in, so the agent already exists on the server when the session
        // starts.
        h.server.addAgent(tom);
        QVERIFY(h.signIn());
        ConversationHeader header(h.session.get(), QStringLiteral("conv-open"));
        QAction* assign = item(header.actionsMenu(), QStringLiteral("Assign to Tom && Jerry"));
        // On failure, prints the whole menu, which shows how the name was actually written.
        QVERIFY2(assign, qPrintable(itemTexts(header.actionsMenu()).join(u'|')));
        // The action carries the agent's id as data, so the escaped label never has to be turned
        // back into an agent.
        QCOMPARE(assign->data().toString(), QStringLiteral("agent-tom"));
    }

    // With no conversation to act on, the state line is empty and the actions button hidden, yet
    // the info button still works because it toggles a flag on the session.
    void absentConversation()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        ConversationHeader header(h.session.get(), QStringLiteral("conv-nowhere"));
        // A widget that was never shown reports itself as not visible, so without this the
        // hidden-button check would pass for the wrong reason and the info button check would
        // fail.
        header.show();
        QCOMPARE(header.stateLine(), QString());
        QVERIFY(!header.actionsButton()->isVisible());
        QVERIFY(header.infoButton()->isVisible());
        QTest::mouseClick(header.infoButton(), Qt::LeftButton);
        QVERIFY(h.session->showVisitorPanel());
        QTest::mouseClick(header.infoButton(), Qt::LeftButton);
        QVERIFY(!h.session->showVisitorPanel());
    }

    // Before the identity arrives there is nobody to assign to: no "Assign to Me".
    void noAgentNoAssignToMe()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Copied while still signed in, because the same conversation is put back after logging
        // out.
        const Conversation open = *h.listed(QStringLiteral("conv-open"));
        h.session->logout();
        // Gives the header a conversation to show although no agent is signed in.
        h.session->upsert(open);
        ConversationHeader header(h.session.get(), QStringLiteral("conv-open"));
        QVERIFY(!itemTexts(header.actionsMenu()).contains(QStringLiteral("Assign to Me")));
        // An unknown conversation would give an empty line, so this also proves that the entry is
        // missing for lack of an agent and not for lack of a conversation.
        QCOMPARE(header.stateLine(), QStringLiteral("Unassigned"));
    }

    // Each item against the server, and the state line the answer leaves.
    void actions_data()
    {
        QTest::addColumn<QString>("conversationId");
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("stateLine");
        // The closing entry of the menu tells open from closed, which the state line does not
        // mention.
        QTest::addColumn<QString>("lastItem");

        const QString base = QStringLiteral("/v1/agent/conversations/");
        QTest::newRow("assign to me") << "conv-open"
                                      << "Assign to Me"
                                      << "POST" << base + "conv-open/assign"
                                      << QJsonObject{{"agentId", "agent-bo"}} << "Assigned to you"
                                      << "Close Conversation";
        QTest::newRow("assign to a teammate")
            << "conv-open"
            << "Assign to Ada Park"
            << "POST" << base + "conv-open/assign" << QJsonObject{{"agentId", "agent-admin"}}
            << "Assigned to Ada Park"
            << "Close Conversation";
        // Unassigning uses the same endpoint as assigning, with an explicit null instead of an
        // agent id; unsnoozing does likewise with "until".
        QTest::newRow("unassign") << "conv-mine"
                                  << "Unassign"
                                  << "POST" << base + "conv-mine/assign"
                                  << QJsonObject{{"agentId", QJsonValue::Null}} << "Unassigned"
                                  << "Close Conversation";
        // The fixed clock is 12:00 UTC, 14:00 in Berlin.
        QTest::newRow("snooze until tomorrow morning")
            << "conv-open"
            << "Snooze Until Tomorrow Morning"
            << "POST" << base + "conv-open/snooze" << QJsonObject{{"until", "2024-05-02T07:00:00Z"}}
            << "Unassigned \u00b7 Snoozed in 19 hours"
            << "Close Conversation";
        // From 12:00 UTC on 1 May, three days ends at 12:00 UTC on 4 May and reads as "3 days".
        // The row above ends at 07:00 UTC the next morning, 19 hours away, and is still counted in
        // hours.
        QTest::newRow("snooze for three days")
            << "conv-open"
            << "Snooze for 3 Days"
            << "POST" << base + "conv-open/snooze" << QJsonObject{{"until", "2024-05-04T12:00:00Z"}}
            << "Unassigned \u00b7 Snoozed in 3 days"
            << "Close Conversation";
        QTest::newRow("unsnooze") << "conv-snoozed"
                                  << "Unsnooze"
                                  << "POST" << base + "conv-snoozed/snooze"
                                  << QJsonObject{{"until", QJsonValue::Null}} << "Unassigned"
                                  << "Close Conversation";
        QTest::newRow("mute") << "conv-open"
                              << "Mute Notifications"
                              << "POST" << base + "conv-open/mute" << QJsonObject{{"muted", true}}
                              << "Unassigned \u00b7 Muted"
                              << "Close Conversation";
        // The state line is "Unassigned" both before and after, so only the last menu entry shows
        // that the close took effect.
        QTest::newRow("close") << "conv-open"
                               << "Close Conversation"
                               << "POST" << base + "conv-open/close" << QJsonObject() << "Unassigned"
                               << "Reopen Conversation";
        QTest::newRow("reopen") << "conv-closed"
                                << "Reopen Conversation"
                                << "POST" << base + "conv-closed/open" << QJsonObject()
                                << "Assigned to Ada Park"
                                << "Close Conversation";
    }
    void actions()
    {
        QFETCH(QString, conversationId);
        QFETCH(QString, itemText);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, stateLine);
        QFETCH(QString, lastItem);

        ComposerHarness h;
        QVERIFY(h.signIn());
        ConversationHeader header(h.session.get(), conversationId);
        header.setClock([&] { return h.clock; }, berlin);
        // Cleared after sign-in and construction, so what is recorded from here on follows from
        // the triggered action.
        h.server.clearRequests();
        QAction* action = item(header.actionsMenu(), itemText);
        QVERIFY(action);
        action->trigger();
        // The reply arrives asynchronously. Both conditions are needed because in many rows one of
        // them already holds before the click: assigning leaves the last entry alone, and
        // reopening leaves the state line alone.
        QVERIFY(waitUntil([&] {
            return header.stateLine() == stateLine &&
                   header.actionsMenu()->actions().last()->text() == lastItem;
        }));
        const QList<RecordedRequest> sent = h.requestsTo(method.toLatin1(), path);
        // Exactly one request, so a doubled send fails too. A failed comparison leaves the
        // function, so reading the first element below cannot hit an empty list.
        QCOMPARE(sent.size(), 1);
        // An empty expected body, as for close and reopen, means the body is not checked.
        if (!body.isEmpty())
            QCOMPARE(sent.first().json().toObject(), body);
    }

    void muteThenUnmute()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        ConversationHeader header(h.session.get(), QStringLiteral("conv-open"));
        item(header.actionsMenu(), QStringLiteral("Mute Notifications"))->trigger();
        // The entry is looked up again on each poll, since "Unmute" replaces "Mute Notifications"
        // only once the reply has been applied.
        QVERIFY(waitUntil([&] { return item(header.actionsMenu(), QStringLiteral("Unmute")); }));
        // The header is never shown here, so visibility is asked relative to it: would the symbol
        // appear if the header did?
        QVERIFY(header.findChild<QLabel*>(QStringLiteral("mutedSymbol"))->isVisibleTo(&header));
        QCOMPARE(header.findChild<QLabel*>(QStringLiteral("mutedSymbol"))->accessibleName(),
                 QStringLiteral("Muted"));
        item(header.actionsMenu(), QStringLiteral("Unmute"))->trigger();
        QVERIFY(waitUntil([&] { return header.stateLine() == u"Unassigned"; }));
        // Both clicks post to the same path and nothing was cleared in between, so the unmute is
        // the last request, after the one that muted.
        QCOMPARE(h.requestsTo("POST", "/v1/agent/conversations/conv-open/mute").last().json().toObject(),
                 QJsonObject({{"muted", false}}));
    }

    void failedSnoozeKeepsTheState()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Scripted before the click so that the snooze request meets the failure; the wildcard
        // stands for the conversation id.
        h.server.script("POST", QStringLiteral("/v1/agent/conversations/*/snooze"),
                        failing(500, QStringLiteral("Could not snooze")));
        ConversationHeader header(h.session.get(), QStringLiteral("conv-mine"));
        item(header.actionsMenu(), QStringLiteral("Snooze for 3 Days"))->trigger();
        // The banner marks the point where the failure has been handled. Checking the state line
        // earlier would prove nothing, as it would not have changed yet either way.
        QVERIFY(waitUntil([&] { return h.session->banner().has_value(); }));
        QCOMPARE(*h.session->banner(), QStringLiteral("Could not snooze"));
        QCOMPARE(header.stateLine(), QStringLiteral("Assigned to you"));
        QVERIFY(!item(header.actionsMenu(), QStringLiteral("Unsnooze")));
    }

    // The action runs on after the header is gone.
    void actionOutlivesTheHeader()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Holds the reply back so that the request is still under way when the header is
        // destroyed.
        h.server.setReplyDelay(100);
        auto header = std::make_unique<ConversationHeader>(h.session.get(), QStringLiteral("conv-open"));
        item(header->actionsMenu(), QStringLiteral("Close Conversation"))->trigger();
        header.reset();
        // Watches the session's own list, since there is no header left to ask.
        QVERIFY(waitUntil(
            [&] { return h.listed(QStringLiteral("conv-open"))->status == ConversationStatus::Closed; }));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        // Set before any widget is created, so the window and menu are built under the appearance
        // being tested.
        useAppearance(dark);
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Blocks until the mute has completed. The fixture is already snoozed, so the header
        // starts with both states on.
        QCoro::waitFor(h.session->setMuted(QStringLiteral("conv-snoozed"), true));
        QWidget window;
        window.resize(560, 60);
        // The window owns the header and is declared after the harness, so both are gone before
        // the session and clock they use.
        auto* header = new ConversationHeader(h.session.get(), QStringLiteral("conv-snoozed"), &window);
        header->setClock([&] { return h.clock; }, berlin);
        // The window has no layout, so the header has to be sized by hand.
        header->resize(560, header->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        QTest::qWait(30);
        const QImage picture = window.grab().toImage();
        picture.save(screenshotPath("header" + suffix + ".png"));
        // Checks the rendered pixels, not just the setting, so a header that ignores the
        // appearance fails.
        QCOMPARE(drawnDark(picture), dark);
        QVERIFY(header->findChild<QLabel*>(QStringLiteral("mutedSymbol"))->isVisibleTo(header));
        // Opens at the lower left corner of the button. Unlike exec, popup returns at once, which
        // lets the test go on to grab the open menu.
        header->actionsMenu()->popup(
            header->actionsButton()->mapToGlobal(QPoint(0, header->actionsButton()->height())));
        QTest::qWait(50);
        const QImage menu = header->actionsMenu()->grab().toImage();
        menu.save(screenshotPath("actions-menu" + suffix + ".png"));
        QVERIFY(header->actionsMenu()->isVisible());
        QCOMPARE(drawnDark(menu), dark);
        // Muted and snoozed: the menu undoes both.
        QVERIFY(item(header->actionsMenu(), QStringLiteral("Unmute")));
        QVERIFY(item(header->actionsMenu(), QStringLiteral("Unsnooze")));
        header->actionsMenu()->close();
        // Returns to the light appearance set at the start, as the setting outlives this row.
        useAppearance(false);
    }
};

// Supplies main with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(ConversationHeaderTest)
#include "tst_conversation_header.moc"
