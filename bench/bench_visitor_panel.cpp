// Opening the visitor panel on a visitor whose website passed 5,000 custom-data pairs: the panel
// built, laid out and its first screen painted, with the time and the heap it took.

#include "HeapCounter.h"
#include "ListReplyStore.h"
#include "WidgetBenchMain.h"
#include "workspace/VisitorPanel.h"

#include <QImage>

#include <memory>

namespace {

constexpr int pairCount = 5000;

// The visitor has no e-mail, so the panel asks the server for no earlier conversations.
struct Fixture : ListReplyStore {
    Fixture() : ListReplyStore(QByteArray(R"({"conversations":[]})"), QJsonArray())
    {
        Conversation c;
        c.id = QStringLiteral("conv-data");
        c.visitor.name = QStringLiteral("Pat Doe");
        VisitorMeta meta;
        meta.url = QStringLiteral("https://shop.example.com/cart");
        OrderedStringMap data;
        for (int i = 0; i < pairCount; ++i) {
            const QString value = i % 10 == 0   ? QStringLiteral("https://crm.example.com/c/%1").arg(i)
                                  : i % 7 == 0 ? QStringLiteral("A longer note about the visitor's plan, "
                                                                "renewal date and the last order, #%1")
                                                     .arg(i)
                                               : QStringLiteral("value %1").arg(i);
            data.pairs.append({QStringLiteral("field_%1").arg(i), value});
        }
        meta.data = data;
        c.visitor.meta = meta;
        session->upsert(c);
        session->setSelectedConversationId(c.id);
    }
};

void openPanel(benchmark::State& state)
{
    Fixture f;
    QImage screen(300, 900, QImage::Format_ARGB32_Premultiplied);
    long long peak = 0;
    long long kept = 0;
    for (auto _ : state) {
        HeapCounter::start();
        auto panel = std::make_unique<VisitorPanel>(f.session.get());
        panel->resize(300, 900);
        panel->show();
        panel->render(&screen);
        peak = HeapCounter::peak();
        kept = HeapCounter::current();
        HeapCounter::stop();
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
    state.counters["heap_peak_MB"] = double(peak) / 1e6;
    state.counters["heap_kept_MB"] = double(kept) / 1e6;
}

} // namespace

BENCHMARK(openPanel)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
