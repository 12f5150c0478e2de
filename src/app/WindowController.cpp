/*
 * Connects one window to the session when it is constructed. Session signals choose the root
 * view's content and banner, the root view's title goes to the window, and each showing of the
 * root view begins the start-up task. The current state is also applied once by hand.
 */
#include "app/WindowController.h"

#include "app/RootView.h"
#include "app/WindowTitle.h"
#include "server/Detached.h"
#include "server/Logging.h"
#include "session/Session.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>

namespace {

// The task belongs to the window: nothing of it runs on once the root view is gone; the session's
// own start-up state is the session's.
QCoro::Task<> runStartUp(QPointer<RootView> root, Session* session)
{
    // The window can close during this wait, so the root view is held by a guarded pointer; the
    // session is a plain pointer and must outlive the task.
    co_await session->bootstrap();
    if (root)
        qCDebug(lcApp) << "start-up finished";
}

} // namespace

WindowController::WindowController(Session* session, QMainWindow* window, RootView* root)
    : QObject(window), m_session(session), m_root(root),
      m_newWindow(new QAction(QStringLiteral("New Window"), window)),
      m_closeWindow(new QAction(QStringLiteral("Close Window"), window))
{
    m_newWindow->setShortcut(QKeySequence::New);
    m_closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    for (QAction* action : {m_newWindow, m_closeWindow}) {
        // Several windows carry the same keys; this context limits each shortcut to its own
        // window.
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
    connect(m_newWindow, &QAction::triggered, this, &WindowController::newWindowRequested);
    connect(m_closeWindow, &QAction::triggered, window, &QMainWindow::close);

    // Until the credential store has answered, the window shows only its frame.
    const auto present = [this] {
        // Tests that a token is present, not what it holds, so an empty string still counts as
        // signed in.
        if (m_session->tokenKnown())
            m_root->showSignedIn(m_session->token().has_value());
    };
    // Naming the root view as context drops these connections when it is destroyed, so the lambdas
    // are not called for a dead view.
    connect(session, &Session::tokenChanged, root, present);
    connect(session, &Session::tokenKnownChanged, root, present);
    connect(session, &Session::bannerChanged, root, [this] { m_root->showBanner(m_session->banner()); });
    connect(root, &RootView::shown, this, &WindowController::startUp);
    const auto showTitle = [window, root] { window->setWindowTitle(WindowTitle::shown(root->title())); };
    connect(root, &RootView::titleChanged, window, showTitle);
    // Signals sent before the connections existed are not repeated, so the present state is shown
    // now.
    present();
    showTitle();
    root->showBanner(session->banner());
}

void WindowController::startUp()
{
    detached(runStartUp(m_root, m_session));
}
