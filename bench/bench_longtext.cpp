// Long texts on screen: a conversation holding a pasted 350,000-character message (repainting it,
// moving the mouse over it, its arrival), opening one whose newest message is a 1 MB unbroken
// word, the inbox row and search hit showing such a text, and a 1,000,000-character banner. All
// in-process on the main thread, offscreen.

#include "InProcess.h"
#include "WidgetBenchMain.h"
#include "app/BannerView.h"
#include "workspace/ConversationRow.h"
#include "workspace/ConversationRowDelegate.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageListView.h"
#include "workspace/SearchResultDelegate.h"
#include "workspace/SearchResultModel.h"
#include "workspace/SearchResultRow.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Store files its messages under this id and OpenView opens the same one, which is how the two
// meet.
const QString conversationId = QStringLiteral("conv-long-text");

// A pasted log: lines of words and numbers, about `length` characters.
QString pastedLog(qsizetype length, int seed)
{
    QString text;
    // The last line may run past `length` before it is cut off; a line is about 100 characters, so
    // 120 spare ones avoid a reallocation.
    text.reserve(length + 120);
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("2024-05-01 14:%1:%2 worker-%3 request %4 handled for /api/orders/%5 in %6 ms "
                               "(cache miss, retried once)\n")
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(seed)
                    .arg(i)
                    .arg(i * 7919 % 100000)
                    .arg(i % 97);
    // Gives exactly `length` characters, even if that cuts the last line short.
    text.truncate(length);
    return text;
}

// A pasted token: one word of base64 letters.
QString unbrokenWord(qsizetype length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString text(length, Qt::Uninitialized);
    // 37 is odd and the alphabet has 64 letters, so each run of 64 uses every letter once, and i /
    // 64 shifts the next run by one: index 0 gives A, index 1 gives l and index 64 gives B. Every
    // position is written, as the string starts uninitialized.
    for (qsizetype i = 0; i < length; ++i)
        text[i] = alphabet[(i * 37 + i / 64) % alphabet.size()];
    return text;
}

Message message(int i, const QString& body)
{
    Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.conversationId = conversationId;
    m.sender = i % 2 ? MessageSender::Agent : MessageSender::Visitor;
    m.body = body;
    // Times rise with the number, 20 seconds apart, so a higher number is also a newer message:
    // number 12 is at 14:04:00.
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(14, 0), Qt::UTC).addSecs(i * 20);
    return m;
}

struct Store : LocalSession {
    // Number of the next message, shared by the constructor and arrive(), so ids do not repeat and
    // times keep rising.
    int next = 0;

    // A few ordinary messages, then `last` when there is one.
    explicit Store(const QString& last = {})
    {
        for (; next < 12; ++next)
            session.append(message(next, QStringLiteral("Message %1: is the order on its way?").arg(next)),
                           conversationId);
        if (!last.isEmpty())
            session.append(message(next++, last), conversationId);
    }
    // Goes through handle() as a socket event does, instead of append(), so the session's event
    // handling is part of what is timed.
    void arrive(const QString& body)
    {
        SocketEvent event;
        event.type = QStringLiteral("message");
        event.conversationId = conversationId;
        event.message = message(next++, body);
        session.handle(event);
    }
};

// An opened conversation, already painted once when the constructor returns. The model is declared
// before the view that points to it, so it is also destroyed after it. The session must outlive
// both.
struct OpenView {
    MessageListModel model;
    MessageListView view;
    QImage screen{480, 720, QImage::Format_ARGB32_Premultiplied};

    explicit OpenView(Session* session) : model(session, conversationId), view(session, &model)
    {
        view.resize(480, 720);
        view.show();
        // Brings the newest message into view, which is the long one when the store was given one.
        view.scrollToBottom(false);
        view.render(&screen);
    }
};

void repaintLongMessage(benchmark::State& state)
{
    Store store(pastedLog(350'000, 1));
    OpenView open(&store.session);
    // Finishes the exact layout before the loop, leaving only painting to be timed.
    open.view.measureAll();
    for (auto _ : state) {
        open.view.render(&open.screen);
        benchmark::DoNotOptimize(open.screen.constBits());
    }
}

void mouseMoveOverLongMessage(benchmark::State& state)
{
    Store store(pastedLog(350'000, 1));
    OpenView open(&store.session);
    open.view.measureAll();
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Each move lands on a new point inside the 480 by 720 view: x goes from 40 to 285 in
        // steps of 5 and y from 200 to 499. Step 1 is (45, 201) and step 50 is (40, 250).
        const QPointF at(40 + (step % 50) * 5, 200 + step % 300);
        QMouseEvent move(QEvent::MouseMove, at, open.view.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Delivered synchronously, so the handler runs inside the timed loop; a posted event would
        // only be queued.
        QApplication::sendEvent(open.view.viewport(), &move);
    }
}

// From the socket event to the loop's first idle moment: the row inserted, measured and painted.
void longMessageArrives(benchmark::State& state)
{
    Store store;
    OpenView open(&store.session);
    // Clears what opening the view left on the event loop, so the first round is not charged for
    // it.
    QCoreApplication::processEvents();
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new seed changes the worker number in every line, so no round repeats an earlier text.
        // The messages stay in the conversation, which is one long text longer after each round.
        const QString body = pastedLog(350'000, ++seed);
        open.view.measureAll(); // what the idle slices finish for the previous one
        QCoreApplication::processEvents();
        state.ResumeTiming();
        store.arrive(body);
        QCoreApplication::processEvents();
    }
}

// Model filled, rows measured where they show, the first screen painted.
void openWithUnbrokenWord(benchmark::State& state)
{
    // The store is filled once, outside the timing; each round builds only a new model and view
    // over it.
    Store store(unbrokenWord(1'000'000));
    for (auto _ : state) {
        OpenView open(&store.session);
        benchmark::DoNotOptimize(open.screen.constBits());
        state.PauseTiming();
        open.view.measureAll(); // the rest, as idle slices would; not part of the first screen
        state.ResumeTiming();
    }
}

void inboxRowWithLongPreview(benchmark::State& state)
{
    ConversationRow row;
    row.conversation.id = conversationId;
    row.conversation.visitor.name = QStringLiteral("Mia Novak");
    row.conversation.lastMessageAt = QDateTime::currentDateTimeUtc();
    QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row.conversation.lastMessagePreview = pastedLog(100'000, ++seed); // a new text: no kept elision
        // A new delegate each round starts without anything the last one kept, and its
        // construction is not timed.
        ConversationRowDelegate delegate;
        state.ResumeTiming();
        QPainter painter(&image);
        delegate.paintRow(&painter, image.rect(), row, QApplication::palette(), QApplication::font());
    }
}

void searchSnippetSize(benchmark::State& state)
{
    SearchResultRow row;
    row.result.conversation.visitor.name = QStringLiteral("Mia Novak");
    row.result.snippet = pastedLog(100'000, 3);
    // Occurs in every full line of the snippet, so the row has many matches to deal with. Only its
    // height is asked for; nothing is painted.
    row.query = QStringLiteral("worker");
    SearchResultDelegate delegate;
    for (auto _ : state)
        benchmark::DoNotOptimize(delegate.rowHeight(row, QApplication::font(), 300));
}

void bannerSetAndPaint(benchmark::State& state)
{
    QWidget window;
    window.resize(900, 600);
    // A child of the window but also a local, so it must be declared after it: it is then
    // destroyed first and detaches itself, and the window does not try to delete it.
    BannerView banner(&window);
    window.show();
    // Both texts are built before the loop and shown in turn, so every setText() brings a
    // different text from the last. The reported time averages the wrapped log and the single
    // word.
    const QStringList texts{pastedLog(1'000'000, 1), unbrokenWord(1'000'000)};
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        banner.setText(texts[i++ % 2]);
        window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

// The count is fixed, so the library does not rerun the costly set-up to find one. Each of the
// five repetitions calls the function afresh, and only their aggregates are printed.
BENCHMARK(repaintLongMessage)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(mouseMoveOverLongMessage)->Unit(benchmark::kMicrosecond)->Iterations(500)->Repetitions(5)->ReportAggregatesOnly();
// Ten rounds also bound the conversation, at 3.5 million characters of pasted log.
BENCHMARK(longMessageArrives)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(openWithUnbrokenWord)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(inboxRowWithLongPreview)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(searchSnippetSize)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(bannerSetAndPaint)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
