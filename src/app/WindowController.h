#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class RootView;
class Session;

// Owns one window's actions and its wiring to the session: the content choice by the token (any
// token, the empty one included, means signed in), the banner, the title after what the window
// shows, and the start-up task each time
// the window's root view is shown. New Window (Ctrl+N) asks the application for another window on
// the same session; Close Window (Ctrl+W) closes this one.
class WindowController : public QObject {
    Q_OBJECT
public:
    WindowController(Session* session, QMainWindow* window, RootView* root);

    QAction* newWindowAction() const { return m_newWindow; }
    QAction* closeWindowAction() const { return m_closeWindow; }

signals:
    void newWindowRequested();

private:
    void startUp();

    Session* m_session;
    RootView* m_root;
    QAction* m_newWindow;
    QAction* m_closeWindow;
};
