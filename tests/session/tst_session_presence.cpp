/*
 * Exercises the short-lived signs of typing around a session: outgoing typing signals, which are
 * throttled, and shown typing marks, visitor texts and teammate drafts, which a timer takes away
 * again. The throttling tests move the harness's clock by hand and read the frames sent, so they
 * wait for no real second. The mark tests wait in real time with Outlast and count change signals,
 * because a stale timer shows itself as an early removal or as one signal too many. The last test
 * checks that a timer's cancellation signal is destroyed once the timer is over.
 */
#include "SessionHarness.h"
#include "session/SessionTimer.h"

#include <QSignalSpy>

class TestSessionPresence : public QObject {
    Q_OBJECT
private slots:
    void typingSignalIsThrottled_data();
    void typingSignalIsThrottled();
    void conversationsAreThrottledApart();
    void replacedTimerLeavesNewerMark_data();
    void replacedTimerLeavesNewerMark();
    void typingMarkLastsWhileRenewed();
    void teammateDraftBelongsToItsAgent();
    void clearingNothingStillNotifies();
    void finishedTimerLeavesNothing_data();
    void finishedTimerLeavesNothing();
};

void TestSessionPresence::typingSignalIsThrottled_data()
{
    // Times and texts are paired by index and make one call each; seconds count from the start and
    // may go backwards.
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("sent");
    // The limit is inclusive: 0.999 s after "a" is too early, 1.0 s is enough. A dropped text does
    // not move the window, or "abcd" would be measured from 0.999 and dropped too.
    QTest::newRow("one second apart") << QList<double>{0, 0.4, 0.999, 1.0}
                                      << QStringList{"a", "ab", "abc", "abcd"} << QStringList{"a", "abcd"};
    QTest::newRow("no trailing signal")
        << QList<double>{0, 0.5} << QStringList{"a", "ab"} << QStringList{"a"};
    // The window keeps counting from the signal sent at 0, so -0.5 and 0.5 both fall short of one
    // second. Had the earlier clock restarted it at -0.5, "c" would have gone out at 0.5.
    QTest::newRow("clock set back") << QList<double>{0, -0.5, 0.5, 1.0} << QStringList{"a", "b", "c", "d"}
                                    << QStringList{"a", "d"};
    // An empty text means that typing stopped. It passes the throttle after only 0.1 s, but a
    // second one in a row adds nothing.
    QTest::newRow("stop once") << QList<double>{0, 0.1, 0.2} << QStringList{"a", "", ""}
                               << QStringList{"a", ""};
    QTest::newRow("stop before any text") << QList<double>{0} << QStringList{""} << QStringList{};
    QTest::newRow("text after stop goes at once")
        << QList<double>{0, 0.1, 0.2} << QStringList{"a", "", "b"} << QStringList{"a", "", "b"};
}

void TestSessionPresence::typingSignalIsThrottled()
{
    QFETCH(QList<double>, seconds);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sent);
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    const QDateTime start = h.clock;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        h.clock = start.addMSecs(qint64(seconds[i] * 1000));
        h.session->sendTyping("conv-open", texts[i]);
    }
    // Without the flush, a signal that should not have been sent could simply arrive after the
    // check.
    QVERIFY(h.flushFrames());
    QStringList previews;
    for (const QJsonObject& frame : h.signalFrames("typing")) {
        QCOMPARE(frame.value("conversationId").toString(), "conv-open");
        previews.append(frame.value("preview").toString());
    }
    QCOMPARE(previews, sent);
}

void TestSessionPresence::conversationsAreThrottledApart()
{
    SessionHarness h{steadyTimings()};
    QVERIFY(h.signIn(SignedIn::Start::Live));
    h.session->sendTyping("conv-open", "hello");
    // Only 100 ms after the first signal, a window shared by both conversations would swallow
    // "hi". With one window each, "hello again" alone is dropped.
    h.clock = h.clock.addMSecs(100);
    h.session->sendTyping("conv-mine", "hi");
    h.session->sendTyping("conv-open", "hello again");
    QVERIFY(h.flushFrames());
    QStringList sent;
    for (const QJsonObject& frame : h.signalFrames("typing"))
        sent.append(frame.value("conversationId").toString() + ":" + frame.value("preview").toString());
    QCOMPARE(sent, (QStringList{"conv-open:hello", "conv-mine:hi"}));
}

void TestSessionPresence::replacedTimerLeavesNewerMark_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("visitor typing") << "typing";
    QTest::newRow("visitor text") << "preview";
    QTest::newRow("teammate draft") << "draft";
}

void TestSessionPresence::replacedTimerLeavesNewerMark()
{
    QFETCH(QString, kind);
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    // Filled in for the kind under test, so that one sequence of checks serves the three of them.
    std::function<void()> mark;
    std::function<bool()> present;
    std::unique_ptr<QSignalSpy> changes;
    if (kind == "typing") {
        mark = [&] { s.markTyping("c1"); };
        present = [&] { return s.typingConversations().contains("c1"); };
        changes = std::make_unique<QSignalSpy>(&s, &Session::typingConversationsChanged);
    } else if (kind == "preview") {
        mark = [&] { s.markPreview("c1", "hel"); };
        present = [&] { return s.typingPreviews().contains("c1"); };
        changes = std::make_unique<QSignalSpy>(&s, &Session::typingPreviewsChanged);
    } else {
        mark = [&] { s.markAgentPreview("c1", {"agent-x", "Xia", "draft"}); };
        present = [&] { return s.agentPreviews().contains("c1"); };
        changes = std::make_unique<QSignalSpy>(&s, &Session::agentPreviewsChanged);
    }
    const std::chrono::milliseconds clear = kind == "typing" ? h.timings.typingClear : h.timings.previewClear;
    mark();
    mark(); // the first timer is cancelled and wakes at once
    // Both spans start after the second mark: this one ends in the middle of its life, the next
    // when its timer is due.
    const Outlast halfway(clear / 2);
    const Outlast past(clear);
    QVERIFY(halfway.wait());
    QVERIFY(present()); // the cancelled timer woke long before and left the newer mark
    // One signal for each mark, although the second wrote the same value.
    QCOMPARE(changes->count(), 2);
    QVERIFY(past.wait());
    QVERIFY(!present());
    QCOMPARE(changes->count(), 3); // neither timer changed anything more
}

void TestSessionPresence::typingMarkLastsWhileRenewed()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    // Each renewal comes after a fifth of the mark's life, so the six outlive the first mark.
    std::optional<Outlast> nearlyOver;
    for (int i = 0; i < 6; ++i) {
        s.markTyping("c1");
        // Set anew on each turn, so after the loop it measures from the last renewal.
        nearlyOver.emplace(h.timings.typingClear - 100ms); // ends just before this mark's life
        const Outlast renewed(h.timings.typingClear / 5);
        QVERIFY(renewed.wait());
        QVERIFY(s.typingConversations().contains("c1"));
    }
    // The last mark lives its whole life from its own renewal.
    QVERIFY(nearlyOver->wait());
    QVERIFY(s.typingConversations().contains("c1"));
    // Ten seconds is only the limit for a slow machine; the wait ends as soon as the mark goes.
    QTRY_VERIFY_WITH_TIMEOUT(!s.typingConversations().contains("c1"), 10000);
}

void TestSessionPresence::teammateDraftBelongsToItsAgent()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QSignalSpy changes(&s, &Session::agentPreviewsChanged);
    s.markAgentPreview("c1", {"agent-a", "Ann", "from Ann"});
    s.markAgentPreview("c1", {"agent-b", "Ben", "from Ben"});
    s.clearAgentPreview("c1", "agent-a"); // not the shown draft: no change, timer kept
    s.clearAgentPreview("c2", "agent-b"); // no draft there
    QCOMPARE(changes.count(), 2);
    const Session::AgentDraft ben{"agent-b", "Ben", "from Ben"};
    QCOMPARE(s.agentPreviews().value("c1"), ben);
    QTRY_VERIFY_WITH_TIMEOUT(!s.agentPreviews().contains("c1"), 10000);
    // Two marks and one expiry. Ben's timer has to survive the two clears that did not match, or
    // his draft would stay for good.
    QCOMPARE(changes.count(), 3);

    s.markAgentPreview("c1", ben);
    s.clearAgentPreview("c1", "agent-b");
    QVERIFY(!s.agentPreviews().contains("c1"));
    const Outlast past(h.timings.previewClear); // the cleared draft's timer, had it run on
    QVERIFY(past.wait());
    // Marking and clearing are changes 4 and 5; a timer still running after the clear could have
    // added a sixth.
    QCOMPARE(changes.count(), 5);
}

void TestSessionPresence::clearingNothingStillNotifies()
{
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    QSignalSpy previews(&s, &Session::typingPreviewsChanged);
    s.clearPreview("c1");
    // clearAgentPreview stays silent when it removes nothing; clearPreview notifies even then.
    QCOMPARE(previews.count(), 1);
    QVERIFY(s.typingPreviews().isEmpty());

    s.markPreview("c1", "typed");
    s.clearPreview("c1");
    QVERIFY(!s.typingPreviews().contains("c1"));
    const Outlast past(h.timings.previewClear); // the cleared text's timer, had it run on
    QVERIFY(past.wait());
    // One for the empty clear, one for the mark and one for the second clear; the timer adds none.
    QCOMPARE(previews.count(), 3);
}

QTEST_GUILESS_MAIN(TestSessionPresence)
void TestSessionPresence::finishedTimerLeavesNothing_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("fired") << false;
    QTest::newRow("replaced") << true;
}

// Every mark and banner starts a timer: one that is over must hold nothing of the store's.
void TestSessionPresence::finishedTimerLeavesNothing()
{
    QFETCH(bool, replaced);
    SessionHarness h{steadyTimings()};
    Session& s = h.make();
    // Shared with the callback, so the flag stays valid whichever side lets go last.
    auto ran = std::make_shared<bool>(false);
    // Turns null when the signal is destroyed and does not keep it alive itself.
    QPointer<CancellationSignal> timer;
    {
        // The test's own token ends with this block, so a signal that lives on is held from the
        // timer's side.
        const CancellationToken task;
        timer = task.signal();
        // Sixty seconds is far beyond the five that QTRY_VERIFY waits by default, so in the
        // replaced row the signal can go in time only if cancelling ends the timer.
        startSessionTimer(&s, replaced ? 60s : 1ms, task, [ran](Session&) { *ran = true; });
        if (replaced)
            task.cancel();
    }
    QTRY_VERIFY(timer.isNull());
    QCOMPARE(*ran, !replaced);
}

#include "tst_session_presence.moc"
