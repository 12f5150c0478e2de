#pragma once

// Timings for stores under test: durations are chosen, never waited out.

#include "session/Session.h"

using namespace std::chrono_literals;

// Every timer fires within a test's patience.
inline SessionTimings fastTimings()
{
    SessionTimings timings;
    timings.typingClear = 200ms;
    timings.previewClear = 200ms;
    timings.bannerDismiss = 300ms;
    timings.searchDebounce = 60ms;
    timings.sessionRetry = 200ms;
    return timings;
}

// Marks last long enough to be seen; banners stay put while a test reads them.
inline SessionTimings steadyTimings()
{
    SessionTimings t;
    t.typingClear = 1500ms;
    t.previewClear = 1500ms;
    t.bannerDismiss = 20s;
    t.searchDebounce = 10ms;
    t.sessionRetry = 300ms;
    return t;
}
