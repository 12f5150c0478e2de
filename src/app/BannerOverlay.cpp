/*
 * Keeps one text visible on the frontmost host by giving each sheet that needs it a banner of its
 * own and hiding the others. place() is the single point where this is decided; it runs when the
 * text changes, when a sheet is shown or hidden, and after a sheet's banner has been destroyed.
 * Banners belong to their sheets, so they are tracked through guarded pointers that turn null when
 * a sheet is deleted.
 */
#include "app/BannerOverlay.h"

#include "app/BannerView.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>

namespace {

// How many sheets deep `dialog` stands over `window`, or 0 when it is not one of its sheets.
int sheetDepth(const QWidget* dialog, const QWidget* window)
{
    // Each step goes from a window to the window its parent widget is in. A sheet opened on the
    // window gives 1, a sheet on that sheet 2, and a chain that never reaches the window gives 0.
    int depth = 0;
    for (const QWidget* w = dialog; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == window)
            return depth;
        ++depth;
    }
    return 0;
}

bool isSheet(const QObject* object)
{
    const auto* dialog = qobject_cast<const QDialog*>(object);
    return dialog && dialog->isWindow() && dialog->windowModality() != Qt::NonModal &&
           !qobject_cast<const QFileDialog*>(dialog);
}

} // namespace

BannerOverlay::BannerOverlay(QWidget* content, BannerView* banner)
    : QObject(content), m_content(content), m_contentBanner(banner)
{
    // Sheets open and close anywhere under the window; their showing and hiding is seen here.
    qApp->installEventFilter(this);
}

void BannerOverlay::show(const std::optional<QString>& text)
{
    m_text = text;
    place();
}

BannerView* BannerOverlay::shownBanner() const
{
    // isHidden() asks about the banner's own state, so a banner already shown inside a window that
    // is not yet visible counts.
    if (!m_contentBanner->isHidden())
        return m_contentBanner;
    for (const QPointer<BannerView>& banner : m_sheetBanners) {
        if (banner && !banner->isHidden())
            return banner;
    }
    return nullptr;
}

bool BannerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Showing and hiding the banners passes through here as well. They are not dialogs, so
    // isSheet() turns them away and place() does not trigger itself.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (isSheet(watched))
            place();
        break;
    case QEvent::Resize:
        if (isSheet(watched))
            if (BannerView* banner = watched->findChild<BannerView*>(QString(), Qt::FindDirectChildrenOnly))
                banner->placeInParent();
        break;
    default:
        break;
    }
    return false;
}

QWidget* BannerOverlay::frontHost() const
{
    QWidget* front = m_content;
    int frontDepth = 0;
    const QWidget* window = m_content->window();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !isSheet(widget))
            continue;
        // Depth starts at 0, so dialogs belonging to other windows never win. Between sheets of
        // equal depth, the first one found stays.
        if (const int depth = sheetDepth(widget, window); depth > frontDepth) {
            front = widget;
            frontDepth = depth;
        }
    }
    return front;
}

BannerView* BannerOverlay::bannerOf(QWidget* host)
{
    if (host == m_content)
        return m_contentBanner;
    if (auto* banner = host->findChild<BannerView*>(QString(), Qt::FindDirectChildrenOnly))
        return banner;
    auto* banner = new BannerView(host);
    m_sheetBanners.append(banner);
    // A sheet deleted while it is shown takes its banner along: the next host takes over.
    connect(banner, &QObject::destroyed, this, &BannerOverlay::place, Qt::QueuedConnection);
    return banner;
}

void BannerOverlay::place()
{
    m_sheetBanners.removeAll(nullptr);
    // With no text, no host is looked up and no banner is created; the loops below then hide
    // whatever is showing.
    BannerView* shown = m_text ? bannerOf(frontHost()) : nullptr;
    if (m_contentBanner != shown)
        m_contentBanner->hide();
    for (BannerView* banner : std::as_const(m_sheetBanners)) {
        if (banner != shown)
            banner->hide();
    }
    if (!shown)
        return;
    shown->setText(*m_text);
    shown->show();
    shown->raise();
}
