#include "app/SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString service = QStringLiteral("app.tellwick.Test");

int launch(const QStringList& arguments)
{
    QProcess later;
    later.start(QStringLiteral(HAND_OVER_LAUNCH), arguments);
    // The running instance answers from this event loop, so wait without blocking it.
    if (!QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 10000))
        return -1;
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void laterLaunchHandsItsLinksOver();
    void withoutARunningInstanceNothingIsTaken();
    void onlyOneInstanceOwnsTheService();
};

void TestSingleInstance::laterLaunchHandsItsLinksOver()
{
    SingleInstance first(QDBusConnection::sessionBus(), service);
    QVERIFY(first.isRegistered());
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
        QVERIFY(gone.isRegistered());
    }
    // The service goes with the instance.
    QCOMPARE(launch({service}), 1);
}

void TestSingleInstance::onlyOneInstanceOwnsTheService()
{
    SingleInstance first(QDBusConnection::sessionBus(), service);
    QVERIFY(first.isRegistered());
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    SingleInstance second(other, service);
    QVERIFY(!second.isRegistered());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
