/*
 * Exercises SingleInstance over the session bus, with a separate program playing the later launch.
 * One instance claims the service name in this process, the program hands it links and tells the
 * outcome by its exit code, and the links come out of the linksReceived signal. The tests share
 * one service name, so each has to give it up before the next can claim it.
 */
#include "app/SingleInstance.h"
#include "server/Detached.h"
#include "support/Waiting.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString service = QStringLiteral("app.tellwick.Test");

// Returns the program's exit code: the tests expect 0 when a running instance took the links and 1
// when there was none. A crash or a run past ten seconds gives -1, which matches neither.
int launch(const QStringList& arguments)
{
    QProcess later;
    later.start(QStringLiteral(HAND_OVER_LAUNCH), arguments);
    // The running instance answers from this event loop, so wait without blocking it.
    if (!QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 10000))
        return -1;
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

// Takes every call and never answers.
class Hung final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt the call was dealt with, so no error reply goes out and the caller
    // is left waiting.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void laterLaunchHandsItsLinksOver();
    void withoutARunningInstanceNothingIsTaken();
    void onlyOneInstanceOwnsTheService();
    void hungInstanceIsGivenUpOn();
};

void TestSingleInstance::laterLaunchHandsItsLinksOver()
{
    SingleInstance first(QDBusConnection::sessionBus(), service);
    QVERIFY(QCoro::waitFor(first.claim()));
    QSignalSpy received(&first, &SingleInstance::linksReceived);
    const QStringList links{QStringLiteral("tellwick://conversation/c-1"), QStringLiteral("tellwick://x/é")};
    QCOMPARE(launch(QStringList{service} + links), 0);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), links);

    // A launch without a link is handed over too, so the running instance can show itself.
    QCOMPARE(launch({service}), 0);
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(1).at(0).toStringList(), QStringList{});
}

void TestSingleInstance::withoutARunningInstanceNothingIsTaken()
{
    QCOMPARE(launch({service, QStringLiteral("tellwick://conversation/c-1")}), 1);
    {
        SingleInstance gone(QDBusConnection::sessionBus(), service);
        QVERIFY(QCoro::waitFor(gone.claim()));
        QVERIFY(gone.isRegistered());
    }
    // The service goes with the instance.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value());
    QCOMPARE(launch({service}), 1);
}

void TestSingleInstance::onlyOneInstanceOwnsTheService()
{
    SingleInstance first(QDBusConnection::sessionBus(), service);
    QVERIFY(QCoro::waitFor(first.claim()));
    // A bus name belongs to one connection, so a second connection competes for it as another
    // process would.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    SingleInstance second(other, service);
    QVERIFY(!QCoro::waitFor(second.claim()));
    QVERIFY(!second.isRegistered());
}

// A running instance that never answers is given up on after the hand-over's short timeout, and
// the launch's event loop turns all the while.
void TestSingleInstance::hungInstanceIsGivenUpOn()
{
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hung"));
    Hung hung;
    // The object is in place before the name appears, so a caller that finds the service also
    // finds the object.
    QVERIFY(other.registerVirtualObject(QStringLiteral("/app/tellwick/Launch"), &hung));
    QVERIFY(other.registerService(service));

    // Stays empty until the hand-over ends, which tells "still waiting" apart from "not taken".
    std::optional<bool> taken;
    detached(keepResult(SingleInstance::handOver({QStringLiteral("tellwick://conversation/c-1")},
                                                 QDBusConnection::sessionBus(), service, 200ms),
                        taken));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // A zero interval fires on each turn of the event loop, so twenty ticks without a result show
    // that the wait leaves the loop free.
    tick.start(0);
    QTRY_VERIFY(ticks >= 20);
    QVERIFY(!taken);
    QTRY_VERIFY(taken);
    QVERIFY(!*taken);
    // A single call shows that the hand-over did not try again after its timeout.
    QCOMPARE(hung.calls, 1);
    other.unregisterService(service);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
