/*
 * Drives a VisitorPanel in a shown window and checks what it displays, requests and opens as the
 * session's selection and visitor records change. A test builds a PanelFixture, calls showPanel to
 * create the panel, and then works through the session with upsert and select; the panel picks the
 * change up from there. Earlier conversations come from the server, so tests that need them wait
 * for historyLoaded, while the record's own sections are checked right after the call. Results are
 * read back through widget object names, list models, recorded requests, the clipboard and a URL
 * handler that collects addresses.
 */
#include "session/Session.h"
#include "support/Look.h"
#include "support/SignedIn.h"
#include "workspace/PanelSection.h"
#include "workspace/VisitorPanel.h"
#include "workspace/VisitorPanelLists.h"
#include "workspace/VisitorPanelWidgets.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Counting the requests made to this path is how the tests tell whether the panel asked for a
// visitor's earlier conversations.
const QString visitorsPath = QStringLiteral("/v1/agent/visitors/conversations");

// Collects what the desktop would have been asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in call order, so last() is the newest address and size() shows whether a click opened
    // something.
    QList<QUrl> opened;
public slots:
    // This has to be a slot taking a QUrl, because QDesktopServices::setUrlHandler finds it by the
    // name "open" at run time.
    void open(const QUrl& url) { opened.append(url); }
};

// A signed-in session with a window to host the panel. The window is a member and the session
// comes from the base, so on destruction the window goes first and takes its child panel with it
// while the session still exists.
struct PanelFixture : SignedIn {
    QWidget window;
    // Owned by window through Qt parenting. It stays null until showPanel runs, so the helpers
    // that look inside the panel, and spies on it, must come after that call.
    VisitorPanel* panel = nullptr;

    // The flag picks both the data set and the matching user: demo-maya for the demo data,
    // otherwise the fixture admin.
    explicit PanelFixture(bool demo = false) : SignedIn({}, demo ? Data::Demo : Data::Fixture)
    {
        systemClock = true;
        signIn(demo ? QStringLiteral("demo-maya") : QString::fromLatin1(DevServer::fixtureAdminId));
    }

    // Creates the panel and waits until the window is exposed, so that later clicks and row
    // rectangles work on a real layout. Records may be upserted before or after this call; the
    // tests do both.
    void showPanel()
    {
        panel = new VisitorPanel(session.get(), &window);
        // The short duration lets copyingTheEmail see the mark appear and vanish without a long
        // wait.
        panel->setCopiedMarkDuration(40ms);
        panel->setClock([] { return QDateTime::currentDateTimeUtc(); });
        window.resize(300, 900);
        panel->resize(300, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Changes the selection on the session rather than on the panel, the same state that a click
    // on a history row changes.
    void select(const QString& id) { session->setSelectedConversationId(id); }

    template <class T = QWidget> T* find(const char* name) const
    {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    // Asks for visibility relative to the panel, so a widget inside a hidden section counts as
    // hidden even if it was not hidden itself. A name that matches no widget also gives false.
    bool shown(const char* name) const
    {
        QWidget* w = find(name);
        return w && w->isVisibleTo(panel);
    }
    // Names come out in the fixed order of this array, whatever their order on screen, so expected
    // lists must be written in the same order.
    QStringList shownSections() const
    {
        QStringList names;
        for (const char* name : {"identitySection", "locationSection", "currentPageSection",
                                 "customDataSection", "historySection", "journeySection", "deviceSection"}) {
            if (shown(name))
                names.append(QString::fromLatin1(name));
        }
        return names;
    }
    qsizetype visitorRequests() const { return requestsTo(visitorsPath).size(); }
};

// Builds a record that starts one hour ago. Pass an empty email to keep the panel from requesting
// history, and nullopt to leave the visitor's meta as default constructed.
Conversation made(const char* id, const char* email, std::optional<VisitorMeta> meta)
{
    Conversation c;
    c.id = QString::fromLatin1(id);
    c.productId = QString::fromLatin1(DevServer::fixtureProductA);
    c.visitor.name = QStringLiteral("Test Visitor");
    c.visitor.email = QString::fromLatin1(email);
    if (meta)
        c.visitor.meta = std::move(*meta);
    c.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    return c;
}

// Numbers the visits in record order: pages(10) gives /p1 first and /p10 last. The journey list
// shows the latest visit on top, so /p10 is its row 0.
QList<VisitorPage> pages(int n)
{
    QList<VisitorPage> list;
    for (int i = 1; i <= n; ++i)
        list.append(VisitorPage{.url = QStringLiteral("https://shop.example/p%1").arg(i)});
    return list;
}

// Item views take mouse input on their viewport, and visualRect is in viewport coordinates, so the
// click goes there and not to the list itself.
void clickRow(FittedListView* list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestVisitorPanel : public QObject {
    Q_OBJECT

private slots:
    void demoVisitors_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("conversationId");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("place");
        const QStringList every{"identitySection",   "locationSection", "currentPageSection",
                                "customDataSection", "historySection",  "journeySection",
                                "deviceSection"};
        // The phone visitor's row expects every section but the history one, although its test
        // still waits for a history load.
        QStringList noHistory = every;
        noHistory.removeAll(QStringLiteral("historySection"));
        const QString leeds = QStringLiteral("Leeds, Leeds Region, United Kingdom (GB)");
        QTest::newRow("every section, light") << false << "demo-c1" << every << leeds;
        QTest::newRow("every section, dark") << true << "demo-c1" << every << leeds;
        QTest::newRow("long journey on a phone, light")
            << false << "demo-c9" << noHistory << QStringLiteral("Porto, Portugal (PT)");
    }

    // Selects a demo visitor under a light or dark palette, checks the sections and the place, and
    // saves a picture. The picture is not compared with anything; the test just requires that it
    // can be written.
    void demoVisitors()
    {
        QFETCH(bool, dark);
        QFETCH(QString, conversationId);
        QFETCH(QStringList, sections);
        QFETCH(QString, place);
        const QPalette original = QApplication::palette();
        if (dark)
            QApplication::setPalette(darkPalette());
        {
            // The palette is set before this block builds the widgets and put back after the block
            // has destroyed them, so the fixture lives under one palette throughout.
            PanelFixture f(true);
            f.showPanel();
            QSignalSpy loaded(f.panel, &VisitorPanel::historyLoaded);
            f.select(conversationId);
            QVERIFY(loaded.wait());
            QCOMPARE(f.shownSections(), sections);
            // Compares the full text because a BoundedLabel may display a shortened form, and the
            // panel here is just 300 pixels wide.
            QCOMPARE(f.find<BoundedLabel>("placeLine")->fullText(), place);
            QTest::qWait(50); // let the layout settle before the picture
            // The name is made from the row's data, for example visitor-panel-demo-c1-dark.png in
            // the working directory, so the three rows write three different files.
            const QString file = QDir::current().filePath(
                QStringLiteral("visitor-panel-%1-%2.png").arg(conversationId, dark ? "dark" : "light"));
            QVERIFY(f.window.grab().save(file));
        }
        QApplication::setPalette(original);
    }

    void sectionsFollowTheRecord_data()
    {
        QTest::addColumn<Conversation>("conversation");
        QTest::addColumn<QStringList>("sections");
        // An entry that starts with "!" names a line that must be hidden instead.
        QTest::addColumn<QStringList>("lines"); // objectName=text of lines that must show

        QTest::newRow("no meta: identity alone")
            << made("t-bare", "", std::nullopt) << QStringList{"identitySection"} << QStringList{};
        VisitorMeta ipOnly;
        ipOnly.ip = QStringLiteral("198.51.100.7");
        QTest::newRow("ip without geography")
            << made("t-ip", "", ipOnly) << QStringList{"identitySection", "locationSection"}
            << QStringList{"ipLine=198.51.100.7", "!placeLine", "!networkLine"};
        // The current address, /cart, is not among the recorded visits, which hold just the home
        // page. The current page section must still appear and show the address itself.
        VisitorMeta elsewhere;
        elsewhere.url = QStringLiteral("https://shop.example/cart");
        elsewhere.pages = QList<VisitorPage>{
            VisitorPage{.url = QStringLiteral("https://shop.example/"), .title = QStringLiteral("Home")}};
        QTest::newRow("current url among no visits")
            << made("t-url", "", elsewhere)
            << QStringList{"identitySection", "currentPageSection", "journeySection"}
            << QStringList{"currentPageUrl=https://shop.example/cart"};
        // A key with an empty value and a null language count as nothing to show, so neither the
        // custom data nor the device section may appear.
        VisitorMeta emptyValues;
        emptyValues.data = OrderedStringMap{{{"plan", ""}}};
        emptyValues.language = QString();
        QTest::newRow("only empty values")
            << made("t-empty", "", emptyValues) << QStringList{"identitySection"} << QStringList{};
    }

    // Puts one record into a session whose panel is already showing, selects it and compares
    // sections and lines. The records in the data table have an empty email, which is why the
    // email button must be hidden and no history request may be made.
    void sectionsFollowTheRecord()
    {
        QFETCH(Conversation, conversation);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, lines);
        PanelFixture f;
        f.showPanel();
        f.session->upsert(conversation);
        f.select(conversation.id);
        QCOMPARE(f.shownSections(), sections);
        QVERIFY(!f.shown("emailButton"));
        QCOMPARE(f.find<BoundedLabel>("visitorName")->text(), QStringLiteral("Test Visitor"));
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1Char('!'))) {
                QVERIFY2(!f.shown(line.mid(1).toLatin1().constData()), qPrintable(line));
                continue;
            }
            const QStringList parts = line.split(QLatin1Char('='));
            auto* label = f.find<BoundedLabel>(parts[0].toLatin1().constData());
            QVERIFY(label && label->isVisibleTo(f.panel));
            QCOMPARE(label->text(), parts[1]);
        }
        QCOMPARE(f.visitorRequests(), 0); // no e-mail, no request
    }

    // An id the session has no record for must leave the panel empty, without a request to find
    // out more.
    void unknownConversationShowsNothing()
    {
        PanelFixture f;
        f.showPanel();
        f.select(QStringLiteral("not-loaded"));
        QVERIFY(f.shownSections().isEmpty());
        QVERIFY(f.panel->history().isEmpty());
        QCOMPARE(f.visitorRequests(), 0);
    }

    void copyingTheEmail()
    {
        PanelFixture f;
        f.showPanel();
        f.select(QString::fromLatin1(DevServer::fixtureConvOpen));
        auto* email = f.find<BlockButton>("emailButton");
        QVERIFY(email && email->isVisibleTo(f.panel));
        QCOMPARE(email->toolTip(), QStringLiteral("Copy email address"));
        // Overwrites the clipboard first, so the address found afterwards can only have come from
        // the click.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QTest::mouseClick(email, Qt::LeftButton);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        // The copy must be plain text alone, with no rich text or link format beside it.
        QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(copied->text(), QStringLiteral("carla@example.com"));
        QVERIFY(f.shown("copiedMark"));
        QVERIFY(f.panel->didCopyEmail());
        // The mark goes away by itself after the duration set in showPanel, so this polls;
        // didCopyEmail must turn false together with it.
        QTRY_VERIFY(!f.shown("copiedMark"));
        QVERIFY(!f.panel->didCopyEmail());
    }

    void earlierConversationsLoadAndOpen()
    {
        PanelFixture f;
        f.showPanel();
        QSignalSpy loaded(f.panel, &VisitorPanel::historyLoaded);
        f.select(QString::fromLatin1(DevServer::fixtureConvOpen));
        QVERIFY(loaded.wait());
        const QList<RecordedRequest> asked = f.requestsTo(visitorsPath);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].queryValue(QStringLiteral("email")), std::optional<QString>("carla@example.com"));
        QCOMPARE(f.panel->history().size(), 1); // the open one is left out
        QCOMPARE(f.panel->history()[0].id, QString::fromLatin1(DevServer::fixtureConvOther));
        QVERIFY(f.shown("historySection"));

        auto* list = f.find<FittedListView>("historyList");
        // The tester stays attached to the model and reports a test failure if the model breaks
        // the item model rules, here while the click changes its contents.
        QAbstractItemModelTester tester(list->model());
        // The visitor has two conversations, Open and Other. With Open selected the history holds
        // Other; clicking that row selects Other, and the history then holds Open.
        clickRow(list, 0);
        QCOMPARE(f.session->selectedConversationId(),
                 std::optional<QString>(QString::fromLatin1(DevServer::fixtureConvOther)));
        // Same visitor: no new load, and the list now leaves out the newly open conversation.
        QCOMPARE(f.visitorRequests(), 1);
        QCOMPARE(f.panel->history()[0].id, QString::fromLatin1(DevServer::fixtureConvOpen));
    }

    // The request is made and answered, but leaving out the open conversation empties the result.
    // A finished load with an empty history must keep the section hidden.
    void onlyTheOpenConversationLeavesTheSectionHidden()
    {
        PanelFixture f;
        f.showPanel();
        QSignalSpy loaded(f.panel, &VisitorPanel::historyLoaded);
        f.select(QString::fromLatin1(DevServer::fixtureConvMine));
        QVERIFY(loaded.wait());
        QCOMPARE(f.visitorRequests(), 1);
        QVERIFY(f.panel->history().isEmpty());
        QVERIFY(!f.shown("historySection"));
    }

    // Selects one visitor whose answer is delayed, then another who is answered at once. The late
    // answer belongs to a visitor no longer selected and must change nothing.
    void staleHistoryAnswerIsDropped()
    {
        PanelFixture f;
        f.showPanel();
        QJsonObject stranger = *f.server.conversation(QString::fromLatin1(DevServer::fixtureConvClosed));
        // An id found nowhere else makes the record an extra history entry if the panel were to
        // accept the late answer, so the emptiness check below would catch it.
        stranger.insert(QStringLiteral("_id"), QStringLiteral("stale-answer"));
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("conversations"), QJsonArray{stranger}}})
                .toJson(QJsonDocument::Compact);
        ScriptedReply slow = scripted(200, body, 300);
        // Covers one request, so the first selection gets the delayed answer and the second gets
        // the server's own.
        slow.times = 1;
        f.server.script("GET", visitorsPath, slow);

        QSignalSpy finished(&f.network, &QNetworkAccessManager::finished);
        QSignalSpy loaded(f.panel, &VisitorPanel::historyLoaded);
        f.select(QString::fromLatin1(DevServer::fixtureConvOpen)); // answered late
        // Waits until the first request has reached the server, so that it is the one to use up
        // the scripted reply.
        QTRY_COMPARE(f.visitorRequests(), 1);
        f.select(QString::fromLatin1(DevServer::fixtureConvMine)); // answered at once
        QVERIFY(loaded.wait());
        QTRY_COMPARE(finished.count(), 2); // the late answer has arrived too
        // Gives handlers queued by the late reply a chance to run before checking that
        // historyLoaded was not emitted a second time.
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 1);
        QVERIFY(f.panel->history().isEmpty());
        QVERIFY(!f.shown("historySection"));
    }

    void journeyShowsAllAndKeepsItAcrossSelections()
    {
        PanelFixture f;
        f.showPanel();
        VisitorMeta meta;
        meta.pages = pages(10);
        f.session->upsert(made("t-ten", "", meta));
        f.session->upsert(made("t-ten-b", "", meta));
        f.select(QStringLiteral("t-ten"));
        auto* list = f.find<FittedListView>("journeyList");
        QAbstractItemModelTester tester(list->model());
        // Ten visits are recorded but the collapsed list shows eight, starting with the latest,
        // /p10.
        QCOMPARE(list->model()->rowCount(), 8);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("/p10"));
        auto* toggle = f.find<BlockButton>("journeyToggle");
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Show all 10"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(list->model()->rowCount(), 10);
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Show less"));
        // The list takes the height its contents ask for, so the two extra rows make it taller.
        QCOMPARE(list->height(), list->sizeHint().height());

        // The expanded state belongs to the panel and not to the conversation, so the second
        // record opens with its ten rows showing. The list and model pointers taken earlier stay
        // in use.
        f.select(QStringLiteral("t-ten-b"));
        QVERIFY(f.panel->showAllPages());
        QCOMPARE(list->model()->rowCount(), 10);

        // A new visit comes in at the top without a reset.
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        // Visits are appended to the record, so the newest one lands in row 0. The count becomes
        // 11 because the list is still expanded.
        meta.pages->append(VisitorPage{.url = QStringLiteral("https://shop.example/new")});
        f.session->upsert(made("t-ten-b", "", meta));
        QCOMPARE(list->model()->rowCount(), 11);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("/new"));
        QCOMPARE(reset.count(), 0);
    }

    // Clicks addresses of several kinds and counts what reaches the catcher. The running total is
    // 1 after the current page, 2 after the custom data and 3 after the journey.
    void linksOpenOnlyWebAddresses()
    {
        PanelFixture f;
        UrlCatcher catcher;
        // Schemes that must not open are caught as well, so a wrong open is recorded in the
        // catcher instead of going to the desktop.
        const QStringList schemes{"http", "https", "javascript", "file", "ftp", "tellwick"};
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");

        VisitorMeta meta;
        meta.url = QStringLiteral("https://shop.example/cart?step=2");
        // The first value has spaces around it: the tooltip keeps them, while the opened address
        // is trimmed. The other two have a script scheme and no scheme, and must not be openable.
        meta.data = OrderedStringMap{{{"profile", "  https://crm.example/c/42  "},
                                      {"script", "javascript:alert(1)"},
                                      {"bare", "crm.example/c/42"}}};
        meta.pages = QList<VisitorPage>{VisitorPage{.url = QStringLiteral("shop.example/no-scheme")},
                                        VisitorPage{.url = QStringLiteral("file:///etc/passwd")},
                                        VisitorPage{.url = QStringLiteral("ftp://files.example/x")},
                                        VisitorPage{.url = QStringLiteral("http://shop.example/a")}};
        f.session->upsert(made("t-links", "", meta));
        f.showPanel();
        f.select(QStringLiteral("t-links"));

        auto* current = f.find<BlockButton>("currentPage");
        QCOMPARE(current->toolTip(), *meta.url);
        QTest::mouseClick(current, Qt::LeftButton);
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(*meta.url)}));

        auto* data = f.find<FittedListView>("customDataList");
        const QAbstractItemModel* pairs = data->model();
        QCOMPARE(pairs->rowCount(), 3);
        QVERIFY(pairs->index(0, 0).data(VisitorPanelRoles::Openable).toBool());
        QCOMPARE(pairs->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("  https://crm.example/c/42  "));
        clickRow(data, 0);
        QCOMPARE(catcher.opened.last(), QUrl(QStringLiteral("https://crm.example/c/42")));
        // The other two values are plain text.
        for (int row : {1, 2}) {
            QVERIFY(!pairs->index(row, 0).data(VisitorPanelRoles::Openable).toBool());
            clickRow(data, row);
        }
        QCOMPARE(catcher.opened.size(), 2);

        // Row 0 is the http page, the last one in the record. The three clicks after it hit ftp,
        // file and scheme-less addresses and must open nothing.
        auto* journey = f.find<FittedListView>("journeyList");
        for (int row = 0; row < 4; ++row)
            clickRow(journey, row);
        QCOMPARE(catcher.opened.size(), 3); // only the http page, listed first (latest)
        QCOMPARE(catcher.opened.last(), QUrl(QStringLiteral("http://shop.example/a")));

        // A page address with another scheme is shown as it is and does nothing.
        meta.url = QStringLiteral("javascript:alert(document.cookie)");
        // Upserting the same id updates the selected record in place, so the button found earlier
        // is checked again, now as not clickable.
        f.session->upsert(made("t-links", "", meta));
        QCOMPARE(f.find<BoundedLabel>("currentPageUrl")->text(), *meta.url);
        QVERIFY(!current->isClickable());
        QTest::mouseClick(current, Qt::LeftButton);
        QCOMPARE(catcher.opened.size(), 3);

        // URL handlers are set for the whole process and point at the local catcher, so they must
        // be removed before it goes out of scope.
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Five pairs go in and four rows come out: the pair with an empty value is dropped, while the
    // one with an empty key stays. The order is that of the map.
    void customDataIsOneListInMapOrder()
    {
        PanelFixture f;
        VisitorMeta meta;
        meta.data = OrderedStringMap{{{"plan", "Plus"},
                                      {"skipped", ""},
                                      {"", "no key"},
                                      {"address", "1 Main St\nSpringfield\nUSA"},
                                      {"profile", "https://crm.example/c/42"}}};
        f.session->upsert(made("t-data", "", meta));
        f.showPanel();
        f.select(QStringLiteral("t-data"));
        QVERIFY(f.shown("customDataSection"));
        auto* list = f.find<FittedListView>("customDataList");
        QAbstractItemModelTester tester(list->model());
        QStringList shown;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            shown.append(index.data(VisitorPanelRoles::Key).toString() + QLatin1Char('=') +
                         index.data(VisitorPanelRoles::Value).toString());
        }
        QCOMPARE(shown, (QStringList{"plan=Plus", "=no key", "address=1 Main St\nSpringfield\nUSA",
                                     "profile=https://crm.example/c/42"}));
        // Line breaks are kept: the address takes three lines under its key.
        const auto height = [&](int row) { return list->visualRect(list->model()->index(row, 0)).height(); };
        // Compares the three-line address in row 2 with the one-line plan in row 0. The difference
        // must be more than one line of text, which a value squeezed into two lines would not
        // reach.
        QVERIFY(height(2) > height(0) + QFontMetrics(list->font()).lineSpacing());
        QCOMPARE(list->height(), list->sizeHint().height());

        // A value copies as it was sent.
        list->setCurrentIndex(list->model()->index(2, 0));
        list->setFocus();
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1 Main St\nSpringfield\nUSA"));
        QTest::qWait(50); // let the layout settle before the picture
        saveScreenshots(&f.window, QStringLiteral("visitor-panel-custom-data"));

        // Thousands of pairs are rows of one list, not widgets of their own.
        OrderedStringMap many;
        // The same selected record grows to 5000 pairs. The model must hold them all, with key4999
        // in the last row, while the panel stays below 200 child widgets.
        for (int i = 0; i < 5000; ++i)
            many.pairs.append({QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i)});
        meta.data = many;
        f.session->upsert(made("t-data", "", meta));
        QCOMPARE(list->model()->rowCount(), 5000);
        QCOMPARE(list->model()->index(4999, 0).data(VisitorPanelRoles::Key).toString(), QStringLiteral("key4999"));
        QVERIFY(f.panel->findChildren<QWidget*>().size() < 200);
    }

    // Feeds in texts of 102400 characters and checks that labels, rows and the tooltip stay small,
    // so that one visitor's data cannot stretch the panel.
    void hugeVisitorTextsAreBounded()
    {
        PanelFixture f;
        const QString huge = QString(100 * 1024, QLatin1Char('x'));
        // Five characters repeated 20480 times gives the same length as the text above, but with a
        // space to break at after each word, where the other is one unbroken run.
        const QString hugeWords = QStringLiteral("word ").repeated(20 * 1024);
        VisitorMeta meta;
        meta.url = QStringLiteral("https://shop.example/");
        meta.pages = QList<VisitorPage>{VisitorPage{.url = meta.url, .title = hugeWords}};
        meta.data = OrderedStringMap{{{"notes", huge}, {"more", hugeWords}}};
        meta.referrer = huge;
        Conversation c = made("t-huge", "", meta);
        c.visitor.name = hugeWords;
        f.session->upsert(c);
        f.showPanel();
        f.select(QStringLiteral("t-huge"));
        for (BoundedLabel* label : f.panel->findChildren<BoundedLabel*>()) {
            QVERIFY2(label->text().size() < 2000, qPrintable(label->objectName()));
            QVERIFY(label->height() < 200);
        }
        auto* data = f.find<FittedListView>("customDataList");
        for (int row = 0; row < data->model()->rowCount(); ++row)
            QVERIFY(data->visualRect(data->model()->index(row, 0)).height() < 200);
        // U+2026 is the ellipsis, which shows that the name was cut and marked as cut.
        QVERIFY(f.find<BoundedLabel>("visitorName")->text().endsWith(QChar(0x2026)));
        QVERIFY(f.find<BlockButton>("currentPage")->toolTip().size() < 1000);
    }
};

QTEST_MAIN(TestVisitorPanel)
#include "tst_visitor_panel.moc"
