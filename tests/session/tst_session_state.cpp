/*
 * Checks what a session does on its own: which writes raise change signals, when a banner goes
 * away, what a new session restores from a stored token and cached identity, and which values it
 * runs on by default. The tests that need a session build a fresh SessionHarness and prepare its
 * tokens and preferences before f.store() makes the session, because the results are compared
 * right after. Functions ending in _data fill tables whose rows the test of the same name fetches
 * one at a time.
 */
#include "SessionHarness.h"

#include "model/JsonWrite.h"

#include <QMetaProperty>
#include <QSignalSpy>

// QTest runs each private slot as a test, but calls a slot ending in _data first, to fill the
// table of its namesake. The two names must stay in step, or QFETCH finds no column.
class TestSessionState : public QObject {
    Q_OBJECT

private slots:
    void wholeValueWrites_data();
    void wholeValueWrites();
    void inPlaceChangeAlwaysNotifies();
    void newerBannerReplacesAndRestartsDelay();
    void sameBannerAgainRestartsDelaySilently();
    void construction_data();
    void construction();
    void cacheRoundTripDropsFractionalSeconds();
    void isAdmin_data();
    void isAdmin();
    void inboxQueueRawText_data();
    void inboxQueueRawText();
    void defaultTimings_data();
    void defaultTimings();
};

// Writes through the property system, so each row also checks the property's wiring.
void TestSessionState::wholeValueWrites_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("initial");
    // QVariant columns let one table hold enums, booleans, texts and optionals side by side.
    QTest::addColumn<QVariant>("other");

    // Both nullopt and a text must become variants holding std::optional<QString>, since the test
    // compares whole variants, type included.
    const auto optionalText = [](std::optional<QString> text) { return QVariant::fromValue(text); };
    // The first value has to be what a new session already holds, because the test reads it before
    // writing anything.
    QTest::newRow("queue") << QByteArray("queue") << QVariant::fromValue(InboxQueue::All)
                           << QVariant::fromValue(InboxQueue::Mine);
    QTest::newRow("statusFilter") << QByteArray("statusFilter")
                                  << QVariant::fromValue(ConversationStatus::Open)
                                  << QVariant::fromValue(ConversationStatus::Closed);
    QTest::newRow("productFilter") << QByteArray("productFilter") << optionalText(std::nullopt)
                                   << optionalText(QStringLiteral("prod-a"));
    QTest::newRow("showSnoozed") << QByteArray("showSnoozed") << QVariant(false) << QVariant(true);
    QTest::newRow("showVisitorPanel") << QByteArray("showVisitorPanel") << QVariant(false) << QVariant(true);
    QTest::newRow("selectedConversationId")
        << QByteArray("selectedConversationId") << optionalText(std::nullopt)
        << optionalText(QStringLiteral("c1"));
    QTest::newRow("searchText") << QByteArray("searchText") << QVariant(QString())
                                << QVariant(QStringLiteral("x"));
}

void TestSessionState::wholeValueWrites()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, initial);
    QFETCH(QVariant, other);
    SessionHarness f;
    auto session = f.store();
    // An unknown name gives index -1 and an invalid property, which is not writable, so a misspelt
    // row stops at the next check.
    const QMetaProperty meta =
        session->metaObject()->property(session->metaObject()->indexOfProperty(property));
    QVERIFY(meta.isWritable());
    // Taking the signal from the property itself ties the count to its declared NOTIFY signal; a
    // property without one would leave the count at 0 and fail below.
    QSignalSpy changed(session.get(), meta.notifySignal());

    QCOMPARE(meta.read(session.get()), initial);
    // A write returns true even when the value stays the same, so only the signal count tells a
    // change from a repeat: 0 after the initial value, 1 after the other, still 1 after the other
    // again.
    QVERIFY(meta.write(session.get(), initial));
    QCOMPARE(changed.size(), 0);
    QVERIFY(meta.write(session.get(), other));
    QCOMPARE(changed.size(), 1);
    QVERIFY(meta.write(session.get(), other));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(meta.read(session.get()), other);
}

// Unlike the property writes above, upsert signals even for an identical conversation: two calls
// give two signals but one list entry.
void TestSessionState::inPlaceChangeAlwaysNotifies()
{
    SessionHarness f;
    auto session = f.store();
    QSignalSpy changed(session.get(), &Session::conversationsChanged);
    const Conversation c1 = conversation("c1", ConversationStatus::Open);

    session->upsert(c1);
    session->upsert(c1);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(session->conversations().size(), 1);
}

// With a delay of D, the second banner appears at about D/2 and the check comes at about 1.25 D:
// past the first banner's end at D, before the second's at 1.5 D.
void TestSessionState::newerBannerReplacesAndRestartsDelay()
{
    SessionHarness f;
    const auto dismiss = f.timings.bannerDismiss;
    auto session = f.store();
    QSignalSpy changed(session.get(), &Session::bannerChanged);

    session->showBanner(QStringLiteral("first"));
    const Outlast halfway(dismiss / 2);
    QVERIFY(halfway.wait());
    session->showBanner(QStringLiteral("second"));
    QCOMPARE(session->banner(), QStringLiteral("second"));
    // The first banner's dismissal would have fired half a delay after the second was shown.
    const Outlast nearlyOver(dismiss * 3 / 4);
    QVERIFY(nearlyOver.wait());
    QCOMPARE(session->banner(), QStringLiteral("second"));

    QTRY_VERIFY_WITH_TIMEOUT(!session->banner(), 10000);
    // One signal each for the first text, the second text and the dismissal.
    QCOMPARE(changed.size(), 3);
}

// The repeat comes at about 0.75 D and the check at 1.5 D, between the old end at D and the new
// one at 1.75 D.
void TestSessionState::sameBannerAgainRestartsDelaySilently()
{
    SessionHarness f;
    const auto dismiss = f.timings.bannerDismiss;
    auto session = f.store();
    QSignalSpy changed(session.get(), &Session::bannerChanged);

    session->showBanner(QStringLiteral("same"));
    const Outlast mostOfIt(dismiss * 3 / 4);
    QVERIFY(mostOfIt.wait());
    session->showBanner(QStringLiteral("same"));
    QCOMPARE(changed.size(), 1);
    // The first showing's dismissal would have fired a quarter delay after the second.
    const Outlast nearlyOver(dismiss * 3 / 4);
    QVERIFY(nearlyOver.wait());
    QCOMPARE(session->banner(), QStringLiteral("same"));

    QTRY_VERIFY_WITH_TIMEOUT(!session->banner(), 10000);
    // Only the first showing and the dismissal signal; the repeat moves the deadline without
    // changing the value.
    QCOMPARE(changed.size(), 2);
}

namespace {

// The date goes into the products text first, and the result then fills the %1 of the outer
// object. A products text without its own %1 comes back unchanged, with a Qt warning. The member
// "extra" shows that unknown members don't prevent a restore.
QByteArray identityJson(const QString& productsJson,
                        const QString& createdAt = QStringLiteral("2024-05-01T10:20:30Z"))
{
    return QStringLiteral(R"({"agent":{"_id":"a1","name":"Bo","email":"bo@example.com","role":"agent",)"
                          R"("mutedConversationIds":["c9"]},"products":%1,"extra":1})")
        .arg(productsJson.arg(createdAt))
        .toUtf8();
}

const QString oneProduct = QStringLiteral(R"([{"_id":"p1","name":"Shop","slug":"shop","createdAt":"%1"}])");

} // namespace

void TestSessionState::construction_data()
{
    QTest::addColumn<bool>("hasToken");
    QTest::addColumn<QVariant>("cache");
    QTest::addColumn<bool>("restored");

    const QVariant valid(identityJson(oneProduct));
    QTest::newRow("token and cache") << true << valid << true;
    QTest::newRow("cache without token") << false << valid << false;
    QTest::newRow("token without cache") << true << QVariant() << false;
    // The second entry has a number as its _id and no name. The row expects the agent to be
    // dropped as well, not just the bad entry skipped.
    QTest::newRow("one malformed product")
        << true
        << QVariant(identityJson(QStringLiteral(R"([{"_id":"p1","name":"Shop","slug":"shop"},{"_id":2}])")))
        << false;
    QTest::newRow("no products member")
        << true << QVariant(QByteArray(R"({"agent":{"_id":"a1","name":"Bo","role":"agent"}})")) << false;
    // The same JSON that restores as bytes is refused as a QString, so the stored type matters as
    // well as the content.
    QTest::newRow("stored as text, not bytes")
        << true << QVariant(QString::fromUtf8(identityJson(oneProduct))) << false;
    QTest::newRow("not JSON") << true << QVariant(QByteArray("{\"agent\":")) << false;
}

void TestSessionState::construction()
{
    QFETCH(bool, hasToken);
    QFETCH(QVariant, cache);
    QFETCH(bool, restored);
    SessionHarness f;
    if (hasToken)
        f.tokens.values.insert(QStringLiteral("agentToken"), QStringLiteral("tok"));
    // An invalid variant means no cached entry. The key is then left out, and reading it back
    // later gives an equally invalid variant.
    if (cache.isValid())
        f.defaults.setValue(QStringLiteral("cachedIdentity"), cache);

    auto session = f.store();

    // The token depends on the token store alone: it is kept even when the cached identity is
    // unusable.
    QCOMPARE(session->token(), hasToken ? std::optional(QStringLiteral("tok")) : std::nullopt);
    QCOMPARE(session->agent().has_value(), restored);
    QCOMPARE(session->products().size(), restored ? 1 : 0);
    // Without a restored identity there is no agent to dereference and no first product.
    if (restored) {
        QCOMPARE(session->agent()->id, QStringLiteral("a1"));
        QCOMPARE(session->agent()->mutedConversationIds, QList<QString>{QStringLiteral("c9")});
        QCOMPARE(session->products().first().id, QStringLiteral("p1"));
    }
    // Whatever was stored stays stored, and nothing went to the server or the socket.
    QCOMPARE(f.defaults.value(QStringLiteral("cachedIdentity")), cache);
    QVERIFY(f.server.requests().isEmpty());
    QCOMPARE(session->socket().state(), SocketClient::State::Idle);
    QVERIFY(!session->banner());
}

void TestSessionState::cacheRoundTripDropsFractionalSeconds()
{
    SessionHarness f;
    f.tokens.values.insert(QStringLiteral("agentToken"), QStringLiteral("tok"));
    f.defaults.setValue(QStringLiteral("cachedIdentity"),
                        identityJson(oneProduct, QStringLiteral("2024-05-01T10:20:30.456Z")));
    auto first = f.store();
    // Reading keeps the 456 milliseconds, so their loss further down comes from writing the cache.
    QCOMPARE(first->products().first().createdAt->time().msec(), 456);

    first->cacheIdentity();
    const QByteArray stored = f.defaults.value(QStringLiteral("cachedIdentity")).toByteArray();
    // The closing quote straight after the Z rules out a fraction left in the text.
    QVERIFY(stored.contains("\"2024-05-01T10:20:30Z\""));

    // The second session reads what the first wrote, as both share the harness's preferences.
    auto second = f.store();
    QCOMPARE(second->agent(), first->agent());
    QCOMPARE(second->products().first().createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
}

void TestSessionState::isAdmin_data()
{
    QTest::addColumn<QString>("agentId");
    QTest::addColumn<bool>("admin");
    QTest::newRow("no agent") << QString() << false;
    QTest::newRow("agent") << QString::fromLatin1(DevServer::fixtureAgentId) << false;
    QTest::newRow("admin") << QString::fromLatin1(DevServer::fixtureAdminId) << true;
}

void TestSessionState::isAdmin()
{
    QFETCH(QString, agentId);
    QFETCH(bool, admin);
    SessionHarness f;
    // An empty id stands for a session nobody has signed in to.
    auto session = agentId.isEmpty() ? f.store() : f.signedIn(agentId);
    QCOMPARE(session->isAdmin(), admin);
}

void TestSessionState::inboxQueueRawText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<InboxQueue>>("queue");
    QTest::newRow("all") << QStringLiteral("all") << std::optional(InboxQueue::All);
    QTest::newRow("unassigned") << QStringLiteral("unassigned") << std::optional(InboxQueue::Unassigned);
    QTest::newRow("mine") << QStringLiteral("mine") << std::optional(InboxQueue::Mine);
    // Matching is exact, and unknown text gives no queue rather than a default one.
    QTest::newRow("letter case") << QStringLiteral("Mine") << std::optional<InboxQueue>();
    QTest::newRow("empty") << QString() << std::optional<InboxQueue>();
    QTest::newRow("the request's own value") << QStringLiteral("me") << std::optional<InboxQueue>();
}

void TestSessionState::inboxQueueRawText()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<InboxQueue>, queue);
    QCOMPARE(fromRawValue<InboxQueue>(raw), queue);
    // The way back is checked only for rows with a queue, as the others have nothing to
    // dereference.
    if (queue)
        QCOMPARE(rawValue(*queue), raw);
}

void TestSessionState::defaultTimings_data()
{
    QTest::addColumn<qint64>("actual");
    QTest::addColumn<qint64>("expected");
    const SessionTimings store;
    const SocketTimings socket;
    // count() gives the number in the field's own unit, so a field declared in seconds would yield
    // 4 here and fail against 4'000.
    QTest::newRow("typing clear") << qint64(store.typingClear.count()) << qint64(4'000);
    QTest::newRow("preview clear") << qint64(store.previewClear.count()) << qint64(180'000);
    QTest::newRow("banner dismiss") << qint64(store.bannerDismiss.count()) << qint64(5'000);
    QTest::newRow("search debounce") << qint64(store.searchDebounce.count()) << qint64(300);
    QTest::newRow("set-up retry") << qint64(store.sessionRetry.count()) << qint64(15'000);
    QTest::newRow("ping interval") << qint64(socket.pingInterval.count()) << qint64(25'000);
    QTest::newRow("reconnect base") << qint64(socket.reconnectBase.count()) << qint64(1'000);
}

// What a store and its socket run on when nothing is injected, in milliseconds.
void TestSessionState::defaultTimings()
{
    QFETCH(qint64, actual);
    QFETCH(qint64, expected);
    QCOMPARE(actual, expected);
}

// The guiless main creates a QCoreApplication, which gives the timers and signals an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestSessionState)
#include "tst_session_state.moc"
