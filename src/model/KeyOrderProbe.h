#pragma once

#include <QList>
#include <QString>

#include <optional>

// Whether the JSON reader reports an object's members in document order, found out once per process by
// reading a fixed probe object with a parser of its own.
namespace KeyOrderProbe {

bool readerKeepsOrder();

// True when keys are exactly the probe's keys in the probe's order.
bool isProbeOrder(const QList<QString>& keys);

// How often the probe has run in this process (at most once).
int runCount();

// Replaces the probe's result until reset with std::nullopt, so the sorted path can be exercised.
void forceResultForTesting(std::optional<bool> result);

} // namespace KeyOrderProbe
