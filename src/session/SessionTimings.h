#pragma once

#include "server/SocketClient.h"

#include <chrono>

// The store's durations. The first five run on the monotonic clock; typingThrottle is compared
// with differences of the store's clock, in seconds.
struct SessionTimings {
    std::chrono::milliseconds typingClear = std::chrono::seconds(4);
    std::chrono::milliseconds previewClear = std::chrono::seconds(180);
    std::chrono::milliseconds bannerDismiss = std::chrono::seconds(5);
    std::chrono::milliseconds searchDebounce = std::chrono::milliseconds(300);
    std::chrono::milliseconds sessionRetry = std::chrono::seconds(15);
    double typingThrottle = 1.0;
    // The realtime connection's pings and reconnection delays.
    SocketTimings socket;
};
