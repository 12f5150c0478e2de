#pragma once

// What every store test stands on: the local server with its fixture data and the pieces a store
// is made of.

#include "support/LocalStore.h"

struct StoreFixture : LocalStore {
    StoreFixture() { server.seedFixture(); }
};
