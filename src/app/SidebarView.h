#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QToolButton;
class Session;

// The left column: products, queue, status and the snooze switch, all bound to the session, the
// connection footer and the gear button that asks for the settings sheet.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(Session* session, QWidget* parent = nullptr);

    QListWidget* productList() const { return m_products; }
    QListWidget* queueList() const { return m_queues; }
    QListWidget* statusList() const { return m_statuses; }
    QCheckBox* snoozeSwitch() const { return m_snoozed; }
    QLabel* connectionText() const { return m_connection; }
    QToolButton* settingsButton() const { return m_gear; }

signals:
    void settingsRequested();

private:
    void present();
    void showProducts();
    void showProductFilter();
    void showQueue();
    void showStatus();
    void showConnection();
    void snoozeToggled(bool on);

    Session* m_session;
    QListWidget* m_products;
    QListWidget* m_queues;
    QListWidget* m_statuses;
    QCheckBox* m_snoozed;
    QWidget* m_dot;
    QLabel* m_connection;
    QToolButton* m_gear;
    bool m_presenting = false;
};
