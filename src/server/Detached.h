#pragma once

#include <qcoro/qcorotask.h>

// Marks a coroutine started and not awaited. A task runs from its start up to its first suspension
// and then on by itself once its handle is dropped; whatever it returns is not wanted. Every such
// start is written through here, so that a result left unread is always a choice.
template <typename T> void detached(QCoro::Task<T>&&) {}
