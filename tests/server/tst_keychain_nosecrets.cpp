// Runs on a private bus without any Secret Service (secret-bus.sh bare).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTest>

#include "server/Keychain.h"
#include "server/SecretServiceBackend.h"

#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(std::optional<QString>)

using namespace std::chrono_literals;

namespace {

constexpr auto secretsName = "org.freedesktop.secrets";

enum class Op { Read, Write, Delete };

// Runs one operation; reports what a caller of the store sees: the text read or the write's flag.
QVariant run(Keychain& store, Op op)
{
    switch (op) {
    case Op::Read:
        return QVariant::fromValue(QCoro::waitFor(store.string("agentToken")));
    case Op::Write:
        return QCoro::waitFor(store.set(QStringLiteral("tok"), "agentToken"));
    case Op::Delete:
        return QCoro::waitFor(store.set(std::nullopt, "agentToken"));
    }
    return {};
}

// Takes every call and never answers any.
class Stalled final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

Q_DECLARE_METATYPE(Op)

class TestKeychainNoSecrets : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void noServiceOnTheBus_data();
    void noServiceOnTheBus();
    void stalledServiceTimesOut_data();
    void stalledServiceTimesOut();
};

void TestKeychainNoSecrets::cleanup()
{
    QDBusConnection::sessionBus().unregisterObject("/org/freedesktop/secrets");
    QDBusConnection::sessionBus().unregisterService(secretsName);
}

void TestKeychainNoSecrets::noServiceOnTheBus_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("read: absent") << Op::Read << QVariant::fromValue(std::optional<QString>());
    QTest::newRow("write: false") << Op::Write << QVariant(false);
    // Nothing can tell whether a token is left behind, so the delete does not claim success.
    QTest::newRow("delete: false") << Op::Delete << QVariant(false);
}

void TestKeychainNoSecrets::noServiceOnTheBus()
{
    QFETCH(Op, op);
    QFETCH(QVariant, expected);
    Keychain store("app.test", std::make_shared<SecretServiceBackend>(10s));
    QCOMPARE(run(store, op), expected);
}

void TestKeychainNoSecrets::stalledServiceTimesOut_data()
{
    noServiceOnTheBus_data();
}

void TestKeychainNoSecrets::stalledServiceTimesOut()
{
    QFETCH(Op, op);
    QFETCH(QVariant, expected);

    // The name is ours, and its calls go unanswered.
    Stalled silent;
    QVERIFY(QDBusConnection::sessionBus().registerService(secretsName));
    QVERIFY(QDBusConnection::sessionBus().registerVirtualObject("/org/freedesktop/secrets", &silent,
                                                                QDBusConnection::SubPath));

    Keychain store("app.test", std::make_shared<SecretServiceBackend>(300ms));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(run(store, op), expected);
    QVERIFY2(clock.elapsed() >= 300, "gave up before the service could have answered");
}

QTEST_GUILESS_MAIN(TestKeychainNoSecrets)
#include "tst_keychain_nosecrets.moc"
