// The inbox column over a 10,000-conversation list: one realtime message applied (its row moves
// to the top), a whole refresh applied to the list's models on the main thread, and one screen
// of rows painted. The reply is the file named by TELLWICK_BENCH_DATA (scripts/bench.sh makes it).

#include "ListReplyStore.h"
#include "ui/Symbols.h"
#include "workspace/ConversationListProxy.h"
#include "workspace/ConversationListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

QByteArray data;

// A signed-in store holding the data file as its open list, with the list column built on it.
struct Bench : ListReplyStore {
    std::unique_ptr<ConversationListView> view;

    Bench() : ListReplyStore(data, products())
    {
        QCoro::waitFor(session->refreshConversations());
        view = std::make_unique<ConversationListView>(session.get());
        view->resize(340, 900);
    }

    static QJsonArray products()
    {
        QJsonArray products;
        for (int i = 0; i < 5; ++i)
            products.append(QJsonObject{{QStringLiteral("_id"), QStringLiteral("p%1").arg(i)},
                                        {QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                                        {QStringLiteral("slug"), QStringLiteral("product-%1").arg(i)}});
        return products;
    }
};

Bench* current = nullptr;

// A visitor's message to the conversation listed last, which moves it to the top.
void realtimeMessage(benchmark::State& state)
{
    Bench& b = *current;
    ConversationListProxy* proxy = b.view->conversations();
    if (proxy->rowCount() < 2) {
        state.SkipWithError("the list did not load");
        return;
    }
    QDateTime at = QDateTime::currentDateTimeUtc();
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = proxy->index(proxy->rowCount() - 1, 0).data(Qt::UserRole + 1).toString();
        SocketEvent event;
        event.type = QStringLiteral("message");
        event.conversationId = id;
        Message message;
        message.id = QStringLiteral("m%1").arg(++n);
        message.conversationId = id;
        message.body = QStringLiteral("Any news on my order?");
        at = at.addMSecs(1);
        message.createdAt = at;
        event.message = message;
        state.ResumeTiming();

        b.session->handle(event);
        benchmark::DoNotOptimize(proxy->index(0, 0));
    }
    if (proxy->index(0, 0).data(Qt::UserRole + 1).toString().isEmpty())
        state.SkipWithError("no row at the top");
    state.counters["listed"] = double(proxy->rowCount());
}

// The store has replaced its whole list: the model resets and the proxy filters and sorts again.
void refreshApplied(benchmark::State& state)
{
    Bench& b = *current;
    for (auto _ : state) {
        emit b.session->conversationsReplaced();
        benchmark::DoNotOptimize(b.view->conversations()->rowCount());
    }
    state.counters["conversations"] = double(b.session->conversations().size());
}

// One screen of rows (900 points high) drawn by the list's viewport; with an argument of 1 each
// paint shows the next screen, so no row's texts were laid out before.
void paintScreen(benchmark::State& state)
{
    Bench& b = *current;
    QListView* list = b.view->conversationList();
    b.view->show();
    QElapsedTimer laidOut; // the batched layout runs in steps on the event loop
    laidOut.start();
    while (laidOut.elapsed() < 1000)
        QApplication::processEvents();
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const bool scrolling = state.range(0) != 0;
    QScrollBar* scroll = list->verticalScrollBar();
    for (auto _ : state) {
        if (scrolling) {
            state.PauseTiming();
            const int next = scroll->value() + list->viewport()->height();
            scroll->setValue(next > scroll->maximum() ? 0 : next);
            state.ResumeTiming();
        }
        list->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows"] = double(list->viewport()->height()) / list->sizeHintForRow(0);
    if (const char* out = std::getenv("TELLWICK_BENCH_SCREEN"))
        image.save(QString::fromLocal8Bit(out));
}

} // namespace

BENCHMARK(realtimeMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshApplied)->Unit(benchmark::kMillisecond);
BENCHMARK(paintScreen)->Arg(0)->Arg(1)->ArgName("scrolling")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installSymbolTheme();
    return runOnDataFile(argc, argv, data, current);
}
