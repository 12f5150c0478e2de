/*
 * Runs the sign-in screen against the local server, either as a LoginView alone or inside a
 * MainWindow where the change of screens matters. Text goes in through type(), an attempt starts
 * with Return in the password field or a click on the button, and the result is read from
 * isWorking(), errorText() and the request count. Each test builds its own AppFixture before the
 * session and the view, so counts start at zero and the view is destroyed before what it uses.
 * Scripted delays hold an attempt open where a test has to act during it.
 */
#include "AppFixture.h"
#include "support/ScreenChecks.h"
#include "app/LoginControls.h"
#include "app/LoginView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsView.h"
#include "app/TellwickApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

// The sign-in screen against the local server: success, each failure text, one sign-in at a time,
// and a fresh screen after signing out.
class TestLoginView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void enabledRuleTakesTextsAsTyped_data();
    void enabledRuleTakesTextsAsTyped();
    void signInReplacesTheScreen();
    void failureShowsItsText_data();
    void failureShowsItsText();
    void returnTwiceStartsOneSignIn();
    void returnInEmailFieldDoesNothing();
    void serverSettingsOpensDuringSignIn();
    void signOutGivesAnEmptyScreen();
    void screenshots();
};

namespace {

// Looks the field up by its object name and gives null if there is none, so renaming the objects
// in the view breaks these tests.
LoginField* field(LoginView* view, const char* name)
{
    return view->findChild<LoginField*>(QString::fromLatin1(name));
}

// setText() replaces what is there, so a second call corrects an earlier attempt and does not add
// to it.
void type(LoginView* view, const QString& email, const QString& password)
{
    field(view, "email")->setText(email);
    field(view, "password")->setText(password);
}

// Finds the label through the text it shows, so it also proves that the error is really on the
// screen. Null when there is no error or no label carries it.
QLabel* errorLabel(LoginView* view)
{
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (view->errorText() && label->text() == *view->errorText())
            return label;
    }
    return nullptr;
}

} // namespace

void TestLoginView::initTestCase()
{
    // Runs once before the tests, so the views are built with the application's own settings in
    // place.
    configureApplication();
}

void TestLoginView::enabledRuleTakesTextsAsTyped_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("no password") << "bo@example.com"
                                 << "" << false;
    QTest::newRow("no email") << ""
                              << "secret" << false;
    // Three spaces count as an e-mail: the rule asks for text that is not empty and does not trim
    // it.
    QTest::newRow("spaces count") << "   "
                                  << "secret" << true;
}

void TestLoginView::enabledRuleTakesTextsAsTyped()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    AppFixture f;
    auto session = f.make();
    LoginView view(session.get());
    type(&view, email, password);
    QCOMPARE(view.findChild<SignInButton*>()->isEnabled(), enabled);
    // Return has to obey the same rule as the button: in the rows where the button is disabled, no
    // attempt starts.
    QTest::keyClick(field(&view, "password"), Qt::Key_Return);
    QCOMPARE(view.isWorking(), enabled);
    // Waits for the answer before the count is read. Where nothing was started this passes at
    // once.
    QTRY_VERIFY(!view.isWorking());
    // Spaces are sent as typed: the server sees the e-mail unchanged.
    if (enabled)
        QCOMPARE(f.requestCount(QStringLiteral("/v1/agent/login")), 1);
}

void TestLoginView::signInReplacesTheScreen()
{
    AppFixture f;
    auto session = f.make();
    MainWindow window(session.get());
    window.show();
    // A QPointer, because the view is deleted after a successful sign-in and the test waits for
    // exactly that.
    QPointer<LoginView> login = window.rootView()->loginView();
    QVERIFY(login);
    type(login, QString::fromLatin1(DevServer::fixtureAgentEmail),
         QString::fromLatin1(DevServer::fixtureAgentPassword));
    QTest::mouseClick(login->findChild<SignInButton*>(), Qt::LeftButton);
    QVERIFY(login->isWorking());
    QTRY_VERIFY(window.rootView()->mainView());
    QTRY_VERIFY(!login);
    QCOMPARE(session->token(), f.tokens.values.value(QStringLiteral("agentToken")));
    // The token and the agent are checked apart, since the agent may arrive later than the main
    // view.
    QTRY_VERIFY(session->agent().has_value());
}

void TestLoginView::failureShowsItsText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong password") << "password"
                                    << "Invalid email or password";
    QTest::newRow("server error") << "500"
                                  << "Database unavailable";
    QTest::newRow("refused") << "refused"
                             << "Network error: ";
}

void TestLoginView::failureShowsItsText()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    AppFixture f;
    QUrl baseURL;
    if (kind == u"refused") {
        // Listening without a port number lets the system choose a free one. The probe closes at
        // the end of this block, so connecting to that port afterwards is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        baseURL = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    }
    if (kind == u"500")
        f.server.script("POST", QStringLiteral("/v1/agent/login"), failing(500, expected));
    auto session = f.make(baseURL);
    LoginView view(session.get());
    view.show();
    type(&view, QString::fromLatin1(DevServer::fixtureAgentEmail), QStringLiteral("wrong"));
    QTest::keyClick(field(&view, "password"), Qt::Key_Return);
    QTRY_VERIFY(!view.isWorking());
    QVERIFY(view.errorText());
    // The wording for a wrong password comes from the server, so this row asks only for some text.
    // The others compare the beginning, because what follows "Network error: " depends on the
    // system.
    if (kind == u"password")
        QVERIFY2(!view.errorText()->isEmpty(), "the server's own text");
    else
        QVERIFY2(view.errorText()->startsWith(expected), qPrintable(*view.errorText()));
    QVERIFY(errorLabel(&view) && errorLabel(&view)->isVisible());
    // As plain text, markup in a server's message is shown as characters and not rendered.
    QCOMPARE(errorLabel(&view)->textFormat(), Qt::PlainText);
    // The texts stay for a correction, the button is enabled again, nothing goes to the banner.
    QCOMPARE(view.email(), QString::fromLatin1(DevServer::fixtureAgentEmail));
    QVERIFY(view.findChild<SignInButton*>()->isEnabled());
    QVERIFY(!session->banner());

    // A second attempt clears the text first.
    QTest::keyClick(field(&view, "password"), Qt::Key_Return);
    // Read directly after the key press: the old text must go when the attempt starts, not when
    // its answer arrives.
    QVERIFY(!view.errorText());
    QTRY_VERIFY(view.errorText());
}

void TestLoginView::returnTwiceStartsOneSignIn()
{
    AppFixture f;
    // The 150 ms keep the first attempt open while the second Return and the click arrive.
    f.server.script("POST", QStringLiteral("/v1/agent/login"), failing(401, QStringLiteral("Nope"), 150));
    auto session = f.make();
    LoginView view(session.get());
    view.show();
    type(&view, QStringLiteral("bo@example.com"), QStringLiteral("x"));
    QTest::keyClick(field(&view, "password"), Qt::Key_Return);
    QTest::keyClick(field(&view, "password"), Qt::Key_Return);
    QTest::mouseClick(view.findChild<SignInButton*>(), Qt::LeftButton);
    QTRY_COMPARE(view.errorText(), std::optional(QStringLiteral("Nope")));
    // Counted after the answer, so a second request started in the meantime would show up here.
    QCOMPARE(f.requestCount(QStringLiteral("/v1/agent/login")), 1);
}

void TestLoginView::returnInEmailFieldDoesNothing()
{
    AppFixture f;
    auto session = f.make();
    LoginView view(session.get());
    type(&view, QStringLiteral("bo@example.com"), QStringLiteral("x"));
    // Both fields are filled, so the attempt would be allowed. It is the field that makes Return
    // do nothing here.
    QTest::keyClick(field(&view, "email"), Qt::Key_Return);
    QVERIFY(!view.isWorking());
    QCOMPARE(f.requestCount(QStringLiteral("/v1/agent/login")), 0);
}

void TestLoginView::serverSettingsOpensDuringSignIn()
{
    AppFixture f;
    // Long enough for the settings sheet to be opened while the sign-in is still waiting.
    f.server.script("POST", QStringLiteral("/v1/agent/login"), failing(401, QStringLiteral("Nope"), 300));
    auto session = f.make();
    LoginView view(session.get());
    view.show();
    type(&view, QStringLiteral("bo@example.com"), QStringLiteral("x"));
    QTest::keyClick(field(&view, "password"), Qt::Key_Return);
    QAbstractButton* serverSettings = nullptr;
    // Searches by the visible text and stays null when no button has it, which the check below
    // catches.
    for (QAbstractButton* b : view.findChildren<QAbstractButton*>())
        serverSettings = b->text() == u"Server Settings" ? b : serverSettings;
    QVERIFY(serverSettings && serverSettings->isEnabled());
    QTest::mouseClick(serverSettings, Qt::LeftButton);
    QVERIFY(view.settingsSheet());
    QTRY_VERIFY(view.settingsSheet()->isVisible());
    QCOMPARE(view.settingsSheet()->windowModality(), Qt::WindowModal);
    // Lets the attempt finish before the view and the session go out of scope.
    QTRY_VERIFY(!view.isWorking());
}

void TestLoginView::signOutGivesAnEmptyScreen()
{
    AppFixture f;
    auto session = f.make();
    MainWindow window(session.get());
    window.show();
    LoginView* login = window.rootView()->loginView();
    // The failed attempt comes first on purpose: it leaves an error and texts behind that could
    // wrongly turn up again after signing out.
    type(login, QString::fromLatin1(DevServer::fixtureAgentEmail), QStringLiteral("wrong"));
    QTest::keyClick(field(login, "password"), Qt::Key_Return);
    QTRY_VERIFY(login->errorText());
    type(login, QString::fromLatin1(DevServer::fixtureAgentEmail),
         QString::fromLatin1(DevServer::fixtureAgentPassword));
    QTest::keyClick(field(login, "password"), Qt::Key_Return);
    QTRY_VERIFY(window.rootView()->mainView());
    QTRY_VERIFY(session->agent().has_value());

    session->logout();
    // Read without waiting, so logout() has to put the new screen in place before it returns.
    LoginView* fresh = window.rootView()->loginView();
    // The old pointer is only compared here, never followed, as its view may be gone by now.
    QVERIFY(fresh && fresh != login);
    QVERIFY(fresh->email().isEmpty() && fresh->password().isEmpty());
    QVERIFY(!fresh->errorText());
    QVERIFY(!fresh->isWorking());
}

void TestLoginView::screenshots()
{
    AppFixture f;
    auto session = f.make();
    MainWindow window(session.get());
    window.show();
    // The window has to be on screen before its layout is checked and its picture taken.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LoginView* login = window.rootView()->loginView();
    VERIFY_SCREEN(&window, MainWindow::defaultSize);
    saveScreenshots(&window, QStringLiteral("sign-in"));
    type(login, QStringLiteral("bo@example.com"), QStringLiteral("wrong"));
    QTest::keyClick(field(login, "password"), Qt::Key_Return);
    QTRY_VERIFY(login->errorText());
    VERIFY_SCREEN(&window, MainWindow::defaultSize);
    saveScreenshots(&window, QStringLiteral("sign-in-error"));
}

QTEST_MAIN(TestLoginView)
#include "tst_login_view.moc"
