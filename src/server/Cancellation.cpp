/*
 * Turns a shared cancel flag into an awaitable sleep: timer and cancel signal finish the same
 * promise, and the flag decides the result.
 */
#include "server/Cancellation.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

void CancellationSignal::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal, so a slot that checks the flag or cancels again already finds it
    // true.
    m_cancelled = true;
    emit cancelled();
}

QCoro::Task<bool> sleepUnlessCancelled(std::chrono::milliseconds duration, CancellationToken token)
{
    if (token.isCancelled())
        co_return false;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    auto finish = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, finish);
    // The timer is the context object, so this connection ends with the coroutine.
    QObject::connect(token.signal(), &CancellationSignal::cancelled, &timer, finish);
    timer.start(duration);
    co_await done;
    co_return !token.isCancelled();
}
