// Decoding a large conversation-list reply into records, against simdjson's own parse of the same bytes.
// The input is the file named by TELLWICK_BENCH_DATA (scripts/bench.sh generates it).
//
// Then one decode on a fresh thread is measured for heap: the peak it adds while it runs, what it leaves
// (the records), and what is left once the records are gone.
//
// Each round times one raw parse and one full decode back to back (alternating which goes first), and the
// rates come from the median round, so a busy machine slows both sides alike instead of skewing the ratio.

#include "HeapCounter.h"

#include "model/Envelopes.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray data;
double rawRate = 0;
double decodeRate = 0;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void decodeAgainstRawParse(benchmark::State& state)
{
    simdjson::dom::parser parser;
    std::vector<double> raw;
    std::vector<double> full;
    // The client keeps the list it shows until the new one is decoded; freeing the old one is not timed.
    Decoded<ConversationsResponse> shown;
    bool rawFirst = true;
    for (auto _ : state) {
        double rawTime = 0;
        const auto parseRaw = [&] {
            const Clock::time_point start = Clock::now();
            simdjson::dom::element root;
            const bool parsed =
                parser.parse(data.constData(), std::size_t(data.size())).get(root) == simdjson::SUCCESS;
            rawTime = seconds(start, Clock::now());
            return parsed;
        };
        if (rawFirst && !parseRaw()) {
            state.SkipWithError("simdjson could not parse the input");
            return;
        }
        const Clock::time_point start = Clock::now();
        Decoded<ConversationsResponse> reply = APIJSON::decode<ConversationsResponse>(data);
        const double decodeTime = seconds(start, Clock::now());
        if (!reply) {
            state.SkipWithError(qPrintable(reply.error().message + u' ' + reply.error().path));
            return;
        }
        if (!rawFirst && !parseRaw()) {
            state.SkipWithError("simdjson could not parse the input");
            return;
        }
        rawFirst = !rawFirst;
        raw.push_back(rawTime);
        full.push_back(decodeTime);
        state.SetIterationTime(decodeTime);
        shown = std::move(reply);
        // malloc merges the small blocks freed with the old list at its next large request, which would
        // be the next decode; make it do that here.
        free(malloc(64 * 1024));
    }
    const double megabytes = double(data.size()) / 1e6;
    rawRate = megabytes / median(raw);
    decodeRate = megabytes / median(full);
    state.counters["raw_MB/s"] = rawRate;
    state.counters["decode_MB/s"] = decodeRate;
    state.counters["ratio"] = decodeRate / rawRate;
}

struct HeapFigures {
    long long peak = 0;
    long long records = 0;
    long long left = 0;
    bool decoded = false;
};

HeapFigures measureHeap()
{
    HeapFigures figures;
    // A thread of its own, so nothing a decode keeps per thread is already there.
    std::thread([&figures] {
        HeapCounter::start();
        {
            Decoded<ConversationsResponse> reply = APIJSON::decode<ConversationsResponse>(data);
            figures.decoded = reply.has_value();
            figures.peak = HeapCounter::peak();
            figures.records = HeapCounter::current();
        }
        figures.left = HeapCounter::current();
        HeapCounter::stop();
    }).join();
    return figures;
}

} // namespace

BENCHMARK(decodeAgainstRawParse)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const char* path = std::getenv("TELLWICK_BENCH_DATA");
    QFile file(QString::fromLocal8Bit(path ? path : ""));
    if (!path || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_decode: set TELLWICK_BENCH_DATA to a conversation-list reply\n");
        return 1;
    }
    data = file.readAll();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (rawRate > 0 && decodeRate > 0)
        std::printf(
            "decode of %.1f MB: raw parse %.0f MB/s, full decode %.0f MB/s, ratio %.3f (target 0.35)\n",
            double(data.size()) / 1e6, rawRate, decodeRate, decodeRate / rawRate);

    const HeapFigures heap = measureHeap();
    if (!heap.decoded) {
        std::fprintf(stderr, "bench_decode: the input does not decode\n");
        return 1;
    }
    const double size = double(data.size());
    std::printf("decode heap: peak added %.1f MB = %.2fx the document (target below 4); records %.1f MB = "
                "%.2fx; left after the records are freed %lld bytes (target 0)\n",
                double(heap.peak) / 1e6, double(heap.peak) / size, double(heap.records) / 1e6,
                double(heap.records) / size, heap.left);
    return 0;
}
