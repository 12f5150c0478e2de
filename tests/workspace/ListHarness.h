#pragma once

// The list column's tests: the system clock, for the rows' relative times, and a search that
// answers at once.

#include "support/Look.h"
#include "support/SignedIn.h"

struct ListHarness : SignedIn {
    explicit ListHarness(bool demo = false) : SignedIn(quickSearch(), demo ? Data::Demo : Data::Fixture)
    {
        systemClock = true;
    }

    int listRequests() const { return requestsTo(QStringLiteral("/v1/agent/conversations")).size(); }

private:
    static SessionTimings quickSearch()
    {
        SessionTimings timings;
        timings.searchDebounce = std::chrono::milliseconds(1);
        return timings;
    }
};
