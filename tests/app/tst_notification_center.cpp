/*
 * Runs a D-Bus notification centre against a notification service that the test itself puts on the
 * bus, and checks what gets posted and what a tap opens. A message travels from the local server's
 * socket through the session and the notifier to the centre, which calls Notify on the fake; a tap
 * comes back as an ActionInvoked signal and ends in PushManager's open callback or the session's
 * selected conversation. The two ends hold separate bus connections, so results arrive through the
 * event loop and have to be waited for. Silence is proved by sending a marker afterwards and
 * finding nothing ahead of it. The fake is off the bus until a test calls its start().
 */
#include "app/DBusNotificationCenter.h"
#include "app/MessageNotifier.h"
#include "push/PushManager.h"
#include "session/SessionTimings.h"
#include "support/LocalStore.h"
#include "support/Timings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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
    // One Notify call as the fake received it, with the id it answered. A replacesId of 0 marks a
    // new notification; any other value names the one being replaced.
    struct Posted {
        uint id;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Posted> posted;
    // Incremented before use, so the first new notification gets 42. No notification gets id 0,
    // which postAndWait() relies on to report failure.
    uint nextId = 41;
    // Without "body-markup" here, tests that keep this default expect bodies to arrive unescaped.
    // A test that needs another list sets it before start().
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    // A connection name of its own gives the fake a different unique bus name from the centre's
    // sessionBus() connection. The name must not be in use already, or connectToBus() hands back
    // the existing connection.
    explicit FakeNotifications(const QString& connectionName)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
    }

    bool start()
    {
        // The object goes up before the service name, so a caller that sees the name finds the
        // object behind it. Only slots marked Q_SCRIPTABLE are exported.
        return bus.registerObject(notificationsPath, this, QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // Broadcasts a hand-built signal from this connection. It needs neither the registered object
    // nor the service name, which is why the impostor can send one without start().
    void emitSignal(const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(notificationsPath, notificationsInterface, name);
        signal.setArguments(arguments);
        bus.send(signal);
    }

    // A handle on a shared connection: destroying the fake does not take the named connection out
    // of Qt's list, so whoever creates a fake must also call disconnectFromBus() with its name.
    QDBusConnection bus;

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities; }
    // As a real service does, a replacement keeps the id it replaces.
    Q_SCRIPTABLE uint Notify(const QString&, uint replacesId, const QString&, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        // A first post with replacesId 0 is answered 42. A follow-up with replacesId 42 is
        // answered 42 again and leaves nextId alone, so the next new notification is 43.
        const uint id = replacesId ? replacesId : ++nextId;
        posted.append({id, replacesId, summary, body, actions, hints});
        return id;
    }
};

const QString bo = QString::fromLatin1(DevServer::fixtureAgentId);
const QString ada = QString::fromLatin1(DevServer::fixtureAdminId);

// A realtime message event: a visitor's line, or a note of Ada's mentioning Bo.
QJsonObject messageEvent(const QString& conversationId, const QString& sender, const QString& body)
{
    // Numbers run on across all tests in the process (m-live-1, m-live-2 and so on), so no two
    // events share a message id.
    static int next = 0;
    QJsonObject message{{"_id", QStringLiteral("m-live-%1").arg(++next)},
                        {"conversationId", conversationId},
                        {"sender", sender},
                        {"body", body}};
    // Only notes carry an author and mentions. The rows for the "mentions" mode turn on this
    // difference.
    if (sender == u"note") {
        message.insert("agentId", ada);
        message.insert("mentions", QJsonArray{bo});
    }
    return {{"type", "message"}, {"conversationId", conversationId}, {"message", message}};
}

// The client as it runs for Bo: the fixture's server, the store live on its socket, and the
// notifier between the store and the centre under test.
struct LiveClient : LocalStore {
    // Holds a raw pointer to the inherited session. As a member of the derived struct it is
    // destroyed before the base, so the session outlives it.
    std::unique_ptr<MessageNotifier> notifier;

    // The server is seeded and listening, and Bo's token stored, before the session is made; the
    // notifier comes last because it needs the session. Nothing is live until the test calls
    // startLive(). The centre is borrowed and must outlive this object, which holds because tests
    // keep the client as a local that ends before cleanup().
    explicit LiveClient(DBusNotificationCenter* center)
    {
        server.seedFixture();
        server.listen();
        storeToken(bo);
        session = newSession(fastTimings());
        notifier = std::make_unique<MessageNotifier>(session.get(), center);
    }
};

} // namespace

// Qt Test puts init() and cleanup() around each test function and around each data row, so every
// row has a new fake whose ids start from 42 again.
class TestNotificationCenter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void authorisedOnlyWhenTheServiceAnswers();
    void tapOfAPostedNotificationOpensItsConversation_data();
    void tapOfAPostedNotificationOpensItsConversation();
    void signalsFromAnotherPeerAreIgnored();
    void bodyIsEscapedOnlyForAServiceThatReadsMarkup_data();
    void bodyIsEscapedOnlyForAServiceThatReadsMarkup();
    void realtimeMessagesNotifyByModeAndMute_data();
    void realtimeMessagesNotifyByModeAndMute();
    void messagesOfAConversationReplaceItsNotificationAndATapOpensIt();
    void nothingNotifiesBeforeTheListsAreLoaded();

private:
    // Delivers a marker notification straight to the centre and waits for it: by then every
    // conversation's first post asked for before it has reached the service.
    bool marked();
    // Shared with PushManager, a process-wide object that would otherwise keep the centre alive
    // from one test to the next.
    std::shared_ptr<DBusNotificationCenter> m_center;
    std::unique_ptr<FakeNotifications> m_service;
    // Conversation ids in the order the open callback reported them. The order matters: the marker
    // has to come after any tap sent before it.
    QStringList m_opened;
    uint postAndWait(const QVariantMap& userInfo, const QString& thread = QStringLiteral("c-1"));
    // A notification of its own to open: the service's tap on it comes after the signals it sent
    // before, so once "marker" is open those have been handled.
    uint postMarker() { return postAndWait({{QStringLiteral("conversationId"), QStringLiteral("marker")}}, "marker"); }
};

void TestNotificationCenter::init()
{
    // A fresh connection name per round makes connectToBus() open a new connection each time.
    static int round = 0;
    m_service = std::make_unique<FakeNotifications>(QStringLiteral("fake-%1").arg(++round));
    // The centre is built while no fake owns the service name, so it has to cope with a service
    // that appears later.
    m_center = std::make_shared<DBusNotificationCenter>(QDBusConnection::sessionBus());
    m_opened.clear();
    auto& push = PushManager::shared();
    push.setNotificationCenter(m_center);
    push.onOpenConversation = [this](const QString& id) { m_opened.append(id); };
}

// Runs after a failed test too. The shared manager lets go first, since its callback captures this
// object and it holds the centre. The service name is then given up explicitly:
// disconnectFromBus() does not close a connection while handles to it remain, and a name still
// owned would make the next round's registerService() fail.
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
    // An optional tells "no answer yet" from "refused"; with a plain bool the wait below could not
    // see that the callback had run.
    std::optional<bool> absent;
    m_center->requestAuthorization(AuthorizationOption::Alert, [&](bool granted) { absent = granted; });
    QTRY_VERIFY(absent.has_value());
    QCOMPARE(*absent, false);

    // The same centre is asked again once the service is up, so an earlier refusal must not stick.
    QVERIFY(m_service->start());
    std::optional<bool> present;
    m_center->requestAuthorization(AuthorizationOption::Alert, [&](bool granted) { present = granted; });
    QTRY_VERIFY(present.has_value());
    QCOMPARE(*present, true);
}

// Returns the id the centre reports, or 0 if nothing was posted within five seconds, as happens
// when the fake was not started. The fixed body holds both an ampersand and tags, which the
// escaping test depends on.
uint TestNotificationCenter::postAndWait(const QVariantMap& userInfo, const QString& thread)
{
    // The spy has to exist before deliver(), or a signal emitted during that call would be missed.
    QSignalSpy posted(m_center.get(), &DBusNotificationCenter::posted);
    m_center->deliver(thread, QStringLiteral("Ann"), QStringLiteral("Hello & <b>bye</b>"), userInfo);
    if (!posted.wait(5000))
        return 0;
    return posted.at(0).at(0).toUInt();
}

void TestNotificationCenter::tapOfAPostedNotificationOpensItsConversation_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QString>("action");
    // False sends the tap with id + 100: the first post gets 42, so the signal names 142, which
    // belongs to no notification.
    QTest::addColumn<bool>("ownId");
    QTest::addColumn<QStringList>("opened");
    const QVariantMap c1{{QStringLiteral("conversationId"), QStringLiteral("c-1")}};
    QTest::newRow("default action") << c1 << "default" << true << QStringList{"c-1"};
    QTest::newRow("another action") << c1 << "reply" << true << QStringList{};
    QTest::newRow("an id this centre never posted") << c1 << "default" << false << QStringList{};
    // The key is present but its value is empty, so a check for the key alone would open a
    // conversation with no id.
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

    // The marker uses a thread of its own, so it is a second notification (43 beside 42) and does
    // not replace the one under test.
    const uint marker = postMarker();
    QVERIFY(marker != 0);
    m_service->emitSignal(QStringLiteral("ActionInvoked"), {ownId ? id : id + 100, action});
    m_service->emitSignal(QStringLiteral("ActionInvoked"), {marker, QStringLiteral("default")});
    // Signals from one sender arrive in order, so a tap that was wrongly accepted would stand
    // before the marker and spoil the comparison. For "default" the list is c-1, marker; for
    // "reply" it is marker alone.
    QTRY_COMPARE(m_opened, opened + QStringList{"marker"});
}

void TestNotificationCenter::signalsFromAnotherPeerAreIgnored()
{
    QVERIFY(m_service->start());
    PushManager::shared().start();
    const uint id = postAndWait({{QStringLiteral("conversationId"), QStringLiteral("c-2")}});
    QVERIFY(id != 0);
    const uint marker = postMarker();
    QVERIFY(marker != 0);
    FakeNotifications impostor(QStringLiteral("impostor"));
    // Path, interface, signal name and id are all right. Only the sending connection differs, so a
    // centre that matched on the id alone would open c-2 here.
    impostor.emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    // Once the bus has answered the impostor's next call it has passed its signal on, so the
    // service's tap on the marker reaches the centre after it.
    QVERIFY(impostor.bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).isValid());
    m_service->emitSignal(QStringLiteral("ActionInvoked"), {marker, QStringLiteral("default")});
    QTRY_COMPARE(m_opened, QStringList{"marker"});
    // The same tap from the real owner does open c-2. This shows the id was still live and that
    // the sender made the difference.
    m_service->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    QTRY_COMPARE(m_opened, (QStringList{"marker", "c-2"}));
    QDBusConnection::disconnectFromBus(impostor.bus.name());
}

bool TestNotificationCenter::marked()
{
    // Does not wait for the centre's posted signal; arrival at the fake is enough. Callers then
    // compare the size of the posted list, where 1 means that nothing but the marker arrived.
    m_center->deliver(QStringLiteral("marker"), QStringLiteral("marker"), QString(), {});
    return QTest::qWaitFor(
        [&] { return !m_service->posted.isEmpty() && m_service->posted.constLast().summary == u"marker"; });
}

void TestNotificationCenter::bodyIsEscapedOnlyForAServiceThatReadsMarkup_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain text service") << QStringList{"body"} << "Hello & <b>bye</b>";
    QTest::newRow("markup service") << QStringList{"body", "body-markup"}
                                    << "Hello &amp; &lt;b&gt;bye&lt;/b&gt;";
}

void TestNotificationCenter::bodyIsEscapedOnlyForAServiceThatReadsMarkup()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    // Set before the service appears, so the centre gets this row's list whenever it asks.
    m_service->capabilities = capabilities;
    QVERIFY(m_service->start());
    QVERIFY(postAndWait({}) != 0);
    QCOMPARE(m_service->posted.constFirst().body, body);
    QCOMPARE(m_service->posted.constFirst().summary, QStringLiteral("Ann"));
}

void TestNotificationCenter::realtimeMessagesNotifyByModeAndMute_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("conversationId");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("title"); // empty: no notification
    // Empty keeps the queue the session starts with.
    QTest::addColumn<QString>("queue");

    QTest::newRow("all: a conversation of nobody's") << "all"
                                                     << "conv-open" << false << "visitor"
                                                     << "Carla Diaz"
                                                     << "";
    QTest::newRow("all: a snoozed conversation, outside the lists") << "all"
                                                                    << "conv-snoozed" << false << "visitor"
                                                                    << "Finn Gray"
                                                                    << "";
    // With the queue switched, Bo's own conversation is no longer in the loaded lists. The mode
    // can be applied, and the title found, only after the conversation has been fetched.
    QTest::newRow("mine: assigned to me, outside the queue's lists") << "mine"
                                                                     << "conv-mine" << false << "visitor"
                                                                     << "Dan Eriksen"
                                                                     << "unassigned";
    QTest::newRow("all: muted") << "all"
                                << "conv-open" << true << "visitor"
                                << ""
                                << "";
    QTest::newRow("mine: assigned to me") << "mine"
                                          << "conv-mine" << false << "visitor"
                                          << "Dan Eriksen"
                                          << "";
    QTest::newRow("mine: not assigned to me") << "mine"
                                              << "conv-open" << false << "visitor"
                                              << ""
                                              << "";
    QTest::newRow("mine: muted") << "mine"
                                 << "conv-mine" << true << "visitor"
                                 << ""
                                 << "";
    QTest::newRow("mentions: a visitor in my conversation") << "mentions"
                                                            << "conv-mine" << false << "visitor"
                                                            << ""
                                                            << "";
    QTest::newRow("mentions: a note mentioning me") << "mentions"
                                                    << "conv-open" << false << "note"
                                                    << "Carla Diaz"
                                                    << "";
    // Differs from the row above only in being muted, which pins down that a mute wins over a
    // mention.
    QTest::newRow("mentions: a note mentioning me, muted") << "mentions"
                                                           << "conv-open" << true << "note"
                                                           << ""
                                                           << "";
}

void TestNotificationCenter::realtimeMessagesNotifyByModeAndMute()
{
    QFETCH(QString, mode);
    QFETCH(QString, conversationId);
    QFETCH(bool, muted);
    QFETCH(QString, sender);
    QFETCH(QString, title);
    QFETCH(QString, queue);
    QVERIFY(m_service->start());
    LiveClient client(m_center.get());
    QVERIFY(client.startLive());
    if (!queue.isEmpty()) {
        // The refresh is awaited so that the lists match the new queue before the event arrives.
        // The row's text must be a value fromRawValue knows, since the result is dereferenced; the
        // same goes for the mode below.
        client.session->setQueue(*fromRawValue<InboxQueue>(queue));
        QCoro::waitFor(client.session->refreshConversations());
    }
    // The agent's own choices, made as the settings and the conversation's menu make them.
    QCoro::waitFor(client.session->setNotifyMode(*fromRawValue<NotifyMode>(mode)));
    // The mode and the mute are confirmed before the push. Otherwise a row could be judged by the
    // mode the session started with.
    QCOMPARE(client.session->agent()->notifyMode, fromRawValue<NotifyMode>(mode));
    if (muted)
        QCoro::waitFor(client.session->setMuted(conversationId, true));
    QCOMPARE(client.session->isMuted(conversationId), muted);

    QVERIFY(client.push({messageEvent(conversationId, sender, QStringLiteral("Is <b>this</b> & that in?"))}));
    // For a silent row the marker must be the only post. These rows all keep the starting queue; a
    // conversation that had to be fetched first could let the marker overtake its post.
    if (title.isEmpty()) {
        QVERIFY(marked());
        QCOMPARE(m_service->posted.size(), 1);
    } else {
        // A conversation outside the lists is fetched first.
        QTRY_COMPARE(m_service->posted.size(), 1);
        const auto& shown = m_service->posted.constFirst();
        QCOMPARE(shown.summary, title);
        // Unescaped, because the fake's default capabilities do not include markup.
        QCOMPARE(shown.body, QStringLiteral("Is <b>this</b> & that in?"));
        QVERIFY(shown.hints.contains(QStringLiteral("sound-name")));
    }
}

void TestNotificationCenter::messagesOfAConversationReplaceItsNotificationAndATapOpensIt()
{
    QVERIFY(m_service->start());
    LiveClient client(m_center.get());
    QVERIFY(client.startLive());
    // Bo is told about the conversations assigned to him.
    QVERIFY(
        client.push({messageEvent("conv-mine", "visitor", "one"), messageEvent("conv-mine", "visitor", "two"),
                     messageEvent("conv-mine", "visitor", "three")}));
    // A post waits for the one before it in its conversation; the newest text is shown last.
    QTRY_VERIFY(!m_service->posted.isEmpty() && m_service->posted.constLast().body == u"three");
    // The number of posts is left open, since texts may be skipped while an earlier post is under
    // way. The first must be new: replacesId 0, answered 42. Each later one must carry replacesId
    // 42.
    const QList<FakeNotifications::Posted> shown = m_service->posted;
    const uint id = shown.constFirst().id;
    QCOMPARE(shown.constFirst().replacesId, 0u);
    for (const auto& later : shown.mid(1))
        QCOMPARE(later.replacesId, id);
    QCOMPARE(shown.constLast().body, QStringLiteral("three"));

    m_service->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    QTRY_COMPARE(client.session->selectedConversationId(),
                 std::optional<QString>(QStringLiteral("conv-mine")));

    // Once the notification is gone, the next message shows a new one.
    m_service->emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
    // Emptied so that the count below covers just the marker and "four". With the old notification
    // closed, "four" must come with replacesId 0 and not 42.
    m_service->posted.clear();
    QVERIFY(marked());
    QVERIFY(client.push({messageEvent("conv-mine", "visitor", "four")}));
    QTRY_COMPARE(m_service->posted.size(), 2);
    QCOMPARE(m_service->posted.constLast().body, QStringLiteral("four"));
    QCOMPARE(m_service->posted.constLast().replacesId, 0u);
}

void TestNotificationCenter::nothingNotifiesBeforeTheListsAreLoaded()
{
    QVERIFY(m_service->start());
    LiveClient client(m_center.get());
    // Scripted before startLive() so that the first load of the lists is the one that fails.
    client.server.script("GET", QStringLiteral("/v1/agent/conversations"), failing(503, "Down for a moment"));
    // The set-up goes on to the socket without the lists.
    QVERIFY(client.startLive());
    QVERIFY(client.session->conversations().isEmpty());
    // This note mentions Bo, as the later one does, and the mode is not touched in between. The
    // loaded lists are what separates the silent case from the one that notifies.
    QVERIFY(client.push({messageEvent("conv-open", "note", "before")}));
    QVERIFY(marked());
    QCOMPARE(m_service->posted.size(), 1);

    client.server.clearScripts();
    QCoro::waitFor(client.session->refreshConversations());
    QVERIFY(!client.session->conversations().isEmpty());
    QVERIFY(client.push({messageEvent("conv-open", "note", "after")}));
    // The marker and "after". The earlier note is not made up for once the lists arrive.
    QTRY_COMPARE(m_service->posted.size(), 2);
    QCOMPARE(m_service->posted.constLast().body, QStringLiteral("after"));
}

QTEST_MAIN(TestNotificationCenter)
#include "tst_notification_center.moc"
