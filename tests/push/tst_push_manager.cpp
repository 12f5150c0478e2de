/*
 * Drives the process-wide PushManager with fakes and checks token storage, tap filtering, thread
 * hand-over and start-up. Because every test works on the same shared object, callbacks, centre
 * and registrar are put back between tests, while the stored device token stays from one test to
 * the next. Work that the manager defers only runs once the event loop turns, so those checks look
 * at the state before the loop runs and then wait with QTRY_COMPARE.
 */
#include "push/PushManager.h"
#include "support/FakePush.h"

#include <QTest>
#include <QThread>

#include <thread>

class TestPushManager : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void deviceTokenIsLowercaseHex_data();
    void deviceTokenIsLowercaseHex();
    void newerTokenReplacesAndCallsAgain();
    void tapOpensOnlyATextConversationId_data();
    void tapOpensOnlyATextConversationId();
    void responseCompletesBeforeTheTapRuns_data();
    void responseCompletesBeforeTheTapRuns();
    void frontmostNotificationShowsBannerAndSound();
    void startAsksAndRegistersWhenGranted_data();
    void startAsksAndRegistersWhenGranted();
    void startWithoutCentreDoesNothing();
};

// Qt Test calls this after each test and each data row. The callbacks capture locals of the test
// by reference, so one left set would write to dead stack memory on the next token or tap.
void TestPushManager::cleanup()
{
    auto& push = PushManager::shared();
    push.onDeviceToken = nullptr;
    push.onOpenConversation = nullptr;
    push.setNotificationCenter(nullptr);
    push.setRegistrar(std::make_shared<NoRemoteNotifications>());
}

void TestPushManager::deviceTokenIsLowercaseHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hex");
    // Each byte must give two digits: 00 0a ff becomes "000aff", where unpadded formatting would
    // give "0aff".
    QTest::newRow("leading zeros") << QByteArray::fromHex("000aff") << "000aff";
    // An empty token is stored and reported as an empty string, which differs from having no
    // token.
    QTest::newRow("empty") << QByteArray() << "";
    // The bytes run from 0xa0 to 0xbf, all with the top bit set, so code that sign-extends a char
    // before formatting would fail here.
    QByteArray full;
    for (int i = 0; i < 32; ++i)
        full.append(char(0xa0 + i));
    QTest::newRow("32 bytes") << full << QString::fromLatin1(full.toHex());
}

void TestPushManager::deviceTokenIsLowercaseHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hex);
    auto& push = PushManager::shared();
    QStringList told;
    // Filled from inside the callback, which proves that the new token is already stored when the
    // listener is told and may be read back there.
    std::optional<QString> storedWhenTold;
    push.onDeviceToken = [&](const QString& token) {
        told.append(token);
        storedWhenTold = push.deviceToken();
    };
    push.received(bytes);
    QCOMPARE(push.deviceToken(), std::optional(hex));
    // One call to received() gives exactly one notification.
    QCOMPARE(told, QStringList{hex});
    QCOMPARE(storedWhenTold, std::optional(hex));
    QCOMPARE(hex.size(), bytes.size() * 2);
    QCOMPARE(hex, hex.toLower());
}

void TestPushManager::newerTokenReplacesAndCallsAgain()
{
    auto& push = PushManager::shared();
    push.received(QByteArray::fromHex("01")); // no callback yet: still stored
    QCOMPARE(push.deviceToken(), std::optional(QStringLiteral("01")));
    QStringList told;
    push.onDeviceToken = [&](const QString& token) { told.append(token); };
    push.received(QByteArray::fromHex("aa"));
    push.received(QByteArray::fromHex("bb"));
    QCOMPARE(told, (QStringList{"aa", "bb"}));
    QCOMPARE(push.deviceToken(), std::optional(QStringLiteral("bb")));
}

// Each row pairs a payload with the ids that should be opened; an empty list means that the tap is
// ignored. Other keys in the payload, such as "aps", do not matter.
void TestPushManager::tapOpensOnlyATextConversationId_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("text id") << QVariantMap{{"conversationId", "c-1"}, {"aps", QVariantMap{}}}
                             << QStringList{"c-1"};
    QTest::newRow("empty text") << QVariantMap{{"conversationId", ""}} << QStringList{};
    QTest::newRow("slash") << QVariantMap{{"conversationId", "c/../1"}} << QStringList{};
    QTest::newRow("control character") << QVariantMap{{"conversationId", "c-1\n"}} << QStringList{};
    QTest::newRow("128 characters") << QVariantMap{{"conversationId", QString(128, u'x')}}
                                    << QStringList{QString(128, u'x')};
    QTest::newRow("129 characters") << QVariantMap{{"conversationId", QString(129, u'x')}} << QStringList{};
    // The limit counts code points, not UTF-16 units: these 128 characters take 256 units in a
    // QString and are still accepted.
    QTest::newRow("128 astral characters")
        << QVariantMap{{"conversationId", QString::fromUcs4(std::u32string(128, U'\U0001F600').c_str())}}
        << QStringList{QString::fromUcs4(std::u32string(128, U'\U0001F600').c_str())};
    // QVariant would readily turn 42 or a byte array into text, so the stored type itself has to
    // be checked for this row and the next to be refused.
    QTest::newRow("number") << QVariantMap{{"conversationId", 42}} << QStringList{};
    QTest::newRow("bytes") << QVariantMap{{"conversationId", QByteArray("c-1")}} << QStringList{};
    QTest::newRow("missing") << QVariantMap{{"conversation", "c-1"}} << QStringList{};
    QTest::newRow("other case") << QVariantMap{{"ConversationId", "c-1"}} << QStringList{};
}

void TestPushManager::tapOpensOnlyATextConversationId()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(QStringList, opened);
    auto& push = PushManager::shared();
    // A tap without a listener is not kept for later: if it were, the id would show up twice in
    // the list below, or once for a replay alone.
    push.handleTap(userInfo); // no callback yet: dropped
    QStringList seen;
    push.onOpenConversation = [&](const QString& id) { seen.append(id); };
    push.handleTap(userInfo);
    QCOMPARE(seen, opened);
}

void TestPushManager::responseCompletesBeforeTheTapRuns_data()
{
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("main thread") << false;
    QTest::newRow("worker thread") << true;
}

void TestPushManager::responseCompletesBeforeTheTapRuns()
{
    QFETCH(bool, fromWorker);
    auto& push = PushManager::shared();
    QStringList seen;
    bool tapOnMainThread = false;
    push.onOpenConversation = [&](const QString& id) {
        seen.append(id);
        tapOnMainThread = QThread::currentThread() == qApp->thread();
    };
    // Becomes true only if the completion handler ran while no tap had been delivered, so a single
    // flag checks both the call and its order.
    bool completed = false;
    auto respond = [&] { push.didReceive({{"conversationId", "c-7"}}, [&] { completed = seen.isEmpty(); }); };
    if (fromWorker)
        std::thread(respond).join();
    else
        respond();
    QVERIFY(completed);
    // The tap is queued even when the response arrives on the main thread, so nothing opens until
    // QTRY_COMPARE lets the event loop run.
    QVERIFY(seen.isEmpty());
    QTRY_COMPARE(seen, QStringList{"c-7"});
    QVERIFY(tapOnMainThread);
}

void TestPushManager::frontmostNotificationShowsBannerAndSound()
{
    const auto options = PushManager::shared().willPresent({{"conversationId", "c-1"}});
    QCOMPARE(options, PresentationOption::Banner | PresentationOption::Sound);
    // Pins the numeric value as well, since renumbering the flags would go unnoticed by the
    // comparison of names above.
    QCOMPARE(options.toInt(), 18);
}

void TestPushManager::startAsksAndRegistersWhenGranted_data()
{
    QTest::addColumn<bool>("grant");
    QTest::addColumn<bool>("answerFromWorker");
    QTest::newRow("granted") << true << false;
    QTest::newRow("granted on a worker thread") << true << true;
    QTest::newRow("refused or failed") << false << false;
}

void TestPushManager::startAsksAndRegistersWhenGranted()
{
    QFETCH(bool, grant);
    QFETCH(bool, answerFromWorker);
    const FakePush fake(grant);
    // These pointers are borrowed from the fake and are valid only while it is in scope.
    FakeCenter* center = fake.center.get();
    FakeRegistrar* registrar = fake.registrar.get();
    center->answerFromWorker = answerFromWorker;
    auto& push = PushManager::shared();
    // An earlier test may have left a token behind, so the refused row compares with this value
    // instead of expecting none.
    const auto before = push.deviceToken();

    push.start();
    QCOMPARE(center->delegate, &push);
    QVERIFY(center->requests.isEmpty()); // the request runs after start() has returned
    QTRY_COMPARE(center->requests.size(), 1);
    QCOMPARE(center->requests.first().toInt(), 7);
    const int expected = grant ? 1 : 0;
    QTRY_COMPARE(registrar->registrations, expected);
    // Registration has to happen on the main thread even when the permission answer came from a
    // worker.
    QVERIFY(registrar->onMainThread);

    push.start(); // every set-up asks again
    QTRY_COMPARE(center->requests.size(), 2);
    QTRY_COMPARE(registrar->registrations, 2 * expected);

    if (grant) {
        // The token comes in through the registrar here, which checks that the manager is
        // connected to it.
        registrar->deliver(QByteArray::fromHex("c0ffee"));
        QCOMPARE(push.deviceToken(), std::optional(QStringLiteral("c0ffee")));
    } else {
        QCOMPARE(push.deviceToken(), before);
    }
}

void TestPushManager::startWithoutCentreDoesNothing()
{
    auto registrar = std::make_shared<FakeRegistrar>();
    PushManager::shared().setRegistrar(registrar);
    PushManager::shared().start();
    // start() defers its request, so one pass of the event loop gives any wrongly queued work the
    // chance to show.
    QCoreApplication::processEvents();
    QCOMPARE(registrar->registrations, 0);
}

QTEST_GUILESS_MAIN(TestPushManager)
#include "tst_push_manager.moc"
