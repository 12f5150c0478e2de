#include "session/SessionTimer.h"

#include "session/Session.h"

namespace {

QCoro::Task<> runTimer(QPointer<Session> session, std::chrono::milliseconds delay, CancellationToken task,
                       std::function<void(Session&)> step)
{
    // A timer of a store that is gone would do nothing when it woke: end it now instead. The
    // connection holds no token and goes with the timer, so a finished timer leaves nothing behind.
    QMetaObject::Connection ending;
    if (session)
        ending = QObject::connect(session, &QObject::destroyed, task.signal(), &CancellationSignal::cancel);
    co_await sleepUnlessCancelled(delay, task);
    QObject::disconnect(ending);
    if (task.isCancelled() || !session)
        co_return;
    step(*session);
}

} // namespace

void startSessionTimer(QPointer<Session> session, std::chrono::milliseconds delay, CancellationToken task,
                       std::function<void(Session&)> step)
{
    runTimer(std::move(session), delay, std::move(task), std::move(step));
}
