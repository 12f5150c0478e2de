/*
 * Swaps a window's content between the sign-in screen and the main view and keeps the banner above
 * whichever is current. showSignedIn builds a screen only when that kind is absent, replaceContent
 * retires the old one, and titleChanged follows each swap.
 */
#include "app/RootView.h"

#include "app/BannerOverlay.h"
#include "app/BannerView.h"
#include "app/LoginView.h"
#include "app/MainSplitView.h"
#include "session/Session.h"

#include <QResizeEvent>
#include <QVBoxLayout>

RootView::RootView(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_banner(new BannerView(this)),
      m_overlay(new BannerOverlay(this, m_banner))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_banner->hide();
}

void RootView::showSignedIn(bool signedIn)
{
    if (signedIn && !m_main) {
        auto* main = new MainSplitView(m_session);
        connect(main->detail(), &DetailColumn::titleChanged, this, &RootView::titleChanged);
        replaceContent(main);
        // Set after replaceContent, which clears both screen pointers; set earlier, the pointer
        // would be lost and the next call would build a second main view.
        m_main = main;
        emit titleChanged();
    } else if (!signedIn && !m_login) {
        // A fresh sign-in screen after every sign-out.
        auto* login = new LoginView(m_session);
        replaceContent(login);
        m_login = login;
        emit titleChanged();
    }
}

void RootView::replaceContent(QWidget* content)
{
    if (m_content) {
        // The old screen may be in the middle of its own handler (a sign-out, a sign-in that
        // resumes later): it goes once control is back in the event loop.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_login = nullptr;
    m_main = nullptr;
    m_content = content;
    layout()->addWidget(content);
    content->show();
    // A newly added child is stacked above its siblings, so without this the new screen would
    // cover the banner.
    m_banner->raise();
    emit contentReplaced();
}

void RootView::showBanner(const std::optional<QString>& text)
{
    m_overlay->show(text);
}

BannerView* RootView::shownBanner() const
{
    return m_overlay->shownBanner();
}

QString RootView::title() const
{
    return m_main ? m_main->detail()->title() : QStringLiteral("Tellwick");
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit shown();
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout does not hold the banner, so it is placed again on every resize.
    m_banner->placeInParent();
}
