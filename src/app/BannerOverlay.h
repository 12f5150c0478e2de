#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class BannerView;
class QWidget;

// Lays a window's banner over whatever of the window is in front: the window's content, or the
// frontmost sheet open on it (a sheet over a sheet included), so a sheet's own failure is seen
// over the sheet. A file picker is not drawn on: while it is open the banner shows on the window
// that opened it. A sheet's banner is a child of the sheet and goes with it.
class BannerOverlay : public QObject {
    Q_OBJECT
public:
    // `content` is the window's content, the host when no sheet is open; its banner is `banner`.
    BannerOverlay(QWidget* content, BannerView* banner);

    void show(const std::optional<QString>& text);
    // The banner on screen now, or null while there is none.
    BannerView* shownBanner() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* frontHost() const;
    BannerView* bannerOf(QWidget* host);
    void place();

    QWidget* m_content;
    BannerView* m_contentBanner;
    QList<QPointer<BannerView>> m_sheetBanners;
    std::optional<QString> m_text;
};
