/*
 * Drives the signed-in and signed-out user interface from the outside: the tests click widgets and
 * read the session, or set the session and read the widgets. A test that needs a server makes an
 * AppFixture, takes a session from it with signedIn() or make(), and only then builds a window or
 * a single view on that session, so that on return the view goes first and the fixture last. A
 * plain comparison straight after a setter claims that the view follows at once; QTRY_ macros and
 * QCoro::waitFor run the event loop for what comes from the server, a timer or a deferred delete.
 * The palette and the application settings are shared by the whole process and outlive a single
 * test.
 */
#include "AppFixture.h"
#include "admin/AdminListScreen.h"
#include "admin/AdminSheet.h"
#include "app/BannerView.h"
#include "app/ColumnWidths.h"
#include "app/MainSplitView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsView.h"
#include "app/SidebarView.h"
#include "app/TellwickApp.h"
#include "app/WindowController.h"
#include "app/WindowTitle.h"
#include "support/HeldTokenStore.h"
#include "support/ScreenChecks.h"
#include "ui/ContentUnavailableView.h"
#include "workspace/ConversationHeader.h"
#include "workspace/MessageComposer.h"
#include "workspace/MessageComposerField.h"
#include "workspace/VisitorPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolButton>

#include <qcoro/qcorotask.h>

// The signed-in window against the local server: content choice, sidebar bindings, the banner,
// the detail column, several windows on one session and the window actions.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared here, initTestCase() once before the others.
    // A slot ending in _data is not a test: it supplies the rows for the slot of the same name
    // without the ending.
    void initTestCase();
    void storedTokenShowsMainWindowAtOnce();
    void emptyTokenCountsAsSignedIn();
    void slowCredentialStoreLeavesTheWindowLive();
    void columnsHaveTheirWidths();
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
    void columnsHoldAcrossTextChanges();
    void defaultAndMinimumWithVisitorPanel();
    void tabFollowsTheColumns();
    void sidebarWritesTheFilters();
    void unlistedProductFilterSelectsNothing();
    void snoozeSwitchRefreshesOncePerFlip();
    void bannerShownReplacedAndCleared();
    void bannerShowsTwoLinesAtMost();
    void bannerShowsOverTheFrontSheet();
    void detailColumnFollowsSelection();
    void hiddenVisitorPanelEnds();
    void twoWindowsShareOneSession();
    void windowActions();
    void windowTitles();
    void tintFollowsPaletteChanges();
    void screenshots();
};

namespace {

QStringList rowTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Gives an empty list when no row is selected, which tells "nothing selected" apart from a wrong
// selection.
QStringList selectedTexts(QListWidget* list)
{
    QStringList texts;
    for (QListWidgetItem* item : list->selectedItems())
        texts.append(item->text());
    return texts;
}

// Finds a button at any depth below the view by its exact accessible name, the name a screen
// reader gets. The first match wins, and without one the result is null.
QPushButton* button(QWidget* view, const QString& name)
{
    for (QPushButton* b : view->findChildren<QPushButton*>()) {
        if (b->accessibleName() == name)
            return b;
    }
    return nullptr;
}

// Runs every pending layout, nested ones included, so widths are read as the window shows them.
void settleLayouts()
{
    // Laying out a child can post a request for its parent, and that one another, so the delivery
    // is repeated. Ten passes bound the loop even if two layouts keep triggering each other.
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Layouts resize and show widgets, and the events posted by that are delivered here, before a
    // caller reads a width.
    QCoreApplication::processEvents();
}

// Shows the signed-in window with the open conversation loaded and the visitor panel beside it.
void showConversationWithPanel(MainWindow& window, Session* session)
{
    window.show();
    // A failed QVERIFY returns from this helper only, not from the test that called it. Callers
    // therefore check QTest::currentTestFailed() right afterwards and return themselves.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The list has to be loaded before a conversation is selected by its id, and its messages
    // before widths are measured, hence the two waits around the selection.
    QTRY_VERIFY(!session->conversations().isEmpty());
    const QString open = QString::fromLatin1(DevServer::fixtureConvOpen);
    session->setShowVisitorPanel(true);
    session->setSelectedConversationId(open);
    QTRY_VERIFY(session->messages().contains(open));
    settleLayouts();
}

// Clicks the middle of the row instead of setting the current row, so the path from mouse to
// session is tested too. An item view takes its mouse events on the viewport, and visualItemRect()
// is in viewport coordinates as well. The row must exist.
void choose(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// The settings made here are application-wide. tintFollowsPaletteChanges() relies on them: it
// expects the accent in the palette without making a window or a session first.
void TestMainWindow::initTestCase()
{
    configureApplication();
}

void TestMainWindow::storedTokenShowsMainWindowAtOnce()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    // Checked before the window is shown and before the event loop runs: with this store the token
    // is known while the window is being built, so the sign-in screen is not put up even for a
    // moment.
    QVERIFY(window.rootView()->mainView());
    QVERIFY(!window.rootView()->loginView());
    QCOMPARE(window.size(), MainWindow::defaultSize);
    SidebarView* sidebar = window.rootView()->mainView()->sidebar();
    // Before the socket first connects the footer already says so.
    QCOMPARE(sidebar->connectionText()->text(), QStringLiteral("Reconnecting"));
    // Building the session and the window has brought no request to the server; the loading is
    // observed only after show().
    QCOMPARE(f.server.requests().size(), 0);

    window.show();
    QTRY_VERIFY(session->socketConnected());
    // Only the connection is waited for. The plain comparisons after it also state an order: by
    // the time the socket is connected, the label is updated and the products are in the list.
    QCOMPARE(sidebar->connectionText()->text(), QStringLiteral("Connected"));
    QCOMPARE(rowTexts(sidebar->productList()),
             (QStringList{QStringLiteral("All Products"), QStringLiteral("Acme Shop"),
                          QStringLiteral("Beta Docs")}));
    // The filters of a fresh session: no product filter, the whole queue, and open conversations
    // only.
    QCOMPARE(selectedTexts(sidebar->productList()), QStringList{QStringLiteral("All Products")});
    QCOMPARE(selectedTexts(sidebar->queueList()), QStringList{QStringLiteral("All")});
    QCOMPARE(selectedTexts(sidebar->statusList()), QStringList{QStringLiteral("Open")});
    // The server cuts the connection while the window is up, so the footer has to go back to its
    // first text and not keep the last good state.
    f.server.dropSockets();
    QTRY_COMPARE(sidebar->connectionText()->text(), QStringLiteral("Reconnecting"));
}

void TestMainWindow::emptyTokenCountsAsSignedIn()
{
    AppFixture f;
    // The entry exists but holds no text. What decides between the main view and the sign-in
    // screen is whether a token is stored, not what it contains. It has to be inserted before
    // make() creates the session.
    f.tokens.values.insert(QStringLiteral("agentToken"), QString());
    auto session = f.make();
    MainWindow window(session.get());
    QVERIFY(window.rootView()->mainView());
    // Signing out swaps the views within the call; the checks below run without the event loop in
    // between.
    session->logout();
    QVERIFY(window.rootView()->loginView());
    QVERIFY(!window.rootView()->mainView());
}

// While the credential store keeps the stored token waiting, the window shows its frame and
// answers input; the content follows once the token is known.
void TestMainWindow::slowCredentialStoreLeavesTheWindowLive()
{
    AppFixture f;
    f.storeSignIn(QString::fromLatin1(DevServer::fixtureAdminId));
    // Wraps the fixture's store and keeps its answers back until release(). It must be installed
    // before make(), and it is declared before the session so that it outlives it.
    HeldTokenStore held(f.tokens);
    f.tokenStore = &held;
    auto session = f.make();
    MainWindow window(session.get());
    // The spy is attached before show(), otherwise the first paint could pass unseen and the count
    // would stay at 0.
    QSignalSpy painted(&window, &MainWindow::firstPainted);
    window.show();
    // Active, not merely exposed: Qt delivers a shortcut such as Ctrl+N only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(painted.count(), 1);
    // Neither view may exist yet. Showing the sign-in screen here would be a guess that the
    // pending token turns out to be missing.
    QVERIFY(!window.rootView()->mainView() && !window.rootView()->loginView());
    // The request for a new window comes from the window's controller, so it works with no content
    // in the window.
    QSignalSpy newWindow(window.controller(), &WindowController::newWindowRequested);
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(newWindow.count(), 1);
    saveScreenshots(&window, QStringLiteral("window-before-token"));

    held.release();
    QTRY_VERIFY(window.rootView()->mainView());
    QTRY_VERIFY(session->socketConnected());
}

void TestMainWindow::columnsHaveTheirWidths()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    window.show();
    QSplitter* splitter = window.rootView()->mainView()->splitter();
    QCOMPARE(splitter->count(), 3);
    QCOMPARE(splitter->widget(0)->minimumWidth(), 180);
    QCOMPARE(splitter->widget(1)->minimumWidth(), 280);
    // Only the sidebar can be dragged shut. The conversation list keeps at least its minimum
    // width.
    QVERIFY(splitter->isCollapsible(0));
    QVERIFY(!splitter->isCollapsible(1));
    // No visitor panel is open, so both columns fit at their ideal widths: 210 + 320 + 480 is
    // 1010, and the default window has 1078 to share according to the rows of
    // columnsShareTheWidth_data().
    QCOMPARE(splitter->sizes().at(0), 210);
    QCOMPARE(splitter->sizes().at(1), 320);
}

// "available" is the width to divide, "sidebar" and "list" are the widths those columns have now,
// and "wanted" is what the third column asks for. In each row the three results add up to
// "available" again, so no pixel is lost to rounding.
void TestMainWindow::columnsShareTheWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("sidebar");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QList<int>>("widths");
    // Spare width goes to the third column alone: 1400 - 210 - 320 leaves 870, although it asked
    // for only 480.
    QTest::newRow("room for all") << 1400 << 210 << 320 << 480 << QList<int>{210, 320, 870};
    QTest::newRow("exactly enough") << 1010 << 210 << 320 << 480 << QList<int>{210, 320, 480};
    // Short by 10: the sidebar gives 30/70 of it, the list the rest.
    QTest::newRow("a little short") << 1000 << 210 << 320 << 480 << QList<int>{206, 314, 480};
    // Short by 210 + 320 + 781 - 1078 = 233, but down to the minimums of 180 and 280 the first two
    // columns can give only 30 + 40 = 70. Both stop there, and the third takes the remaining 618,
    // less than it asked for.
    QTest::newRow("default window, panel open") << 1078 << 210 << 320 << 781 << QList<int>{180, 280, 618};
    QTest::newRow("below both minimums") << 1000 << 210 << 320 << 781 << QList<int>{180, 280, 540};
    // A collapsed sidebar stays at 0 and is not pulled back to its minimum. The list alone gives
    // the missing 320 + 781 - 1078 = 23 and ends at 297.
    QTest::newRow("sidebar collapsed") << 1078 << 0 << 320 << 781 << QList<int>{0, 297, 781};
    // Columns already at their minimums have nothing to give, so the whole shortage falls on the
    // third: 900 - 180 - 280 = 440.
    QTest::newRow("dragged to the minimums") << 900 << 180 << 280 << 781 << QList<int>{180, 280, 440};
}

void TestMainWindow::columnsShareTheWidth()
{
    // Runs once for each row of the data slot. QFETCH finds a value by the variable's name, so the
    // names and types here must match the columns added there.
    QFETCH(int, available);
    QFETCH(int, sidebar);
    QFETCH(int, list);
    QFETCH(int, wanted);
    QFETCH(QList<int>, widths);
    QCOMPARE(ColumnWidths::share(available, sidebar, list, wanted), widths);
}

void TestMainWindow::columnsHoldAcrossTextChanges()
{
    AppFixture f;
    // The agent conv-mine is assigned to, with a name far wider than any window.
    DevAgent teammate = *f.server.agent(QString::fromLatin1(DevServer::fixtureAgentId));
    teammate.name = QString(659, u'W');
    // Has to happen before the session is made, so that what the session loads already carries the
    // long name.
    f.server.addAgent(teammate);
    auto session = f.signedIn();
    MainWindow window(session.get());
    showConversationWithPanel(window, session.get());
    if (QTest::currentTestFailed())
        return;
    const QString open = QString::fromLatin1(DevServer::fixtureConvOpen);
    MainSplitView* main = window.rootView()->mainView();
    // The reference for all later comparisons. It is usable because the helper settled the layouts
    // before returning.
    const QList<int> sizes = main->splitter()->sizes();
    QWidget* conversation = main->detail()->conversationView();
    const int conversationWidth = conversation->width();
    const auto header = [&] { return conversation->findChild<ConversationHeader*>(); };

    // A snooze adds a part to the header, an unsnooze takes it away: no column moves.
    QCoro::waitFor(session->snooze(open, QDateTime::currentDateTimeUtc().addDays(3)));
    QTRY_VERIFY(header()->stateLine().contains(QStringLiteral("Snoozed")));
    // Without this, a column move still queued as a layout request would go unnoticed and the
    // comparison would pass on old widths.
    settleLayouts();
    QCOMPARE(main->splitter()->sizes(), sizes);
    QCOMPARE(conversation->width(), conversationWidth);
    saveScreenshots(&window, QStringLiteral("main-window-snoozed"));
    // No time given means the snooze ends.
    QCoro::waitFor(session->snooze(open, std::nullopt));
    QTRY_VERIFY(!header()->stateLine().contains(QStringLiteral("Snoozed")));
    settleLayouts();
    QCOMPARE(main->splitter()->sizes(), sizes);

    // A name of 659 characters is elided; the window and its columns keep their widths.
    const QString mine = QString::fromLatin1(DevServer::fixtureConvMine);
    session->setSelectedConversationId(mine);
    // Looked up after the selection changed, because a newly selected conversation gets a new view
    // with its own header.
    ConversationHeader* mineHeader = main->detail()->conversationView()->findChild<ConversationHeader*>();
    // stateLine() keeps the full name while the label further down holds the shortened text, so
    // this shows that the long name really arrived before the widths are compared.
    QTRY_VERIFY(mineHeader->stateLine().contains(teammate.name));
    settleLayouts();
    // A label that asked for its full text width would push the window itself wider, so the window
    // is checked as well as the columns.
    QCOMPARE(window.width(), MainWindow::defaultSize.width());
    QCOMPARE(main->splitter()->sizes(), sizes);
    QCOMPARE(main->detail()->conversationView()->width(), conversationWidth);
    auto* assignment = mineHeader->findChild<QLabel*>(QStringLiteral("assignmentLine"));
    QVERIFY(assignment->text().endsWith(QChar(0x2026)));
    // The ellipsis alone does not prove that the label fits. Its right edge, taken in the header's
    // coordinates, must also lie inside the header.
    QVERIFY(assignment->mapTo(mineHeader, assignment->rect().topRight()).x() < mineHeader->width());
    saveScreenshots(&window, QStringLiteral("main-window-long-assignee"));
}

// The conversation column's width and the composer's placeholder at the default and the minimum
// window size with the visitor panel open.
void TestMainWindow::defaultAndMinimumWithVisitorPanel()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    showConversationWithPanel(window, session.get());
    if (QTest::currentTestFailed())
        return;
    MainSplitView* main = window.rootView()->mainView();

    // Used for both window sizes. A failed check leaves only this lambda, so the second size may
    // still be tried after the first has failed.
    const auto check = [&](int windowWidth, int conversationWidth, const QString& name) {
        QTRY_COMPARE(window.width(), windowWidth);
        settleLayouts();
        // The sidebar and the list gave way to their minimums; the conversation has the rest.
        QCOMPARE(main->splitter()->sizes().mid(0, 2),
                 (QList<int>{ColumnWidths::sidebarMinimum, ColumnWidths::listMinimum}));
        QWidget* conversation = main->detail()->conversationView();
        QCOMPARE(conversation->width(), conversationWidth);
        QCOMPARE(main->detail()->visitorPanel()->width(), ColumnWidths::visitorPanel);
        // The composer's buttons and its placeholder are whole, in both modes.
        auto* composer = conversation->findChild<MessageComposer*>();
        for (QAbstractButton* control : composer->findChildren<QAbstractButton*>()) {
            if (control->isVisible())
                QVERIFY(composer->rect().contains(control->geometry()));
        }
        ComposerTextEdit* editor = composer->editor();
        // The text area inside the editor: the viewport less the document's margin on the left and
        // on the right. A placeholder wider than this would wrap or be cut.
        const int room = editor->viewport()->width() - 2 * int(editor->document()->documentMargin());
        // The two modes can have placeholders of different length, so both are measured. The loop
        // ends with the note mode off, which is the state the screenshot shows.
        for (const bool note : {true, false}) {
            composer->setNote(note);
            const int placeholder = editor->fontMetrics().horizontalAdvance(editor->placeholderText());
            QVERIFY2(placeholder <= room, qPrintable(QStringLiteral("%1 > %2").arg(placeholder).arg(room)));
        }
        saveScreenshots(&window, name);
    };
    // What the window spends on everything but the conversation. Four columns stand side by side,
    // sidebar, list, conversation and panel, with three dividers between them.
    const int besideConversation = ColumnWidths::sidebarMinimum + ColumnWidths::listMinimum +
                                   3 * ColumnWidths::divider + ColumnWidths::visitorPanel;
    check(MainWindow::defaultSize.width(), MainWindow::defaultSize.width() - besideConversation,
          QStringLiteral("main-window-panel-default"));

    // At the smallest size the layout allows, all columns are at their minimums together, so the
    // check below expects exactly conversationMinimum for the conversation.
    QCOMPARE(window.minimumSizeHint().width(), ColumnWidths::windowMinimum());
    window.resize(window.minimumSizeHint().width(), MainWindow::defaultSize.height());
    check(ColumnWidths::windowMinimum(), ColumnWidths::conversationMinimum,
          QStringLiteral("main-window-panel-minimum"));

    // Closing the panel gives the sidebar and the list their ideal widths back at the default.
    window.resize(MainWindow::defaultSize);
    session->setShowVisitorPanel(false);
    QTRY_COMPARE(main->splitter()->sizes().mid(0, 2),
                 (QList<int>{ColumnWidths::sidebarIdeal, ColumnWidths::listIdeal}));
}

// Tab goes through the columns as they are read: sidebar, list, conversation, composer, visitor
// panel, also after another conversation is opened beside the panel.
void TestMainWindow::tabFollowsTheColumns()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    showConversationWithPanel(window, session.get());
    if (QTest::currentTestFailed())
        return;
    MainSplitView* main = window.rootView()->mainView();
    // Walks the focus chain once round and notes the column of each tab stop, with consecutive
    // stops in one column written once. Five columns in reading order give 0, 1, 2, 3, 4; a jump
    // back would show as a repeated number, such as 0, 1, 0.
    const auto columnsInTabOrder = [&] {
        // Fetched on each call, since opening another conversation replaces this view and the
        // composer within it.
        QWidget* conversation = main->detail()->conversationView();
        const QList<QWidget*> columns{main->sidebar(), main->splitter()->widget(1), conversation,
                                      conversation->findChild<MessageComposer*>(),
                                      main->detail()->visitorPanel()};
        QList<int> visited;
        // The walk starts at what must be the sidebar's first stop. If another sidebar stop came
        // before it, the walk would meet that one last and add a second 0 after the 4.
        QWidget* start = main->sidebar()->settingsButton();
        QWidget* w = start;
        do {
            // The chain holds all the widgets of the window. Only those that Tab would really stop
            // at count.
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                // Stays -1 for a stop outside the five columns, which then appears in the result
                // and fails the comparison.
                int column = -1;
                // There is no break, so the last match wins. The composer lies inside the
                // conversation view and matches both 2 and 3; it must count as 3.
                for (int i = 0; i < columns.size(); ++i) {
                    if (columns[i] == w || columns[i]->isAncestorOf(w))
                        column = i;
                }
                if (visited.isEmpty() || visited.last() != column)
                    visited.append(column);
            }
            // The focus chain is a ring, so following it leads back to the start and ends the
            // loop.
            w = w->nextInFocusChain();
        } while (w != start);
        return visited;
    };
    QCOMPARE(columnsInTabOrder(), (QList<int>{0, 1, 2, 3, 4}));
    session->setSelectedConversationId(QString::fromLatin1(DevServer::fixtureConvMine));
    QTRY_VERIFY(session->messages().contains(QString::fromLatin1(DevServer::fixtureConvMine)));
    QCOMPARE(columnsInTabOrder(), (QList<int>{0, 1, 2, 3, 4}));
}

void TestMainWindow::sidebarWritesTheFilters()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SidebarView* sidebar = window.rootView()->mainView()->sidebar();
    // The products come from the server; until they are there, rows 1 and 2 do not exist to be
    // clicked.
    QTRY_COMPARE(sidebar->productList()->count(), 3);

    choose(sidebar->productList(), 2);
    QCOMPARE(session->productFilter(), std::optional(QString::fromLatin1(DevServer::fixtureProductB)));
    choose(sidebar->productList(), 0);
    // The first row stands for no filter at all, not for a product with an id of its own.
    QCOMPARE(session->productFilter(), std::nullopt);
    choose(sidebar->queueList(), 2);
    QCOMPARE(session->queue(), InboxQueue::Mine);
    choose(sidebar->statusList(), 1);
    QCOMPARE(session->statusFilter(), ConversationStatus::Closed);

    // And the other way: the session's values show as the selected rows.
    session->setQueue(InboxQueue::Unassigned);
    session->setProductFilter(QString::fromLatin1(DevServer::fixtureProductA));
    QCOMPARE(selectedTexts(sidebar->queueList()), QStringList{QStringLiteral("Unassigned")});
    QCOMPARE(selectedTexts(sidebar->productList()), QStringList{QStringLiteral("Acme Shop")});
    // The status was not set from the session in this half. It still shows the row clicked above,
    // so changing one filter leaves the others alone.
    QCOMPARE(selectedTexts(sidebar->statusList()), QStringList{QStringLiteral("Closed")});
}

void TestMainWindow::unlistedProductFilterSelectsNothing()
{
    AppFixture f;
    auto session = f.signedIn();
    // Set before the sidebar is built, with an id that no listed product has. Filling the list
    // must neither fall back to another row nor write such a fallback into the session.
    session->setProductFilter(QStringLiteral("prod-gone"));
    SidebarView sidebar(session.get());
    QVERIFY(sidebar.productList()->selectedItems().isEmpty());
    QCOMPARE(session->productFilter(), std::optional(QStringLiteral("prod-gone")));
}

void TestMainWindow::snoozeSwitchRefreshesOncePerFlip()
{
    AppFixture f;
    auto session = f.signedIn();
    // The sidebar alone, without a window, so that no start-up loading adds to the requests
    // counted below.
    SidebarView sidebar(session.get());
    sidebar.show();
    // Shown first: nothing is reloaded.
    QCOMPARE(f.requestCount(QStringLiteral("/v1/agent/conversations")), 0);
    QTest::mouseClick(sidebar.snoozeSwitch(), Qt::LeftButton);
    QVERIFY(session->showSnoozed());
    QTest::mouseClick(sidebar.snoozeSwitch(), Qt::LeftButton);
    QVERIFY(!session->showSnoozed());
    // Two flips, two refreshes of two lists each; none cancelled.
    QTRY_COMPARE(f.requestCount(QStringLiteral("/v1/agent/conversations")), 4);
    // The count above is reached when the requests arrive at the server. The answers come later,
    // so the end of the loading is waited for separately.
    QTRY_VERIFY(!session->isLoadingList());
    QVERIFY(!session->conversations().isEmpty());
}

void TestMainWindow::bannerShownReplacedAndCleared()
{
    AppFixture f;
    // No sign-in is stored here: the banner belongs to the root view and works without the main
    // view.
    auto session = f.make();
    MainWindow window(session.get());
    window.show();
    BannerView* banner = window.rootView()->banner();
    QVERIFY(!banner->isVisible());
    // The text is markup on purpose. It must appear character by character, so a server message
    // cannot format itself.
    session->showBanner(QStringLiteral("First <b>&</b>"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->text(), QStringLiteral("First <b>&</b>"));
    QCOMPARE(banner->visibleLines(1000), QStringList{QStringLiteral("First <b>&</b>")});
    // Top centre, 8 from the top.
    QCOMPARE(banner->y(), 8);
    // One pixel of tolerance covers integer rounding. In a root view 1000 wide, a banner 301 wide
    // starts at 349 and its centre is 499, not 500.
    QVERIFY(qAbs(banner->geometry().center().x() - window.rootView()->width() / 2) <= 1);
    session->showBanner(QStringLiteral("Second"));
    QCOMPARE(banner->text(), QStringLiteral("Second"));
    // Nothing in the test clears the banner; the session drops it after a while, and that has to
    // happen within the wait of QTRY_VERIFY.
    QTRY_VERIFY(!session->banner());
    QVERIFY(!banner->isVisible());
}

void TestMainWindow::bannerShowsTwoLinesAtMost()
{
    // A plain parent is enough: the banner takes its width limit from the widget it lies on, and
    // no session is involved.
    QWidget window;
    window.resize(500, 300);
    auto* banner = new BannerView(&window);
    banner->setText(QStringLiteral("one\ntwo\nthree"));
    QCOMPARE(banner->visibleLines(400).size(), 2);
    QCOMPARE(banner->visibleLines(400).at(0), QStringLiteral("one"));
    QVERIFY(banner->visibleLines(400).at(1).startsWith(QStringLiteral("two")));
    QVERIFY(banner->visibleLines(400).at(1).endsWith(QChar(0x2026)));

    // One word without spaces, so the text has to be broken inside the word to stay within the
    // width.
    banner->setText(QString(400, u'w'));
    const QStringList lines = banner->visibleLines(200);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).endsWith(QChar(0x2026)));
    // As wide as the text needs, at most the window less its padding.
    QCOMPARE(banner->width(), 500 - 2 * 16);
    banner->setText(QStringLiteral("Short"));
    QVERIFY(banner->width() < 200);

    // A server text of a million characters shows the same two lines as its beginning would,
    // laid out from what two lines can show.
    for (const QString& huge : {QStringLiteral("Service unavailable, try again later. ").repeated(27'000),
                                QString(1'000'000, u'w')}) {
        // One text breaks at spaces, the other only inside a word. The lines of the full text must
        // equal those of its first 4000 characters, so cutting the input early must not change
        // what is shown.
        banner->setText(huge);
        const QStringList shown = banner->visibleLines(400);
        banner->setText(huge.left(4000));
        QCOMPARE(shown, banner->visibleLines(400));
        QVERIFY(shown.at(1).endsWith(QChar(0x2026)));
    }
}

void TestMainWindow::bannerShowsOverTheFrontSheet()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RootView* root = window.rootView();
    root->mainView()->openSettings();
    SettingsView* settings = root->mainView()->settingsSheet();
    QVERIFY(QTest::qWaitForWindowExposed(settings));

    // A banner while the settings sheet is open is drawn over the sheet, not behind it.
    session->showBanner(QStringLiteral("Over settings"));
    // shownBanner() is the banner on the frontmost sheet or window, while banner() is the window's
    // own. The parent tells which surface is drawn on.
    QCOMPARE(root->shownBanner()->parentWidget(), settings);
    QVERIFY(root->shownBanner()->isVisible());
    QVERIFY(settings->rect().contains(root->shownBanner()->geometry()));
    QVERIFY(!root->banner()->isVisible());
    // Waits for this banner to run out, so that the one seen after the failed create can only come
    // from that failure.
    QTRY_VERIFY(!root->shownBanner());

    // An admin sheet over the settings sheet: its failed create shows over it, and it stays open.
    QTest::mouseClick(button(settings, QStringLiteral("Products")), Qt::LeftButton);
    auto* screen = settings->findChild<AdminListScreen*>();
    QVERIFY(screen);
    screen->plusButton()->click();
    // Guarded, because the test does not own the sheet and it may be deleted once it is closed.
    QPointer<AdminSheet> sheet = screen->sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    for (auto [field, text] : {std::pair{"Name", "Shop"}, std::pair{"Slug", "prod-a-slug"}}) {
        for (QLineEdit* edit : sheet->findChildren<QLineEdit*>())
            if (edit->accessibleName() == QLatin1String(field))
                QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // The answer has to be arranged before the confirm button is clicked. It makes the create fail
    // with a message that the banner must then repeat.
    f.server.script("POST", "/v1/admin/products", failing(409, "Slug already in use"));
    sheet->confirmButton()->click();
    QTRY_VERIFY(root->shownBanner());
    QCOMPARE(root->shownBanner()->text(), QStringLiteral("Slug already in use"));
    QCOMPARE(root->shownBanner()->parentWidget(), sheet.data());
    QVERIFY(root->shownBanner()->isVisible());
    QVERIFY(sheet->isVisible());
    saveScreenshots(sheet, QStringLiteral("admin-sheet-banner"));

    // Closing the sheets hands the banner back, down to the window.
    sheet->reject();
    // The same message moves to the next surface down as each sheet closes. This runs without a
    // wait, since the banner would run out on its own.
    QCOMPARE(root->shownBanner()->parentWidget(), settings);
    settings->reject();
    QCOMPARE(root->shownBanner(), root->banner());
    QVERIFY(root->banner()->isVisible());
    QCOMPARE(root->banner()->text(), QStringLiteral("Slug already in use"));

    // A file picker is not drawn on: the banner stays on the window that opened it.
    session->setSelectedConversationId(QString::fromLatin1(DevServer::fixtureConvOpen));
    auto* composer = root->mainView()->detail()->conversationView()->findChild<MessageComposer*>();
    QTest::mouseClick(composer->findChild<QAbstractButton*>(QStringLiteral("attachButton")), Qt::LeftButton);
    auto* picker = composer->findChild<QFileDialog*>();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    session->showBanner(QStringLiteral("While picking"));
    QCOMPARE(root->shownBanner(), root->banner());
    QCOMPARE(root->banner()->text(), QStringLiteral("While picking"));
    // Closes the picker again, so that no dialog is left open when the window is destroyed.
    picker->reject();
}

void TestMainWindow::detailColumnFollowsSelection()
{
    AppFixture f;
    auto session = f.signedIn();
    DetailColumn detail(session.get());
    detail.show();
    QVERIFY(detail.placeholder()->isVisible());
    QCOMPARE(detail.placeholder()->title(), QStringLiteral("No Conversation"));
    QCOMPARE(detail.placeholder()->description(), QStringLiteral("Select a conversation from the list."));

    session->setSelectedConversationId(QString::fromLatin1(DevServer::fixtureConvOpen));
    // A guarded pointer, so the test can later see that the old view is really deleted and not
    // just hidden.
    QPointer<QWidget> first = detail.conversationView();
    QVERIFY(first && first->isVisible());
    QVERIFY(!detail.placeholder()->isVisible());
    QVERIFY(!detail.visitorPanel());

    session->setShowVisitorPanel(true);
    QPointer<QWidget> panel = detail.visitorPanel();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->width(), 300);

    // A new selection: a fresh conversation view, the same panel, still shown.
    session->setSelectedConversationId(QString::fromLatin1(DevServer::fixtureConvMine));
    // The new view is in place at once, while the old one is deleted only when the event loop
    // runs. That is why the next line waits and this one does not.
    QVERIFY(detail.conversationView() && detail.conversationView() != first);
    QTRY_VERIFY(!first);
    QCOMPARE(detail.visitorPanel(), panel.data());
    QVERIFY(panel->isVisible());

    // With no conversation open the panel ends.
    session->setSelectedConversationId(std::nullopt);
    QVERIFY(detail.placeholder()->isVisible());
    QVERIFY(!detail.visitorPanel());
    // The detail column lets go of the panel immediately; the object itself is destroyed a little
    // later.
    QTRY_VERIFY(!panel);
}

void TestMainWindow::hiddenVisitorPanelEnds()
{
    AppFixture f;
    auto session = f.signedIn();
    // The conversations are put straight into the session. Each has its own email, so a history
    // request shows which visitor it was for, and ten pages, so the journey has more to unfold.
    for (const char* name : {"one", "two", "three"}) {
        Conversation c;
        c.id = QStringLiteral("t-%1").arg(QLatin1String(name));
        c.productId = QString::fromLatin1(DevServer::fixtureProductA);
        c.visitor.email = QStringLiteral("%1@example.com").arg(QLatin1String(name));
        VisitorMeta meta;
        // The page list is optional and starts unset; it needs a value before anything can be
        // appended.
        meta.pages = QList<VisitorPage>();
        for (int i = 0; i < 10; ++i)
            meta.pages->append(VisitorPage{.url = QStringLiteral("https://shop.example/p%1").arg(i)});
        c.visitor.meta = meta;
        session->upsert(c);
    }
    // Gives the emails of the history requests in the order the server received them. A request
    // without an email counts as an empty text instead of being skipped.
    const auto asked = [&] {
        QStringList emails;
        for (const RecordedRequest& r : f.requestsTo(QStringLiteral("/v1/agent/visitors/conversations")))
            emails.append(r.queryValue(QStringLiteral("email")).value_or(QString()));
        return emails;
    };
    DetailColumn detail(session.get());
    detail.show();
    session->setSelectedConversationId(QStringLiteral("t-one"));
    session->setShowVisitorPanel(true);
    auto* panel = qobject_cast<VisitorPanel*>(detail.visitorPanel());
    QVERIFY(panel);
    // The panel has just been created and the event loop has not run since, so its first load
    // cannot have finished before the spy listens.
    QSignalSpy loaded(panel, &VisitorPanel::historyLoaded);
    QVERIFY(loaded.wait(10000));
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("journeyToggle")), Qt::LeftButton);
    QVERIFY(panel->showAllPages());
    QCOMPARE(asked(), QStringList{"one@example.com"});

    // Hidden, it loads nothing while the selection moves on: a later request is answered with
    // none of the panel's before it.
    QPointer<QWidget> hidden = panel;
    session->setShowVisitorPanel(false);
    session->setSelectedConversationId(QStringLiteral("t-two"));
    session->setSelectedConversationId(QStringLiteral("t-three"));
    // Works as a marker. Had the hidden panel asked for anyone in between, that email would stand
    // in the list before this one.
    QCoro::waitFor(session->visitorConversations(QStringLiteral("later@example.com")));
    QCOMPARE(asked(), (QStringList{"one@example.com", "later@example.com"}));
    QTRY_VERIFY(!hidden);

    // Shown again it starts afresh: the journey collapsed, no history until its own load.
    session->setShowVisitorPanel(true);
    panel = qobject_cast<VisitorPanel*>(detail.visitorPanel());
    QVERIFY(panel);
    // These checks come before the event loop runs again, so they see the new panel as it starts,
    // not after its history has arrived.
    QVERIFY(!panel->showAllPages());
    QVERIFY(!panel->didCopyEmail());
    QVERIFY(panel->history().isEmpty());
    QSignalSpy reloaded(panel, &VisitorPanel::historyLoaded);
    QVERIFY(reloaded.wait(10000));
    // The new panel loads for the conversation selected now, not for the one it was hidden on.
    QCOMPARE(asked().last(), QStringLiteral("three@example.com"));
}

void TestMainWindow::twoWindowsShareOneSession()
{
    AppFixture f;
    auto session = f.signedIn();
    TellwickApp app(session.get());
    // newWindow() also shows the window: there is no show() in this test, yet the banners are
    // expected to be visible further down.
    MainWindow* one = app.newWindow();
    MainWindow* two = app.newWindow();
    QCOMPARE(app.windows().size(), 2);
    SidebarView* sidebarOne = one->rootView()->mainView()->sidebar();
    SidebarView* sidebarTwo = two->rootView()->mainView()->sidebar();
    QTRY_COMPARE(sidebarTwo->productList()->count(), 3);
    // The start-up ran once for both windows.
    QTRY_VERIFY(session->socketConnected());
    QCOMPARE(f.requestCount(QStringLiteral("/v1/agent/me")), 1);

    // The click goes to one window and the check to the other; the only link between them is the
    // session.
    choose(sidebarOne->queueList(), 1);
    QCOMPARE(selectedTexts(sidebarTwo->queueList()), QStringList{QStringLiteral("Unassigned")});

    session->showBanner(QStringLiteral("Shared"));
    QVERIFY(one->rootView()->banner()->isVisible() && two->rootView()->banner()->isVisible());
    QTRY_VERIFY(!one->rootView()->banner()->isVisible());
    // Not waited for: when the session drops the banner, both windows must hide theirs in the same
    // step.
    QVERIFY(!two->rootView()->banner()->isVisible());

    // Unlike filters and banner, an open sheet belongs to its window and not to the session.
    QTest::mouseClick(sidebarOne->settingsButton(), Qt::LeftButton);
    QVERIFY(one->rootView()->mainView()->settingsSheet());
    QVERIFY(!two->rootView()->mainView()->settingsSheet());

    // Signing out in one window returns both to the sign-in screen.
    session->logout();
    QVERIFY(one->rootView()->loginView() && two->rootView()->loginView());
}

void TestMainWindow::windowActions()
{
    AppFixture f;
    auto session = f.make();
    TellwickApp app(session.get());
    MainWindow* first = app.newWindow();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QCOMPARE(first->controller()->newWindowAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(first->controller()->closeWindowAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    first->controller()->newWindowAction()->trigger();
    QCOMPARE(app.windows().size(), 2);
    QVERIFY(app.windows().at(1)->rootView()->loginView());

    app.windows().at(1)->controller()->closeWindowAction()->trigger();
    // A closed window leaves the list only once the event loop has run, hence the wait.
    QTRY_COMPARE(app.windows().size(), 1);
    // Closing the last window ends the application's loop.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // Closing also deletes the window, so the test watches it through a guarded pointer and does
    // not use the plain one again.
    QPointer<MainWindow> last = first;
    first->controller()->closeWindowAction()->trigger();
    QTRY_VERIFY(!last);
    QVERIFY(app.windows().isEmpty());
}

void TestMainWindow::windowTitles()
{
    AppFixture f;
    // In a window title Qt replaces a single "[*]" by the modified mark or by nothing, and turns a
    // doubled one into a literal "[*]". Passed on unchanged, this name would read "Ann  Lee [*]".
    // It has a single and a doubled mark so that escaping is tested for both.
    const QString marked = QStringLiteral("Ann [*] Lee [*][*]");
    f.server.addConversation({{"_id", "conv-marked"},
                              {"productId", DevServer::fixtureProductA},
                              {"visitor", QJsonObject{{"name", marked}, {"email", "ann@example.com"}}},
                              {"status", "open"},
                              {"createdAt", "2024-05-01T14:00:00.000Z"}});
    f.server.addConversation(
        {{"_id", "conv-long"},
         {"productId", DevServer::fixtureProductA},
         {"visitor", QJsonObject{{"name", QString(100000, u'n')}, {"email", "n@example.com"}}},
         {"status", "open"},
         {"createdAt", "2024-05-01T14:00:00.000Z"}});
    auto session = f.signedIn();
    TellwickApp app(session.get());
    MainWindow* first = app.newWindow();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    // Read from the window handle, which has the title as the window system gets it. windowTitle()
    // would return the text with Qt's marks still in it.
    QCOMPARE(first->windowHandle()->title(), QStringLiteral("Tellwick"));
    QTRY_VERIFY(session->conversations().size() > 3);

    // "[*]" is the visitor's text, not the unsaved-changes mark.
    session->setSelectedConversationId(QStringLiteral("conv-marked"));
    const QString title = marked + QStringLiteral(" — ann@example.com");
    QCOMPARE(first->windowHandle()->title(), title);

    // A new window shows the open conversation and is titled after it from the start.
    first->controller()->newWindowAction()->trigger();
    MainWindow* second = app.windows().at(1);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QCOMPARE(second->windowHandle()->title(), title);

    // A huge name is cut to a title's length.
    session->setSelectedConversationId(QStringLiteral("conv-long"));
    for (MainWindow* window : {first, second}) {
        const QString shown = window->windowHandle()->title();
        // The ellipsis counts towards the limit: the title is exactly maxCharacters long with it,
        // not one longer.
        QCOMPARE(shown.size(), WindowTitle::maxCharacters);
        QVERIFY(shown.endsWith(QChar(0x2026)));
    }
    session->setSelectedConversationId(std::nullopt);
    QCOMPARE(second->windowHandle()->title(), QStringLiteral("Tellwick"));
    session->logout();
    QCOMPARE(first->windowHandle()->title(), QStringLiteral("Tellwick"));
}

void TestMainWindow::tintFollowsPaletteChanges()
{
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), Theme::accentFlame());
    // Replaces the whole palette, highlight included. The accent must be put back in response to
    // the change, which the event processing below gives time for.
    QApplication::setPalette(darkPalette());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), Theme::accentFlame());
    // Only the tint is restored; the rest of the new dark palette has to stay.
    QVERIFY(Theme::isDark(QApplication::palette()));
    // Back to the style's own palette. It is shared by the process, and screenshots() runs after
    // this test and would otherwise be dark.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), Theme::accentFlame());
}

void TestMainWindow::screenshots()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The connection and the list are waited for first, so the picture does not depend on how fast
    // the server answered.
    QTRY_VERIFY(session->socketConnected());
    QTRY_VERIFY(!session->conversations().isEmpty());
    VERIFY_SCREEN(&window, MainWindow::defaultSize);
    saveScreenshots(&window, QStringLiteral("main-window"));
    const QString open = QString::fromLatin1(DevServer::fixtureConvOpen);
    session->setSelectedConversationId(open);
    session->setShowVisitorPanel(true);
    QTRY_VERIFY(session->messages().contains(open));
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Carla Diaz — carla@example.com"));
    // A fixed pause for late painting and loading that the test has no signal for.
    QTest::qWait(300);
    VERIFY_SCREEN(&window, MainWindow::defaultSize);
    saveScreenshots(&window, QStringLiteral("main-window-conversation"));
    session->showBanner(
        QStringLiteral("Could not reach the server. This is a long message that goes on and on "
                       "so that it needs more than one line of the banner to be shown whole, "
                       "and even more than two lines, so the rest is cut."));
    // Taken right after the banner is set, because the banner disappears by itself.
    saveScreenshots(&window, QStringLiteral("main-window-banner"));
}

// Makes the application object and runs the slots. The include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header, so its generated code has to
// be compiled here.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
