// Decoding a large conversation-list reply into records, against simdjson's own parse of the same bytes.
// The input is the file named by TELLWICK_BENCH_DATA (scripts/bench.sh generates it).

#include "model/Envelopes.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

QByteArray data;

void setRate(benchmark::State& state)
{
    state.SetBytesProcessed(qint64(state.iterations()) * data.size());
    state.counters["MB/s"] =
        benchmark::Counter(double(data.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void rawParse(benchmark::State& state)
{
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(data.constData(), std::size_t(data.size())).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson could not parse the input");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    setRate(state);
}

void decode(benchmark::State& state)
{
    // The client keeps the list it shows until the new one has been decoded, then drops the old one; doing
    // the same here keeps the allocator's behaviour realistic. Freeing is not timed.
    Decoded<ConversationsResponse> shown;
    for (auto _ : state) {
        Decoded<ConversationsResponse> reply = APIJSON::decode<ConversationsResponse>(data);
        if (!reply) {
            state.SkipWithError(qPrintable(reply.error().message + u' ' + reply.error().path));
            return;
        }
        benchmark::DoNotOptimize(reply->conversations.data());
        state.PauseTiming();
        shown = std::move(reply);
        state.ResumeTiming();
    }
    setRate(state);
}

// Prints what the console reporter prints, then the ratio of the two rates.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("MB/s");
            if (rate != run.counters.end() && !run.error_occurred)
                rates[run.benchmark_name()] = rate->second.value;
        }
    }

    std::map<std::string, double> rates;
};

} // namespace

BENCHMARK(rawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(decode)->Unit(benchmark::kMillisecond);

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double raw = reporter.rates["rawParse"];
    const double full = reporter.rates["decode"];
    if (raw > 0 && full > 0)
        std::printf("input %.1f MB: raw parse %.0f MB/s, full decode %.0f MB/s, ratio %.3f (target 0.35)\n",
                    double(data.size()) / 1e6, raw, full, full / raw);
    return 0;
}
