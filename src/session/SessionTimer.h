#pragma once

#include "server/Cancellation.h"

#include <QPointer>

#include <chrono>
#include <functional>

class Session;

// Runs `step` on the store once `delay` has passed on the monotonic clock, unless `task` was
// cancelled by then (also when its sleep was already over) or the store is gone. The store's
// destruction cancels the timer.
void startSessionTimer(QPointer<Session> session, std::chrono::milliseconds delay, CancellationToken task,
                       std::function<void(Session&)> step);
