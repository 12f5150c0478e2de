/*
 * Drives the agents screen and its create and edit sheet with clicks and keystrokes against the
 * local server, then checks what was shown and which requests the server recorded. A test pushes
 * the screen, which waits for the first list load, opens a sheet by the plus button or a row
 * click, fills it in and confirms. Replies scripted for that first load must be in place before
 * the push. The base class builds a fresh fixture before each test function run and afterwards
 * fails it if a store signal other than the banner's has fired.
 */
#include "AdminFixture.h"
#include "support/ScreenChecks.h"

#include "admin/AdminAgentsView.h"
#include "admin/AgentFormSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

class TestAdminAgents : public AdminTest {
    Q_OBJECT
private slots:
    void listLoadsAndRowOpensEdit();
    void emptyListHasNoPlaceholder();
    void createConfirmEnabled_data();
    void createConfirmEnabled();
    void createSends_data();
    void createSends();
    void failingCreateKeepsEverything();
    void editForm();
    void editSends_data();
    void editSends();
    void passwordClearedWhenSheetCloses();

private:
    AgentFormSheet* openEdit(AdminAgentsView* screen, const QString& agentId);
};

// Clicks the blank middle of the agent's row, between its texts and the capsule.
AgentFormSheet* TestAdminAgents::openEdit(AdminAgentsView* screen, const QString& agentId)
{
    // The rectangle is in viewport coordinates, so the click below goes to the viewport and not to
    // the list itself. It is empty when no record has this id.
    const std::optional<QRect> rect = rowRect(screen, agentId);
    if (!rect)
        return nullptr;
    // The x position comes from the row's width alone: a row 400 wide is clicked at 300. Two
    // pixels above the bottom edge is still inside the row.
    QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {},
                      QPoint(rect->width() * 3 / 4, rect->bottom() - 2));
    // The cast gives null when no sheet opened or when it is of another type, so callers check the
    // result before using it.
    return qobject_cast<AgentFormSheet*>(screen->sheet());
}

void TestAdminAgents::listLoadsAndRowOpensEdit()
{
    // The name holds tags and an entity, so a view that took it for rich text would draw something
    // other than these characters. The agent must be added before the push to be in the first
    // load.
    DevAgent odd;
    odd.id = "agent-odd";
    odd.name = "Dee <i>&amp;</i>";
    odd.email = "dee@example.com";
    odd.role = "admin";
    f->server.addAgent(odd);
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    QCOMPARE(screen->title(), QStringLiteral("Agents"));
    QCOMPARE(screen->plusButton()->toolTip(), QStringLiteral("New agent"));
    QCOMPARE(screen->model().rowCount(), f->server.agents().size());
    // Exactly one list request: pushing the screen must not load twice.
    QCOMPARE(f->requestsTo("GET", "/v1/admin/agents").size(), 1);
    QCOMPARE(screen->listView()->selectionMode(), QAbstractItemView::NoSelection);
    VERIFY_SCREEN(f->host.get(), f->host->size());
    saveScreenshots(f->host.get(), QStringLiteral("agents-list"));

    AgentFormSheet* sheet = openEdit(screen, "agent-odd");
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Edit Agent"));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
}

void TestAdminAgents::emptyListHasNoPlaceholder()
{
    // The scripted reply stands in for the server's own agents, which would otherwise fill the
    // list.
    ScriptedReply none;
    none.body = R"({"agents":[]})";
    f->server.script("GET", "/v1/admin/agents", none);
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    QCOMPARE(screen->model().rowCount(), 0);
    // Looks only below the screen, so the host's header label, which is visible, doesn't count.
    for (QLabel* label : screen->findChildren<QLabel*>())
        QVERIFY(!label->isVisible());
}

void TestAdminAgents::createConfirmEnabled_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    // The first three rows leave out one field at a time, so each field is shown to be required by
    // itself.
    QTest::newRow("password empty") << "Cy"
                                    << "cy@example.com"
                                    << "" << false;
    QTest::newRow("email empty") << "Cy"
                                 << ""
                                 << "pw" << false;
    QTest::newRow("name empty") << ""
                                << "cy@example.com"
                                << "pw" << false;
    // A single blank is enough to enable the button: the rule is "not empty", with no trimming.
    QTest::newRow("one blank each") << " "
                                    << " "
                                    << " " << true;
    QTest::newRow("no e-mail form check") << "Cy"
                                          << "not an address"
                                          << "pw" << true;
}

void TestAdminAgents::createConfirmEnabled()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    screen->plusButton()->click();
    auto* sheet = qobject_cast<AgentFormSheet*>(screen->sheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("New Agent"));
    QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Create"));
    QVERIFY(!sheet->confirmButton()->isEnabled());
    QCOMPARE(sheet->focusWidget(), control<QLineEdit>(sheet, "Name"));
    // The walk starts at the focused name field and counts it as the first stop, so the fifth is
    // the first product's check box.
    QCOMPARE(tabStops(sheet->focusWidget(), 5),
             (QStringList{"Name", "Email", "Password", "Role", "Acme Shop"}));
    // Typing an empty string sends no keys, so the rows with an empty field leave it as the sheet
    // opened it.
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), name);
    QTest::keyClicks(control<QLineEdit>(sheet, "Email"), email);
    QTest::keyClicks(control<QLineEdit>(sheet, "Password"), password);
    QCOMPARE(sheet->confirmButton()->isEnabled(), enabled);
    // One row is enough for the pictures. The QByteArray makes this a comparison of text, not of
    // two char pointers.
    if (QTest::currentDataTag() == QByteArray("no e-mail form check")) {
        VERIFY_SCREEN(sheet, sheet->size());
        saveScreenshots(sheet, QStringLiteral("agents-create-sheet"));
    }
}

void TestAdminAgents::createSends_data()
{
    QTest::addColumn<QStringList>("toggles"); // product names clicked, in order
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QJsonValue>("body");
    QTest::newRow("defaults") << QStringList() << false
                              << json(R"({"name":" Cy ","email":"cy@example.com","password":" pw ",)"
                                      R"("role":"agent","productIds":[]})");
    // Beta goes on, Acme goes on, then Beta goes off and on again, so both end up selected. The
    // blanks around the name and the password are expected in the body as typed.
    QTest::newRow("admin with products")
        << QStringList{"Beta Docs", "Acme Shop", "Beta Docs", "Beta Docs"} << true
        << json(R"({"name":" Cy ","email":"cy@example.com","password":" pw ",)"
                R"("role":"admin","productIds":["prod-a","prod-b"]})");
}

void TestAdminAgents::createSends()
{
    QFETCH(QStringList, toggles);
    QFETCH(bool, admin);
    QFETCH(QJsonValue, body);
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    screen->plusButton()->click();
    // A successful create may delete the sheet while the test waits. The guarded pointer then
    // turns null, which the wait below accepts just like a hidden sheet.
    QPointer<AdminSheet> sheet = screen->sheet();
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), " Cy ");
    QTest::keyClicks(control<QLineEdit>(sheet, "Email"), "cy@example.com");
    QTest::keyClicks(control<QLineEdit>(sheet, "Password"), " pw ");
    for (const QString& product : toggles)
        control<QCheckBox>(sheet, product)->click();
    if (admin)
        control<QComboBox>(sheet, "Role")->setCurrentIndex(1);
    sheet->confirmButton()->click();
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    const QList<RecordedRequest> posts = f->requestsTo("POST", "/v1/admin/agents");
    QCOMPARE(posts.size(), 1);
    QJsonObject sent = posts[0].json().toObject();
    QStringList ids;
    // JSON arrays compare element by element, so the ids are sorted and put back before the whole
    // body is compared. For the toggles above, either order ends as prod-a, prod-b.
    for (const QJsonValue& id : sent["productIds"].toArray())
        ids << id.toString();
    ids.sort(); // the selection's order carries no meaning
    sent["productIds"] = QJsonArray::fromStringList(ids);
    QCOMPARE(QJsonValue(sent), body);
    // The first load and one reload after the create. Nothing waits between the sheet going away
    // and these two checks, so they hold only if the reload has ended by then.
    QCOMPARE(f->requestsTo("GET", "/v1/admin/agents").size(), 2);
    QCOMPARE(screen->model().records().last().email, QStringLiteral("cy@example.com"));
}

void TestAdminAgents::failingCreateKeepsEverything()
{
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    screen->plusButton()->click();
    AdminSheet* sheet = screen->sheet();
    QTest::keyClicks(control<QLineEdit>(sheet, "Name"), "Bo again");
    // No scripted reply is needed: the address belongs to the fixture agent, so the server itself
    // refuses the create.
    QTest::keyClicks(control<QLineEdit>(sheet, "Email"), DevServer::fixtureAgentEmail);
    QTest::keyClicks(control<QLineEdit>(sheet, "Password"), "s3cret");
    control<QCheckBox>(sheet, "Acme Shop")->click();
    sheet->confirmButton()->click();
    // The reply arrives through the event loop, so the banner is polled for. Once it shows, the
    // sheet must already be usable again.
    QTRY_COMPARE(f->session->banner(), QStringLiteral("Email already in use"));
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->confirmButton()->isEnabled());
    QCOMPARE(control<QLineEdit>(sheet, "Name")->text(), QStringLiteral("Bo again"));
    QCOMPARE(control<QLineEdit>(sheet, "Password")->text(), QStringLiteral("s3cret"));
    QVERIFY(control<QCheckBox>(sheet, "Acme Shop")->isChecked());
    // Still only the first load: a refused create doesn't reload the list.
    QCOMPARE(f->requestsTo("GET", "/v1/admin/agents").size(), 1);
}

void TestAdminAgents::editForm()
{
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    AgentFormSheet* sheet = openEdit(screen, DevServer::fixtureAgentId);
    QVERIFY(sheet);
    QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Save"));
    // Unlike in the create sheet, confirming is possible at once, since the password may stay
    // empty.
    QVERIFY(sheet->confirmButton()->isEnabled());
    // The lookup gives null when no line edit has that name, which is how the test sees that name
    // and e-mail can't be edited.
    QVERIFY(!control<QLineEdit>(sheet, "Name"));
    QVERIFY(!control<QLineEdit>(sheet, "Email"));
    QStringList values;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        values << label->text();
    QVERIFY(values.contains(QString::fromLatin1(DevServer::fixtureAgentEmail)));
    QVERIFY(control<QLineEdit>(sheet, "New password (optional)"));
    QCOMPARE(control<QComboBox>(sheet, "Role")->currentText(), QStringLiteral("Agent"));
    // The name and e-mail are read-only values: the sheet opens on the password.
    QCOMPARE(sheet->focusWidget(), control<QLineEdit>(sheet, "New password (optional)"));
    VERIFY_SCREEN(sheet, sheet->size());
    saveScreenshots(sheet, QStringLiteral("agents-edit-sheet"));
}

void TestAdminAgents::editSends_data()
{
    QTest::addColumn<QJsonValue>("productIds"); // undefined: the record has none
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QJsonValue>("body");
    // Undefined marks a record without the key at all, which is a different case from an empty
    // array.
    const QJsonValue absent(QJsonValue::Undefined);
    QTest::newRow("unchanged") << json(R"(["prod-a"])") << QStringList() << ""
                               << json(R"({"productIds":["prod-a"],"role":"agent"})");
    // A record without a list still sends productIds, as an empty array.
    QTest::newRow("no product list") << absent << QStringList() << ""
                                     << json(R"({"productIds":[],"role":"agent"})");
    // prod-x has no check box yet must survive the edit. Acme starts checked, goes off and comes
    // back on, and the order is compared as it stands, unlike in createSends.
    QTest::newRow("unknown product kept, toggle off and on")
        << json(R"(["prod-x","prod-a"])") << QStringList{"Acme Shop", "Acme Shop"} << ""
        << json(R"({"productIds":["prod-x","prod-a"],"role":"agent"})");
    // The duplicate is dropped even though nothing was clicked.
    QTest::newRow("product listed twice") << json(R"(["prod-a","prod-a"])") << QStringList() << ""
                                          << json(R"({"productIds":["prod-a"],"role":"agent"})");
    // The password key is in the body only when something was typed; the rows above expect it to
    // be missing.
    QTest::newRow("new password") << json(R"([])") << QStringList() << "n3w pass"
                                  << json(R"({"productIds":[],"role":"agent","password":"n3w pass"})");
}

void TestAdminAgents::editSends()
{
    QFETCH(QJsonValue, productIds);
    QFETCH(QStringList, toggles);
    QFETCH(QString, password);
    QFETCH(QJsonValue, body);
    ScriptedReply list;
    QJsonObject record{{"_id", "agent-ed"}, {"name", "Ed"}, {"email", "ed@example.com"}, {"role", "agent"}};
    if (!productIds.isUndefined())
        record.insert("productIds", productIds);
    list.body = QJsonDocument(QJsonObject{{"agents", QJsonArray{record}}}).toJson(QJsonDocument::Compact);
    f->server.script("GET", "/v1/admin/agents", list);
    ScriptedReply ok;
    ok.body = "{}";
    // The PATCH is scripted too, so its answer doesn't depend on the agents the server itself
    // holds.
    f->server.script("PATCH", "/v1/admin/agents/agent-ed", ok);

    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    QPointer<AgentFormSheet> sheet = openEdit(screen, "agent-ed");
    QVERIFY(sheet);
    // Only Acme's box may be checked, and only if the record lists prod-a. An undefined value
    // converts to an empty array, so without a list every box must be clear.
    for (QCheckBox* toggle : sheet->findChildren<QCheckBox*>())
        QCOMPARE(toggle->isChecked(), productIds.toArray().contains(QJsonValue(QStringLiteral("prod-a"))) &&
                                          toggle->accessibleName() == u"Acme Shop");
    for (const QString& product : toggles)
        control<QCheckBox>(sheet, product)->click();
    QTest::keyClicks(control<QLineEdit>(sheet, "New password (optional)"), password);
    sheet->confirmButton()->click();
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    const QList<RecordedRequest> patches = f->requestsTo("PATCH", "/v1/admin/agents/agent-ed");
    QCOMPARE(patches.size(), 1);
    // Key order doesn't matter in this comparison, but an extra or missing key, or another order
    // of product ids, fails it.
    QCOMPARE(patches[0].json(), body);
}

void TestAdminAgents::passwordClearedWhenSheetCloses()
{
    AdminAgentsView* screen = f->pushScreen<AdminAgentsView>();
    screen->plusButton()->click();
    AdminSheet* sheet = screen->sheet();
    QLineEdit* password = control<QLineEdit>(sheet, "Password");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, "s3cret");
    QSignalSpy gone(sheet, &QObject::destroyed);
    button(sheet, "Cancel")->click();
    // Read straight after the click, while the field still exists: the text must be cleared on
    // closing and not merely vanish with the widget. The sheet's deletion is expected later, in
    // the event loop that the next wait runs.
    QCOMPARE(password->text(), QString());
    QVERIFY(gone.wait(1000));
    QVERIFY(!screen->sheet());
}

QTEST_MAIN(TestAdminAgents)
#include "tst_admin_agents.moc"
