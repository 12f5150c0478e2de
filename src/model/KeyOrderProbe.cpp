/*
 * Parses a small object with unsorted keys and compares the order in which its members come back.
 * The first unforced question runs the probe and its answer is kept for the process; a forced
 * result goes ahead of it without changing it.
 */
#include "model/KeyOrderProbe.h"

#include <simdjson.h>

#include <array>
#include <atomic>

namespace {

// Deliberately unsorted: a reader that sorts would give "a" first instead of "m".
constexpr std::array<const char*, 12> probeKeys{"m", "b", "z", "a", "q", "c", "y", "d", "x", "e", "p", "f"};

std::atomic<int> runs{0};
// -1: not forced; 0 or 1: the forced result.
std::atomic<int> forced{-1};

struct Probe {
    QList<QString> keys;
};

std::optional<Probe> readProbe(const QByteArray& text)
{
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (parser.parse(text.constData(), std::size_t(text.size())).get_object().get(object) !=
        simdjson::SUCCESS)
        return std::nullopt;
    Probe probe;
    // The key views point into the parser's memory, so they are copied before it goes away.
    for (const simdjson::dom::key_value_pair member : object)
        probe.keys.append(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())));
    return probe;
}

bool runProbe()
{
    runs.fetch_add(1);
    QByteArray text = "{";
    for (std::size_t i = 0; i < probeKeys.size(); ++i) {
        if (i > 0)
            text += ',';
        // For i = 1 this adds "b":"1" after the comma.
        text += '"' + QByteArray(probeKeys[i]) + "\":\"" + QByteArray::number(qulonglong(i)) + '"';
    }
    text += '}';
    const std::optional<Probe> probe = readProbe(text);
    // A failed parse counts as order not kept.
    return probe && KeyOrderProbe::isProbeOrder(probe->keys);
}

} // namespace

namespace KeyOrderProbe {

bool readerKeepsOrder()
{
    const int override = forced.load(std::memory_order_relaxed);
    if (override >= 0)
        return override == 1;
    // Initialized once even when several threads ask first at the same time.
    static const bool keepsOrder = runProbe();
    return keepsOrder;
}

bool isProbeOrder(const QList<QString>& keys)
{
    // Checked first, so that the indexing below stays in range.
    if (keys.size() != qsizetype(probeKeys.size()))
        return false;
    for (std::size_t i = 0; i < probeKeys.size(); ++i) {
        if (keys.at(qsizetype(i)) != QLatin1StringView(probeKeys[i]))
            return false;
    }
    return true;
}

int runCount()
{
    return runs.load();
}

void forceResultForTesting(std::optional<bool> result)
{
    forced.store(result ? int(*result) : -1);
}

} // namespace KeyOrderProbe
