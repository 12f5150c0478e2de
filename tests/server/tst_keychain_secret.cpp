// Runs against a keyring daemon of its own on a private bus (secret-bus.sh keyring).
#include <libsecret/secret.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "server/Detached.h"
#include "server/Keychain.h"
#include "server/SecretServiceBackend.h"
#include "support/Waiting.h"

// QTest stores column values in a QVariant, so a column of optional strings needs this type
// registered.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace std::chrono_literals;

namespace {

// Each call builds a new store with a backend of its own, so two stores made here share nothing in
// the test but the daemon behind them.
Keychain keychain(const QString& service = QStringLiteral("app.test"))
{
    return Keychain(service, std::make_shared<SecretServiceBackend>(10s));
}

// Blocks until the coroutine finishes, with the event loop turning meanwhile. An absent item comes
// back as an empty optional, which is not the same as a stored text.
std::optional<QString> read(Keychain& store, const QString& key)
{
    return QCoro::waitFor(store.string(key));
}

// An empty optional deletes the item instead of storing one; the flag then tells whether the
// delete succeeded.
bool write(Keychain& store, const std::optional<QString>& value, const QString& key)
{
    return QCoro::waitFor(store.set(value, key));
}

// Stores raw bytes the way another program would: its own schema name, the same attributes.
void storeForeign(const QByteArray& bytes)
{
    // Zeroing matters: libsecret reads the attribute list up to the first entry without a name, so
    // the slots after the two filled here must be null.
    SecretSchema foreign{};
    foreign.name = "org.example.OlderRelease";
    foreign.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    foreign.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The length is passed explicitly and the type is not text/plain, so bytes that are not valid
    // text can be stored as they are.
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream");
    GError* error = nullptr;
    GHashTable* attributes =
        secret_attributes_build(&foreign, "service", "app.test", "account", "agentToken", nullptr);
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    QVERIFY(service);
    const gboolean stored = secret_service_store_sync(
        service, &foreign, attributes, SECRET_COLLECTION_DEFAULT, "older", value, nullptr, &error);
    // The references are dropped before the last check, because a failing QVERIFY2 returns from
    // the function at once.
    g_object_unref(service);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    QVERIFY2(stored, error ? error->message : "");
}

} // namespace

// QTest runs the slots in the order they are declared and calls init() before each data row, so a
// row starts without an agentToken whatever the row before it left.
class TestKeychainSecret : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void keysAndServicesAreSeparate();
    void deletingNothingSucceeds();
    void itemOfAnotherProgram_data();
    void itemOfAnotherProgram();
    void slowServiceLeavesTheCallerFree();
    void lockedKeyringGivesUp(); // last: the keyring cannot be unlocked again without a prompt
};

void TestKeychainSecret::init()
{
    // Only this one item is cleared. A test that stores under another key or service has to delete
    // that itself.
    Keychain store = keychain();
    QVERIFY(write(store, std::nullopt, "agentToken"));
}

void TestKeychainSecret::roundTrip_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("ascii") << "tok-123"
                           << "tok-456";
    // The first value mixes one-, two- and four-byte UTF-8 sequences; the four-byte one takes a
    // surrogate pair in a QString.
    QTest::newRow("unicode") << QString::fromUtf8("t\xc3\xb6k \xf0\x9f\x94\x91") << "plain";
    QTest::newRow("empty") << ""
                           << "x";
    // The second value is far shorter than the first, so any remains of the 8192 characters would
    // show when it is read back.
    QTest::newRow("long") << QString(8192, 'a') << QString(3, 'b');
}

void TestKeychainSecret::roundTrip()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Keychain store = keychain();

    QVERIFY(write(store, first, "agentToken"));
    // Optionals are compared, not strings, so a stored value that reads back as absent fails here.
    QCOMPARE(read(store, "agentToken"), std::optional(first));
    QVERIFY(write(store, second, "agentToken"));
    QCOMPARE(read(store, "agentToken"), std::optional(second));
    QVERIFY(write(store, std::nullopt, "agentToken"));
    QCOMPARE(read(store, "agentToken"), std::optional<QString>());
}

void TestKeychainSecret::keysAndServicesAreSeparate()
{
    // The three items differ from one another in the service or the key: (app.test, agentToken),
    // (app.other, agentToken) and (app.test, otherKey). A lookup that ignored either part would
    // mix them up.
    Keychain store = keychain();
    Keychain other = keychain("app.other");
    QVERIFY(write(store, QStringLiteral("mine"), "agentToken"));
    QVERIFY(write(other, QStringLiteral("theirs"), "agentToken"));
    QVERIFY(write(store, QStringLiteral("second"), "otherKey"));

    QCOMPARE(read(store, "agentToken"), std::optional<QString>("mine"));
    QCOMPARE(read(other, "agentToken"), std::optional<QString>("theirs"));
    QCOMPARE(read(store, "otherKey"), std::optional<QString>("second"));

    // A delete that matched on the service alone would take otherKey with it, and one that matched
    // on the key alone would take the other service's item.
    QVERIFY(write(store, std::nullopt, "agentToken"));
    QCOMPARE(read(other, "agentToken"), std::optional<QString>("theirs"));
    QCOMPARE(read(store, "otherKey"), std::optional<QString>("second"));
    QVERIFY(write(other, std::nullopt, "agentToken"));
    QVERIFY(write(store, std::nullopt, "otherKey"));
}

void TestKeychainSecret::deletingNothingSucceeds()
{
    Keychain store = keychain();
    // Success means that nothing is stored afterwards, not that something was removed.
    QVERIFY(write(store, std::nullopt, "neverStored"));
    QCOMPARE(read(store, "neverStored"), std::optional<QString>());
}

void TestKeychainSecret::itemOfAnotherProgram_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("UTF-8") << QByteArray("older-token") << std::optional<QString>("older-token");
    // Bytes that do not decode read as absent, not as text with replacement characters.
    QTest::newRow("not UTF-8") << QByteArray("older\xff\xfe") << std::optional<QString>();
}

void TestKeychainSecret::itemOfAnotherProgram()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, expected);
    storeForeign(bytes);
    // A failed check inside storeForeign() returns only from that helper, so the test has to stop
    // itself.
    if (QTest::currentTestFailed())
        return;
    Keychain store = keychain();
    QCOMPARE(read(store, "agentToken"), expected);
    // Writing replaces it rather than leaving two items behind.
    QVERIFY(write(store, QStringLiteral("new"), "agentToken"));
    QCOMPARE(read(store, "agentToken"), std::optional<QString>("new"));
    QVERIFY(write(store, std::nullopt, "agentToken"));
    QCOMPARE(read(store, "agentToken"), std::optional<QString>());
}

// The service stops answering until the test lets it go on, as one behind an unlock prompt does:
// meanwhile the caller's event loop turns, and the calls then land in the order they were made.
void TestKeychainSecret::slowServiceLeavesTheCallerFree()
{
    Keychain store = keychain();
    QVERIFY(write(store, QStringLiteral("kept"), "agentToken"));
    // The bus daemon answers this, not the service, and it must be asked while the process id is
    // still needed for the stop.
    const QDBusReply<uint> pid =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
    QVERIFY(pid.isValid() && pid.value() > 0);

    QCOMPARE(kill(pid_t(pid.value()), SIGSTOP), 0);
    // If a check below returns early, this wakes the daemon; left stopped, it would hang the tests
    // that follow.
    auto resume = qScopeGuard([&pid] { kill(pid_t(pid.value()), SIGCONT); });
    // Here the outer optional means "finished". For the read, the inner one then tells whether a
    // value was found.
    std::optional<bool> written;
    std::optional<std::optional<QString>> read;
    detached(keepResult(store.set(QStringLiteral("newer"), QStringLiteral("agentToken")), written));
    detached(keepResult(store.string(QStringLiteral("agentToken")), read));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // A timer of zero fires on each pass of the event loop, so fifty ticks show that the loop kept
    // turning while both calls were open.
    tick.start(0);
    QTRY_VERIFY(ticks >= 50);
    // Taken before the daemon resumes, since answers may arrive at any time after that; the check
    // itself waits until the daemon runs again.
    const bool answeredWhileStopped = written || read;
    resume.dismiss();
    QCOMPARE(kill(pid_t(pid.value()), SIGCONT), 0);
    QVERIFY(!answeredWhileStopped);

    QTRY_VERIFY_WITH_TIMEOUT(written && read, 10000);
    QVERIFY(*written);
    // Reading "kept" here would mean that the read had overtaken the write made before it.
    QCOMPARE(*read, std::optional<QString>("newer"));
}

void TestKeychainSecret::lockedKeyringGivesUp()
{
    Keychain store = keychain();
    QVERIFY(write(store, QStringLiteral("kept"), "agentToken"));

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    QVERIFY(service);
    SecretCollection* login =
        secret_collection_for_alias_sync(service, "login", SECRET_COLLECTION_NONE, nullptr, &error);
    QVERIFY(login);
    // A one-element list on the stack: it needs no freeing and holds no reference of its own to
    // the collection.
    GList objects{login, nullptr, nullptr};
    const gint locked = secret_service_lock_sync(service, &objects, nullptr, nullptr, &error);
    g_object_unref(login);
    g_object_unref(service);
    // The call returns how many objects it locked. Without this check, the operations below might
    // run against an open keyring.
    QCOMPARE(locked, 1);

    // Nobody answers the unlock prompt: every operation gives up instead of waiting.
    Keychain impatient("app.test", std::make_shared<SecretServiceBackend>(2s));
    // The item is still stored, so an absent result can also mean that the keyring could not be
    // read in time.
    QCOMPARE(read(impatient, "agentToken"), std::optional<QString>());
    QVERIFY(!write(impatient, QStringLiteral("new"), "agentToken"));
    QVERIFY(!write(impatient, std::nullopt, "agentToken"));
}

QTEST_GUILESS_MAIN(TestKeychainSecret)
#include "tst_keychain_secret.moc"
