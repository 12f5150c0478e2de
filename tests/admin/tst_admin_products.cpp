/*
 * Drives the product list, its create and edit sheets and the greeting-delay parser through mouse
 * clicks, typed keys and button clicks, then checks the outcome from both ends. One end is the
 * server's request log: GET counts on the product path tell how often the list loaded, and POST or
 * PATCH bodies tell what a sheet sent. The other end is what the user would see: the model's rows,
 * the sheet's state and the session banner. Scripted failures and reply delays are set after the
 * list's first load when only a later request should feel them, so their place in a test matters.
 */
#include "AdminFixture.h"
#include "support/ScreenChecks.h"

#include "admin/AdminProductsView.h"
#include "admin/CreateProductSheet.h"
#include "admin/EditProductSheet.h"
#include "admin/GreetingDelay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

// The fixture `f` comes from AdminTest. The exact request counts below hold only if it starts each
// test function and each data row with an empty request log.
class TestAdminProducts : public AdminTest {
    Q_OBJECT
private slots:
    void listLoadsOnEveryShow();
    void failedLoadKeepsList();
    void reloadAfterScreenClosedWritesNothing();
    void createConfirmEnabled_data();
    void createConfirmEnabled();
    void createSendsAndReloads();
    void failingCreateKeepsSheetAndInput();
    void cancelDuringRequestStillReloads();
    void successWithFailedReloadStillCloses();
    void editSends_data();
    void editSends();
    void editFieldsFromRecord();
    void greetingDelay_data();
    void greetingDelay();

private:
    // Gives null when the product has no row or when the click did not bring up an edit sheet, so
    // callers check the result before using it.
    EditProductSheet* openEdit(AdminProductsView* screen, const QString& productId);
};

EditProductSheet* TestAdminProducts::openEdit(AdminProductsView* screen, const QString& productId)
{
    const std::optional<QRect> rect = rowRect(screen, productId);
    if (!rect)
        return nullptr;
    // The click lands near the row's right end, not on its middle. For a row 300 pixels wide
    // starting at 0, right() is 299 and the click goes to x = 295.
    QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {},
                      QPoint(rect->right() - 4, rect->center().y()));
    return qobject_cast<EditProductSheet*>(screen->sheet());
}

void TestAdminProducts::listLoadsOnEveryShow()
{
    // Markup, an ampersand and a line break in one name: the model has to hold the text exactly as
    // the server sent it.
    QJsonObject odd{{"_id", "prod-odd"},
                    {"name", "<b>Bold</b> & Co\nline two"},
                    {"slug", "odd"},
                    {"publicKey", "pk_0123456789abcdef"}};
    // Added before the push, because the load that the push starts has to bring this record
    // already.
    f->server.addProduct(odd);
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    QCOMPARE(screen->title(), QStringLiteral("Products"));
    QCOMPARE(screen->plusButton()->toolTip(), QStringLiteral("New product"));
    // The count and the model are read without waiting, so pushScreen has to return only once the
    // first load has been answered.
    QCOMPARE(f->requestsTo("GET", "/v1/admin/products").size(), 1);
    QCOMPARE(screen->model().rowCount(), f->server.products().size());
    QStringList names;
    for (const Product& p : screen->model().records())
        names << p.name;
    QVERIFY(names.contains(QStringLiteral("<b>Bold</b> & Co\nline two")));
    VERIFY_SCREEN(f->host.get(), f->host->size());
    saveScreenshots(f->host.get(), QStringLiteral("products-list"));

    // Going back and forward shows the same screen object again. The product added in between can
    // reach the model only through a second load.
    f->host->back();
    f->server.addProduct(QJsonObject{{"_id", "prod-new"}, {"name", "New"}, {"slug", "new"}});
    f->host->forward(screen);
    QVERIFY(waitReloaded(screen));
    QCOMPARE(f->requestsTo("GET", "/v1/admin/products").size(), 2);
    // Relies on the server listing a newly added product last.
    QCOMPARE(screen->model().records().last().id, QStringLiteral("prod-new"));
}

void TestAdminProducts::failedLoadKeepsList()
{
    // Scripted before the push, since the push itself starts the load that has to fail.
    f->server.script("GET", "/v1/admin/products", failing(500, "Products are down"));
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    QCOMPARE(f->session->banner(), QStringLiteral("Products are down"));
    QCOMPARE(screen->model().rowCount(), 0);

    // With the script gone the server answers from its own products, so the next show fills the
    // model.
    f->server.clearScripts();
    f->host->back();
    f->host->forward(screen);
    QVERIFY(waitReloaded(screen));
    const int loaded = screen->model().rowCount();
    // Guards the last comparison of this test: with no rows loaded, "the rows were kept" would
    // hold for an emptied list too.
    QVERIFY(loaded > 0);

    // Status and text differ from the first failure, so the banner check below cannot be met by
    // the older message.
    f->server.script("GET", "/v1/admin/products", failing(503, "Still down"));
    f->host->back();
    f->host->forward(screen);
    QVERIFY(waitReloaded(screen));
    QCOMPARE(f->session->banner(), QStringLiteral("Still down"));
    QCOMPARE(screen->model().rowCount(), loaded);
}

void TestAdminProducts::reloadAfterScreenClosedWritesNothing()
{
    // The 200 ms delay leaves time to delete the screen while its load is still under way.
    ScriptedReply slow;
    slow.body = R"({"products":[]})";
    slow.delayMs = 200;
    f->server.script("GET", "/v1/admin/products", slow);
    // Built and pushed by hand: the test needs control back before the reply arrives, while
    // pushScreen is used where the list is already loaded.
    auto* screen = new AdminProductsView(f->session.get());
    f->host->push(screen);
    // Waiting for the request to reach the server makes sure that a load is really pending when
    // the screen is deleted.
    QTRY_COMPARE(f->requestsTo("GET", "/v1/admin/products").size(), 1);
    delete screen;
    QVERIFY(f->answered()); // the slow reply has come and found the screen gone
    QVERIFY(!f->session->banner());
}

void TestAdminProducts::createConfirmEnabled_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("slug empty") << "Shop"
                                << "" << false;
    QTest::newRow("name empty") << ""
                                << "shop" << false;
    // A blank is text like any other: the rule tests for empty fields and does not trim, so one
    // space in each field is enough.
    QTest::newRow("blanks count") << " "
                                  << " " << true;
    QTest::newRow("both filled") << "Shop"
                                 << "shop" << true;
}

void TestAdminProducts::createConfirmEnabled()
{
    QFETCH(QString, name);
    QFETCH(QString, slug);
    QFETCH(bool, enabled);
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    screen->plusButton()->click();
    // The cast gives null for any other kind of sheet, so the check below covers both "no sheet"
    // and "wrong sheet".
    auto* sheet = qobject_cast<CreateProductSheet*>(screen->sheet());
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("New Product"));
    QVERIFY(!sheet->confirmButton()->isEnabled());
    // Typing starts in the first field; Tab goes through the fields, then the buttons ("Create" is
    // not yet available).
    QCOMPARE(sheet->focusWidget(), control<QLineEdit>(sheet, "Name"));
    // Four stops starting at "Name" lead back to "Name" after three Tabs. Once "Create" is enabled
    // it would take a place in this round, so this has to run before anything is typed.
    QCOMPARE(tabStops(sheet->focusWidget(), 4), (QStringList{"Name", "Slug", "Cancel", "Name"}));
    // Typing an empty text sends no keys, so rows with an empty column leave that field untouched.
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), name);
    QTest::keyClicks(control<QLineEdit>(sheet, "Slug"), slug);
    QCOMPARE(sheet->confirmButton()->isEnabled(), enabled);
    // currentDataTag() returns a plain char pointer. Comparing it with a QByteArray compares the
    // characters, where two pointers would compare addresses.
    if (QTest::currentDataTag() == QByteArray("both filled")) {
        VERIFY_SCREEN(sheet, sheet->size());
        saveScreenshots(sheet, QStringLiteral("products-create-sheet"));
    }
}

void TestAdminProducts::createSendsAndReloads()
{
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    screen->plusButton()->click();
    // A QPointer turns null if the sheet is deleted on closing, which keeps the closing check
    // further down valid whether the sheet is hidden or destroyed.
    QPointer<AdminSheet> sheet = screen->sheet();
    // The outer blanks and the ampersand must come through unchanged, both in the request body and
    // in the reloaded list.
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), " Shop & Co ");
    QTest::keyClicks(control<QLineEdit>(sheet, "Slug"), "shop");
    // Created after the push, so the first load is not counted, and before the click, so the
    // signal after the save cannot be missed.
    QSignalSpy reloaded(screen, &AdminListScreen::reloaded);
    // Without a delay the working state could be over before the checks after the click look at
    // it.
    f->server.setReplyDelay(100);
    sheet->confirmButton()->click();
    QVERIFY(sheet->isWorking());
    QVERIFY(!sheet->confirmButton()->isEnabled());
    // Still held back while the list reloads after the request.
    QTRY_COMPARE(f->requestsTo("GET", "/v1/admin/products").size(), 2);
    QVERIFY(!sheet->confirmButton()->isEnabled());
    QTRY_COMPARE(reloaded.count(), 1);
    QTRY_VERIFY(!sheet || !sheet->isVisible());

    const QList<RecordedRequest> posts = f->requestsTo("POST", "/v1/admin/products");
    QCOMPARE(posts.size(), 1);
    // The comparison is between JSON values, so the order of the keys does not matter, but an
    // additional key would fail it.
    QCOMPARE(posts[0].json(), json(R"({"name":" Shop & Co ","slug":"shop"})"));
    QCOMPARE(screen->model().records().last().name, QStringLiteral(" Shop & Co "));
    QVERIFY(!f->session->banner());
}

void TestAdminProducts::failingCreateKeepsSheetAndInput()
{
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    screen->plusButton()->click();
    // A plain pointer is enough here, because the sheet has to survive the failed request.
    AdminSheet* sheet = screen->sheet();
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), "Shop");
    QTest::keyClicks(control<QLineEdit>(sheet, "Slug"), "prod-a-slug");
    // The conflict comes from this script, so the test does not depend on the server checking
    // slugs itself.
    f->server.script("POST", "/v1/admin/products", failing(409, "Slug already in use"));
    sheet->confirmButton()->click();
    QTRY_COMPARE(f->session->banner(), QStringLiteral("Slug already in use"));
    QVERIFY(sheet->isVisible());
    QVERIFY(!sheet->isWorking());
    QVERIFY(sheet->confirmButton()->isEnabled());
    QCOMPARE(control<QLineEdit>(sheet, "Name")->text(), QStringLiteral("Shop"));
    QCOMPARE(control<QLineEdit>(sheet, "Slug")->text(), QStringLiteral("prod-a-slug"));
    // The one GET is the load from the push: a create that failed must not reload the list.
    QCOMPARE(f->requestsTo("GET", "/v1/admin/products").size(), 1);
}

void TestAdminProducts::cancelDuringRequestStillReloads()
{
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    screen->plusButton()->click();
    QPointer<AdminSheet> sheet = screen->sheet();
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), "Later");
    QTest::keyClicks(control<QLineEdit>(sheet, "Slug"), "later");
    // Keeps the POST unanswered while "Cancel" is clicked two lines further down.
    f->server.setReplyDelay(150);
    sheet->confirmButton()->click();
    button(sheet, "Cancel")->click();
    // Checked without waiting: cancelling closes the sheet at once and does not hold it open until
    // the answer comes.
    QVERIFY(!sheet || !sheet->isVisible());
    // The request is not taken back by "Cancel". The server still creates the product, so the list
    // has to reload for it even though the sheet is gone.
    QVERIFY(waitReloaded(screen));
    QCOMPARE(screen->model().records().last().name, QStringLiteral("Later"));
}

void TestAdminProducts::successWithFailedReloadStillCloses()
{
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    screen->plusButton()->click();
    QPointer<AdminSheet> sheet = screen->sheet();
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), "Shop");
    QTest::keyClicks(control<QLineEdit>(sheet, "Slug"), "shop");
    // Set after the push, so the first load succeeds and it is the reload after the create that
    // fails.
    f->server.script("GET", "/v1/admin/products", failing(500, "Reload failed"));
    sheet->confirmButton()->click();
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    // Read without waiting, so the reload's error must already be in the banner when the sheet
    // closes.
    QCOMPARE(f->session->banner(), QStringLiteral("Reload failed"));
    // A failed reload must not make the sheet send the create again, which would add the product
    // twice.
    QCOMPARE(f->requestsTo("POST", "/v1/admin/products").size(), 1);
}

void TestAdminProducts::editSends_data()
{
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<QString>("delayTyped"); // null: left as filled in
    QTest::addColumn<bool>("clearTexts");    // clear header title and accent colour
    QTest::addColumn<bool>("disableGreeting");
    QTest::addColumn<QJsonValue>("body");

    const QJsonObject full{
        {"_id", "prod-w"},
        {"name", "Widgety"},
        {"slug", "w"},
        {"widget", json(R"({"title":"Help","accentColor":"#112233","position":"left",)"
                        R"("greeting":{"enabled":true,"delaySeconds":12,"text":"Hello"}})")}};
    // A copy whose "widget" is replaced as a whole: insert() overwrites the value of an existing
    // key, and `full` stays as it was.
    QJsonObject odd = full;
    odd.insert("widget", json(R"({"position":"bottom"})"));

    // A record without a widget is saved with a complete one: position "right", greeting off,
    // delay 0. Title, accent colour and greeting text are left out, not sent as empty texts.
    QTest::newRow("no widget, saved unchanged")
        << QJsonObject{{"_id", "prod-w"}, {"name", "Bare"}, {"slug", "bare"}} << QString() << false << false
        << json(
               R"({"name":"Bare","widget":{"position":"right","greeting":{"enabled":false,"delaySeconds":0}}})");
    QTest::newRow("full widget, saved unchanged")
        << full << QString() << false << false
        << json(R"({"name":"Widgety","widget":{"title":"Help","accentColor":"#112233","position":"left",)"
                R"("greeting":{"enabled":true,"delaySeconds":12,"text":"Hello"}}})");
    QTest::newRow("cleared texts are left out")
        << full << QString() << true << false
        << json(R"({"name":"Widgety","widget":{"position":"left",)"
                R"("greeting":{"enabled":true,"delaySeconds":12,"text":"Hello"}}})");
    // Turning the greeting off changes "enabled" alone: the delay of 12 and the text "Hello" are
    // still sent, so they are there when it is turned on again.
    QTest::newRow("greeting off keeps its delay and text")
        << full << QString() << false << true
        << json(R"({"name":"Widgety","widget":{"title":"Help","accentColor":"#112233","position":"left",)"
                R"("greeting":{"enabled":false,"delaySeconds":12,"text":"Hello"}}})");
    // "1.5" is no whole number, so 0 goes out, neither the stored 12 nor a rounded 1 or 2.
    QTest::newRow("unreadable delay sends 0")
        << full << "1.5" << false << false
        << json(R"({"name":"Widgety","widget":{"title":"Help","accentColor":"#112233","position":"left",)"
                R"("greeting":{"enabled":true,"delaySeconds":0,"text":"Hello"}}})");
    // "bottom" is no choice the sheet offers, yet saving must not replace it with a default as
    // long as the user picks no position.
    QTest::newRow("unknown position is sent back")
        << odd << QString() << false << false
        << json(
               R"({"name":"Widgety","widget":{"position":"bottom","greeting":{"enabled":false,"delaySeconds":0}}})");
}

void TestAdminProducts::editSends()
{
    QFETCH(QJsonObject, stored);
    QFETCH(QString, delayTyped);
    QFETCH(bool, clearTexts);
    QFETCH(bool, disableGreeting);
    QFETCH(QJsonValue, body);
    f->server.addProduct(stored);
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    QPointer<EditProductSheet> sheet = openEdit(screen, stored["_id"].toString());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Edit Product"));
    QVERIFY(sheet->confirmButton()->isEnabled());
    // Null and empty differ here: a null text leaves the field alone, while an empty one would
    // clear it.
    if (!delayTyped.isNull()) {
        // Keys add to the text already there, so the stored delay has to go before the new one is
        // typed.
        control<QLineEdit>(sheet, "Delay (seconds)")->clear();
        QTest::keyClicks(control<QLineEdit>(sheet, "Delay (seconds)"), delayTyped);
    }
    if (clearTexts) {
        control<QLineEdit>(sheet, "Header title")->clear();
        control<QLineEdit>(sheet, "Accent color")->clear();
    }
    if (disableGreeting) {
        // A click toggles the box, so this turns the greeting off only for a record stored with it
        // on.
        control<QCheckBox>(sheet, "Enabled")->click();
        QVERIFY(!control<QLineEdit>(sheet, "Delay (seconds)")->isEnabled());
        QVERIFY(!control<QPlainTextEdit>(sheet, "Text")->isEnabled());
    }
    if (QTest::currentDataTag() == QByteArray("full widget, saved unchanged")) {
        VERIFY_SCREEN(sheet, sheet->size());
        saveScreenshots(sheet, QStringLiteral("products-edit-sheet"));
    }
    sheet->confirmButton()->click();
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    const QList<RecordedRequest> patches =
        f->requestsTo("PATCH", "/v1/admin/products/" + stored["_id"].toString());
    QCOMPARE(patches.size(), 1);
    // The whole body is compared, so a slug or an empty title slipping into the request would fail
    // the row.
    QCOMPARE(patches[0].json(), body);
}

void TestAdminProducts::editFieldsFromRecord()
{
    // The position is unknown, and the greeting has neither "enabled" nor a delay, so the checks
    // below show what the sheet makes of missing values.
    f->server.addProduct(
        QJsonObject{{"_id", "prod-w"},
                    {"name", "Widgety"},
                    {"slug", "w"},
                    {"widget", json(R"({"position":"sideways","greeting":{"text":"Hi"}})")}});
    AdminProductsView* screen = f->pushScreen<AdminProductsView>();
    EditProductSheet* sheet = openEdit(screen, "prod-w");
    QVERIFY(sheet);
    QCOMPARE(control<QLineEdit>(sheet, "Name")->text(), QStringLiteral("Widgety"));
    QCOMPARE(control<QLineEdit>(sheet, "Header title")->text(), QString());
    // The default title and colour appear as placeholders only. The fields' own texts stay empty,
    // which is why saving leaves these keys out.
    QCOMPARE(control<QLineEdit>(sheet, "Header title")->placeholderText(), QStringLiteral("Chat"));
    QCOMPARE(control<QLineEdit>(sheet, "Accent color")->placeholderText(), QStringLiteral("#c2410c"));
    // An index of -1 means that no row is chosen, so the box does not claim a position the record
    // does not have.
    QCOMPARE(control<QComboBox>(sheet, "Position")->currentIndex(), -1);
    QVERIFY(!control<QCheckBox>(sheet, "Enabled")->isChecked());
    QCOMPARE(control<QLineEdit>(sheet, "Delay (seconds)")->text(), QStringLiteral("0"));
    QCOMPARE(control<QPlainTextEdit>(sheet, "Text")->toPlainText(), QStringLiteral("Hi"));
    QCOMPARE(sheet->focusWidget(), control<QLineEdit>(sheet, "Name"));
    // The three groups' fields start in one column.
    QTRY_VERIFY(sheet->isVisible());
    // Lets pending layout events run first, since positions read earlier could still change.
    QCoreApplication::processEvents();
    // mapTo() expresses each position in the sheet's coordinates, which makes fields with
    // different parents comparable.
    const int column = control<QLineEdit>(sheet, "Name")->mapTo(sheet, QPoint()).x();
    for (const char* field :
         {"Header title", "Accent color", "Position", "Enabled", "Delay (seconds)", "Text"})
        QCOMPARE(control<QWidget>(sheet, field)->mapTo(sheet, QPoint()).x(), column);

    // Choosing a row replaces the unknown position; an empty name holds "Save" back.
    QComboBox* position = control<QComboBox>(sheet, "Position");
    position->setCurrentIndex(1);
    // QComboBox emits activated() for a choice by the user and not for setCurrentIndex(), so the
    // test has to send it itself.
    emit position->activated(1);
    control<QLineEdit>(sheet, "Name")->clear();
    QVERIFY(!sheet->confirmButton()->isEnabled());
    // One blank is enough to enable "Save" again, and it is sent as the name without trimming.
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), " ");
    sheet->confirmButton()->click();
    QTRY_COMPARE(f->requestsTo("PATCH", "/v1/admin/products/prod-w").size(), 1);
    const QJsonObject sent = f->requestsTo("PATCH", "/v1/admin/products/prod-w")[0].json().toObject();
    QCOMPARE(sent["name"].toString(), QStringLiteral(" "));
    QCOMPARE(sent["widget"].toObject()["position"].toString(), QStringLiteral("left"));
}

void TestAdminProducts::greetingDelay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "15" << qint64(15);
    QTest::newRow("plus") << "+7" << qint64(7);
    // A negative number is read as it stands: the parser does not raise it to 0.
    QTest::newRow("minus") << "-3" << qint64(-3);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("letters") << "ten" << qint64(0);
    QTest::newRow("decimal point") << "1.5" << qint64(0);
    QTest::newRow("sign alone") << "-" << qint64(0);
    // Blanks and line breaks are not trimmed away. Around an otherwise good number they make the
    // whole text unreadable, and the result is 0.
    QTest::newRow("leading blank") << " 5" << qint64(0);
    QTest::newRow("trailing blank") << "5 " << qint64(0);
    QTest::newRow("trailing line break") << "5\n" << qint64(0);
    // U+0665 is the Arabic-Indic digit five. It counts as a digit in Unicode, but the parser
    // accepts ASCII digits alone.
    QTest::newRow("other digits") << QString::fromUtf8("\u0665") << qint64(0);
    QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
    // One more than the largest qint64 gives 0: the value neither wraps round to a negative number
    // nor stops at the maximum.
    QTest::newRow("beyond range") << "9223372036854775808" << qint64(0);
}

void TestAdminProducts::greetingDelay()
{
    QFETCH(QString, typed);
    QFETCH(qint64, value);
    QCOMPARE(greetingDelayValue(typed), value);
}

// The widgets need a QApplication, which this macro creates. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAdminProducts)
#include "tst_admin_products.moc"
