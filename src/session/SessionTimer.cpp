#include "session/SessionTimer.h"

#include "server/Detached.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {

QCoro::Task<> runTimer(QPointer<QObject> owner, std::chrono::milliseconds delay, CancellationToken task,
                       std::function<void()> step)
{
    // A timer whose owner is gone would do nothing when it woke: end it now instead. The
    // connection holds no token and goes with the timer, so a finished timer leaves nothing behind.
    QMetaObject::Connection ending;
    if (owner)
        ending = QObject::connect(owner, &QObject::destroyed, task.signal(), &CancellationSignal::cancel);
    co_await sleepUnlessCancelled(delay, task);
    QObject::disconnect(ending);
    if (task.isCancelled() || !owner)
        co_return;
    step();
}

} // namespace

void startOwnedTimer(QObject* owner, std::chrono::milliseconds delay, CancellationToken task,
                     std::function<void()> step)
{
    detached(runTimer(owner, delay, std::move(task), std::move(step)));
}
