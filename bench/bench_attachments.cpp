// Scrolling a conversation of 500 photos from the first to the last, each thumbnail loaded from
// the local server and shown before moving on; the process's resident memory after it, and how
// much scrolling added.

#include "ListReplyStore.h"
#include "WidgetBenchMain.h"
#include "workspace/AttachmentImageCache.h"
#include "workspace/MessageListModel.h"
#include "workspace/MessageListView.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

constexpr int photoCount = 500;
// The 500 photos have 500 addresses but share five JPEG bodies, which spares encoding each one:
// photo 7 is /files/p2/IMG_7.JPG, since 7 % 5 is 2.
constexpr int distinctBodies = 5;
const QString conversationId = QStringLiteral("conv-photos");

// A 12-megapixel phone photo as JPEG, told apart by its colours.
QByteArray photo(int n)
{
    QImage image(4032, 3024, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    // The remainders keep both hues within 0 to 359: n = 4 runs from 240 to (240 + 150) % 360 =
    // 30.
    g.setColorAt(0, QColor::fromHsv(n * 60 % 360, 160, 200));
    g.setColorAt(1, QColor::fromHsv((n * 60 + 150) % 360, 120, 240));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The second field of statm is the resident size in pages, taken here as 4096 bytes each, and the
// result is in decimal megabytes: 50,000 pages give 204.8. An unreadable file gives 0.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / 1e6 : 0;
}

void scrollThroughPhotos(benchmark::State& state)
{
    ListReplyStore store(QByteArray(R"({"conversations":[]})"), QJsonArray());
    for (int body = 0; body < distinctBodies; ++body) {
        ScriptedReply reply;
        reply.body = photo(body);
        reply.contentType = "image/jpeg";
        store.server.script("GET", QStringLiteral("/files/p%1/*").arg(body), reply);
    }
    store.server.addConversation({{"_id", conversationId},
                                  {"productId", DevServer::fixtureProductA},
                                  {"visitor", QJsonObject{{"name", "Pia"}, {"email", "pia@example.com"}}},
                                  {"status", "open"}});
    QList<QUrl> urls;
    for (int i = 0; i < photoCount; ++i) {
        const QString path = QStringLiteral("/files/p%1/IMG_%2.JPG").arg(i % distinctBodies).arg(i);
        urls.append(store.server.baseUrl().resolved(QUrl(path)));
        store.server.addMessage({{"conversationId", conversationId},
                                 {"sender", "visitor"},
                                 {"body", ""},
                                 {"attachment", QJsonObject{{"name", QStringLiteral("IMG_%1.JPG").arg(i)},
                                                            {"kind", "image"},
                                                            {"url", path}}}});
    }
    QCoro::waitFor(store.session->loadConversation(conversationId));
    AttachmentImageCache& cache = AttachmentImageCache::shared();
    // Set before the first render, which is what makes the view ask for thumbnails.
    cache.setNetwork(&store.nam);
    MessageListModel model(store.session.get(), conversationId);
    MessageListView view(store.session.get(), &model);
    view.resize(480, 720);
    view.show();
    QImage screen(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Any state other than Loading ends the wait, so an image that does not load cannot hold up
    // the scrolling. The addresses were resolved against the server's base URL because the cache
    // is asked by full URL.
    const auto anyLoading = [&] {
        return std::any_of(urls.cbegin(), urls.cend(),
                           [&](const QUrl& u) { return cache.state(u) == AttachmentImageCache::State::Loading; });
    };
    // Taken once the model and view exist, so added_MB leaves out the fixture and its encoded
    // photos.
    const double before = residentMB();
    int loaded = 0;
    for (auto _ : state) {
        QScrollBar* scroll = view.verticalScrollBar();
        // Steps one viewport at a time. The scroll bar clamps the value, so the end is always
        // shown: with a height of 720 and a maximum of 2000, the stops are 0, 720, 1440 and 2000,
        // the last from a value of 2160. The maximum is read again at each stop in case it has
        // changed.
        for (int value = 0;; value += view.viewport()->height()) {
            scroll->setValue(value);
            view.viewport()->render(&screen); // asks for the thumbnails in view
            while (anyLoading())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The first render only started the loads; this one draws what has arrived.
            view.viewport()->render(&screen);
            if (value >= scroll->maximum())
                break;
        }
        // Counts the photos still loaded at the end of the scroll, not those that were loaded at
        // some point.
        loaded = int(std::count_if(urls.cbegin(), urls.cend(), [&](const QUrl& u) {
            return cache.state(u) == AttachmentImageCache::State::Loaded;
        }));
    }
    const int fetched = int(store.server.requests().size());
    state.counters["resident_MB"] = residentMB();
    state.counters["added_MB"] = residentMB() - before;
    state.counters["kept"] = loaded;
    state.counters["requests"] = fetched;
}

} // namespace

// One iteration, because a second pass would start with the cache the first one filled.
BENCHMARK(scrollThroughPhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
