#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class Session;

enum class AdminScreen { Products, Canned, Agents };

// The settings sheet: notifications, account, server, sign-out and, for admins, the links to the
// admin screens, which are pushed on the sheet's own navigation stack. Every row follows the
// session while the sheet is open; the sheet keeps no state of its own.
class SettingsView : public QDialog {
    Q_OBJECT
public:
    explicit SettingsView(Session* session, QWidget* parent);

    // The muted-count line: "" for none, "1 muted conversation", "2 muted conversations".
    static QString mutedLine(qsizetype count);
    // The host of the base URL, or its whole text when it has none.
    static QString serverText(const QUrl& baseURL);

    QStackedWidget* navigationStack() const { return m_stack; }
    void pushAdminScreen(AdminScreen which, const QString& title);
    void popToRoot();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeRootPage();
    QWidget* makeHeader(const QString& title, QWidget* leading, QWidget* trailing);
    void refresh();
    void notifyModeChosen(int index);
    void signOut();

    Session* m_session;
    QStackedWidget* m_stack;
    QWidget* m_sections;
    QWidget* m_signedOutServer;
    QGroupBox* m_notifications;
    QComboBox* m_notifyMode;
    QLabel* m_muted;
    QGroupBox* m_account;
    QLabel* m_name;
    QLabel* m_email;
    QLabel* m_role;
    QGroupBox* m_admin;
};
