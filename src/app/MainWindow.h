#pragma once

#include <QMainWindow>

class RootView;
class Session;
class WindowController;

// One top-level window: a RootView on the one session, and the controller that owns the window's
// actions. Deleted when closed; the last window closed ends the application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Session* session, QWidget* parent = nullptr);

    static constexpr QSize defaultSize{1080, 700};

    RootView* rootView() const { return m_root; }
    WindowController* controller() const { return m_controller; }

signals:
    // The first paint of the window, once.
    void firstPainted();

protected:
    bool event(QEvent* event) override;

private:
    RootView* m_root;
    WindowController* m_controller;
    bool m_painted = false;
};
