/*
 * Drives the settings sheet's widgets against a local server and checks what they show, what they
 * send and when the sheet goes away. Each test that needs a session takes it from its own
 * AppFixture and builds the view on it, directly or through a MainWindow. Changes to an agent are
 * made on the server, either before sign-in or followed by an identity reload, so that they reach
 * the view through the session. Widgets are looked up by title, text or accessible name, so
 * rewording one breaks its lookup. Server answers and deferred deletion need the event loop, hence
 * the waiting checks.
 */
#include "AppFixture.h"
#include "app/LoginView.h"
#include "app/MainSplitView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsView.h"
#include "app/TellwickApp.h"
#include "server/Detached.h"
#include "support/ScreenChecks.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

// The settings sheet against the local server: the rows it derives from the agent, the
// notification picker, sign-out and the admin links.
class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mutedLine_data();
    void mutedLine();
    void serverText_data();
    void serverText();
    void withoutAgentTheServerRow();
    void accountRows();
    void pickerShowsTheStoreUntilTheAnswer();
    void choosingTheCurrentModeStillSends();
    void signOutClosesAndShowsAnEmptySignIn();
    void adminLinksPushFreshScreens();
    void adminLinksFollowAPaletteSwitch();
    void screenshots();
};

namespace {

// Finds hidden sections as well, which lets a test tell a hidden section from a missing one.
// Callers dereference the result, so the title must exist in the view.
QGroupBox* section(SettingsView* view, const QString& title)
{
    for (QGroupBox* box : view->findChildren<QGroupBox*>()) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

// Matches the accessible name and not the text on the button. Returns the first match, or null.
QPushButton* button(QWidget* view, const QString& name)
{
    for (QPushButton* b : view->findChildren<QPushButton*>()) {
        if (b->accessibleName() == name)
            return b;
    }
    return nullptr;
}

// findChildren() also returns hidden labels, so visibility is checked here. A label counts as
// visible only when its ancestors are shown too: call show() on the view first. The text must
// match exactly.
QList<QLabel*> visibleLabels(QWidget* view, const QString& text)
{
    QList<QLabel*> shown;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisible())
            shown.append(label);
    }
    return shown;
}

bool showsLabel(QWidget* view, const QString& text)
{
    return !visibleLabels(view, text).isEmpty();
}

// Takes a copy of the agent stored under this id, which must exist, changes two fields and puts it
// back under the same id. Call it before signing in, so that the session's first load already
// brings the new values.
void setAgent(DevServer& server, const QString& id, std::optional<QString> notifyMode,
              std::optional<QStringList> muted)
{
    DevAgent agent = *server.agent(id);
    agent.notifyMode = std::move(notifyMode);
    agent.mutedConversationIds = std::move(muted);
    server.addAgent(agent);
}

} // namespace

void TestSettingsView::initTestCase()
{
    configureApplication();
}

void TestSettingsView::mutedLine_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("line");
    // The explicit qsizetype is needed because Qt Test requires the value's type to match the
    // column's, and a bare 0 is an int. No muted conversations give an empty line, not "0 muted
    // conversations".
    QTest::newRow("none") << qsizetype(0) << "";
    QTest::newRow("one") << qsizetype(1) << "1 muted conversation";
    QTest::newRow("two") << qsizetype(2) << "2 muted conversations";
    QTest::newRow("five") << qsizetype(5) << "5 muted conversations";
}

void TestSettingsView::mutedLine()
{
    QFETCH(qsizetype, count);
    QFETCH(QString, line);
    QCOMPARE(SettingsView::mutedLine(count), line);
}

void TestSettingsView::serverText_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    // Scheme, port, path and query are dropped.
    QTest::newRow("host only") << "https://chat.example.com:8443/api?x=1"
                               << "chat.example.com";
    // Without "//" the URL has no host and foo is its path, so the whole text is shown in place of
    // an empty row.
    QTest::newRow("no host") << "https:foo"
                             << "https:foo";
}

void TestSettingsView::serverText()
{
    QFETCH(QString, url);
    QFETCH(QString, text);
    QCOMPARE(SettingsView::serverText(QUrl(url)), text);
}

// Signed out (the sheet the sign-in screen opens) there is no account, only the server.
void TestSettingsView::withoutAgentTheServerRow()
{
    AppFixture f;
    auto session = f.make();
    SettingsView view(session.get(), nullptr);
    view.show();
    QVERIFY(showsLabel(&view, QStringLiteral("Settings")));
    QVERIFY(button(&view, QStringLiteral("Done"))->isVisible());
    // The sections are built even without an agent and merely hidden, so section() still finds
    // them.
    for (const char* title : {"Notifications", "Account", "Admin"})
        QVERIFY(!section(&view, QString::fromLatin1(title))->isVisible());
    const QList<QLabel*> server = visibleLabels(&view, QStringLiteral("Server"));
    const QList<QLabel*> host = visibleLabels(&view, QStringLiteral("127.0.0.1"));
    QCOMPARE(server.size(), 1);
    QCOMPARE(host.size(), 1);
    const QList<QLabel*> title = visibleLabels(&view, QStringLiteral("Settings"));
    // A label's own y() is relative to its parent, so both positions are mapped into the view
    // before they are compared.
    QVERIFY(title.first()->mapTo(&view, QPoint()).y() < server.first()->mapTo(&view, QPoint()).y());
    QCOMPARE(server.first()->foregroundRole(), QPalette::PlaceholderText);
    QCOMPARE(host.first()->foregroundRole(), QPalette::PlaceholderText);
    QVERIFY(view.minimumWidth() >= 460 && view.minimumHeight() >= 420);
}

void TestSettingsView::accountRows()
{
    AppFixture f;
    // One muted id leads to the singular line checked below, and "loud" is no mode the client
    // knows.
    setAgent(f.server, QString::fromLatin1(DevServer::fixtureAgentId), QStringLiteral("loud"),
             QStringList{QStringLiteral("conv-open")});
    auto session = f.signedIn(QString::fromLatin1(DevServer::fixtureAgentId));
    SettingsView view(session.get(), nullptr);
    view.show();
    const Agent agent = *session->agent();
    QVERIFY(showsLabel(&view, agent.name));
    QVERIFY(showsLabel(&view, agent.email));
    QVERIFY(showsLabel(&view, QStringLiteral("agent")));
    // The server row sits in the account section, once.
    QCOMPARE(visibleLabels(&view, QStringLiteral("127.0.0.1")).size(), 1);
    QVERIFY(
        section(&view, QStringLiteral("Account"))->isAncestorOf(visibleLabels(&view, u"Server"_qs).first()));
    QVERIFY(showsLabel(&view, QStringLiteral("1 muted conversation")));
    // An unknown mode reads as absent: "Everything".
    QCOMPARE(view.findChild<QComboBox*>()->currentText(), QStringLiteral("Everything"));
    QVERIFY(!section(&view, QStringLiteral("Admin"))->isVisible());
    // Server texts are never read as markup.
    for (QLabel* label : view.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestSettingsView::pickerShowsTheStoreUntilTheAnswer()
{
    AppFixture f;
    auto session = f.signedIn();
    SettingsView view(session.get(), nullptr);
    view.show();
    QComboBox* picker = view.findChild<QComboBox*>();
    QCOMPARE(picker->count(), 3);
    QCOMPARE(picker->itemText(1), QStringLiteral("Mine and unassigned"));
    // The delay keeps the answer back long enough to see the picker while the request is still
    // open.
    f.server.setReplyDelay(100);
    // Setting the index does not emit activated(), which Qt reserves for a user's choice. Both
    // steps together imitate a pick.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    // The picker is already back on the stored mode when the signal returns. It moves to the new
    // mode only after the server has accepted it.
    QCOMPARE(picker->currentText(), QStringLiteral("Everything"));
    QTRY_COMPARE(picker->currentText(), QStringLiteral("Mentions only"));
    QCOMPARE(session->agent()->notifyMode, std::optional(NotifyMode::Mentions));

    // A failure leaves the picker where it was and goes to the banner.
    f.server.setReplyDelay(0);
    f.server.script("PATCH", QStringLiteral("/v1/agent/me/preferences"),
                    failing(500, QStringLiteral("Down")));
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QTRY_COMPARE(session->banner(), std::optional(QStringLiteral("Down")));
    QCOMPARE(picker->currentText(), QStringLiteral("Mentions only"));
}

void TestSettingsView::choosingTheCurrentModeStillSends()
{
    AppFixture f;
    auto session = f.signedIn();
    SettingsView view(session.get(), nullptr);
    view.show();
    QComboBox* picker = view.findChild<QComboBox*>();
    // The index does not change, so a view listening for index changes would send nothing.
    // activated() fires even when the user picks the current entry again.
    emit picker->activated(picker->currentIndex());
    QTRY_COMPARE(f.requestCount(QStringLiteral("/v1/agent/me/preferences")), 1);
    QCOMPARE(f.server.lastRequest()->body, QByteArray(R"({"notifyMode":"all"})"));
}

void TestSettingsView::signOutClosesAndShowsAnEmptySignIn()
{
    AppFixture f;
    auto session = f.signedIn();
    MainWindow window(session.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.rootView()->mainView()->openSettings();
    // QPointer turns null when the widget is destroyed, so the end of the test can check for
    // deletion without touching a dead object.
    QPointer<SettingsView> sheet = window.rootView()->mainView()->settingsSheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QPointer<MainSplitView> main = window.rootView()->mainView();

    QTest::mouseClick(button(sheet, QStringLiteral("Sign Out")), Qt::LeftButton);
    // Token, agent and sign-in screen are checked without waiting: they must have changed by the
    // time the click returns. The old sheet and main view may be deleted a little later, from the
    // event loop.
    QVERIFY(!session->token());
    QVERIFY(!session->agent());
    QVERIFY(window.rootView()->loginView());
    QVERIFY(window.rootView()->loginView()->email().isEmpty());
    QTRY_VERIFY(!sheet);
    QTRY_VERIFY(!main);
}

void TestSettingsView::adminLinksPushFreshScreens()
{
    AppFixture f;
    auto session = f.signedIn();
    SettingsView view(session.get(), nullptr);
    view.show();
    QVERIFY(section(&view, QStringLiteral("Admin"))->isVisible());
    QStackedWidget* stack = view.navigationStack();
    for (const char* link : {"Products", "Agents", "Canned Responses"}) {
        QTest::mouseClick(button(&view, QString::fromLatin1(link)), Qt::LeftButton);
        // The root page plus the pushed one. The count must be 2 on every pass, so a page left
        // over from an earlier link would show up here.
        QCOMPARE(stack->count(), 2);
        QPointer<QWidget> page = stack->currentWidget();
        QVERIFY(showsLabel(page, QString::fromLatin1(link)));
        view.popToRoot();
        QCOMPARE(stack->currentIndex(), 0);
        // Waiting for the popped page to be destroyed shows that the next visit cannot reuse it.
        QTRY_VERIFY(!page);
    }
    // An identity reload that takes the role away hides the section while the sheet is open.
    DevAgent admin = *f.server.agent(QString::fromLatin1(DevServer::fixtureAdminId));
    admin.role = QStringLiteral("agent");
    f.server.addAgent(admin);
    // The reload is started without being awaited; the check below runs the event loop until its
    // effect shows.
    detached(session->loadIdentity());
    QTRY_VERIFY(!section(&view, QStringLiteral("Admin"))->isVisible());
}

// The desktop switches between light and dark while the sheet is open.
void TestSettingsView::adminLinksFollowAPaletteSwitch()
{
    AppFixture f;
    auto session = f.signedIn();
    SettingsView view(session.get(), nullptr);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The palette belongs to the whole application. It is put back before any check on the
    // picture, since a failing check leaves the function at once and later tests would then run
    // dark.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Theme::tinted(darkPalette()));
    // Lets pending events from the palette change be handled before the button is drawn.
    QCoreApplication::processEvents();
    const QImage picture = button(&view, QStringLiteral("Products"))->grab().toImage();
    QApplication::setPalette(before);
    QVERIFY(drawnDark(picture));
    // A dark picture alone is not enough: text that kept its dark colour would pass that check
    // too. The lightest grey, on a scale of 0 to 255, must therefore be above 160.
    int lightest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            lightest = qMax(lightest, qGray(picture.pixel(x, y)));
    }
    QVERIFY2(lightest > 160, qPrintable(QString::number(lightest))); // its text in the dark scheme's colour
}

void TestSettingsView::screenshots()
{
    AppFixture f;
    // Two muted ids put the plural line, "2 muted conversations", in the picture.
    setAgent(f.server, QString::fromLatin1(DevServer::fixtureAdminId), QStringLiteral("mine"),
             QStringList{QStringLiteral("conv-open"), QStringLiteral("conv-mine")});
    auto session = f.signedIn();
    MainWindow window(session.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.rootView()->mainView()->openSettings();
    SettingsView* sheet = window.rootView()->mainView()->settingsSheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    VERIFY_SCREEN(sheet, sheet->size());
    saveScreenshots(sheet, QStringLiteral("settings"));
    QTest::mouseClick(button(sheet, QStringLiteral("Products")), Qt::LeftButton);
    // The pushed screen loads its list when shown; picture it loaded.
    QTRY_VERIFY(std::ranges::any_of(sheet->findChildren<QListView*>(), [](const QListView* list) {
        return list->isVisible() && list->model() && list->model()->rowCount() > 0;
    }));
    VERIFY_SCREEN(sheet, sheet->size());
    saveScreenshots(sheet, QStringLiteral("settings-admin-page"));

    // The sheet the sign-in screen opens.
    session->logout();
    QTRY_VERIFY(window.rootView()->loginView());
    for (QAbstractButton* b : window.rootView()->loginView()->findChildren<QAbstractButton*>()) {
        // Compares the text on the button, unlike button(), and looks at every kind of button, not
        // just QPushButton.
        if (b->text() == u"Server Settings")
            QTest::mouseClick(b, Qt::LeftButton);
    }
    SettingsView* signedOut = window.rootView()->loginView()->settingsSheet();
    QVERIFY(QTest::qWaitForWindowExposed(signedOut));
    saveScreenshots(signedOut, QStringLiteral("settings-signed-out"));
}

QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
