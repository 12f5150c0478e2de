/*
 * Tests the Keychain against a scripted backend that plays two keyrings, default and login. The
 * tables set the status a keyring returns for an operation, then compare the Keychain's result and
 * the exact list of backend calls, which shows when login is turned to. Reads and writes move on
 * to login only after certain statuses, while a delete goes to both. The last test holds the
 * backend up to see that the caller stays free and the calls keep their order. Statuses have to be
 * scripted before the first call, because the worker thread reads them without a lock.
 */
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "server/Detached.h"
#include "server/Keychain.h"
#include "support/Waiting.h"

// Both types appear as table columns, which QTest stores by meta type.
Q_DECLARE_METATYPE(SecretStatus)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Status = SecretStatus;

// Answers each call with what the test scripted for that keyring and records the calls.
class ScriptedBackend final : public SecretBackend {
public:
    Lookup find(const SecretQuery& query) override
    {
        // Recorded before waiting at the gate, so a test can see that the call has arrived while
        // it is still held up. Releasing at once after acquiring leaves the gate open for later
        // finds.
        record("find", query);
        gate.acquire();
        gate.release();
        return found[index(query)];
    }
    SecretStatus remove(const SecretQuery& query) override
    {
        record("remove", query);
        return removed[index(query)];
    }
    SecretStatus add(const SecretQuery& query, const QByteArray& data) override
    {
        record("add", query, " " + QString::fromUtf8(data.toHex()));
        return added[index(query)];
    }

    // Index 0 is the default keyring and index 1 is login. Unless a test says otherwise nothing is
    // found, and removing and adding succeed.
    Lookup found[2] = {{Status::ItemNotFound, {}}, {Status::ItemNotFound, {}}};
    SecretStatus removed[2] = {Status::Success, Status::Success};
    SecretStatus added[2] = {Status::Success, Status::Success};
    // A find waits here until the test lets it go on, as a keyring behind an unlock prompt does.
    QSemaphore gate{1};

    // Returns a copy made under the lock, so the worker may go on adding calls while the test
    // compares.
    QStringList calls() const
    {
        const QMutexLocker lock(&mutex);
        return made;
    }

private:
    static int index(const SecretQuery& query) { return query.keyring == SecretKeyring::Default ? 0 : 1; }
    // Writes one line for each call, such as "find default" or "add login 74c3b66b", and checks
    // that service and account arrive unchanged.
    void record(const char* op, const SecretQuery& query, const QString& extra = {})
    {
        QCOMPARE(query.service, QStringLiteral("app.test"));
        QCOMPARE(query.account, QStringLiteral("agentToken"));
        const QMutexLocker lock(&mutex);
        made << QString::fromLatin1(op) + (index(query) == 0 ? " default" : " login") + extra;
    }

    mutable QMutex mutex; // the calls come from the keychain's worker thread
    QStringList made;
};

// Comparing hex shows the exact bytes handed to the backend: "tök" has to arrive as 74c3b66b, its
// UTF-8 form.
const QByteArray tokenHex = QByteArray("t\xc3\xb6k").toHex(); // "tök" as UTF-8

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void writing_data();
    void writing();
    void deleting_data();
    void deleting();
    void callsLeaveTheCallerFreeAndKeepTheirOrder();
};

// The login keyring's data is "legacy" in all rows, so a result of "legacy" shows that the value
// came from there.
void TestKeychain::reading_data()
{
    QTest::addColumn<SecretStatus>("defaultStatus");
    QTest::addColumn<QByteArray>("defaultData");
    QTest::addColumn<SecretStatus>("loginStatus");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::addColumn<QStringList>("calls");

    const QStringList both{"find default", "find login"};
    const QStringList first{"find default"};
    const std::optional<QString> absent;
    const std::optional<QString> legacy = QStringLiteral("legacy");

    QTest::newRow("found in default") << Status::Success << QByteArray("t\xc3\xb6k") << Status::Failed
                                      << std::optional<QString>(QString::fromUtf8("t\xc3\xb6k")) << first;
    // QByteArray("") is empty but not null, so reading() passes it on as data. A stored empty
    // secret has to come back as an empty string and not as absent.
    QTest::newRow("empty secret") << Status::Success << QByteArray("") << Status::Failed
                                  << std::optional<QString>(QString()) << first;
    QTest::newRow("nowhere") << Status::ItemNotFound << QByteArray() << Status::ItemNotFound << absent
                             << both;
    // Not found, parameters rejected, not available and access denied all mean that the default
    // keyring has no answer, so login is asked next.
    QTest::newRow("only in login") << Status::ItemNotFound << QByteArray() << Status::Success << legacy
                                   << both;
    QTest::newRow("default rejects parameters")
        << Status::ParameterRejected << QByteArray() << Status::Success << legacy << both;
    QTest::newRow("default not available")
        << Status::NotAvailable << QByteArray() << Status::Success << legacy << both;
    QTest::newRow("default access denied")
        << Status::AccessDenied << QByteArray() << Status::Success << legacy << both;
    // A plain failure ends the search: login holds "legacy", yet the result is absent and login is
    // not called.
    QTest::newRow("default fails: login not asked")
        << Status::Failed << QByteArray() << Status::Success << absent << first;
    QTest::newRow("login fails") << Status::NotAvailable << QByteArray() << Status::Failed << absent << both;
    QTest::newRow("no service at all")
        << Status::NotAvailable << QByteArray() << Status::NotAvailable << absent << both;
    // The item was found, so login is not asked even though its bytes are unusable. 0xff never
    // occurs in UTF-8, and the 0xc3 of the next row opens a two-byte character that is cut off.
    QTest::newRow("invalid UTF-8") << Status::Success << QByteArray("ab\xff") << Status::Success << absent
                                   << first;
    QTest::newRow("cut-off UTF-8") << Status::Success << QByteArray("ab\xc3") << Status::Success << absent
                                   << first;
}

void TestKeychain::reading()
{
    QFETCH(SecretStatus, defaultStatus);
    QFETCH(QByteArray, defaultData);
    QFETCH(SecretStatus, loginStatus);
    QFETCH(std::optional<QString>, expected);
    QFETCH(QStringList, calls);

    auto backend = std::make_shared<ScriptedBackend>();
    // A null array in the table stands for no data at all, an empty one for an empty secret.
    backend->found[0] = {defaultStatus, defaultData.isNull() ? std::nullopt : std::optional(defaultData)};
    backend->found[1] = {loginStatus, QByteArray("legacy")};
    Keychain keychain("app.test", backend);

    QCOMPARE(QCoro::waitFor(keychain.string("agentToken")), expected);
    QCOMPARE(backend->calls(), calls);
}

// A write removes the old item and then adds the new one, and only the add decides whether login
// gets the same two steps.
void TestKeychain::writing_data()
{
    QTest::addColumn<SecretStatus>("defaultRemove");
    QTest::addColumn<SecretStatus>("defaultAdd");
    QTest::addColumn<SecretStatus>("loginAdd");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("calls");

    const QString add = " " + QString::fromLatin1(tokenHex);
    const QStringList first{"remove default", "add default" + add};
    const QStringList both = first + QStringList{"remove login", "add login" + add};

    QTest::newRow("default takes it: login untouched")
        << Status::Success << Status::Success << Status::Failed << true << first;
    // The remove fails but the add succeeds, so the value counts as stored.
    QTest::newRow("failed delete is not fatal")
        << Status::Failed << Status::Success << Status::Failed << true << first;
    QTest::newRow("default rejects parameters")
        << Status::Success << Status::ParameterRejected << Status::Success << true << both;
    QTest::newRow("default not available")
        << Status::NotAvailable << Status::NotAvailable << Status::Success << true << both;
    QTest::newRow("default access denied")
        << Status::Success << Status::AccessDenied << Status::Success << true << both;
    QTest::newRow("neither keyring usable")
        << Status::NotAvailable << Status::NotAvailable << Status::NotAvailable << false << both;
    QTest::newRow("login fails") << Status::Success << Status::AccessDenied << Status::Failed << false
                                 << both;
    QTest::newRow("default fails: login not tried")
        << Status::Success << Status::Failed << Status::Success << false << first;
    // Here the rule differs from reading, where not found leads on to login: as the answer to an
    // add it ends the write.
    QTest::newRow("not-found on add stops")
        << Status::Success << Status::ItemNotFound << Status::Success << false << first;
}

void TestKeychain::writing()
{
    QFETCH(SecretStatus, defaultRemove);
    QFETCH(SecretStatus, defaultAdd);
    QFETCH(SecretStatus, loginAdd);
    QFETCH(bool, stored);
    QFETCH(QStringList, calls);

    auto backend = std::make_shared<ScriptedBackend>();
    backend->removed[0] = defaultRemove;
    backend->added[0] = defaultAdd;
    backend->added[1] = loginAdd;
    Keychain keychain("app.test", backend);

    QCOMPARE(QCoro::waitFor(keychain.set(QString::fromUtf8("t\xc3\xb6k"), "agentToken")), stored);
    QCOMPARE(backend->calls(), calls);
}

// Only a Failed status from either keyring makes the result false. Not found, not available and
// access denied count as nothing left to delete.
void TestKeychain::deleting_data()
{
    QTest::addColumn<SecretStatus>("defaultRemove");
    QTest::addColumn<SecretStatus>("loginRemove");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("deleted from both") << Status::Success << Status::Success << true;
    QTest::newRow("nothing to delete") << Status::ItemNotFound << Status::ItemNotFound << true;
    QTest::newRow("neither keyring exists") << Status::NotAvailable << Status::NotAvailable << true;
    QTest::newRow("only login usable") << Status::AccessDenied << Status::Success << true;
    QTest::newRow("default keeps it") << Status::Failed << Status::Success << false;
    QTest::newRow("login keeps it") << Status::ItemNotFound << Status::Failed << false;
}

void TestKeychain::deleting()
{
    QFETCH(SecretStatus, defaultRemove);
    QFETCH(SecretStatus, loginRemove);
    QFETCH(bool, deleted);

    auto backend = std::make_shared<ScriptedBackend>();
    backend->removed[0] = defaultRemove;
    backend->removed[1] = loginRemove;
    Keychain keychain("app.test", backend);

    // Setting an absent value is how a secret is deleted.
    QCOMPARE(QCoro::waitFor(keychain.set(std::nullopt, "agentToken")), deleted);
    // Both keyrings are always cleared, even when the first one fails.
    QCOMPARE(backend->calls(), (QStringList{"remove default", "remove login"}));
}

// A store that is slow to answer holds up no caller: the caller's event loop turns meanwhile, and
// the calls made reach the store one after the other, in the order they were made.
void TestKeychain::callsLeaveTheCallerFreeAndKeepTheirOrder()
{
    auto backend = std::make_shared<ScriptedBackend>();
    backend->found[0] = {Status::Success, QByteArray("kept")};
    Keychain keychain("app.test", backend);
    // Takes the only permit, so the coming find blocks on the worker thread until the release
    // below.
    backend->gate.acquire();

    // The outer optional tells whether the read has finished, the inner one whether it found a
    // secret.
    std::optional<std::optional<QString>> read;
    std::optional<bool> deleted;
    detached(keepResult(keychain.string(u"agentToken"_qs), read));
    detached(keepResult(keychain.set(std::nullopt, u"agentToken"_qs), deleted));

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // A zero interval fires whenever the event loop comes round, so the ticks count its turns
    // while the find is held up.
    tick.start(0);
    QTRY_COMPARE(backend->calls(), QStringList{"find default"});
    QTRY_VERIFY(ticks >= 20);
    // Neither call may be done yet: the read is at the gate and the delete is queued behind it.
    QVERIFY(!read && !deleted);
    QCOMPARE(backend->calls(), QStringList{"find default"}); // the delete waits its turn

    // Lets the find return, after which the delete can run; without it the worker would stay
    // blocked.
    backend->gate.release();
    QTRY_VERIFY(read && deleted);
    QCOMPARE(*read, std::optional<QString>("kept"));
    QVERIFY(*deleted);
    // The full list shows the order in which the calls were made, with both removes after the
    // find.
    QCOMPARE(backend->calls(), (QStringList{"find default", "remove default", "remove login"}));
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
