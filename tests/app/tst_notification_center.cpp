#include "app/DBusNotificationCenter.h"
#include "push/PushManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// A notification service of the test's own, on its own connection to the private bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Posted {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Posted> posted;
    uint nextId = 41;

    explicit FakeNotifications(const QString& connectionName)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
    }

    bool start()
    {
        return bus.registerObject(notificationsPath, this, QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    void emitSignal(const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(notificationsPath, notificationsInterface, name);
        signal.setArguments(arguments);
        bus.send(signal);
    }

    QDBusConnection bus;

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        posted.append({summary, body, actions, hints});
        return ++nextId;
    }
};

} // namespace

class TestNotificationCenter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void authorisedOnlyWhenTheServiceAnswers();
    void tapOfAPostedNotificationOpensItsConversation_data();
    void tapOfAPostedNotificationOpensItsConversation();
    void signalsFromAnotherPeerAreIgnored();

private:
    std::shared_ptr<DBusNotificationCenter> m_center;
    std::unique_ptr<FakeNotifications> m_service;
    QStringList m_opened;
    uint postAndWait(const QVariantMap& userInfo);
};

void TestNotificationCenter::init()
{
    static int round = 0;
    m_service = std::make_unique<FakeNotifications>(QStringLiteral("fake-%1").arg(++round));
    m_center = std::make_shared<DBusNotificationCenter>(QDBusConnection::sessionBus());
    m_opened.clear();
    auto& push = PushManager::shared();
    push.setNotificationCenter(m_center);
    push.onOpenConversation = [this](const QString& id) { m_opened.append(id); };
}

void TestNotificationCenter::cleanup()
{
    auto& push = PushManager::shared();
    push.onOpenConversation = nullptr;
    push.setNotificationCenter(nullptr);
    m_service->bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(m_service->bus.name());
    m_service.reset();
    m_center.reset();
}

void TestNotificationCenter::authorisedOnlyWhenTheServiceAnswers()
{
    std::optional<bool> absent;
    m_center->requestAuthorization(AuthorizationOption::Alert, [&](bool granted) { absent = granted; });
    QTRY_VERIFY(absent.has_value());
    QCOMPARE(*absent, false);

    QVERIFY(m_service->start());
    std::optional<bool> present;
    m_center->requestAuthorization(AuthorizationOption::Alert, [&](bool granted) { present = granted; });
    QTRY_VERIFY(present.has_value());
    QCOMPARE(*present, true);
}

uint TestNotificationCenter::postAndWait(const QVariantMap& userInfo)
{
    QSignalSpy posted(m_center.get(), &DBusNotificationCenter::posted);
    m_center->deliver(QStringLiteral("Ann"), QStringLiteral("Hello & <b>bye</b>"), userInfo);
    if (!posted.wait(5000))
        return 0;
    return posted.at(0).at(0).toUInt();
}

void TestNotificationCenter::tapOfAPostedNotificationOpensItsConversation_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ownId");
    QTest::addColumn<QStringList>("opened");
    const QVariantMap c1{{QStringLiteral("conversationId"), QStringLiteral("c-1")}};
    QTest::newRow("default action") << c1 << "default" << true << QStringList{"c-1"};
    QTest::newRow("another action") << c1 << "reply" << true << QStringList{};
    QTest::newRow("an id this centre never posted") << c1 << "default" << false << QStringList{};
    QTest::newRow("empty conversation id")
        << QVariantMap{{QStringLiteral("conversationId"), QString()}} << "default" << true << QStringList{};
}

void TestNotificationCenter::tapOfAPostedNotificationOpensItsConversation()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(QString, action);
    QFETCH(bool, ownId);
    QFETCH(QStringList, opened);
    QVERIFY(m_service->start());
    PushManager::shared().start();
    const uint id = postAndWait(userInfo);
    QVERIFY(id != 0);
    QCOMPARE(m_service->posted.size(), 1);
    const auto& shown = m_service->posted.constFirst();
    QCOMPARE(shown.summary, QStringLiteral("Ann"));
    QCOMPARE(shown.body, QStringLiteral("Hello & <b>bye</b>"));
    QVERIFY(shown.actions.contains(QStringLiteral("default")));
    QVERIFY(shown.hints.contains(QStringLiteral("sound-name")));

    m_service->emitSignal(QStringLiteral("ActionInvoked"), {ownId ? id : id + 100, action});
    // A later closing signal is a marker that everything before it was handled.
    m_service->emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
    QTRY_COMPARE(m_opened, opened);
    QTest::qWait(50);
    QCOMPARE(m_opened, opened);
}

void TestNotificationCenter::signalsFromAnotherPeerAreIgnored()
{
    QVERIFY(m_service->start());
    PushManager::shared().start();
    const uint id = postAndWait({{QStringLiteral("conversationId"), QStringLiteral("c-2")}});
    QVERIFY(id != 0);
    FakeNotifications impostor(QStringLiteral("impostor"));
    impostor.emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    QTest::qWait(200);
    QCOMPARE(m_opened, QStringList{});
    m_service->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    QTRY_COMPARE(m_opened, QStringList{"c-2"});
    QDBusConnection::disconnectFromBus(impostor.bus.name());
}

QTEST_MAIN(TestNotificationCenter)
#include "tst_notification_center.moc"
