#include "ConversationFixture.h"

#include "workspace/AttachmentImageCache.h"
#include "workspace/AttachmentView.h"
#include "workspace/MessageBubble.h"
#include "workspace/MessageDelegate.h"
#include "workspace/MessageListView.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>

namespace {

const QString me = QString::fromLatin1(DevServer::fixtureAgentId);
const QString admin = QString::fromLatin1(DevServer::fixtureAdminId);

QString iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 120, 200));
    g.setColorAt(1, QColor(250, 190, 60));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ScriptedReply imageReply(const QByteArray& body)
{
    ScriptedReply reply;
    reply.body = body;
    reply.contentType = "image/png";
    return reply;
}

// Catches what the view hands to the platform's URL opener.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

int rowOf(MessageListModel* model, const QString& id)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row).data(MessageListModel::IdRole).toString() == id)
            return row;
    return -1;
}

// A point of the row where the delegate finds something, scanning the row's rectangle.
std::optional<QPoint> findPoint(MessageListView* list, int row, const std::function<bool(const QPoint&)>& hit)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2)
            if (hit({x, y}))
                return QPoint(x, y);
    return std::nullopt;
}

} // namespace

class TestConversationView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void openingLoadsAndClearsUnread();
    void realtimeMessageAppendsOnceAndScrolls();
    void firstRenderIsNotAnimated();
    void messagesFromMeanwhileKeepTheirRows();
    void readMarkMoves();
    void liveBlocksComeAndGo();
    void everyFormLightAndDark();
    void thumbnailLoadsWithoutToken();
    void hostileImagesStayInProgress_data();
    void hostileImagesStayInProgress();
    void attachmentClicks();
    void textSelectsAndCopies();
    void replacedViewWritesNothing();
};

void TestConversationView::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installSymbolTheme();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestConversationView::init()
{
    AttachmentImageCache::shared().clear();
    AttachmentImageCache::shared().setLimits(20 * 1024 * 1024, 64 * 1024 * 1024);
}

void TestConversationView::openingLoadsAndClearsUnread()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    QCOMPARE(f.listed("conv-open")->agentUnread, 2);
    ConversationDetailView* view = f.open("conv-open");
    QCOMPARE(view->title(), QStringLiteral("Carla Diaz"));
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(f.listed("conv-open")->agentUnread, 0);
    QCOMPARE(view->messageModel()->rowCount(), 2);
    QVERIFY(!view->canned().isEmpty());
    for (const CannedResponse& c : view->canned())
        QVERIFY(!c.productId || *c.productId == QLatin1String(DevServer::fixtureProductA));
    QCOMPARE(view->subtitle(), QStringLiteral("carla@example.com"));

    // Unknown id: the messages held are listed, the title falls back, no canned request.
    ConversationDetailView* unknown = f.open("conv-nowhere");
    QCOMPARE(unknown->title(), QStringLiteral("Conversation"));
    QCOMPARE(unknown->subtitle(), QString());
    QSignalSpy done(unknown, &ConversationDetailView::loaded);
    QVERIFY(done.wait(10000));
    QVERIFY(unknown->canned().isEmpty());
}

void TestConversationView::realtimeMessageAppendsOnceAndScrolls()
{
    ConversationFixture f;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < 40; ++i)
        f.server.addMessage({{"conversationId", "conv-open"},
                             {"sender", i % 3 ? "visitor" : "agent"},
                             {"body", QStringLiteral("message %1").arg(i)},
                             {"createdAt", iso(start.addSecs(i * 30))}});
    QVERIFY(f.signIn(true));
    ConversationDetailView* view = f.open("conv-open", {480, 360});
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListView* list = view->messageList();
    QTRY_VERIFY(!list->isScrollAnimating());
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The last message's bottom meets the visible bottom; the area's bottom padding stays below.
    QCOMPARE(bar->value(), bar->maximum() - 12);
    bar->setValue(0); // the agent scrolled up; a new message still brings the newest into view

    MessageListModel* model = view->messageModel();
    const int before = model->rowCount();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    const QJsonObject sent = f.server.postVisitorMessage("conv-open", "just arrived");
    QTRY_COMPARE(model->rowCount(), before + 1);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), before);
    QCOMPARE(rowOf(model, sent.value("_id").toString()), before);
    QVERIFY(list->isScrollAnimating());
    QTRY_VERIFY(!list->isScrollAnimating());
    QCOMPARE(bar->value(), bar->maximum() - 12);
    // Rows measured later, while idle, leave the newest content where it is.
    QTRY_VERIFY(list->isFullyMeasured());
    QCOMPARE(bar->value(), bar->maximum() - 12);
    QTest::qWait(50);
    QCOMPARE(model->rowCount(), before + 1); // once, not twice
    list->grab().save(screenshotPath("scrolled-to-new.png"));
}

void TestConversationView::firstRenderIsNotAnimated()
{
    ConversationFixture f;
    for (int i = 0; i < 30; ++i)
        f.server.addMessage({{"conversationId", "conv-mine"},
                             {"sender", "visitor"},
                             {"body", "a line long enough to wrap once the window is narrow"}});
    QVERIFY(f.signIn());
    QCoro::waitFor(f.session->loadConversation("conv-mine"));
    ConversationDetailView* view = f.open("conv-mine", {480, 300});
    MessageListView* list = view->messageList();
    // Shown scrolled to the bottom at once.
    QVERIFY(!list->isScrollAnimating());
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum() - 12);
    // The reload brings the same number of messages: no scroll.
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QVERIFY(!list->isScrollAnimating());
    // A narrower window re-measures every row and keeps the newest content in view.
    f.window->resize(260, 300);
    QTRY_COMPARE(list->viewport()->width() < 260, true);
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum() - 12);

    // An empty conversation appears without scrolling.
    ConversationDetailView* empty = f.open("conv-empty");
    QCOMPARE(empty->messageList()->verticalScrollBar()->value(), 0);
    QVERIFY(!empty->messageList()->isScrollAnimating());
}

// A message that arrives while the conversation loads, and those the server took in while the
// socket was down, become rows beside the ones shown: nothing shown goes, nothing shows twice.
void TestConversationView::messagesFromMeanwhileKeepTheirRows()
{
    ConversationFixture f;
    f.timings.socket.reconnectBase = 20ms;
    QVERIFY(f.signIn(true));
    const QString id = QString::fromLatin1(DevServer::fixtureConvOpen);
    f.session->setSelectedConversationId(id);
    const auto serverIds = [&] {
        QStringList ids;
        for (const QJsonObject& message : f.server.messages(id))
            ids.append(message.value("_id").toString());
        return ids;
    };
    const QStringList before = serverIds();
    f.server.setReplyDelay(600);
    ConversationDetailView* view = f.open(id);
    MessageListModel* model = view->messageModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QTRY_VERIFY(!f.requestsTo("/v1/agent/conversations/" + id).isEmpty());
    const QString arrived = f.server.postVisitorMessage(id, "while it loads").value("_id").toString();
    QTRY_COMPARE(model->messageCount(), 1);
    QVERIFY(loaded.wait(10000));
    f.server.setReplyDelay(0);
    QCOMPARE(model->messageCount(), before.size() + 1);
    QCOMPARE(rowOf(model, arrived), before.size());
    QCOMPARE(f.listed(id)->lastMessagePreview, std::optional<QString>("while it loads"));

    f.server.setAcceptSockets(false);
    f.server.dropSockets();
    QTRY_VERIFY(!f.session->socketConnected());
    for (int i = 0; i < 6; ++i)
        f.server.postVisitorMessage(id, QStringLiteral("missed %1").arg(i));
    f.server.setAcceptSockets(true);
    QTRY_COMPARE_WITH_TIMEOUT(model->messageCount(), before.size() + 7, 10000);
    const QStringList shown = serverIds();
    for (int row = 0; row < shown.size(); ++row)
        QCOMPARE(model->data(model->index(row), MessageListModel::IdRole).toString(), shown[row]);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removed.count(), 0);
    view->messageList()->grab().save(screenshotPath("caught-up.png"));
}

void TestConversationView::readMarkMoves()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    QCoro::waitFor(f.session->loadConversation("conv-mine"));
    ConversationDetailView* view = f.open("conv-mine");
    MessageListModel* model = view->messageModel();
    const QList<Message> messages = f.session->messages().value("conv-mine");
    const int agentRow =
        int(std::ranges::find(messages, MessageSender::Agent, &Message::sender) - messages.begin());
    QCOMPARE(model->seenMessageId(), messages[agentRow].id);
    QVERIFY(model->row(agentRow).seen);

    // Note captions name the author from the signed-in agent or the teammates.
    const Message note = *std::ranges::find(messages, MessageSender::Note, &Message::sender);
    QCOMPARE(MessageBubble::noteCaption(note, *f.session),
             QStringLiteral("Internal note \u00b7 ") + f.session->agent()->name);
    Message stranger = note;
    stranger.agentId = "agent-unknown";
    QCOMPARE(MessageBubble::noteCaption(stranger, *f.session), QStringLiteral("Internal note"));
    stranger.agentId.reset();
    QCOMPARE(MessageBubble::noteCaption(stranger, *f.session), QStringLiteral("Internal note"));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    Conversation c = *f.listed("conv-mine");
    c.visitorLastReadAt = messages[agentRow].createdAt->addSecs(-1);
    f.session->upsert(c);
    QCOMPARE(model->seenMessageId(), std::nullopt);
    QVERIFY(!model->row(agentRow).seen);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(resets.count(), 0);

    // A new agent reply that the visitor has read takes the mark; at most one row carries it.
    Message reply;
    reply.id = "reply-2";
    reply.sender = MessageSender::Agent;
    reply.body = "later";
    reply.createdAt = messages.last().createdAt->addSecs(60);
    f.session->append(reply, "conv-mine");
    c.visitorLastReadAt = reply.createdAt;
    f.session->upsert(c);
    int seenRows = 0;
    for (int row = 0; row < model->messageCount(); ++row)
        seenRows += model->row(row).seen ? 1 : 0;
    QCOMPARE(seenRows, 1);
    QVERIFY(model->row(model->messageCount() - 1).seen);
    QCOMPARE(resets.count(), 0);
}

void TestConversationView::liveBlocksComeAndGo()
{
    ConversationFixture f;
    QVERIFY(f.signIn(true));
    ConversationDetailView* view = f.open("conv-mine");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListModel* model = view->messageModel();
    int messages = model->messageCount();
    QCOMPARE(model->rowCount(), messages);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    auto* presence = view->findChild<QLabel*>("presenceLine");
    QVERIFY(presence->isHidden());
    f.server.pushEvent({{"type", "viewers"},
                        {"conversationId", "conv-mine"},
                        {"agents", QJsonArray{QJsonObject{{"id", admin}, {"name", "Ada Park"}},
                                              QJsonObject{{"id", "agent-cy"}, {"name", "Cy <b>"}}}}});
    QTRY_VERIFY(presence->isVisible());
    QCOMPARE(presence->text(), QStringLiteral("Ada Park and Cy <b> are also viewing"));
    QCOMPARE(presence->textFormat(), Qt::PlainText);
    const auto kindAt = [&](int row) {
        return MessageListModel::RowKind(model->index(row).data(MessageListModel::KindRole).toInt());
    };

    f.server.pushEvent({{"type", "typing"}, {"conversationId", "conv-mine"}, {"from", "visitor"}});
    QTRY_COMPARE(model->rowCount(), messages + 1);
    QCOMPARE(kindAt(messages), MessageListModel::RowKind::TypingIndicator);
    QCOMPARE(model->scrollTargetRow(), messages);

    f.server.pushEvent({{"type", "typing"},
                        {"conversationId", "conv-mine"},
                        {"from", "visitor"},
                        {"preview", "Where is my"}});
    QTRY_COMPARE(kindAt(messages), MessageListModel::RowKind::TypingPreview);
    QCOMPARE(model->rowCount(), messages + 1);

    // A teammate's message arriving above the typing block keeps the block as the scroll target.
    f.server.pushEvent({{"type", "message"},
                        {"conversationId", "conv-mine"},
                        {"message", QJsonObject{{"_id", "teammate-1"},
                                                {"conversationId", "conv-mine"},
                                                {"sender", "agent"},
                                                {"agentId", admin},
                                                {"body", "sent meanwhile"}}}});
    QTRY_COMPARE(model->messageCount(), messages + 1);
    ++messages;
    QCOMPARE(kindAt(messages), MessageListModel::RowKind::TypingPreview);
    QCOMPARE(model->scrollTargetRow(), messages);

    f.server.pushEvent({{"type", "typing"},
                        {"conversationId", "conv-mine"},
                        {"from", "agent"},
                        {"agentId", admin},
                        {"agentName", "Ada Park"},
                        {"preview", "I can check"}});
    QTRY_COMPARE(model->rowCount(), messages + 2);
    QCOMPARE(kindAt(messages + 1), MessageListModel::RowKind::AgentPreview);
    QCOMPARE(model->scrollTargetRow(), messages + 1);
    QCOMPARE(model->index(messages + 1).data(MessageListModel::IdRole).toString(),
             QStringLiteral("agentTyping"));

    // The teammate stops; the visitor's blocks clear by themselves (short timings).
    f.server.pushEvent({{"type", "typing"},
                        {"conversationId", "conv-mine"},
                        {"from", "agent"},
                        {"agentId", admin},
                        {"preview", ""}});
    QTRY_COMPARE(model->rowCount(), messages + 1);
    QCOMPARE(kindAt(messages), MessageListModel::RowKind::TypingPreview);
    QTRY_COMPARE(model->rowCount(), messages);
    QCOMPARE(resets.count(), 0);
}

void TestConversationView::everyFormLightAndDark()
{
    ConversationFixture f;
    f.server.script("GET", "/files/photo/*", imageReply(png({400, 260})));
    const QDateTime t = QDateTime(QDate(2024, 5, 1), QTime(14, 0), Qt::UTC);
    f.server.addConversation({{"_id", "conv-all"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Mia Novak"}, {"email", "mia@example.com"}}},
                              {"status", "closed"},
                              {"assigneeId", me},
                              {"visitorLastReadAt", iso(t.addSecs(100))},
                              {"rating", QJsonObject{{"score", 4}, {"comment", "Fast & friendly"}}},
                              {"createdAt", iso(t)}});
    const auto add = [&](int secs, const QString& sender, const QString& body, QJsonObject extra = {}) {
        QJsonObject m{{"conversationId", "conv-all"},
                      {"sender", sender},
                      {"body", body},
                      {"createdAt", iso(t.addSecs(secs))}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        f.server.addMessage(m);
    };
    add(0, "visitor", "Hi! My *invoice* shows [two] charges <b>twice</b>\nsee https://shop.example.com/o/7",
        {{"via", "email"}});
    add(30, "visitor", "Can you refund one?", {{"via", "email"}});
    add(60, "agent", "Sorry about that, I am looking at it now.", {{"agentId", me}, {"via", "email"}});
    add(90, "system", "Conversation assigned to Bo Chen");
    add(120, "note", "@Bo Chen please check the payment provider",
        {{"agentId", admin}, {"mentions", QJsonArray{me}}});
    add(150, "note", "",
        {{"agentId", "agent-gone"},
         {"attachment", QJsonObject{{"name", "ledger.csv"},
                                    {"size", 12000},
                                    {"kind", "file"},
                                    {"url", "/files/ledger/ledger.csv"}}}});
    add(1000, "visitor", "",
        {{"attachment",
          QJsonObject{{"name", "receipt.png"}, {"kind", "image"}, {"url", "/files/photo/receipt.png"}}}});
    add(1030, "visitor", "Here is the statement",
        {{"attachment", QJsonObject{{"name", "statement-march-2024-final-version.pdf"},
                                    {"size", 1200000},
                                    {"kind", "file"},
                                    {"url", "javascript:alert(1)"}}}});
    add(1060, "agent", "Refunded. Thanks for waiting!", {{"agentId", me}});
    QVERIFY(f.signIn());
    ConversationDetailView* view = f.open("conv-all", {560, 1180});
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    const QUrl photo = f.server.baseUrl().resolved(QUrl("/files/photo/receipt.png"));
    QTRY_COMPARE(AttachmentImageCache::shared().state(photo), AttachmentImageCache::State::Loaded);
    f.session->markPreview("conv-all", "Great, and the\nsecond one?");
    f.session->markAgentPreview("conv-all", {admin, "Ada Park", "Let me add a note"});
    QTRY_VERIFY(!view->messageList()->isScrollAnimating());

    MessageListModel* model = view->messageModel();
    QCOMPARE(model->messageCount(), 9);
    QCOMPARE(model->rowCount(), 12); // rating, typing preview, draft
    QCOMPARE(model->index(9).data(MessageListModel::IdRole).toString(), QStringLiteral("rating"));
    QCOMPARE(model->seenMessageId(), f.session->messages().value("conv-all").at(2).id);

    const QImage lightShot = view->window()->grab().toImage();
    lightShot.save(screenshotPath("every-form-light.png"));
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkPalette());
    QTest::qWait(50);
    const QImage darkShot = view->window()->grab().toImage();
    darkShot.save(screenshotPath("every-form-dark.png"));
    QApplication::setPalette(light);

    // The agent's two bubbles turn over with the scheme: each picture holds blocks of its own fill.
    const auto pixelsOf = [](const QImage& image, const QColor& colour) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        qsizetype count = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            count += std::count(line, line + rgb.width(), colour.rgb());
        }
        return count;
    };
    QVERIFY(pixelsOf(lightShot, MessageBubble::agentColours(false).fill) > 2000);
    QVERIFY(pixelsOf(darkShot, MessageBubble::agentColours(true).fill) > 2000);
}

void TestConversationView::thumbnailLoadsWithoutToken()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    ConversationDetailView* view = f.open("conv-other");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    const QUrl url = f.server.baseUrl().resolved(QUrl("/files/file-fixture/screenshot.png"));
    QTRY_COMPARE(AttachmentImageCache::shared().state(url), AttachmentImageCache::State::Loaded);
    int fetched = 0;
    for (const RecordedRequest& r : f.server.requests()) {
        if (r.path != url.path())
            continue;
        ++fetched;
        QVERIFY(!r.hasHeader("Authorization"));
    }
    QCOMPARE(fetched, 1);
    // Cached by address for the process: a second view loads nothing again.
    ConversationDetailView* again = f.open("conv-other");
    QSignalSpy reloaded(again, &ConversationDetailView::loaded);
    QVERIFY(reloaded.wait(10000));
    QTest::qWait(50);
    int fetchedAgain = 0;
    for (const RecordedRequest& r : f.server.requests())
        fetchedAgain += r.path == url.path() ? 1 : 0;
    QCOMPARE(fetchedAgain, 1);
}

void TestConversationView::hostileImagesStayInProgress_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("maxBody");
    QTest::addColumn<qint64>("maxPixels");
    QTest::newRow("body past the download limit") << png({64, 64}) << qint64(200) << qint64(64 << 20);
    QTest::newRow("pixels past the decode limit") << png({64, 64}) << qint64(20 << 20) << qint64(64 * 64);
    QTest::newRow("not an image") << QByteArray("<html>nope</html>") << qint64(20 << 20) << qint64(64 << 20);
}

void TestConversationView::hostileImagesStayInProgress()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, maxBody);
    QFETCH(qint64, maxPixels);
    ConversationFixture f;
    QVERIFY(f.server.listen());
    f.server.script("GET", "/files/hostile/*", imageReply(body));
    AttachmentImageCache& cache = AttachmentImageCache::shared();
    cache.setNetwork(&f.network);
    cache.setLimits(maxBody, maxPixels);
    const QUrl url = f.server.baseUrl().resolved(QUrl("/files/hostile/x.png"));
    cache.request(url);
    QTRY_COMPARE(cache.state(url), AttachmentImageCache::State::Failed);
    QVERIFY(cache.image(url).isNull());
    // The failed thumbnail keeps its progress frame.
    Attachment a;
    a.kind = AttachmentKind::Image;
    a.url = url.toString();
    QCOMPARE(AttachmentView::size(a, AttachmentView::Form::Thumbnail, cache.image(url), 600,
                                  MessageStyle::Fonts::from(QFont())),
             QSize(120, 90));
}

void TestConversationView::attachmentClicks()
{
    ConversationFixture f;
    f.server.addConversation({{"_id", "conv-files"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Ola"}, {"email", "ola@example.com"}}},
                              {"status", "open"}});
    f.server.addMessage(
        {{"conversationId", "conv-files"},
         {"sender", "visitor"},
         {"body", ""},
         {"attachment", QJsonObject{{"name", "a.pdf"}, {"kind", "file"}, {"url", "/files/x/a.pdf"}}}});
    f.server.addMessage(
        {{"conversationId", "conv-files"},
         {"sender", "visitor"},
         {"body", ""},
         {"attachment", QJsonObject{{"name", "evil"}, {"kind", "image"}, {"url", "javascript:alert(1)"}}}});
    f.server.addMessage({{"conversationId", "conv-files"},
                         {"sender", "agent"},
                         {"agentId", me},
                         {"body", "Is this the one?"},
                         {"attachment", QJsonObject{{"kind", "image"}, {"url", "/files/missing/gone.png"}}}});
    QVERIFY(f.signIn());
    Opener opener;
    for (const char* scheme : {"http", "https", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opener, "open");
    ConversationDetailView* view = f.open("conv-files");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListView* list = view->messageList();
    MessageDelegate* delegate = list->delegate();
    const auto clickAttachment = [&](int row) {
        const QModelIndex index = list->model()->index(row, 0);
        const auto point = findPoint(list, row, [&](const QPoint& p) {
            return delegate->attachmentAt(index, list->visualRect(index), p) != nullptr;
        });
        QVERIFY(point);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *point);
    };
    clickAttachment(0);
    QCOMPARE(opener.opened, QList<QUrl>{f.server.baseUrl().resolved(QUrl("/files/x/a.pdf"))});
    clickAttachment(1); // a file card that does nothing
    QCOMPARE(opener.opened.size(), 1);

    // An image that fails to load keeps its progress frame and still opens on click.
    const QUrl missing = f.server.baseUrl().resolved(QUrl("/files/missing/gone.png"));
    QTRY_COMPARE(AttachmentImageCache::shared().state(missing), AttachmentImageCache::State::Failed);
    clickAttachment(2);
    QCOMPARE(opener.opened.size(), 2);
    QCOMPARE(opener.opened.last(), missing);
    view->window()->grab().save(screenshotPath("attachments.png"));
    for (const char* scheme : {"http", "https", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestConversationView::textSelectsAndCopies()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    ConversationDetailView* view = f.open("conv-open");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListView* list = view->messageList();
    MessageDelegate* delegate = list->delegate();
    const QString body = f.session->messages().value("conv-open").first().body;
    const QModelIndex index = list->model()->index(0, 0);
    const QRect rect = list->visualRect(index);
    const auto start =
        findPoint(list, 0, [&](const QPoint& p) { return delegate->cursorAt(index, rect, p, false) == 0; });
    QVERIFY(start);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, *start);
    QMouseEvent move(QEvent::MouseMove, QPointF(*start + QPoint(60, 0)),
                     list->viewport()->mapToGlobal(QPointF(*start + QPoint(60, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, *start + QPoint(60, 0));
    const QString part = list->selectedText();
    QVERIFY(!part.isEmpty());
    QVERIFY(body.startsWith(part));
    QVERIFY(part.size() < body.size());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, *start);
    QCOMPARE(list->selectedText(), body);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), body);

    // Assistive technology reads the painted rows as list items named by their text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(accessible->role(), QAccessible::List);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Messages"));
    QCOMPARE(accessible->childCount(), list->model()->rowCount());
    QAccessibleInterface* first = accessible->child(0);
    QCOMPARE(first->text(QAccessible::Name), body);
    QCOMPARE(accessible->indexOfChild(first), 0);
    QCOMPARE(accessible->childAt(first->rect().center().x(), first->rect().center().y()), first);
}

void TestConversationView::replacedViewWritesNothing()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    f.server.setReplyDelay(150);
    f.open("conv-open");
    // Another selection builds another view; the first one's load answers into nothing.
    ConversationDetailView* next = f.open("conv-mine");
    QSignalSpy loaded(next, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QTRY_COMPARE(f.listed("conv-open")->agentUnread, 0); // the session still stored it
    QTest::qWait(200);
    int cannedRequests = 0;
    for (const RecordedRequest& r : f.server.requests())
        cannedRequests += r.path.startsWith(QLatin1String("/v1/agent/canned")) ? 1 : 0;
    QCOMPARE(cannedRequests, 1); // only the live view's
}

QTEST_MAIN(TestConversationView)
#include "tst_conversation_view.moc"
