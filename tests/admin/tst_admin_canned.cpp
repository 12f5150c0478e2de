/*
 * Tests the canned responses screen, its row texts and its create sheet against the local server,
 * mostly through the real widgets. The deletion tests follow one path: rows leave the model at
 * once, the requests go out one after another, and a closing reload brings the list back in line
 * with the server. Checks made right after a trigger see the first stage, and those after the
 * reload signal see the last. The signal spies are set up before the action whose reload they wait
 * for, except where a helper makes its own.
 */
#include "AdminFixture.h"
#include "support/ScreenChecks.h"

#include "admin/AdminCannedView.h"
#include "admin/CannedRowText.h"
#include "admin/CreateCannedSheet.h"
#include "ui/ContentUnavailableView.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

class TestAdminCanned : public AdminTest {
    Q_OBJECT
private slots:
    void emptyListShowsPlaceholder();
    void listRows();
    void productLabel_data();
    void productLabel();
    void deleteSeveralInOrder();
    void failedDeleteGoesOnAndComesBack();
    void deleteButtonKeyAndContextMenu();
    void createConfirmEnabled_data();
    void createConfirmEnabled();
    void createSends_data();
    void createSends();
    void failingCreateKeepsSheetAndInput();

private:
    // Without a product the productId key is left out of the record altogether, not sent as null.
    void addCanned(const char* id, const char* shortcut, const char* body, const char* product = nullptr);
    QStringList ids(const AdminCannedView* screen) const;
};

void TestAdminCanned::addCanned(const char* id, const char* shortcut, const char* body, const char* product)
{
    QJsonObject canned{{"_id", id}, {"shortcut", shortcut}, {"body", body}};
    if (product)
        canned.insert("productId", product);
    f->server.addCanned(canned);
}

// Ids in the model's row order, so comparing two lists checks the order as well as the content.
QStringList TestAdminCanned::ids(const AdminCannedView* screen) const
{
    QStringList list;
    for (const CannedResponse& c : screen->model().records())
        list << c.id;
    return list;
}

void TestAdminCanned::emptyListShowsPlaceholder()
{
    ScriptedReply none;
    none.body = R"({"canned":[]})";
    // Must be scripted before the push, as the fixture's own responses would otherwise fill the
    // first load.
    f->server.script("GET", "/v1/admin/canned", none);
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    QCOMPARE(screen->title(), QStringLiteral("Canned Responses"));
    QCOMPARE(screen->plusButton()->toolTip(), QStringLiteral("New canned response"));
    auto* placeholder = screen->findChild<ContentUnavailableView*>();
    QVERIFY(placeholder && placeholder->isVisible());
    QCOMPARE(placeholder->title(), QStringLiteral("No Canned Responses"));
    QCOMPARE(placeholder->description(), QString());
    VERIFY_SCREEN(f->host.get(), f->host->size());
    saveScreenshots(f->host.get(), QStringLiteral("canned-empty"));

    // With the script gone, the next load gets the fixture's responses. Leaving the screen and
    // returning to it has to start that load. The helper begins to watch only after forward()
    // returns, so it counts on the reload ending later, in the event loop.
    f->server.clearScripts();
    f->host->back();
    f->host->forward(screen);
    QVERIFY(waitReloaded(screen));
    QVERIFY(screen->model().rowCount() > 0);
    // The same placeholder object is checked again: it has to hide once there are rows.
    QVERIFY(!placeholder->isVisible());
}

void TestAdminCanned::listRows()
{
    // The body has four lines, to force the cut, and the shortcut has a slash of its own and a
    // tag, to show that neither is treated specially in the picture.
    addCanned("canned-long", "//slash <b>", "line one\nline two\nline three\nline four", "prod-a");
    addCanned("canned-unknown", "elsewhere", "For a product this agent does not have", "prod-gone");
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    QCOMPARE(f->requestsTo("GET", "/v1/admin/canned").size(), 1);
    QCOMPARE(ids(screen).size(), f->server.canned().size());
    // Two lines of body at most: the long row is no taller than a two-line one.
    QListView* list = screen->listView();
    const int longRow = int(ids(screen).indexOf("canned-long"));
    // indexOf gives -1 for a missing id, which would make the rectangle below empty and let the
    // height check pass for nothing.
    QVERIFY(longRow >= 0);
    const int twoLineHeight = list->visualRect(list->model()->index(longRow, 0)).height();
    // With a line spacing of 16 the row must stay below 80 pixels. Four body lines and a shortcut
    // line in the list's font would already fill those 80.
    QVERIFY(twoLineHeight < 5 * list->fontMetrics().lineSpacing());
    VERIFY_SCREEN(f->host.get(), f->host->size());
    saveScreenshots(f->host.get(), QStringLiteral("canned-list"));
}

void TestAdminCanned::productLabel_data()
{
    QTest::addColumn<QString>("productId"); // null: none
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << QString() << "All products";
    QTest::newRow("known") << "prod-b"
                           << "Beta Docs";
    // An id that matches no product of the session gets the same label as no id at all.
    QTest::newRow("unknown") << "prod-gone"
                             << "All products";
}

void TestAdminCanned::productLabel()
{
    QFETCH(QString, productId);
    QFETCH(QString, label);
    CannedResponse canned{.id = "c", .productId = std::nullopt, .shortcut = " /x", .body = "b"};
    // A null string leaves the product unset, so the "none" row tests a missing id and not an
    // empty one.
    if (!productId.isNull())
        canned.productId = productId;
    QCOMPARE(CannedRowText::productLabel(canned, *f->session), label);
    // A slash is put in front of the shortcut as it stands: " /x" becomes "/ /x", with the blank
    // and its own slash kept.
    QCOMPARE(CannedRowText::shortcut(canned), QStringLiteral("/ /x"));
}

void TestAdminCanned::deleteSeveralInOrder()
{
    addCanned("canned-4", "four", "4");
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    const QStringList before = ids(screen);
    QCOMPARE(before.size(), 4);

    // Spaced replies: a request that went out before the previous one was answered would find it
    // still under way when it arrives.
    f->server.setReplyDelay(80);
    // Recording starts after the first load has ended, so the list holds only the deletions and
    // the reload that closes them.
    QStringList seen;
    QList<int> underWayOnArrival;
    connect(&f->server, &DevServer::requestReceived, this, [&](const RecordedRequest& r) {
        if (r.path.startsWith(u"/v1/admin/canned")) {
            seen << QString::fromLatin1(r.method) + u' ' + r.path;
            // The arriving request counts itself, so 1 means that no other is still waiting for
            // its reply.
            underWayOnArrival << f->underWay(QStringLiteral("/v1/admin/canned"));
        }
    });
    QItemSelectionModel* selection = screen->listView()->selectionModel();
    // Selected out of order on purpose: rows 3, 0, 2 must still be deleted as 0, 2, 3.
    for (int row : {3, 0, 2})
        selection->select(screen->model().index(row, 0), QItemSelectionModel::Select);
    QSignalSpy reloaded(screen, &AdminListScreen::reloaded);
    screen->deleteAction()->trigger();
    // The event loop hasn't run since the trigger, so no reply can be in yet: the rows leave the
    // model before the server answers.
    QCOMPARE(ids(screen), QStringList{before[1]});
    QVERIFY(reloaded.wait(5000));

    // Row order, then a single list request after the last deletion.
    const QStringList expected{"DELETE /v1/admin/canned/" + before[0], "DELETE /v1/admin/canned/" + before[2],
                               "DELETE /v1/admin/canned/" + before[3], "GET /v1/admin/canned"};
    QCOMPARE(seen, expected);
    QCOMPARE(underWayOnArrival, QList<int>(expected.size(), 1)); // each alone on the way
    QCOMPARE(ids(screen), QStringList{before[1]});
}

void TestAdminCanned::failedDeleteGoesOnAndComesBack()
{
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    const QStringList before = ids(screen);
    QCOMPARE(before.size(), 3);
    // The middle one of three fails, so the test sees both what came before the failure and what
    // follows it.
    f->server.script("DELETE", "/v1/admin/canned/" + before[1], failing(500, "Could not delete"));
    screen->listView()->selectAll();
    QSignalSpy reloaded(screen, &AdminListScreen::reloaded);
    screen->deleteAction()->trigger();
    // All three rows go at first, including the one whose deletion will fail.
    QCOMPARE(screen->model().rowCount(), 0);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(f->session->banner(), QStringLiteral("Could not delete"));
    // The third deletion was still sent after the second had failed.
    QCOMPARE(f->requestsTo("DELETE", "/v1/admin/canned/" + before[2]).size(), 1);
    // The reload brings back the one response the server still has.
    QCOMPARE(ids(screen), QStringList{before[1]});
}

void TestAdminCanned::deleteButtonKeyAndContextMenu()
{
    addCanned("canned-extra", "extra", "One more");
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    const QStringList before = ids(screen);
    // Two deletions follow, and the right-click at the end uses row 1, so at least two rows must
    // be left by then.
    QVERIFY(before.size() >= 4);
    QListView* list = screen->listView();
    // The toolbar shows the delete action, available while rows are selected.
    QToolButton* remove = screen->deleteButton();
    QVERIFY(remove->isVisible());
    QCOMPARE(remove->accessibleName(), QStringLiteral("Delete"));
    QVERIFY(!remove->isEnabled());
    list->selectionModel()->select(screen->model().index(0, 0), QItemSelectionModel::ClearAndSelect);
    QVERIFY(remove->isEnabled());
    {
        // The block gives this deletion its own spy. It has to be waited for here, or its reload
        // could be taken for the one that ends the next deletion.
        QSignalSpy reloaded(screen, &AdminListScreen::reloaded);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(ids(screen), before.mid(1));
        // The selection went with the deleted row, so the button must be off again at once.
        QVERIFY(!remove->isEnabled());
        QVERIFY(reloaded.wait(5000));
    }
    QCOMPARE(ids(screen), before.mid(1));

    list->setFocus();
    list->selectionModel()->select(screen->model().index(0, 0), QItemSelectionModel::ClearAndSelect);
    QSignalSpy reloaded(screen, &AdminListScreen::reloaded);
    QTest::keyClick(list, Qt::Key_Delete);
    // Two rows are gone by now, one by the button and one by the key.
    QCOMPARE(ids(screen), before.mid(2));
    QVERIFY(reloaded.wait(5000));

    // Right-clicking an unselected row offers "Delete" for that row.
    const QRect row = list->visualRect(screen->model().index(1, 0));
    // The signal is emitted directly instead of sending a mouse event. Its position is in viewport
    // coordinates, as is the rectangle. The menu must open without blocking, or the lines below
    // wouldn't run while it is up.
    emit list->customContextMenuRequested(row.center());
    auto* menu = screen->findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().value(0), screen->deleteAction());
    // Row 1 was not selected before, so the request itself must have selected it. With no
    // selection, value(0) gives an invalid index, whose row is -1.
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 1);
    menu->close();
}

void TestAdminCanned::createConfirmEnabled_data()
{
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("body empty") << "hi"
                                << "" << false;
    QTest::newRow("shortcut empty") << ""
                                    << "Hello" << false;
    // A blank and a lone line break count as filled in, so neither field is trimmed for this
    // check.
    QTest::newRow("blanks and a line break") << " "
                                             << "\n"
                                             << true;
    QTest::newRow("filled") << "hi"
                            << "Hello there" << true;
}

void TestAdminCanned::createConfirmEnabled()
{
    QFETCH(QString, shortcut);
    QFETCH(QString, body);
    QFETCH(bool, enabled);
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    screen->plusButton()->click();
    auto* sheet = qobject_cast<CreateCannedSheet*>(screen->sheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("New Canned Response"));
    QVERIFY(!sheet->confirmButton()->isEnabled());
    QCOMPARE(sheet->focusWidget(), control<QLineEdit>(sheet, "Shortcut"));
    QTest::keyClicks(control<QLineEdit>(sheet, "Shortcut"), shortcut);
    // The text is set in one go, so an empty value and a line break both arrive exactly as given.
    control<QPlainTextEdit>(sheet, "Body")->setPlainText(body);
    QCOMPARE(sheet->confirmButton()->isEnabled(), enabled);
    if (QTest::currentDataTag() == QByteArray("filled")) {
        VERIFY_SCREEN(sheet, sheet->size());
        saveScreenshots(sheet, QStringLiteral("canned-create-sheet"));
    }
}

void TestAdminCanned::createSends_data()
{
    QTest::addColumn<int>("productRow");
    QTest::addColumn<QJsonValue>("body");
    // Row 0 stands for all products and must leave productId out of the body. Blanks, the typed
    // slash and the empty line are sent unchanged.
    QTest::newRow("all products") << 0 << json(R"({"shortcut":"/hi ","body":" Hello\n\nthere"})");
    QTest::newRow("a product") << 2
                               << json(
                                      R"({"shortcut":"/hi ","body":" Hello\n\nthere","productId":"prod-b"})");
}

void TestAdminCanned::createSends()
{
    QFETCH(int, productRow);
    QFETCH(QJsonValue, body);
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    screen->plusButton()->click();
    QPointer<AdminSheet> sheet = screen->sheet();
    QComboBox* product = control<QComboBox>(sheet, "Product");
    QStringList entries;
    for (int i = 0; i < product->count(); ++i)
        entries << product->itemText(i);
    // This order gives the row numbers in the data their meaning: 0 is no product, 2 is Beta Docs.
    QCOMPARE(entries, (QStringList{"All products", "Acme Shop", "Beta Docs"}));
    QTest::keyClicks(control<QLineEdit>(sheet, "Shortcut"), "/hi ");
    control<QPlainTextEdit>(sheet, "Body")->setPlainText(" Hello\n\nthere");
    product->setCurrentIndex(productRow);
    sheet->confirmButton()->click();
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    const QList<RecordedRequest> posts = f->requestsTo("POST", "/v1/admin/canned");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].json(), body);
    // The first load and the reload after the create, which must have ended by the time the sheet
    // is gone.
    QCOMPARE(f->requestsTo("GET", "/v1/admin/canned").size(), 2);
    QCOMPARE(screen->model().records().last().shortcut, QStringLiteral("/hi "));
}

void TestAdminCanned::failingCreateKeepsSheetAndInput()
{
    AdminCannedView* screen = f->pushScreen<AdminCannedView>();
    screen->plusButton()->click();
    AdminSheet* sheet = screen->sheet();
    QTest::keyClicks(control<QLineEdit>(sheet, "Shortcut"), "hi");
    control<QPlainTextEdit>(sheet, "Body")->setPlainText("Hello");
    // Scripted after the screen has loaded and before the click, so only the create is refused.
    f->server.script("POST", "/v1/admin/canned", failing(400, "Shortcut taken"));
    sheet->confirmButton()->click();
    QTRY_COMPARE(f->session->banner(), QStringLiteral("Shortcut taken"));
    QVERIFY(sheet->isVisible());
    // The button has to be on again after the failure, so that the kept input can be sent once
    // more.
    QVERIFY(sheet->confirmButton()->isEnabled());
    QCOMPARE(control<QLineEdit>(sheet, "Shortcut")->text(), QStringLiteral("hi"));
    QCOMPARE(control<QPlainTextEdit>(sheet, "Body")->toPlainText(), QStringLiteral("Hello"));
}

QTEST_MAIN(TestAdminCanned)
#include "tst_admin_canned.moc"
