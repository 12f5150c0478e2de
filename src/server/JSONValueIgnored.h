#pragma once

#include "model/APIJSON.h"

// The reply record of calls whose reply is not used: any single JSON value reads, without looking
// inside. The body must still be JSON, so an empty 2xx reply fails.
struct JSONValueIgnored {};

template <> struct JsonReader<JSONValueIgnored> {
    static Decoded<JSONValueIgnored> read(const simdjson::dom::element&) { return JSONValueIgnored{}; }
};
