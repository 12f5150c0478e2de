// The message area over a conversation of 5,000 messages: opening it (model filled, every row's
// height known, the first screen measured exactly, laid out and painted), one arriving message,
// and laying all rows out again at a new width. All on the main thread, offscreen.

#include "InProcess.h"
#include "WidgetBenchMain.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageListView.h"

#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int conversationSize = 5000;
const QString conversationId = QStringLiteral("conv-long");

const QStringList phrases{
    QStringLiteral("Hi, my order has not arrived yet."),
    QStringLiteral("Could you check the tracking number for me?"),
    QStringLiteral("Thanks for waiting! I can see the parcel left our warehouse on Monday and should reach "
                   "you within two business days."),
    QStringLiteral("ok"),
    QStringLiteral("The invoice shows two charges for the same order, one on the 3rd and one on the 5th. "
                   "Can you refund one of them? I have attached the statement from my bank so you can see "
                   "both lines."),
    QStringLiteral("Line one\nLine two\nLine three"),
    QStringLiteral("@Ada Park can we confirm the student discount?"),
    QStringLiteral("Great, that works."),
};

Message message(int i, QDateTime& at)
{
    QRandomGenerator& random = *QRandomGenerator::global();
    Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.conversationId = conversationId;
    const int kind = int(random.bounded(20));
    m.sender = kind < 9    ? MessageSender::Visitor
               : kind < 17 ? MessageSender::Agent
               : kind < 19 ? MessageSender::Note
                           : MessageSender::System;
    if (random.bounded(10) == 0)
        m.via = MessageVia::Email;
    m.body = phrases[int(random.bounded(qsizetype(phrases.size())))] + QStringLiteral(" #%1").arg(i);
    if (random.bounded(50) == 0) {
        Attachment a;
        a.name = QStringLiteral("statement-%1.pdf").arg(i);
        a.size = 120'000 + i;
        a.kind = AttachmentKind::File;
        a.url = QStringLiteral("/files/f%1/statement.pdf").arg(i);
        m.attachment = a;
    }
    at = at.addSecs(30 + random.bounded(900));
    m.createdAt = at;
    return m;
}

struct Fixture : LocalSession {
    QDateTime at{QDate(2024, 1, 1), QTime(9, 0), Qt::UTC};
    int next = 0;

    Fixture()
    {
        for (; next < conversationSize; ++next)
            session.append(message(next, at), conversationId);
    }
    void appendOne() { session.append(message(next++, at), conversationId); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

struct OpenView {
    std::unique_ptr<MessageListModel> model;
    std::unique_ptr<MessageListView> view;
    QImage screen{480, 720, QImage::Format_ARGB32_Premultiplied};

    explicit OpenView(Session* session)
        : model(std::make_unique<MessageListModel>(session, conversationId)),
          view(std::make_unique<MessageListView>(session, model.get()))
    {
        view->resize(480, 720);
        view->show();
        view->scrollToBottom(false);
        view->render(&screen);
    }
};

void openConversation(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        OpenView open(&f.session);
        benchmark::DoNotOptimize(open.screen.constBits());
        state.PauseTiming();
        open.view.reset();
        open.model.reset();
        state.ResumeTiming();
    }
}

void appendMessage(benchmark::State& state)
{
    Fixture& f = fixture();
    OpenView open(&f.session);
    for (auto _ : state)
        f.appendOne(); // inserted row, whole list laid out again, animated scroll started
}

// Resizes the open view round after round; `exact` lays out every wrapped body at the new width at
// once instead of in idle slices.
void resizeRounds(benchmark::State& state, bool exact)
{
    Fixture& f = fixture();
    OpenView open(&f.session);
    int width = 480;
    for (auto _ : state) {
        width = width >= 900 ? 400 : width + 7;
        open.view->resize(width, 720);
        if (exact)
            open.view->measureAll();
        open.view->scrollToBottom(false); // runs the pending layout of every row
    }
}

void layoutAtNewWidth(benchmark::State& state)
{
    resizeRounds(state, false);
}

void layoutAtNewWidthExact(benchmark::State& state)
{
    resizeRounds(state, true);
}

// Opening and then measuring every row exactly, as the idle slices finish doing after opening.
void openAndMeasureAll(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        OpenView open(&f.session);
        open.view->measureAll();
        benchmark::DoNotOptimize(open.screen.constBits());
        state.PauseTiming();
        open.view.reset();
        open.model.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(openConversation)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(appendMessage)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(layoutAtNewWidth)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(layoutAtNewWidthExact)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(openAndMeasureAll)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
