#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class PlainButton;
class LoginField;
class SignInButton;
class Session;
#include "app/SettingsView.h"

// The sign-in card: e-mail, password, the error line, "Sign In" and "Server Settings". Made fresh
// each time the window shows it, so every sign-out leaves empty fields.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(Session* session, QWidget* parent = nullptr);

    QString email() const;
    QString password() const;
    std::optional<QString> errorText() const { return m_errorText; }
    bool isWorking() const { return m_isWorking; }
    // Signing in is possible: not working and both texts non-empty, exactly as typed.
    bool canSubmit() const;
    SettingsView* settingsSheet() const { return m_settings; }

signals:
    void workingChanged(bool working);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void submit();
    static QCoro::Task<> signIn(QPointer<LoginView> self, Session* session, QString email, QString password);
    void setErrorText(std::optional<QString> text);
    void setWorking(bool working);
    void updateButton();
    void openSettings();

    Session* m_session;
    LoginField* m_email;
    LoginField* m_password;
    QLabel* m_error;
    SignInButton* m_signIn;
    PlainButton* m_serverSettings;
    QWidget* m_card;
    std::optional<QString> m_errorText;
    bool m_isWorking = false;
    QPointer<SettingsView> m_settings;
};
