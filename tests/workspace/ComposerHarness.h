#pragma once

// The composer's and the header's tests: the fixture's clock, banners that stay while a test reads
// them, snoozed conversations listed and the teammates loaded.

#include "support/Look.h"
#include "support/SignedIn.h"
#include "support/Waiting.h"

using namespace std::chrono_literals;

struct ComposerHarness : SignedIn {
    ComposerHarness() : SignedIn(lastingBanners())
    {
        withTeammates = true;
        showSnoozed = true;
    }

private:
    static SessionTimings lastingBanners()
    {
        SessionTimings timings;
        timings.bannerDismiss = 60s;
        return timings;
    }
};
