// The session store's list work over a 10,000-conversation reply: the filtered and ordered list the
// list column reads, one upsert, and one refresh (loopback transfer, decode and store). The reply is
// the file named by TELLWICK_BENCH_DATA (scripts/bench.sh generates it).

#include "ListReplyStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray data;

// A signed-in store whose list requests are answered with the data file (open) and nothing (closed).
struct Bench : ListReplyStore {
    Bench() : ListReplyStore(data, QJsonArray()) {}

    bool refresh()
    {
        QCoro::waitFor(session->refreshConversations());
        return !session->banner();
    }
};

Bench* current = nullptr;

Bench& bench()
{
    return *current;
}

void filteredConversations(benchmark::State& state)
{
    Bench& b = bench();
    if (b.session->conversations().isEmpty() && !b.refresh()) {
        state.SkipWithError("the list refresh failed");
        return;
    }
    b.session->setQueue(state.range(0) ? InboxQueue::Unassigned : InboxQueue::All);
    for (auto _ : state) {
        const ListedConversations listed = b.session->filteredConversations();
        benchmark::DoNotOptimize(&listed);
    }
    state.counters["conversations"] = double(b.session->conversations().size());
}

void upsertLast(benchmark::State& state)
{
    Bench& b = bench();
    if (b.session->conversations().isEmpty() && !b.refresh()) {
        state.SkipWithError("the list refresh failed");
        return;
    }
    // The last one is the longest search for its id.
    Conversation changed = b.session->conversations().last();
    for (auto _ : state) {
        changed.agentUnread = changed.agentUnread.value_or(0) + 1;
        b.session->upsert(changed);
    }
}

void refresh(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        if (!b.refresh()) {
            state.SkipWithError("the list refresh failed");
            return;
        }
    }
    state.SetBytesProcessed(qint64(state.iterations()) * data.size());
}

} // namespace

BENCHMARK(filteredConversations)->Arg(0)->Arg(1)->ArgName("unassigned")->Unit(benchmark::kMillisecond);
BENCHMARK(upsertLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(refresh)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runOnDataFile(argc, argv, data, current);
}
