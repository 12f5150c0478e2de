/*
 * Sets up the application and then holds the services, the session and the windows that share it.
 * The default constructor builds the services first and passes them to the session as plain
 * pointers; the other borrows a finished session. Windows are tracked through guarded pointers, so
 * one deleted elsewhere drops out by itself. A window's request for another comes back to
 * newWindow, which puts the new one on the same session.
 */
#include "app/TellwickApp.h"

#include "app/AppConfig.h"
#include "app/AppIdentity.h"
#include "app/DeepLink.h"
#include "app/MainWindow.h"
#include "app/ThemeTint.h"
#include "app/WindowController.h"
#include "server/InMemoryTokenStore.h"
#include "server/Keychain.h"
#include "server/Logging.h"
#include "session/Session.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

void configureApplication()
{
    QCoreApplication::setOrganizationName(AppIdentity::organisationName());
    QCoreApplication::setOrganizationDomain(AppIdentity::organisationDomain());
    QCoreApplication::setApplicationName(AppIdentity::applicationName());
    QGuiApplication::setApplicationDisplayName(AppIdentity::displayName());
    // SingleInstance::defaultServiceName reads this value back, so it must be set before a default
    // service name is taken.
    QGuiApplication::setDesktopFileName(AppIdentity::applicationId());
    // Goes before ThemeTint, which switches between light and dark icons only if the theme name
    // already starts with "breeze".
    installSymbolTheme();
    // The application object is the parent and deletes it; it must exist by now.
    new ThemeTint(qApp);
}

namespace {

std::unique_ptr<QSettings> preferences(const QTemporaryDir* scratch)
{
    if (scratch)
        return std::make_unique<QSettings>(scratch->filePath(QStringLiteral("preferences.ini")),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       AppIdentity::organisationName(), AppIdentity::applicationName());
}

std::unique_ptr<TokenStore> tokenStore(bool ephemeral)
{
    if (ephemeral)
        return std::make_unique<InMemoryTokenStore>();
    return std::make_unique<Keychain>(AppIdentity::applicationId());
}

} // namespace

// The members are initialised in the order the header declares them, and each uses earlier ones.
// They are destroyed in reverse: the session goes before the services it points to, and the
// temporary folder goes after the settings file inside it.
TellwickApp::TellwickApp()
    : m_scratch(AppConfig::ephemeral() ? std::make_unique<QTemporaryDir>() : nullptr),
      m_settings(preferences(m_scratch.get())), m_tokens(tokenStore(AppConfig::ephemeral())),
      m_network(std::make_unique<QNetworkAccessManager>()),
      m_ownedSession(std::make_unique<Session>(m_settings.get(), m_tokens.get(), m_network.get(),
                                               SessionTimings{}, AppConfig::apiBaseURL())),
      m_session(m_ownedSession.get())
{
}

// The service pointers stay null here, and the caller keeps ownership of the session, which must
// outlive this object.
TellwickApp::TellwickApp(Session* session) : m_session(session) {}

TellwickApp::~TellwickApp()
{
    // The windows use the session, so they are deleted before the members go. An entry whose
    // window is already gone is null, and deleting null does nothing.
    for (const QPointer<MainWindow>& window : std::as_const(m_windows))
        delete window.data();
}

QList<MainWindow*> TellwickApp::windows() const
{
    QList<MainWindow*> open;
    for (const QPointer<MainWindow>& window : m_windows) {
        if (window)
            open.append(window);
    }
    return open;
}

MainWindow* TellwickApp::newWindow()
{
    auto* window = new MainWindow(m_session);
    adopt(window);
    window->show();
    qCDebug(lcApp) << "window opened," << windows().size() << "open";
    return window;
}

void TellwickApp::adopt(MainWindow* window)
{
    // Clears out the entries of windows deleted since the last one was opened, so the list does
    // not grow with each.
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    connect(window->controller(), &WindowController::newWindowRequested, this, &TellwickApp::newWindow);
}

void TellwickApp::openLinks(const QStringList& links)
{
    for (const QString& link : links)
        DeepLink::open(*m_session, link);
}

void TellwickApp::raiseWindow()
{
    const QList<MainWindow*> open = windows();
    if (open.isEmpty()) {
        newWindow();
        return;
    }
    // The list is in opening order: after A, B and C, with C deleted, B comes forward.
    open.constLast()->raise();
    open.constLast()->activateWindow();
}
