// One keystroke's suggestion rules in a long internal note with a team of 25: the mention query,
// the teammates offered for it and, when none is, the canned responses (what the composer asks on
// every key). The note is 10 KB or 100 KB of pasted log with a few addresses and mentions in it.

#include "workspace/CannedMatching.h"
#include "workspace/MentionComposer.h"

#include <benchmark/benchmark.h>

namespace {

QList<Agent> team()
{
    const QStringList first{"Ada", "Bo", "Carla", "Dev", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun",
                            "Kai", "Lena", "Mo", "Nia", "Oskar", "Pia", "Quinn", "Rosa", "Sam", "Teo",
                            "Uma", "Vik", "Wen", "Xia", "Yusuf"};
    QList<Agent> agents;
    for (qsizetype i = 0; i < first.size(); ++i) {
        Agent a;
        a.id = QStringLiteral("agent-%1").arg(i);
        a.name = first.at(i) + QStringLiteral(" Lee");
        agents.append(a);
    }
    agents[3].name = QStringLiteral("Jos\u00e9 Ruiz");
    return agents;
}

QList<CannedResponse> cannedResponses()
{
    QList<CannedResponse> canned;
    for (int i = 0; i < 40; ++i) {
        CannedResponse c;
        c.id = QStringLiteral("c%1").arg(i);
        c.shortcut = QStringLiteral("reply%1").arg(i);
        c.body = QStringLiteral("Thanks for waiting, this is canned reply number %1.").arg(i);
        canned.append(c);
    }
    return canned;
}

// About `bytes` of note (ASCII, a byte a character): log lines, now and then an e-mail address or
// a mention.
QString note(qsizetype bytes)
{
    QString text = QStringLiteral("@Ada Lee the visitor pasted this:\n");
    for (int line = 0; text.size() < bytes; ++line) {
        text += QStringLiteral("2024-03-01 10:%1:07 INFO checkout step=%2 session=af31c9 ").arg(line % 60).arg(line);
        if (line % 40 == 0)
            text += QStringLiteral("contact=buyer%1@example.com ").arg(line);
        if (line % 97 == 0)
            text += QStringLiteral("cc @Bo Lee ");
        text += QLatin1Char('\n');
    }
    return text;
}

void keystroke(benchmark::State& state, const QString& typed)
{
    const QList<Agent> pool = team();
    const QList<CannedResponse> canned = cannedResponses();
    const QString text = note(state.range(0)) + typed;
    const QString self = QStringLiteral("agent-0");
    qsizetype offered = 0;
    for (auto _ : state) {
        const QList<Agent> mentions = MentionComposer::matches(pool, self, text, true, {});
        offered = mentions.size();
        if (mentions.isEmpty())
            benchmark::DoNotOptimize(CannedMatching::matches(text, canned, CannedMatching::suggestionLimit));
        benchmark::DoNotOptimize(offered);
    }
    state.counters["offered"] = double(offered);
    state.counters["characters"] = double(text.size());
}

// Typing a mention at the end: teammates are offered.
void keystrokeInMention(benchmark::State& state)
{
    keystroke(state, QStringLiteral("\nthanks @l"));
}

// Typing plain text at the end: no mention query, so the canned responses are asked too.
void keystrokeInText(benchmark::State& state)
{
    keystroke(state, QStringLiteral("\nthanks, looking"));
}

} // namespace

BENCHMARK(keystrokeInMention)->Arg(10 * 1024)->Arg(100 * 1024)->ArgName("bytes")->Unit(benchmark::kMicrosecond);
BENCHMARK(keystrokeInText)->Arg(10 * 1024)->Arg(100 * 1024)->ArgName("bytes")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
