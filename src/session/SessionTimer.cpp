#include "session/SessionTimer.h"

#include "session/Session.h"

namespace {

QCoro::Task<> runTimer(QPointer<Session> session, std::chrono::milliseconds delay, CancellationToken task,
                       std::function<void(Session&)> step)
{
    co_await sleepUnlessCancelled(delay, task);
    if (task.isCancelled() || !session)
        co_return;
    step(*session);
}

} // namespace

void startSessionTimer(QPointer<Session> session, std::chrono::milliseconds delay, CancellationToken task,
                       std::function<void(Session&)> step)
{
    // A timer of a store that is gone would do nothing when it woke: end it now instead.
    if (session)
        QObject::connect(session, &QObject::destroyed, task.signal(), [task] { task.cancel(); });
    runTimer(std::move(session), delay, std::move(task), std::move(step));
}
