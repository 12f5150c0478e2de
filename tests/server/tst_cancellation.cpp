/*
 * Checks that sleepUnlessCancelled gives true after a full sleep and false once its token is
 * cancelled, before or during it. Each test starts sleepInto detached and turns the event loop
 * until the optional is filled; an empty one means the sleep goes on.
 */
#include <QTest>

#include <qcoro/qcorotask.h>

#include "server/Cancellation.h"
#include "server/Detached.h"

using namespace std::chrono_literals;

namespace {
// Parameters, not lambda captures: a coroutine's captures die with the closure.
QCoro::Task<> sleepInto(std::optional<bool>* result, std::chrono::milliseconds duration,
                        CancellationToken token)
{
    *result = co_await sleepUnlessCancelled(duration, token);
}
} // namespace

class TestCancellation : public QObject {
    Q_OBJECT
private slots:
    void sleepRunsItsCourse();
    void cancelWakesTheSleeperEarly();
    void alreadyCancelledReturnsAtOnce();
};

void TestCancellation::sleepRunsItsCourse()
{
    CancellationToken token;
    std::optional<bool> result;
    // The coroutine writes through a pointer to this local, so the test has to wait for the result
    // before it returns.
    detached(sleepInto(&result, 20ms, token));
    QTRY_VERIFY(result.has_value());
    QVERIFY(*result);
}

void TestCancellation::cancelWakesTheSleeperEarly()
{
    CancellationToken token;
    std::optional<bool> result;
    detached(sleepInto(&result, 1h, token));
    // Shows that the sleeper is really suspended, so the false below comes from the cancel.
    QVERIFY(!result.has_value());
    token.cancel();
    QTRY_VERIFY(result.has_value()); // within seconds of an hour's sleep
    QVERIFY(!*result);
}

void TestCancellation::alreadyCancelledReturnsAtOnce()
{
    CancellationToken token;
    token.cancel();
    std::optional<bool> result;
    detached(sleepInto(&result, 1h, token));
    QTRY_VERIFY(result.has_value());
    QVERIFY(!*result);
}

QTEST_GUILESS_MAIN(TestCancellation)
#include "tst_cancellation.moc"
