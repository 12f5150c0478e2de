/*
 * Puts a RootView and its WindowController into a self-deleting window and reports the first
 * paint.
 */
#include "app/MainWindow.h"

#include "app/RootView.h"
#include "app/WindowController.h"

#include <QEvent>

MainWindow::MainWindow(Session* session, QWidget* parent)
    : QMainWindow(parent), m_root(new RootView(session)),
      m_controller(new WindowController(session, this, m_root))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(m_root);
    resize(defaultSize);
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The base class has already handled the request, so the paint precedes the signal.
    if (event->type() == QEvent::UpdateRequest && !m_painted && isVisible()) {
        m_painted = true;
        emit firstPainted();
    }
    return handled;
}
