/*
 * Runs the conversation view against a scripted local server, from the first load through live
 * events, attachments, text selection and painting. Most tests fill the server, sign a session in,
 * open a view by conversation id, wait for its loaded signal and then compare the list model, the
 * scroll position or grabbed pixels with what the server holds. The order matters: data added
 * before sign-in can reach the session's lists, data added later has to come by a load or over the
 * socket. Thumbnails go through one image cache shared by the whole process, so its contents and
 * limits are put back before each test. Tests that grab pictures also save them, for looking at by
 * eye.
 */
#include "ConversationFixture.h"

#include "workspace/AttachmentImageCache.h"
#include "workspace/AttachmentView.h"
#include "workspace/MessageBubble.h"
#include "workspace/MessageDelegate.h"
#include "workspace/MessageListView.h"
#include "workspace/WrappedText.h"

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

// Kept as QString so that they can stand directly in the JSON literals below, as author, assignee,
// mention or viewer ids.
const QString me = QString::fromLatin1(DevServer::fixtureAgentId);
const QString admin = QString::fromLatin1(DevServer::fixtureAdminId);

// Converts to UTC before formatting, so the text ends in Z whatever zone the value was in: 14:00
// UTC on 1 May 2024 becomes 2024-05-01T14:00:00.000Z.
QString iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// The fill covers the full rectangle, which it has to: a QImage made from a size and a format
// starts with uninitialised pixels, and the encoded bytes would then differ from run to run.
QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 120, 200));
    g.setColorAt(1, QColor(250, 190, 60));
    p.fillRect(image.rect(), g);
    // The painter lets go of the image before it is returned. Copying a QImage that still has an
    // active painter makes a deep copy, which would be costly at phone photo size.
    p.end();
    return image;
}

// The buffer writes straight into `bytes` through the pointer it was given, so nothing needs
// copying back. The image writer is chosen by `format` alone, and a format without a writer leaves
// the array empty.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray png(QSize size)
{
    return encoded(gradient(size), "PNG");
}

// A recent phone's default photo: 5712 by 4284, a few hundred KB as JPEG.
QByteArray phonePhoto()
{
    return encoded(gradient({5712, 4284}), "JPEG");
}

// The same photo taken upright: stored as the sensor saw it, with an orientation tag saying to turn it
// a quarter clockwise.
QByteArray uprightPhonePhoto()
{
    const QByteArray jpeg = phonePhoto();
    // An EXIF segment holding one entry: orientation (0x0112), a short, 6.
    const QByteArray exif =
        QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    // The tag goes in as a segment of its own directly after the two bytes that open a JPEG. The
    // array above is built with an explicit length because the literal holds zero bytes, at which
    // the plain constructor would stop.
    QByteArray segment("\xff\xe1");
    // The length field is big-endian and counts its own two bytes but not the marker: 32 bytes of
    // data give 34, written as 0x00 0x22. A wrong length would make a reader look for the next
    // segment in the wrong place.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A few KB that decode to a 144 MB image: one bit per pixel, all zero.
QByteArray pngBomb()
{
    // 6000 by 6000 is 36 million pixels. At one bit each that is 4.5 MB before compression, and
    // uniform rows shrink to almost nothing, while four bytes per pixel after decoding make
    // 144,000,000 bytes.
    QImage image(6000, 6000, QImage::Format_Mono);
    image.fill(0);
    return encoded(image, "PNG");
}

// The size an image attachment at `url` takes in a wide bubble, with what the cache holds for it.
QSize thumbnailSize(const QUrl& url)
{
    // Asks for the layout size without needing a view. While the cache holds no image for the
    // address, a null image goes in and the size of the progress frame comes out. Reading the
    // image also counts as a use in the cache's eviction order.
    Attachment a;
    a.kind = AttachmentKind::Image;
    a.url = url.toString();
    return AttachmentView::size(a, AttachmentView::Form::Thumbnail, AttachmentImageCache::shared().image(url),
                                600, MessageStyle::Fonts::from(QFont()));
}

// The content type says PNG whatever the body is. The phone photo tests send JPEG and one hostile
// row sends HTML through here, so whether an image shows is decided by its bytes and not by this
// header.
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
    // In order of opening, so a test can check both how many there were and which came last.
    QList<QUrl> opened;
public slots:
    // Has to be a slot taking one QUrl: QDesktopServices finds the handler by the name it was
    // registered under and invokes it through the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

// A conversation of its own holding the given visitor messages, in order.
void addConversation(ConversationFixture& f, const QString& id, const QStringList& bodies)
{
    // Both the visitor and the product are the same for each conversation made here, so two of
    // them differ on screen only by their bodies. The comparison in
    // rowsAndBubblesPaintInsideThemselves depends on that.
    f.server.addConversation({{"_id", id},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Ola"}, {"email", "ola@example.com"}}},
                              {"status", "open"}});
    for (const QString& body : bodies)
        f.server.addMessage({{"conversationId", id}, {"sender", "visitor"}, {"body", body}});
}

// Returns null if the load takes over 10 s or the opening scroll does not settle, and the caller
// has to check with QVERIFY. The check can't sit in here, because the Qt Test macros leave with a
// plain return, which doesn't compile in a function returning a value.
ConversationDetailView* openLoaded(ConversationFixture& f, const QString& id, QSize size = {520, 640})
{
    ConversationDetailView* view = f.open(id, size);
    // A spy records only what is emitted after it is made, so here and in the tests below it is
    // created right after opening, before the event loop is allowed to deliver the replies.
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    if (!loaded.wait(10000) || !QTest::qWaitFor([&] { return !view->messageList()->isScrollAnimating(); }))
        return nullptr;
    return view;
}

// A hover move with no button held, delivered synchronously to the widget itself, so its effects
// are complete when this returns and the real pointer plays no part.
void moveMouse(QWidget* widget, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Looks through all rows, the live blocks at the end included, since those carry ids too. Gives -1
// for an id that is not shown, which fails a comparison with an expected row.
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
    // Coordinates are those of the viewport, so the row must be scrolled into view if the point is
    // to be clicked. The scan goes line by line in steps of 2 and returns the topmost, then
    // leftmost hit; a row 500 wide and 60 high costs at most 250 x 30 = 7,500 probes. A target one
    // pixel wide could fall between the steps.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2)
            if (hit({x, y}))
                return QPoint(x, y);
    return std::nullopt;
}

} // namespace

// Qt Test finds the private slots by name and runs them in this order: initTestCase once, init
// before each test and again before each data row, and a slot ending in _data to fill the table
// for the test of the same name. A new test has to be declared here to run. Each test makes its
// own fixture, so server and session are not carried from one to the next.
class TestConversationView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void openingLoadsAndClearsUnread();
    void realtimeMessageAppendsOnceAndScrolls();
    void firstRenderIsNotAnimated();
    void deferredLoadEndsAtTheNewest();
    void messagesFromMeanwhileKeepTheirRows();
    void readMarkMoves();
    void liveBlocksComeAndGo();
    void everyFormLightAndDark();
    void thumbnailLoadsWithoutToken();
    void hostileImagesStayInProgress_data();
    void hostileImagesStayInProgress();
    void phonePhotoShows_data();
    void phonePhotoShows();
    void cacheEvictsLeastRecentlyUsed();
    void attachmentClicks();
    void textSelectsAndCopies();
    void replacedViewWritesNothing();
    void textsAreLaidOutOncePerWidth();
    void unbrokenWordOpensInSlices();
    void onlyLoadingThumbnailsTurn();
    void rowsAndBubblesPaintInsideThemselves();
};

void TestConversationView::initTestCase()
{
    // A fixed style keeps metrics and colours from following the desktop the tests run on; the
    // pixel counts and sizes below build on it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installSymbolTheme();
    // Changes what a default-constructed QLocale gives from here on. The time in the accessible
    // name that textSelectsAndCopies expects is formatted with one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The cache outlives the tests, so an image or a limit left by one would decide the next: a
// hostile row lowers the download limit to 200 bytes, and with that still in force no later photo
// would load.
void TestConversationView::init()
{
    AttachmentImageCache::shared().clear();
    // The first limit is for the downloaded body, the second for the image in memory after
    // decoding; the capacity below is for all images held together.
    AttachmentImageCache::shared().setLimits(20 * 1024 * 1024, 64 * 1024 * 1024);
    AttachmentImageCache::shared().setCapacity(32 * 1024 * 1024);
}

void TestConversationView::openingLoadsAndClearsUnread()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    // Pins the starting point. If the fixture began at 0, the check for 0 after the load would
    // prove nothing.
    QCOMPARE(f.listed("conv-open")->agentUnread, 2);
    ConversationDetailView* view = f.open("conv-open");
    // Checked before the load is waited for: the title is already there from the conversation the
    // session has listed.
    QCOMPARE(view->title(), QStringLiteral("Carla Diaz"));
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(f.listed("conv-open")->agentUnread, 0);
    QCOMPARE(view->messageModel()->rowCount(), 2);
    // Without this the loop below would pass on an empty list.
    QVERIFY(!view->canned().isEmpty());
    // A response without a product fits everywhere; one with a product must have the product of
    // this conversation, so those of other products have to be filtered out.
    for (const CannedResponse& c : view->canned())
        QVERIFY(!c.productId || *c.productId == QLatin1String(DevServer::fixtureProductA));
    QCOMPARE(view->subtitle(), QStringLiteral("carla@example.com"));

    // Unknown id: the messages held are listed, the title falls back, no canned request.
    ConversationDetailView* unknown = f.open("conv-nowhere");
    QCOMPARE(unknown->title(), QStringLiteral("Conversation"));
    QCOMPARE(unknown->subtitle(), QString());
    QSignalSpy done(unknown, &ConversationDetailView::loaded);
    // The loaded signal comes for an id nobody knows as well, so code waiting for it does not hang
    // on a bad link.
    QVERIFY(done.wait(10000));
    QVERIFY(unknown->canned().isEmpty());
}

void TestConversationView::realtimeMessageAppendsOnceAndScrolls()
{
    ConversationFixture f;
    // The messages are 30 s apart and start an hour back, so the last one, 39 x 30 = 1,170 s in,
    // is still about 40 minutes old. The message posted later is therefore the newest by time as
    // well as by arrival.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < 40; ++i)
        f.server.addMessage({{"conversationId", "conv-open"},
                             {"sender", i % 3 ? "visitor" : "agent"},
                             {"body", QStringLiteral("message %1").arg(i)},
                             {"createdAt", iso(start.addSecs(i * 30))}});
    // The message posted below has to come in over the socket, which needs the live kind of
    // sign-in.
    QVERIFY(f.signIn(SignedIn::Start::Live));
    ConversationDetailView* view = f.open("conv-open", {480, 360});
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListView* list = view->messageList();
    QTRY_VERIFY(!list->isScrollAnimating());
    QScrollBar* bar = list->verticalScrollBar();
    // The content must be taller than the window. Otherwise there is nothing to scroll and the
    // position checks would compare 0 with -12.
    QVERIFY(bar->maximum() > 0);
    // The last message's bottom meets the visible bottom; the area's bottom padding stays below.
    QCOMPARE(bar->value(), bar->maximum() - 12);
    bar->setValue(0); // the agent scrolled up; a new message still brings the newest into view

    MessageListModel* model = view->messageModel();
    // The count before the arrival is also the row where the new message must land, as rows are
    // numbered from 0.
    const int before = model->rowCount();
    // Made after the load has finished, so the two spies count what the single arrival does and
    // nothing of the opening.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    const QJsonObject sent = f.server.postVisitorMessage("conv-open", "just arrived");
    QTRY_COMPARE(model->rowCount(), before + 1);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row. One insertion at the end leaves
    // the existing rows alone, where a reset would make the view throw away what it knows of them.
    QCOMPARE(inserted.first().at(1).toInt(), before);
    QCOMPARE(rowOf(model, sent.value("_id").toString()), before);
    // Has to follow the arrival closely: the animation ends by itself, and any longer wait in
    // between would find it already over.
    QVERIFY(list->isScrollAnimating());
    QTRY_VERIFY(!list->isScrollAnimating());
    QCOMPARE(bar->value(), bar->maximum() - 12);
    // Rows measured later, while idle, leave the newest content where it is.
    QTRY_VERIFY(list->isFullyMeasured());
    QCOMPARE(bar->value(), bar->maximum() - 12);
    // Whatever the server sent meanwhile has been handled: an event pushed after it, and every answer.
    QVERIFY(f.push({}));
    // A second copy of the message could come by either route, the socket or an answer to a
    // request, so both are drained before the rows are counted again.
    QVERIFY(f.answered());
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
    // Puts the messages into the session before the view exists, so the view has its rows from the
    // first moment. Without it they would come with the load, which is the case
    // deferredLoadEndsAtTheNewest looks at.
    QCoro::waitFor(f.session->loadConversation("conv-mine"));
    ConversationDetailView* view = f.open("conv-mine", {480, 300});
    MessageListView* list = view->messageList();
    // Shown scrolled to the bottom at once.
    QVERIFY(!list->isScrollAnimating());
    // Proves that there is something to scroll; the position below would otherwise say nothing
    // about starting at the bottom.
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum() - 12);
    // The reload brings the same number of messages: no scroll.
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QVERIFY(!list->isScrollAnimating());
    // A narrower window re-measures every row and keeps the newest content in view.
    f.window->resize(260, 300);
    // Waits for the layout to pass the new width down to the viewport. The position is then
    // compared without waiting for a scroll, so the view has to correct it as part of the resize.
    QTRY_COMPARE(list->viewport()->width() < 260, true);
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum() - 12);

    // An empty conversation appears without scrolling.
    ConversationDetailView* empty = f.open("conv-empty");
    QCOMPARE(empty->messageList()->verticalScrollBar()->value(), 0);
    QVERIFY(!empty->messageList()->isScrollAnimating());
}

void TestConversationView::deferredLoadEndsAtTheNewest()
{
    ConversationFixture f;
    // Signing in comes before the conversation is added, which is what keeps it out of the
    // session's lists. Swapping the two would turn this into an ordinary opening.
    QVERIFY(f.signIn());
    // A conversation the lists do not hold yet, as a deep link opens it: the header appears with
    // the load, above messages already scrolling to the newest.
    f.server.addConversation({{"_id", "conv-late"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Lena Ortiz"}, {"email", "lena@example.com"}}},
                              {"status", "open"},
                              {"createdAt", iso(QDateTime::currentDateTimeUtc().addSecs(-3600))}});
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < 40; ++i)
        f.server.addMessage({{"conversationId", "conv-late"},
                             {"sender", i % 3 ? "visitor" : "agent"},
                             {"body", QStringLiteral("message %1").arg(i)},
                             {"createdAt", iso(start.addSecs(i * 30))}});
    ConversationDetailView* view = f.open("conv-late", {480, 360});
    MessageListView* list = view->messageList();
    // Taken before the load answers, while the header is still missing. The list getting shorter
    // than this is the sign that the header has appeared.
    const int areaHeight = list->viewport()->height();
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QTRY_VERIFY(list->viewport()->height() < areaHeight);
    QTRY_VERIFY(!list->isScrollAnimating());
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // A shorter viewport raises the maximum by the same amount. With 2,000 points of content,
    // going from 300 to 250 visible moves the maximum from 1,700 to 1,750, so a scroll still aimed
    // at 1,688 would stop 50 short of the newest message. The target has to follow the change.
    QCOMPARE(bar->value(), bar->maximum() - 12);
}

// A message that arrives while the conversation loads, and those the server took in while the
// socket was down, become rows beside the ones shown: nothing shown goes, nothing shows twice.
void TestConversationView::messagesFromMeanwhileKeepTheirRows()
{
    ConversationFixture f;
    // Shortens the pause before reconnecting, so that catching up fits well inside the timeout
    // below. Set before signing in, as that starts the socket.
    f.timings.socket.reconnectBase = 20ms;
    QVERIFY(f.signIn(SignedIn::Start::Live));
    const QString id = QString::fromLatin1(DevServer::fixtureConvOpen);
    f.session->setSelectedConversationId(id);
    // The server's own list, in its order, is the reference for both the number and the order of
    // rows.
    const auto serverIds = [&] {
        QStringList ids;
        for (const QJsonObject& message : f.server.messages(id))
            ids.append(message.value("_id").toString());
        return ids;
    };
    const QStringList before = serverIds();
    // Holds the answers back long enough for a message to be posted between the request and its
    // reply.
    f.server.setReplyDelay(600);
    ConversationDetailView* view = f.open(id);
    MessageListModel* model = view->messageModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    // Posting any earlier could put the message in before the load is even asked for. Once the
    // server has recorded the request and is sitting on the answer, the message truly arrives in
    // the middle.
    QTRY_VERIFY(!f.requestsTo("/v1/agent/conversations/" + id).isEmpty());
    const QString arrived = f.server.postVisitorMessage(id, "while it loads").value("_id").toString();
    // Just the pushed message is shown, since the load has not answered. It stands at row 0 for
    // now.
    QTRY_COMPARE(model->messageCount(), 1);
    QVERIFY(loaded.wait(10000));
    f.server.setReplyDelay(0);
    QCOMPARE(model->messageCount(), before.size() + 1);
    // The older messages go in above it, which moves the row down from 0 to the number of messages
    // that were there before. That the answer may also hold the pushed message must not add a
    // second row.
    QCOMPARE(rowOf(model, arrived), before.size());
    QCOMPARE(f.listed(id)->lastMessagePreview, std::optional<QString>("while it loads"));

    // Refusing comes before dropping: with a reconnect due after about 20 ms, the client could
    // otherwise be back in time to get the missed messages live.
    f.server.setAcceptSockets(false);
    f.server.dropSockets();
    QTRY_VERIFY(!f.session->socketConnected());
    for (int i = 0; i < 6; ++i)
        f.server.postVisitorMessage(id, QStringLiteral("missed %1").arg(i));
    f.server.setAcceptSockets(true);
    // One message arrived during the load and six during the outage, hence 7 more than at the
    // start.
    QTRY_COMPARE_WITH_TIMEOUT(model->messageCount(), before.size() + 7, 10000);
    const QStringList shown = serverIds();
    for (int row = 0; row < shown.size(); ++row)
        QCOMPARE(model->data(model->index(row), MessageListModel::IdRole).toString(), shown[row]);
    // The spies have been watching since before the load answered, so this covers the load and the
    // catching up together: rows were inserted around the existing ones and nothing was rebuilt.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removed.count(), 0);
    view->messageList()->grab().save(screenshotPath("caught-up.png"));
}

void TestConversationView::readMarkMoves()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    // The lines below read the messages from the session straight away, without waiting for the
    // view's own load.
    QCoro::waitFor(f.session->loadConversation("conv-mine"));
    ConversationDetailView* view = f.open("conv-mine");
    MessageListModel* model = view->messageModel();
    // A copy of the list, so the rows and times read from it stay the same when a reply is
    // appended to the session further down.
    const QList<Message> messages = f.session->messages().value("conv-mine");
    // The position in the list serves as the row number because messages fill the model from row 0
    // in the same order, with live blocks after them.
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
    // Works on a copy and hands it back through upsert, so the model hears of the change the way
    // it would for an update from the server.
    Conversation c = *f.listed("conv-mine");
    // One second before the agent's message was written, so the visitor can't have read it and no
    // row is left to carry the mark.
    c.visitorLastReadAt = messages[agentRow].createdAt->addSecs(-1);
    f.session->upsert(c);
    QCOMPARE(model->seenMessageId(), std::nullopt);
    QVERIFY(!model->row(agentRow).seen);
    // Just the row that lost its mark is announced, in one signal; the list needs no rebuilding.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(resets.count(), 0);

    // A new agent reply that the visitor has read takes the mark; at most one row carries it.
    Message reply;
    reply.id = "reply-2";
    reply.sender = MessageSender::Agent;
    reply.body = "later";
    reply.createdAt = messages.last().createdAt->addSecs(60);
    f.session->append(reply, "conv-mine");
    // Equal to the time of the reply, not later: a message counts as read when the visitor's last
    // read falls exactly on it.
    c.visitorLastReadAt = reply.createdAt;
    f.session->upsert(c);
    // Counts over all messages and not just the new one, so an old row that kept its mark would
    // show up as a second.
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
    QVERIFY(f.signIn(SignedIn::Start::Live));
    ConversationDetailView* view = f.open("conv-mine");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListModel* model = view->messageModel();
    // Also the row of the first live block, since blocks follow the messages. It goes up by one
    // below when a teammate's message comes in.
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
    // Names come from outside, and a label left to guess its format could take the tag in the
    // second name as markup. Plain text shows it as typed.
    QCOMPARE(presence->textFormat(), Qt::PlainText);
    const auto kindAt = [&](int row) {
        return MessageListModel::RowKind(model->index(row).data(MessageListModel::KindRole).toInt());
    };

    // Without a preview the visitor's typing is an indicator; the next event brings text and turns
    // the same row into a preview, so the row count stays at one more than the messages.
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
    // The teammate's draft goes below the visitor's block, two rows past the last message, and
    // becomes the scroll target as the last row.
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
    // An empty preview takes the teammate's draft away at once. The visitor's block must still be
    // there at this point and goes later by its own timer, so the three checks depend on this
    // order.
    QTRY_COMPARE(model->rowCount(), messages + 1);
    QCOMPARE(kindAt(messages), MessageListModel::RowKind::TypingPreview);
    QTRY_COMPARE(model->rowCount(), messages);
    QCOMPARE(resets.count(), 0);
}

void TestConversationView::everyFormLightAndDark()
{
    ConversationFixture f;
    f.server.script("GET", "/files/photo/*", imageReply(png({400, 260})));
    // A fixed start instead of the current time, so the sequence of times is the same in each run.
    const QDateTime t = QDateTime(QDate(2024, 5, 1), QTime(14, 0), Qt::UTC);
    // The visitor last read at 100 s. Of the agent's two messages, at 60 s and at 1,060 s, that
    // covers the first, so the seen mark belongs to the message at index 2.
    f.server.addConversation({{"_id", "conv-all"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Mia Novak"}, {"email", "mia@example.com"}}},
                              {"status", "closed"},
                              {"assigneeId", me},
                              {"visitorLastReadAt", iso(t.addSecs(100))},
                              {"rating", QJsonObject{{"score", 4}, {"comment", "Fast & friendly"}}},
                              {"createdAt", iso(t)}});
    // Puts a message at the given number of seconds after the start. Extra fields are merged in
    // last, and inserting an existing key replaces it, so they can also override the basic ones.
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
    // The picture is to show the photo and not its progress frame, so the image has to be in the
    // cache before anything is grabbed.
    QTRY_COMPARE(AttachmentImageCache::shared().state(photo), AttachmentImageCache::State::Loaded);
    // Both previews are set on the session directly, since this test signs in without asking for
    // the live kind.
    f.session->markPreview("conv-all", "Great, and the\nsecond one?");
    f.session->markAgentPreview("conv-all", {admin, "Ada Park", "Let me add a note"});
    QTRY_VERIFY(!view->messageList()->isScrollAnimating());

    MessageListModel* model = view->messageModel();
    QCOMPARE(model->messageCount(), 9);
    QCOMPARE(model->rowCount(), 12); // rating, typing preview, draft
    // The rating stands directly below the nine messages, rows 0 to 8, and above the two typing
    // blocks.
    QCOMPARE(model->index(9).data(MessageListModel::IdRole).toString(), QStringLiteral("rating"));
    QCOMPARE(model->seenMessageId(), f.session->messages().value("conv-all").at(2).id);

    const QImage lightShot = view->window()->grab().toImage();
    lightShot.save(screenshotPath("every-form-light.png"));
    // The palette belongs to the application, so it is put back afterwards. No check stands
    // between the two changes: a failing one would return early and leave the dark palette to the
    // tests that follow.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkPalette());
    // Lets the palette change reach the widgets through the event loop before the second picture.
    QTest::qWait(50);
    const QImage darkShot = view->window()->grab().toImage();
    darkShot.save(screenshotPath("every-form-dark.png"));
    QApplication::setPalette(light);

    // The agent's two bubbles turn over with the scheme: each picture holds blocks of its own fill.
    const auto pixelsOf = [](const QImage& image, const QColor& colour) {
        // In this format a pixel is one 32-bit value with opaque alpha, the same form
        // QColor::rgb() gives, so whole values can be compared.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        qsizetype count = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            count += std::count(line, line + rgb.width(), colour.rgb());
        }
        return count;
    };
    // Exact matches leave out smoothed edges and text, so the count stands for flat areas of the
    // fill. 2,000 pixels is a block of 100 by 20, more than stray matches would add up to.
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
        // Files are fetched without the agent's token, so an attachment address never receives it
        // along with the request.
        QVERIFY(!r.hasHeader("Authorization"));
    }
    // Also keeps the loop above honest: with no request recorded, its header check would not have
    // run at all.
    QCOMPARE(fetched, 1);
    // Cached by address for the process: a second view loads nothing again.
    ConversationDetailView* again = f.open("conv-other");
    QSignalSpy reloaded(again, &ConversationDetailView::loaded);
    QVERIFY(reloaded.wait(10000));
    again->window()->grab(); // the rows painted, as they ask for the images they show
    // Gives a second request, if one was made, the time to reach the server before the count.
    QVERIFY(f.answered());
    int fetchedAgain = 0;
    for (const RecordedRequest& r : f.server.requests())
        fetchedAgain += r.path == url.path() ? 1 : 0;
    // The server's record still holds the first fetch, so 1 means that none was added.
    QCOMPARE(fetchedAgain, 1);
}

void TestConversationView::hostileImagesStayInProgress_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("maxBody");
    // Compared with the bytes of the decoded image, not with a number of pixels: a phone photo at
    // an eighth is 714 by 536, or 382,704 pixels, and has to fail against 1,048,576. At four bytes
    // each it takes 1,530,816.
    QTest::addColumn<qint64>("maxPixels");
    // The decode limit is generous here, so the failure can come only from the body being longer
    // than 200 bytes.
    QTest::newRow("body past the download limit") << png({64, 64}) << qint64(200) << qint64(64 << 20);
    // The other way round: the body is far below 20 MB, but 64 x 64 pixels at four bytes take
    // 16,384 bytes against a limit of 4,096.
    QTest::newRow("pixels past the decode limit") << png({64, 64}) << qint64(20 << 20) << qint64(64 * 64);
    QTest::newRow("not an image") << QByteArray("<html>nope</html>") << qint64(20 << 20) << qint64(64 << 20);
    // Within the download limit by a wide margin. Decoded it would need 144,000,000 bytes, over
    // the limit of 67,108,864.
    QTest::newRow("decompression bomb") << pngBomb() << qint64(20 << 20) << qint64(64 << 20);
    // Decoded at an eighth of each side, a phone photo still takes 1.5 MB.
    QTest::newRow("phone photo past a small decode limit")
        << phonePhoto() << qint64(20 << 20) << qint64(1 << 20);
}

void TestConversationView::hostileImagesStayInProgress()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, maxBody);
    QFETCH(qint64, maxPixels);
    ConversationFixture f;
    // There is no sign-in in this test, so the server is started by hand, and the cache is handed
    // the fixture's network below. The cache is tested without a session or a view.
    QVERIFY(f.server.listen());
    f.server.script("GET", "/files/hostile/*", imageReply(body));
    AttachmentImageCache& cache = AttachmentImageCache::shared();
    cache.setNetwork(&f.network);
    cache.setLimits(maxBody, maxPixels);
    const QUrl url = f.server.baseUrl().resolved(QUrl("/files/hostile/x.png"));
    cache.request(url);
    QTRY_COMPARE(cache.state(url), AttachmentImageCache::State::Failed);
    // Nothing of a refused image may be kept, not even a part that was decoded.
    QVERIFY(cache.image(url).isNull());
    // The failed thumbnail keeps its progress frame.
    QCOMPARE(thumbnailSize(url), QSize(120, 90));
}

void TestConversationView::phonePhotoShows_data()
{
    QTest::addColumn<QByteArray>("photo");
    QTest::addColumn<QSize>("kept");
    // Half of what is kept on each side, which leaves two pixels per point for dense screens. The
    // thumbnail is fitted by width for the landscape photo, 220 x 3/4 = 165, and by height for the
    // upright one, 180 x 3/4 = 135.
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("landscape") << phonePhoto() << QSize(440, 330) << QSize(220, 165) << "phone-photo.png";
    QTest::newRow("upright, turned by its tag")
        << uprightPhonePhoto() << QSize(270, 360) << QSize(135, 180) << "phone-photo-upright.png";
}

void TestConversationView::phonePhotoShows()
{
    QFETCH(QByteArray, photo);
    QFETCH(QSize, kept);
    QFETCH(QSize, thumbnail);
    QFETCH(QString, screenshot);
    AttachmentImageCache::shared().clear();
    ConversationFixture f;
    // The download limit plays no part here; what could stop this photo is its size in memory.
    QVERIFY(photo.size() < 1024 * 1024);
    f.server.script("GET", "/files/phone/*", imageReply(photo));
    f.server.addConversation({{"_id", "conv-photo"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Pia"}, {"email", "pia@example.com"}}},
                              {"status", "open"}});
    f.server.addMessage(
        {{"conversationId", "conv-photo"},
         {"sender", "visitor"},
         {"body", ""},
         {"attachment",
          QJsonObject{{"name", "IMG_0001.JPG"}, {"kind", "image"}, {"url", "/files/phone/IMG_0001.JPG"}}}});
    QVERIFY(f.signIn());
    ConversationDetailView* view = f.open("conv-photo");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    const QUrl url = f.server.baseUrl().resolved(QUrl("/files/phone/IMG_0001.JPG"));
    AttachmentImageCache& cache = AttachmentImageCache::shared();
    // Decoding a photo of 24 million pixels can be slow on a busy machine, hence more than the
    // usual wait.
    QTRY_COMPARE_WITH_TIMEOUT(cache.state(url), AttachmentImageCache::State::Loaded, 20000);
    // Decoded at the size kept, not at 5712 by 4284.
    QCOMPARE(cache.image(url).size(), kept);
    // At full size the photo would take 5712 x 4284 x 4 = 97,880,832 bytes, over the decode limit
    // that init sets. It shows because it is reduced while decoding, and the upright one because
    // its tag is applied before the size is fitted.
    QCOMPARE(thumbnailSize(url), thumbnail);
    view->window()->grab().save(screenshotPath(screenshot));
}

void TestConversationView::cacheEvictsLeastRecentlyUsed()
{
    ConversationFixture f;
    QVERIFY(f.server.listen());
    f.server.script("GET", "/files/lru/*", imageReply(png({100, 100})));
    AttachmentImageCache& cache = AttachmentImageCache::shared();
    cache.setNetwork(&f.network);
    // One image takes 100 x 100 x 4 = 40,000 bytes, so 81,000 hold two of them with a little to
    // spare, and a third would need 120,000.
    cache.setCapacity(100 * 100 * 4 * 2 + 1000); // two thumbnails
    const auto url = [&](const char* name) {
        return f.server.baseUrl().resolved(
            QUrl(QStringLiteral("/files/lru/%1.png").arg(QLatin1String(name))));
    };
    // The spy is new for each call and made before the request, so it waits for this load and not
    // an earlier one. A failed check leaves just the lambda; the test is still marked as failed.
    const auto load = [&](const char* name) {
        QSignalSpy done(&cache, &AttachmentImageCache::finished);
        cache.request(url(name));
        QVERIFY(done.wait(10000));
        QCOMPARE(cache.state(url(name)), AttachmentImageCache::State::Loaded);
    };
    // Counts at the server, where a thumbnail served from the cache leaves no trace.
    const auto fetches = [&](const char* name) {
        qsizetype n = 0;
        for (const RecordedRequest& r : f.server.requests())
            n += r.path == url(name).path() ? 1 : 0;
        return n;
    };
    load("a");
    load("b");
    QVERIFY(!cache.image(url("a")).isNull()); // shown again: "b" is now the least recently used
    load("c");
    QCOMPARE(cache.state(url("b")), AttachmentImageCache::State::Absent);
    QCOMPARE(cache.state(url("a")), AttachmentImageCache::State::Loaded);
    QCOMPARE(cache.state(url("c")), AttachmentImageCache::State::Loaded);
    // An evicted thumbnail loads again when it is shown again, and "a" makes room for it.
    load("b");
    // The first load and the one after the eviction. By then "a" was used before "c", so it is the
    // one that had to go.
    QCOMPARE(fetches("b"), 2);
    QCOMPARE(cache.state(url("a")), AttachmentImageCache::State::Absent);
    QCOMPARE(cache.state(url("c")), AttachmentImageCache::State::Loaded);
    cache.setCapacity(32 * 1024 * 1024);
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
    // A handler is set for the javascript scheme too. If the view did pass such an address on, it
    // would be recorded here and fail the count, instead of going unnoticed to the platform.
    for (const char* scheme : {"http", "https", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opener, "open");
    ConversationDetailView* view = f.open("conv-files");
    QSignalSpy loaded(view, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    MessageListView* list = view->messageList();
    MessageDelegate* delegate = list->delegate();
    // Asks the delegate itself where the attachment is, so the click does not depend on padding or
    // on which side the bubble stands.
    const auto clickAttachment = [&](int row) {
        const QModelIndex index = list->model()->index(row, 0);
        const auto point = findPoint(list, row, [&](const QPoint& p) {
            return delegate->attachmentAt(index, list->visualRect(index), p) != nullptr;
        });
        QVERIFY(point);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *point);
    };
    clickAttachment(0);
    // The message holds a relative address; what is opened must be resolved against the server.
    QCOMPARE(opener.opened, QList<QUrl>{f.server.baseUrl().resolved(QUrl("/files/x/a.pdf"))});
    clickAttachment(1); // a file card that does nothing
    QCOMPARE(opener.opened.size(), 1);

    // An image that fails to load keeps its progress frame and still opens on click.
    const QUrl missing = f.server.baseUrl().resolved(QUrl("/files/missing/gone.png"));
    // Waits for the failure first, so that the click falls on the failed state and not on a
    // thumbnail still loading.
    QTRY_COMPARE(AttachmentImageCache::shared().state(missing), AttachmentImageCache::State::Failed);
    clickAttachment(2);
    QCOMPARE(opener.opened.size(), 2);
    QCOMPARE(opener.opened.last(), missing);
    view->window()->grab().save(screenshotPath("attachments.png"));
    // The handlers are registered for the whole process, while the opener is a local that goes
    // away with this test.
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
    // The first point that maps to text position 0, so the drag is sure to begin at the start of
    // the body.
    const auto start =
        findPoint(list, 0, [&](const QPoint& p) { return delegate->cursorAt(index, rect, p, false) == 0; });
    QVERIFY(start);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, *start);
    // Built by hand because a drag needs the left button in the set of held buttons, while the
    // button that caused the event is none. Without the held button it would be a plain hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(*start + QPoint(60, 0)),
                     list->viewport()->mapToGlobal(QPointF(*start + QPoint(60, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, *start + QPoint(60, 0));
    const QString part = list->selectedText();
    QVERIFY(!part.isEmpty());
    // Starting at position 0 and dragging 60 points to the right must give a true prefix:
    // something, from the beginning, but not the full text.
    QVERIFY(body.startsWith(part));
    QVERIFY(part.size() < body.size());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, *start);
    // A double click takes the full body, not the single word under the pointer.
    QCOMPARE(list->selectedText(), body);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), body);

    // Assistive technology reads the painted rows as list items named by kind, sender, time and text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(accessible->role(), QAccessible::List);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Messages"));
    QCOMPARE(accessible->childCount(), list->model()->rowCount());
    QAccessibleInterface* first = accessible->child(0);
    const Message& message = f.session->messages().value("conv-open").first();
    // The three values are filled in by one call, so a percent sign and digit inside the name or
    // the body would not be taken for another placeholder.
    QCOMPARE(first->text(QAccessible::Name),
             QStringLiteral("Message from %1, %2: %3")
                 .arg(view->messageModel()->conversation()->visitor.name,
                      QLocale().toString(message.createdAt->toLocalTime().time(), QLocale::ShortFormat),
                      body));
    QCOMPARE(accessible->indexOfChild(first), 0);
    // Both directions have to agree: the row at the middle of the first item's rectangle is that
    // same item. Accessible rectangles and points are in screen coordinates.
    QCOMPARE(accessible->childAt(first->rect().center().x(), first->rect().center().y()), first);
}

void TestConversationView::replacedViewWritesNothing()
{
    ConversationFixture f;
    QVERIFY(f.signIn());
    // Keeps the first view's requests unanswered while the second view takes its place.
    f.server.setReplyDelay(150);
    f.open("conv-open");
    // Another selection builds another view; the first one's load answers into nothing.
    ConversationDetailView* next = f.open("conv-mine");
    QSignalSpy loaded(next, &ConversationDetailView::loaded);
    QVERIFY(loaded.wait(10000));
    QTRY_COMPARE(f.listed("conv-open")->agentUnread, 0); // the session still stored it
    QVERIFY(f.answered());                               // the first view's replies too
    // Both views started to load, but only the one still standing may go on to ask for canned
    // responses. Two requests would mean that the replaced view had carried on.
    int cannedRequests = 0;
    for (const RecordedRequest& r : f.server.requests())
        cannedRequests += r.path.startsWith(QLatin1String("/v1/agent/canned")) ? 1 : 0;
    QCOMPARE(cannedRequests, 1); // only the live view's
}

// The generated code has to be included here because classes with Q_OBJECT are defined in this
// source file, and it must come after them. The tests further down are members already declared in
// the class, so their bodies can follow.
QTEST_MAIN(TestConversationView)
#include "tst_conversation_view.moc"

// Each body is laid out once per width and kept: painting again, moving the mouse over it and
// hit-testing build nothing new. A long body is laid out piece by piece, each piece once.
void TestConversationView::textsAreLaidOutOncePerWidth()
{
    ConversationFixture f;
    // Lines of about 40 characters, so roughly a thousand of them: far more than one screen, and
    // enough to be laid out in several pieces.
    QString log;
    for (int i = 0; log.size() < 40000; ++i)
        log += QStringLiteral("14:%1 worker request %2 handled in 12 ms\n").arg(i % 60).arg(i);
    addConversation(f, "conv-text", {QStringLiteral("Hello"), log});
    QVERIFY(f.signIn());
    ConversationDetailView* view = openLoaded(f, "conv-text");
    QVERIFY(view);
    MessageListView* list = view->messageList();
    // Lays out everything up front. Otherwise pieces still outstanding could be built during the
    // loop below and raise the counter for a reason this test is not about.
    list->measureAll();
    list->viewport()->repaint();
    const quint64 built = WrappedText::layoutsBuilt();
    for (int i = 0; i < 3; ++i) {
        list->viewport()->repaint();
        for (int y = 40; y < list->viewport()->height(); y += 40)
            moveMouse(list->viewport(), {60 + i * 20, y});
    }
    const QModelIndex last = list->model()->index(1, 0);
    // Hits the long message near the bottom of the window, so the lookup has to work deep inside
    // the text with the pieces that already exist.
    QVERIFY(list->delegate()->cursorAt(last, list->visualRect(last), {60, list->viewport()->height() - 40},
                                       true));
    QCOMPARE(WrappedText::layoutsBuilt(), built);

    // A message that arrives and wraps is laid out once, not measured apart from what is drawn.
    const QString wrapping = QStringLiteral("a reply long enough to wrap onto a second line ").repeated(4);
    // Goes into the session directly, so the row appears without the server. At 188 characters the
    // body needs several lines at this width.
    f.session->append(
        Message{
            .id = "m-new", .conversationId = "conv-text", .sender = MessageSender::Visitor, .body = wrapping},
        "conv-text");
    QTRY_VERIFY(!list->isScrollAnimating());
    list->viewport()->repaint();
    moveMouse(list->viewport(), {60, list->viewport()->height() - 30});
    // One layout serves measuring the row, each frame of the scroll, the repaint and the mouse
    // move.
    QCOMPARE(WrappedText::layoutsBuilt(), built + 1);
}

// A megabyte without a break opportunity (a pasted token) opens at once: only what shows is laid
// out before the first paint, and the rest follows a slice at a time, wrapping anywhere.
void TestConversationView::unbrokenWordOpensInSlices()
{
    ConversationFixture f;
    QString word(1'000'000, Qt::Uninitialized);
    // Cycles through a to z. The string was created uninitialised, so the loop has to set each
    // character, and letters alone give the layout no place to break.
    for (qsizetype i = 0; i < word.size(); ++i)
        word[i] = QChar(char16_t(u'a' + i % 26));
    addConversation(f, "conv-token", {QStringLiteral("Here it is:"), word});
    QVERIFY(f.signIn());
    QCoro::waitFor(f.session->loadConversation("conv-token"));
    // Opened and painted once, before the loop runs any idle slice.
    MessageListModel model(f.session.get(), "conv-token");
    // A bare model and view rather than the window the fixture opens, so that nothing runs the
    // event loop between creating and painting. The model is declared first and so outlives the
    // view that uses it.
    MessageListView view(f.session.get(), &model);
    MessageListView* list = &view;
    view.resize(520, 640);
    // Brings the end of the long word into view, so the first paint has to find the last lines
    // without laying out what comes before them.
    view.scrollToBottom(false);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    // Paints at once into an image, without showing a window or waiting for events.
    view.render(&screen);
    QVERIFY(!list->isFullyMeasured());
    // Under a tenth of the word. The bound is loose on purpose of the screenful and whatever
    // margin the view lays out around it.
    QVERIFY(list->delegate()->layouts().laidOutCharacters() < 100'000);
    list->measureAll();
    QVERIFY(list->isFullyMeasured());
    // Full lines of about 40 characters at this width: some 25,000 of them.
    const int height = list->visualRect(list->model()->index(1, 0)).height();
    // 200,000 over some 25,000 lines is 8 points per line, less than a line of readable text
    // takes, so the check holds for different fonts but not if part of the word were missing.
    QVERIFY2(height > 200'000, qPrintable(QString::number(height)));
}

// Progress marks turn only while their image is on its way: a failed load leaves its mark
// standing, and no timer keeps repainting the view for it.
void TestConversationView::onlyLoadingThumbnailsTurn()
{
    ConversationFixture f;
    ScriptedReply slow = imageReply(png({40, 40}));
    // Leaves a stretch in which one image has already failed while the other is still on its way.
    // It must be long enough for the view to open and the first failure to arrive.
    slow.delayMs = 400;
    f.server.script("GET", "/files/slow/*", slow);
    f.server.addConversation({{"_id", "conv-thumbs"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", "Ola"}, {"email", "ola@example.com"}}},
                              {"status", "open"}});
    for (const char* url : {"/files/missing/gone.png", "/files/slow/late.png"})
        f.server.addMessage({{"conversationId", "conv-thumbs"},
                             {"sender", "visitor"},
                             {"body", ""},
                             {"attachment", QJsonObject{{"kind", "image"}, {"url", url}}}});
    QVERIFY(f.signIn());
    ConversationDetailView* view = openLoaded(f, "conv-thumbs");
    QVERIFY(view);
    MessageListView* list = view->messageList();
    const QUrl missing = f.server.baseUrl().resolved(QUrl("/files/missing/gone.png"));
    const QUrl slowURL = f.server.baseUrl().resolved(QUrl("/files/slow/late.png"));
    QTRY_COMPARE(AttachmentImageCache::shared().state(missing), AttachmentImageCache::State::Failed);
    // Paints with the failure known, so the turning state below reflects what the rows show now.
    list->viewport()->repaint();
    QCOMPARE(AttachmentImageCache::shared().state(slowURL), AttachmentImageCache::State::Loading);
    QVERIFY(list->isTurningProgress());
    QTRY_COMPARE(AttachmentImageCache::shared().state(slowURL), AttachmentImageCache::State::Loaded);
    list->viewport()->repaint();
    // The failed mark is still on screen at this point, so it is the end of the last load, not the
    // absence of marks, that stops the turning.
    QVERIFY(!list->isTurningProgress());
}

// A letter under a thousand combining marks reaches far above its line: it stays inside its own
// bubble, and the rows above look as they would without it. So do the live blocks.
void TestConversationView::rowsAndBubblesPaintInsideThemselves()
{
    ConversationFixture f;
    // One letter followed by 1,000 combining acute accents, which stack on top of each other in
    // the same character cell.
    const QString pile = QStringLiteral("a") + QString(1000, QChar(0x0301));
    addConversation(f, "conv-plain",
                    {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("a")});
    addConversation(f, "conv-pile", {QStringLiteral("First"), QStringLiteral("Second"), pile});
    QVERIFY(f.signIn());
    // The rows above the last one and the gap above its bubble (the same sender: 3 points).
    const auto above = [&](const QString& id, const std::optional<QString>& typing) {
        // Failures come back as a null image. The plain pictures are checked for that, and a null
        // one for the pile then differs from them in the comparison.
        ConversationDetailView* view = openLoaded(f, id, {520, 700});
        if (!view)
            return QImage();
        MessageListView* list = view->messageList();
        if (typing) {
            f.session->markPreview(id, *typing);
            // Three messages and the typing block make four rows. The scroll has to be over as
            // well, or the two pictures would be taken at different positions.
            if (!QTest::qWaitFor(
                    [&] { return list->model()->rowCount() == 4 && !list->isScrollAnimating(); }))
                return QImage();
        }
        // The last row is the final message, or the typing block when there is one: in both cases
        // the row whose text is being tested.
        const QRect rect = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
        const QImage screen = list->viewport()->grab().toImage();
        // Cuts the picture off just before the last bubble begins. What is left must be the same
        // pixel for pixel, whether the text below is a plain letter or the pile.
        return screen.copy(0, 0, screen.width(), rect.top() + 3);
    };
    const QImage plain = above("conv-plain", std::nullopt);
    QVERIFY(!plain.isNull());
    QCOMPARE(above("conv-pile", std::nullopt), plain);
    const QImage plainTyping = above("conv-plain", QStringLiteral("a"));
    QVERIFY(!plainTyping.isNull());
    // The same conversation both times, with just the preview text changed, so a difference could
    // come only from the block painting above itself.
    QCOMPARE(above("conv-plain", pile), plainTyping);
}
