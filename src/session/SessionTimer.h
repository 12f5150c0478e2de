#pragma once

#include "server/Cancellation.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <type_traits>

// Runs `step` once `delay` has passed on the monotonic clock, unless `task` was cancelled by then
// (also when its sleep was already over) or `owner` is gone. The owner's destruction cancels the
// timer.
void startOwnedTimer(QObject* owner, std::chrono::milliseconds delay, CancellationToken task,
                     std::function<void()> step);

// The same for a step that works on its owner: the store or one of its parts.
template <class Owner>
void startSessionTimer(Owner* owner, std::chrono::milliseconds delay, CancellationToken task,
                       std::type_identity_t<std::function<void(Owner&)>> step)
{
    startOwnedTimer(owner, delay, std::move(task), [owner, step = std::move(step)] { step(*owner); });
}
