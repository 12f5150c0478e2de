#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QSettings;
class QTemporaryDir;
class MainWindow;
class Session;
class TokenStore;

// The application object's state: the one session of the process and its windows. Every window
// shows the same session; the session is never rebuilt, signing out empties it.
class TellwickApp : public QObject {
    Q_OBJECT
public:
    // The real services: preferences in the XDG config folder, the system credential store under
    // the application id, one network manager and the default timings, on AppConfig's base URL.
    // An ephemeral copy keeps its preferences in a temporary folder and its token in memory.
    TellwickApp();
    // The same with a session made elsewhere (benchmarks, tests).
    explicit TellwickApp(Session* session);
    ~TellwickApp() override;

    Session* session() const { return m_session; }
    QList<MainWindow*> windows() const;

    MainWindow* newWindow();
    // Each link that names a conversation selects it; other arguments are ignored.
    void openLinks(const QStringList& links);
    // Brings the most recent window forward, or opens one when none is left.
    void raiseWindow();

private:
    void adopt(MainWindow* window);

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Session> m_ownedSession;
    Session* m_session;
    QList<QPointer<MainWindow>> m_windows;
};

// Application-wide set-up before any window: names, palette tint, icon theme.
void configureApplication();
