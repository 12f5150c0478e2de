// The list column against the local server: modes, empty states, title, selection, realtime
// rows, search hits and reloads.

#include "ListHarness.h"
#include "ui/ContentUnavailableView.h"
#include "workspace/ConversationListModel.h"
#include "workspace/ConversationListProxy.h"
#include "workspace/ConversationListView.h"
#include "workspace/ConversationRow.h"
#include "workspace/ConversationRowDelegate.h"
#include "workspace/SearchField.h"
#include "workspace/SearchProgressIndicator.h"
#include "workspace/SearchResultDelegate.h"
#include "workspace/SearchResultModel.h"
#include "workspace/SearchResultRow.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Every expected order below rests on these fixtures: with no filter the open list reads
// convOther, convMine, convOpen. The Mine queue keeps the first two, as convOpen is unassigned,
// and convClosed is what the closed status lists.
const QString convOpen = QString::fromLatin1(DevServer::fixtureConvOpen);
const QString convMine = QString::fromLatin1(DevServer::fixtureConvMine);
const QString convOther = QString::fromLatin1(DevServer::fixtureConvOther);
const QString convClosed = QString::fromLatin1(DevServer::fixtureConvClosed);

// Reads ids through the plain model interface, so it serves any model that answers IdRole, in row
// order. Comparing two such lists checks membership and order at once.
QStringList listedIds(const QAbstractItemModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(ConversationListModel::IdRole).toString());
    return ids;
}

// The reference for listedIds: the session's own filtered list, taken without any model in
// between.
QStringList sessionIds(const Session& session)
{
    QStringList ids;
    for (const Conversation& c : session.filteredConversations())
        ids.append(c.id);
    return ids;
}

// Types the text as one key press (a key that types more than one letter, as an input method does).
void typeInto(QLineEdit* edit, const QString& text)
{
    // The key is unknown on purpose of the text: a line edit inserts the event's text, not its key
    // code. The whole string goes in as a single edit, so the session never sees the shorter texts
    // a letter-by-letter entry would pass through.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
}

// The column in a minimal window, as the main window hosts it.
struct Column {
    // Member order matters. The view is built as a child of the window and the testers take their
    // models from the view, so window, view and testers must be declared in that order. On
    // destruction the testers go first, and the window then deletes the view.
    QWidget window;
    ConversationListView* view;
    QAbstractItemModelTester proxyTester;
    QAbstractItemModelTester searchTester;

    explicit Column(Session* session)
        : view(new ConversationListView(session, &window)),
          proxyTester(view->conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest),
          searchTester(view->searchResults(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        // The layout has no margins, so the column fills the whole 340 by 560 window and the click
        // positions come from the view's own row rectangles.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(340, 560);
        // The window has to be shown: isVisible() is false for every child of a hidden window, and
        // many tests ask just that.
        window.show();
    }

    // Clicks the middle of a row as the agent would. The row is scrolled into view first, because
    // visualRect is in viewport coordinates and a row outside the viewport can't be hit. The id
    // must be listed, otherwise there is no rectangle to aim at.
    void click(const QString& id)
    {
        const QModelIndex index = view->conversations()->indexOf(id);
        view->conversationList()->scrollTo(index);
        QTest::mouseClick(view->conversationList()->viewport(), Qt::LeftButton, {},
                          view->conversationList()->visualRect(index).center());
    }
};

} // namespace

// Each test, and each row of a test table, builds its own ListHarness and signs in again, so no
// test depends on the filters, selection or search text that another one left behind.
class TestConversationList : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once before the first test, so the symbol theme is in place before any
    // Column is built.
    void initTestCase() { installSymbolTheme(); }

    // The proxy lists exactly what the session's own list holds, in its order, for every filter.
    void followsSessionFilterAndOrder()
    {
        ListHarness h;
        QVERIFY(h.signIn());
        ConversationListModel model(h.session.get());
        // The testers listen to the models' signals and fail the test when a change breaks the
        // item model contract, for example a row count that doesn't match the announced insertion.
        // They cover each filter change below without a check of their own.
        QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ConversationListProxy proxy(&model);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Two comparisons are needed: the session's list shows that proxy and session agree, the
        // literal list that they don't agree on something empty or wrongly ordered.
        QCOMPARE(listedIds(proxy), sessionIds(*h.session));
        QCOMPARE(listedIds(proxy), (QStringList{convOther, convMine, convOpen}));

        h.session->setProductFilter(QStringLiteral("prod-a"));
        QCOMPARE(listedIds(proxy), sessionIds(*h.session));
        // Filters add up from here on: prod-a still holds while the snoozed conversations are let
        // in, and the snooze switch stays on to the end of the test.
        h.session->setShowSnoozed(true);
        QCOMPARE(listedIds(proxy), sessionIds(*h.session));
        h.session->setStatusFilter(ConversationStatus::Closed);
        // The product filter is lifted because convClosed belongs to Beta Docs, and prod-a would
        // hide it.
        h.session->setProductFilter(std::nullopt);
        QCOMPARE(listedIds(proxy), (QStringList{convClosed}));
        h.session->setStatusFilter(ConversationStatus::Open);
        h.session->setQueue(InboxQueue::Mine);
        // Checked with no wait after the queue change. A new queue also asks the server for a
        // reload, so the proxy and the session have to filter what is already loaded and not lean
        // on the answer.
        QCOMPARE(listedIds(proxy), sessionIds(*h.session));
        QCOMPARE(listedIds(proxy), (QStringList{convOther, convMine}));
    }

    // Search starts at two characters as a reader counts them, after blanks at both ends are cut.
    // Neither UTF-16 units nor code points will do as the count: the waving hand is two units, and
    // an e with its combining accent is two code points, yet each is one character.
    void searchMode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("search");
        QTest::newRow("one letter between blanks") << " a " << false;
        QTest::newRow("two letters") << "ab" << true;
        QTest::newRow("two letters between blanks") << "  ab \n" << true;
        QTest::newRow("one emoji") << QStringLiteral("\U0001F44B") << false;
        // Three emoji held together by two zero width joiners: five code points and eight UTF-16
        // units, but still a single character, so no search.
        QTest::newRow("a family emoji")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << false;
        QTest::newRow("emoji and letter") << QStringLiteral("\U0001F44Bx") << true;
        QTest::newRow("letter with combining mark") << QStringLiteral("e\u0301") << false;
        QTest::newRow("marked letter and letter") << QStringLiteral("e\u0301x") << true;
    }

    void searchMode()
    {
        QFETCH(QString, text);
        QFETCH(bool, search);
        ListHarness h;
        QVERIFY(h.signIn());
        Column column(h.session.get());
        if (text.contains(QLatin1Char('\n'))) // a pasted line break: no key types it
            h.session->setSearchText(text);
        else
            typeInto(column.view->searchField()->lineEdit(), text);
        // The session keeps the text as entered, with its blanks and line break. Trimming belongs
        // to the query alone: "  ab \n" stays whole here and becomes "ab" in query() below.
        QCOMPARE(h.session->searchText(), text);
        QCOMPARE(column.view->isSearchMode(), search);
        // The two lists take turns: exactly one of them is visible in either mode.
        QCOMPARE(column.view->searchList()->isVisible(), search);
        QCOMPARE(column.view->conversationList()->isVisible(), !search);
        if (search)
            QCOMPARE(ConversationListView::query(*h.session), text.trimmed());
        // The way back: clearing in the session has to empty the field as well, or the field would
        // show a text that no longer searches.
        h.session->clearSearch();
        QVERIFY(!column.view->isSearchMode());
        QCOMPARE(column.view->searchField()->text(), QString());
    }

    // The queue decides the title before the status does: Mine reads the same for open and closed,
    // and only under All does the status pick between "No Open Conversations" and "No Closed
    // Conversations".
    void emptyState_data()
    {
        QTest::addColumn<InboxQueue>("queue");
        QTest::addColumn<ConversationStatus>("status");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("title"); // empty: no placeholder
        QTest::newRow("all open") << InboxQueue::All << ConversationStatus::Open << false
                                  << "No Open Conversations";
        QTest::newRow("all closed") << InboxQueue::All << ConversationStatus::Closed << false
                                    << "No Closed Conversations";
        QTest::newRow("unassigned closed")
            << InboxQueue::Unassigned << ConversationStatus::Closed << false << "Nothing Unassigned";
        QTest::newRow("mine open") << InboxQueue::Mine << ConversationStatus::Open << false
                                   << "Nothing Assigned to You";
        QTest::newRow("mine closed") << InboxQueue::Mine << ConversationStatus::Closed << false
                                     << "Nothing Assigned to You";
        QTest::newRow("all open, loading") << InboxQueue::All << ConversationStatus::Open << true << "";
        QTest::newRow("mine closed, loading") << InboxQueue::Mine << ConversationStatus::Closed << true << "";
    }

    void emptyState()
    {
        QFETCH(InboxQueue, queue);
        QFETCH(ConversationStatus, status);
        QFETCH(bool, loading);
        QFETCH(QString, title);
        ListHarness h;
        QVERIFY(h.signIn());
        h.session->setQueue(queue);
        h.session->setStatusFilter(status);
        h.session->setProductFilter(QStringLiteral("no-such-product")); // nothing is listed
        // The column is built after the filters are set, so its placeholder and title must be
        // right from the start and can't wait for a change signal. The unknown product gives the
        // general title.
        Column column(h.session.get());
        QCOMPARE(column.view->conversations()->rowCount(), 0);
        QCOMPARE(column.view->title(), QStringLiteral("Conversations"));
        if (loading) {
            // The delay holds the load open for 400 ms, which is what gives the checks after the
            // click a loading state to look at.
            ScriptedReply slow;
            slow.body = R"({"conversations":[]})";
            slow.delayMs = 400;
            h.server.script("GET", "/v1/agent/conversations", slow);
            QTest::mouseClick(column.view->refreshButton(), Qt::LeftButton);
            // Asked right after the click, so the session must count as loading from the moment
            // the refresh is requested and not from the first answer. The disabled button keeps a
            // second click from starting another load.
            QVERIFY(h.session->isLoadingList());
            QVERIFY(!column.view->refreshButton()->isEnabled());
            // An empty list says nothing while a load is under way, since the answer may still
            // bring conversations.
            QVERIFY(!column.view->emptyState()->isVisible());
            // Once the load ends empty, the placeholder shows.
            QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);
            QVERIFY(column.view->refreshButton()->isEnabled());
            QVERIFY(column.view->emptyState()->isVisible());
            return;
        }
        QVERIFY(column.view->emptyState()->isVisible());
        QCOMPARE(column.view->emptyState()->title(), title);
        // One row of the table also leaves a picture of the placeholder; the test fails if it
        // can't be written.
        if (queue == InboxQueue::All && status == ConversationStatus::Closed)
            QVERIFY(column.window.grab().save(screenshotPath(QStringLiteral("inbox-empty.png"))));
    }

    // A product filter puts the product's name in the title. An id that no known product has falls
    // back to the general title, so the raw id is never shown.
    void title_data()
    {
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<QString>("title");
        QTest::newRow("all products") << std::optional<QString>() << "Conversations";
        QTest::newRow("a product") << std::optional<QString>(QStringLiteral("prod-b")) << "Beta Docs";
        QTest::newRow("an unknown product")
            << std::optional<QString>(QStringLiteral("gone")) << "Conversations";
    }

    void title()
    {
        QFETCH(std::optional<QString>, filter);
        QFETCH(QString, title);
        ListHarness h;
        QVERIFY(h.signIn());
        Column column(h.session.get());
        // Attached after the column is built, so only signals caused by the filter change are
        // counted.
        QSignalSpy titles(column.view, &ConversationListView::titleChanged);
        h.session->setProductFilter(filter);
        QCOMPARE(column.view->title(), title);
        // The signal follows the title, not the filter: "gone" is a new filter but leaves the
        // title at "Conversations", so it counts 0, while "prod-b" turns it into "Beta Docs" and
        // counts 1.
        QCOMPARE(titles.size(), title == u"Conversations" ? 0 : 1);
    }

    // A click selects in the session and in the other window; the session's choice shows in
    // both; a row filtered away leaves the session's selection alone.
    void selectionBothWaysAcrossWindows()
    {
        ListHarness h;
        QVERIFY(h.signIn());
        Column first(h.session.get());
        // Both columns share one session, which is the only link between them: whatever one window
        // shows of the other's click has gone through the session.
        Column second(h.session.get());
        // The click aims by row geometry, so the test waits until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&first.window));

        first.click(convMine);
        QCOMPARE(h.session->selectedConversationId(), std::optional<QString>(convMine));
        for (Column* column : {&first, &second}) {
            const QModelIndexList selected =
                column->view->conversationList()->selectionModel()->selectedIndexes();
            // Exactly one row is selected, so a new choice replaces the old one and doesn't add to
            // it.
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first().data(ConversationListModel::IdRole).toString(), convMine);
        }

        // Now the other direction, from session to views. The current index is checked because
        // arrow keys start from it, so it must follow along with the highlight.
        h.session->setSelectedConversationId(convOpen);
        for (Column* column : {&first, &second})
            QCOMPARE(column->view->conversationList()
                         ->currentIndex()
                         .data(ConversationListModel::IdRole)
                         .toString(),
                     convOpen);

        h.session->setQueue(InboxQueue::Mine); // conv-open is unassigned: it leaves the list
        // When a row disappears the view loses its own selection. That loss must not be written
        // back, or a mere filter change would close the conversation being read.
        QCOMPARE(h.session->selectedConversationId(), std::optional<QString>(convOpen));
        // With the row back in the list, the highlight has to be restored from the session, as the
        // view no longer remembers it.
        h.session->setQueue(InboxQueue::All);
        QVERIFY(first.view->conversationList()->selectionModel()->isSelected(
            first.view->conversations()->indexOf(convOpen)));

        h.session->setSelectedConversationId(std::nullopt);
        QVERIFY(!second.view->conversationList()->selectionModel()->hasSelection());
    }

    // A visitor's message moves its row to the top, row by row: no model reset anywhere.
    void realtimeMessageMovesRowToTop()
    {
        ListHarness h;
        // The live start matters: no refresh is asked for below, so the new order can only come
        // from what the server sends on its own.
        QVERIFY(h.signIn(SignedIn::Start::Live));
        Column column(h.session.get());
        ConversationListProxy* proxy = column.view->conversations();
        auto* source = qobject_cast<ConversationListModel*>(proxy->sourceModel());
        // The column already has a tester on the proxy; this one covers the source model, where
        // the session's changes come in first.
        QAbstractItemModelTester sourceTester(source, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy proxyResets(proxy, &QAbstractItemModel::modelReset);
        QSignalSpy sourceResets(source, &QAbstractItemModel::modelReset);
        // Selects the middle row. When convOpen rises to the top, convMine goes from row 1 to row
        // 2, so a selection held by row number would end up on convOther.
        h.session->setSelectedConversationId(convMine);
        QCOMPARE(listedIds(*proxy), (QStringList{convOther, convMine, convOpen}));

        h.server.postVisitorMessage(convOpen, QStringLiteral("Any news on my order?"));
        QTRY_COMPARE_WITH_TIMEOUT(listedIds(*proxy), (QStringList{convOpen, convOther, convMine}), 10000);
        QCOMPARE(listedIds(*proxy), sessionIds(*h.session));
        const auto row = proxy->index(0, 0).data(ConversationListModel::RowRole).value<ConversationRow>();
        QCOMPARE(row.conversation.lastMessagePreview,
                 std::optional<QString>(QStringLiteral("Any news on my order?")));
        QCOMPARE(row.conversation.agentUnread, std::optional<qint64>(3));
        // The selection stays on its conversation while rows move.
        QCOMPARE(
            column.view->conversationList()->currentIndex().data(ConversationListModel::IdRole).toString(),
            convMine);

        // A new conversation arrives as one inserted row.
        QJsonObject fresh = h.server.conversation(convOpen).value();
        // A copy of convOpen under an id the list doesn't know, which makes it an insertion and
        // not an update. The 2030 time sorts it above the message just posted.
        fresh.insert(QStringLiteral("_id"), QStringLiteral("conv-new"));
        fresh.insert(QStringLiteral("lastMessageAt"), QStringLiteral("2030-01-01T00:00:00.000Z"));
        // The next check doesn't wait, so this relies on push() returning only when the session
        // has taken the event in.
        QVERIFY(h.push({{{"type", "conversation"}, {"conversation", fresh}}}));
        QCOMPARE(listedIds(*proxy).first(), QStringLiteral("conv-new"));
        // Both spies have been counting since before the message, so this covers the move and the
        // insertion together. A reset would cost the list its selection and scroll position.
        QCOMPARE(proxyResets.size(), 0);
        QCOMPARE(sourceResets.size(), 0);
    }

    // The visitor's typing preview and the teammates viewing show on the row.
    void typingPreviewAndViewersOnRow()
    {
        ListHarness h;
        QVERIFY(h.signIn(SignedIn::Start::Live));
        Column column(h.session.get());
        ConversationListProxy* proxy = column.view->conversations();
        QSignalSpy resets(proxy, &QAbstractItemModel::modelReset);
        QSignalSpy changes(proxy, &QAbstractItemModel::dataChanged);
        // Looks the row up anew on every call: the returned ConversationRow is a snapshot, and an
        // index kept from before the events might no longer point at this row.
        const auto rowOf = [&] {
            return proxy->indexOf(convOpen).data(ConversationListModel::RowRole).value<ConversationRow>();
        };
        QCOMPARE(rowOf().typingPreview, std::optional<QString>());
        QVERIFY(rowOf().viewers.isEmpty());

        // Two separate events in one push, the visitor's preview and the viewing agent, so both
        // must end up on the same row without one overwriting the other.
        QVERIFY(h.push(
            {{{"type", "typing"}, {"conversationId", convOpen}, {"from", "visitor"}, {"preview", "Hello th"}},
             {{"type", "viewers"},
              {"conversationId", convOpen},
              {"agents", QJsonArray{QJsonObject{{"id", "agent-admin"}, {"name", "Ada Park"}}}}}}));
        QCOMPARE(rowOf().typingPreview, std::optional<QString>(QStringLiteral("Hello th")));
        QCOMPARE(rowOf().viewingCaption(), std::optional<QString>(QStringLiteral("Ada Park viewing")));
        // The spoken text says more than the caption on the row: "viewing this conversation"
        // instead of just "viewing".
        QVERIFY(proxy->indexOf(convOpen)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("Ada Park viewing this conversation")));
        // Presence must be announced through dataChanged, as the view repaints the row on that
        // signal.
        QVERIFY(!changes.isEmpty());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(listedIds(*proxy), (QStringList{convOther, convMine, convOpen})); // presence moves nothing
    }

    // A visitor without a name draws no name on the row; assistive technology reads the fallback.
    void namelessVisitorIsReadAsVisitor()
    {
        ListHarness h;
        // Added before signing in, so the conversation is there when the list is first loaded and
        // no refresh is needed.
        h.server.addConversation({{"_id", "conv-nameless"},
                                  {"productId", "prod-a"},
                                  {"visitor", QJsonObject{{"name", ""}, {"email", "anon@example.com"}}},
                                  {"status", "open"},
                                  {"visitorUnread", 0},
                                  {"agentUnread", 1},
                                  {"lastMessagePreview", "error.png"},
                                  {"createdAt", "2024-05-01T10:00:00.000Z"}});
        QVERIFY(h.signIn(QString::fromLatin1(DevServer::fixtureAdminId)));
        Column column(h.session.get());
        const QModelIndex row = column.view->conversations()->indexOf(QStringLiteral("conv-nameless"));
        QVERIFY(row.isValid());
        // Three parts joined by commas: the fallback for the empty name, the unread state from
        // agentUnread 1, and the preview. The e-mail address doesn't stand in for the name.
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Visitor, Unread, error.png"));
    }

    // A hit in another status, product and queue is opened: filters follow, the search clears.
    void openingHitAlignsFilters()
    {
        ListHarness h;
        QVERIFY(h.signIn());
        // These two filters and the open status all have to give way to show the hit, which is
        // closed and belongs to Beta Docs.
        h.session->setProductFilter(QStringLiteral("prod-a"));
        h.session->setQueue(InboxQueue::Mine);
        Column column(h.session.get());
        // The queue change started a reload; it is waited for so that it can't replace the list in
        // the middle of the search checks.
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);

        typeInto(column.view->searchField()->lineEdit(), QStringLiteral(" export "));
        QVERIFY(column.view->isSearchMode());
        QTRY_VERIFY_WITH_TIMEOUT(column.view->searchResults()->rowCount() > 0, 10000);
        QVERIFY(!h.session->isSearching());
        QVERIFY(!column.view->noResults()->isVisible());
        const QModelIndex hit = column.view->searchResults()->index(0, 0);
        QCOMPARE(hit.data(SearchResultModel::IdRole).toString(), convClosed);
        const auto row = hit.data(SearchResultModel::RowRole).value<SearchResultRow>();
        // The row carries the trimmed query, although the blanks around "export" were typed.
        QCOMPARE(row.query, QStringLiteral("export"));
        QCOMPARE(row.productName, std::optional<QString>(QStringLiteral("Beta Docs")));

        // Hits the row near its bottom right corner, 4 pixels in and 2 up, so the whole row has to
        // react and not just its text.
        QTest::mouseClick(column.view->searchList()->viewport(), Qt::LeftButton, {},
                          column.view->searchList()->visualRect(hit).bottomRight() - QPoint(4, 2));
        QCOMPARE(h.session->statusFilter(), ConversationStatus::Closed);
        // Product and queue are widened to everything and not set to the hit's own; only the
        // status takes the hit's value. The conversation then shows among its neighbours.
        QCOMPARE(h.session->productFilter(), std::optional<QString>());
        QCOMPARE(h.session->queue(), InboxQueue::All);
        QCOMPARE(h.session->selectedConversationId(), std::optional<QString>(convClosed));
        QCOMPARE(h.session->searchText(), QString());
        QVERIFY(!column.view->isSearchMode());
        // The row can be current only if the filters let it through, so this fails if the
        // selection is made without aligning them.
        QCOMPARE(
            column.view->conversationList()->currentIndex().data(ConversationListModel::IdRole).toString(),
            convClosed);
    }

    // No hits yet while searching shows the indicator; old hits stay while a newer search runs.
    void searchListStates()
    {
        ListHarness h;
        QVERIFY(h.signIn());
        Column column(h.session.get());
        // An empty answer after 300 ms gives both states in turn: first searching without hits,
        // then finished without hits.
        ScriptedReply slow;
        slow.body = R"({"results":[]})";
        slow.delayMs = 300;
        h.server.script("GET", "/v1/agent/search", slow);
        h.session->setSearchText(QStringLiteral("zz"));
        // Searching begins as soon as the text is set, so "No Results" can't flash up before the
        // server has been asked.
        QVERIFY(h.session->isSearching());
        QVERIFY(column.view->searchProgress()->isVisible());
        QVERIFY(!column.view->noResults()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isSearching(), 10000);
        QVERIFY(!column.view->searchProgress()->isVisible());
        QVERIFY(column.view->noResults()->isVisible());
        QCOMPARE(column.view->noResults()->title(), QStringLiteral("No Results"));
        QCOMPARE(column.view->noResults()->description(), QStringLiteral("Nothing matched that search."));

        h.server.clearScripts();
        // With the script gone the server searches for real, and "order" brings the hits that the
        // last part needs.
        h.session->setSearchText(QStringLiteral("order"));
        QTRY_VERIFY_WITH_TIMEOUT(column.view->searchResults()->rowCount() > 0, 10000);
        h.server.script("GET", "/v1/agent/search", slow);
        // Hits take precedence over the running search: those for "order" stay listed while
        // "orders" is under way, and neither the indicator nor the placeholder covers them.
        h.session->setSearchText(QStringLiteral("orders"));
        QVERIFY(h.session->isSearching());
        QVERIFY(column.view->searchResults()->rowCount() > 0);
        QVERIFY(!column.view->searchProgress()->isVisible());
        QVERIFY(!column.view->noResults()->isVisible());
    }

    // A refresh replaces every row; the agent's place in a long list stays, also when a newer
    // conversation comes in above it.
    void refreshKeepsThePlace()
    {
        ListHarness h;
        QVERIFY(h.signIn());
        const QJsonObject model = h.server.conversation(convOpen).value();
        // Adds a copy of the template under its own id. The minute is i % 60, padded to two
        // digits: i = 5 gives "2029-06-01T10:05:00.000Z". A time without %1 is used as it stands.
        const auto add = [&](int i, const char* at) {
            QJsonObject c = model;
            c.insert(QStringLiteral("_id"), QStringLiteral("conv-%1").arg(i));
            c.insert(QStringLiteral("lastMessageAt"),
                     QString::fromLatin1(at).arg(i % 60, 2, 10, QChar(u'0')));
            c.remove(QStringLiteral("assigneeId"));
            h.server.addConversation(c);
        };
        // Sixty different minutes give a fixed order with conv-59 above conv-0, so no two copies
        // can swap places between loads.
        for (int i = 0; i < 60; ++i)
            add(i, "2029-06-01T10:%1:00.000Z");
        Column column(h.session.get());
        QTest::mouseClick(column.view->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(column.view->conversations()->rowCount() > 60, 10000);
        // The button is disabled during a load, so the second refresh would be lost if it were
        // clicked before this one has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);

        QListView* list = column.view->conversationList();
        // The agent's place is two values: the id of the row at the top edge and how far that row
        // is scrolled past it.
        const auto topId = [list] {
            return list->indexAt(QPoint(0, 0)).data(ConversationListModel::IdRole).toString();
        };
        // About half-way down, so there are rows above for the new one to push on. The extra 7
        // makes it likely that the top row is cut by the edge and the offset isn't plain zero.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2 + 7);
        const QString top = topId();
        const int offset = list->visualRect(list->indexAt(QPoint(0, 0))).top();
        // Guards the comparison at the end: with no row at the top both ids would be empty, and
        // equal for the wrong reason.
        QVERIFY(top.startsWith(QStringLiteral("conv-")));

        add(60, "2030-01-01T00:00:00.000Z"); // newest: it comes in at the top of the list
        QSignalSpy reset(column.view->conversations(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(column.view->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(reset.size() > 0, 10000);
        QCOMPARE(listedIds(*column.view->conversations()).first(), QStringLiteral("conv-60"));
        // One more row now lies above, so keeping the old scroll bar value would show a
        // neighbouring row here. The view has to find the same conversation again and scroll to it
        // with the same offset.
        QCOMPARE(topId(), top);
        QCOMPARE(list->visualRect(list->indexAt(QPoint(0, 0))).top(), offset);
    }

    // The queue and the snooze switch reload; status and product only filter; the button and
    // the refresh action reload too.
    void reloads()
    {
        ListHarness h;
        QVERIFY(h.signIn());
        Column column(h.session.get());
        // The baseline leaves out what signing in and building the column have asked for.
        const int before = h.listRequests();
        h.session->setStatusFilter(ConversationStatus::Closed);
        h.session->setProductFilter(QStringLiteral("prod-a"));
        // Requests already sent but not yet counted by the server are added, so one that has only
        // just left is caught too.
        QCOMPARE(h.listRequests() + h.underWay(QStringLiteral("/v1/agent/conversations")), before);

        // The queue's reload is all the server sees: one the filters had asked for would have gone first.
        h.session->setQueue(InboxQueue::Unassigned);
        QTRY_COMPARE_WITH_TIMEOUT(h.listRequests(), before + 2, 10000); // the open and the closed list
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);
        QVERIFY(h.answered());
        // Counted again after the load has ended: the wait above stops as soon as the number is
        // reached and would miss a request that came later.
        QCOMPARE(h.listRequests(), before + 2);
        h.session->setShowSnoozed(true);
        // Each reload asks for the open and the closed list, so the count goes up in twos: 4 here,
        // then 6 for the button and 8 for the key.
        QTRY_COMPARE_WITH_TIMEOUT(h.listRequests(), before + 4, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);

        QCOMPARE(column.view->refreshButton()->toolTip(), QStringLiteral("Refresh"));
        QTest::mouseClick(column.view->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(h.listRequests(), before + 6, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);
        // The refresh action hangs on the list, so the list takes the focus and gets the key press
        // itself.
        column.view->conversationList()->setFocus();
        QVERIFY(column.view->conversationList()->actions().contains(column.view->refreshAction()));
        QTest::keyClick(column.view->conversationList(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(h.listRequests(), before + 8, 10000);
    }
};

QTEST_MAIN(TestConversationList)
#include "tst_conversation_list.moc"
