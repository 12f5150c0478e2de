#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class BannerOverlay;
class BannerView;
#include "app/LoginView.h"
#include "app/MainSplitView.h"
class Session;

// A window's content: the sign-in screen or the main window, with the banner laid over the top of
// either. It presents what its window's controller tells it.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(Session* session, QWidget* parent = nullptr);

    // At most one of the two is present; neither before the first showSignedIn.
    LoginView* loginView() const { return m_login; }
    MainSplitView* mainView() const { return m_main; }
    // The banner of the window's content, and the one on screen now (over the frontmost sheet
    // while one is open), null while there is none.
    BannerView* banner() const { return m_banner; }
    BannerView* shownBanner() const;

    // Signed in: the main window; otherwise a fresh sign-in screen. Nothing changes when the
    // screen already matches.
    void showSignedIn(bool signedIn);
    void showBanner(const std::optional<QString>& text);
    // The title of what the window shows: the open conversation's, otherwise "Tellwick".
    QString title() const;

signals:
    void contentReplaced();
    void titleChanged();
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void replaceContent(QWidget* content);

    Session* m_session;
    QWidget* m_content = nullptr;
    QPointer<LoginView> m_login;
    QPointer<MainSplitView> m_main;
    BannerView* m_banner;
    BannerOverlay* m_overlay;
};
