#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

// Emits `cancelled` once; lives as long as any token that shares it.
class CancellationSignal : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A task's cancellation flag, shared by copy between the task and whoever may cancel it.
// Tasks check it after every resume; a cancellable wait also wakes when it is set.
class CancellationToken {
public:
    CancellationToken() : m_signal(std::make_shared<CancellationSignal>()) {}

    void cancel() const { m_signal->cancel(); }
    bool isCancelled() const { return m_signal->isCancelled(); }
    CancellationSignal* signal() const { return m_signal.get(); }

    friend bool operator==(const CancellationToken& a, const CancellationToken& b)
    {
        return a.m_signal == b.m_signal;
    }

private:
    std::shared_ptr<CancellationSignal> m_signal;
};

// Sleeps on the monotonic clock for `duration`, waking early when `token` is cancelled.
// Returns true when the full duration passed without cancellation.
QCoro::Task<bool> sleepUnlessCancelled(std::chrono::milliseconds duration, CancellationToken token);
