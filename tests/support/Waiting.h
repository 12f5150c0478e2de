#pragma once

// Waiting for what runs on by itself: a store task left to finish, or a condition in an event
// loop that does not nap.

#include "server/Cancellation.h"
#include "server/Detached.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

template <class T> QCoro::Task<> markWhenDone(QCoro::Task<T> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

// Lets a store operation run on by itself; the flag turns true when it has finished.
template <class T> std::shared_ptr<bool> inBackground(QCoro::Task<T>&& task)
{
    auto done = std::make_shared<bool>(false);
    detached(markWhenDone(std::move(task), done));
    return done;
}

// Lets a task run on by itself; what it gives lands in `result` when it has finished.
template <class T> QCoro::Task<> keepResult(QCoro::Task<T> task, std::optional<T>& result)
{
    T value = co_await task;
    result = std::move(value);
}

// Waits, in an event loop that does not nap, until `done` holds.
template <class F> bool waitUntil(F done, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A sleep of the store's own kind, started now and running a little longer than `span`: it ends
// after every store timer of up to `span` started before it has run out and taken its step. A test
// proves that such a timer did nothing by what holds once it is over, without a nap of its own.
class Outlast {
public:
    explicit Outlast(std::chrono::milliseconds span)
        : m_over(inBackground(sleepUnlessCancelled(span + std::chrono::milliseconds(10), CancellationToken())))
    {
    }

    bool over() const { return *m_over; }
    bool wait() const
    {
        return waitUntil([this] { return *m_over; }, 60000);
    }

private:
    std::shared_ptr<bool> m_over;
};
