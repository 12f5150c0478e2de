/*
 * Looks a system symbol name up in a fixed table, picks an icon name the theme can supply, and
 * wraps that icon in an engine that paints it in one colour. The engine keeps the shape of the
 * theme's drawing, fills it with the palette's text colour and caches the result. symbol returns
 * such an icon, which follows the palette; symbolPixmap refills the shape with the caller's
 * colour. installSymbolTheme sets the search paths and theme names these lookups rely on, so it
 * belongs before the first of them.
 */
#include "ui/Symbols.h"

#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QString>

namespace {

// Each row: the system name, then the freedesktop names to try in order.
const QHash<QString, QStringList>& symbolMap()
{
    // Built on the first call and shared after that. Keys match exactly, and each list needs at
    // least one name, since themeIcon falls back to the first.
    static const QHash<QString, QStringList> map{
        {QStringLiteral("arrow.clockwise"), {QStringLiteral("view-refresh")}},
        {QStringLiteral("arrow.up"), {QStringLiteral("go-up")}},
        {QStringLiteral("bell.slash"), {QStringLiteral("notifications-disabled")}},
        {QStringLiteral("bubble.left.and.bubble.right"),
         {QStringLiteral("dialog-messages"), QStringLiteral("mail-message")}},
        {QStringLiteral("chevron.left"), {QStringLiteral("go-previous")}},
        {QStringLiteral("doc"), {QStringLiteral("text-x-generic"), QStringLiteral("document-new")}},
        {QStringLiteral("ellipsis.circle"),
         {QStringLiteral("overflow-menu"), QStringLiteral("application-menu")}},
        {QStringLiteral("gearshape"), {QStringLiteral("configure"), QStringLiteral("preferences-system")}},
        {QStringLiteral("info.circle"), {QStringLiteral("help-about"), QStringLiteral("dialog-information")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("edit-find"), QStringLiteral("search")}},
        {QStringLiteral("moon.zzz"), {QStringLiteral("clock"), QStringLiteral("chronometer")}},
        {QStringLiteral("paperclip"), {QStringLiteral("mail-attachment")}},
        {QStringLiteral("pencil.and.list.clipboard"),
         {QStringLiteral("document-edit"), QStringLiteral("edit-paste")}},
        {QStringLiteral("person"), {QStringLiteral("im-user"), QStringLiteral("user-identity")}},
        {QStringLiteral("person.badge.plus"),
         {QStringLiteral("list-add-user"), QStringLiteral("contact-new")}},
        {QStringLiteral("person.fill"), {QStringLiteral("user-identity"), QStringLiteral("im-user")}},
        {QStringLiteral("plus"), {QStringLiteral("list-add")}},
        {QStringLiteral("shippingbox"), {QStringLiteral("draw-cuboid"), QStringLiteral("package-x-generic")}},
        {QStringLiteral("text.badge.plus"), {QStringLiteral("document-new"), QStringLiteral("list-add")}},
        {QStringLiteral("trash"), {QStringLiteral("edit-delete"), QStringLiteral("user-trash")}},
        {QStringLiteral("tray"), {QStringLiteral("mail-folder-inbox")}},
        {QStringLiteral("tray.2"), {QStringLiteral("dialog-layers"), QStringLiteral("mail-folder-inbox")}},
        {QStringLiteral("xmark.circle.fill"), {QStringLiteral("edit-clear"), QStringLiteral("window-close")}},
    };
    return map;
}

// A theme icon drawn as a silhouette in the text colour of the moment, as system symbols are:
// monochrome whatever the theme draws, light on a dark window, and in the selection's text colour
// on a selected row.
class TextColourEngine final : public QIconEngine {
public:
    explicit TextColourEngine(QIcon source) : m_source(std::move(source)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QColor colour = textColour(mode);
        // The mode enters the key through its colour, so Normal and Active share an entry, and a
        // palette change leads to a new key instead of a pixmap in the old colour.
        const QString key = QStringLiteral("symbol-%1-%2x%3-%4-%5-%6")
                                .arg(m_source.cacheKey())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(scale)
                                .arg(int(state))
                                .arg(colour.rgba());
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        // The source is asked for its Normal look even for a disabled icon: the mode shows in the
        // fill colour, without the theme's own greying on top.
        pixmap = m_source.pixmap(size, scale, QIcon::Normal, state);
        // A null pixmap cannot be painted on. It is returned without being cached, so a later call
        // tries the source again.
        if (pixmap.isNull())
            return pixmap;
        QPainter painter(&pixmap);
        // SourceIn takes the colour from the fill and multiplies its alpha by the pixmap's: with
        // an opaque text colour, a half-transparent edge pixel stays half transparent and an empty
        // one stays empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The size is in device pixels while the painter works in logical ones: at ratio 2, a
        // pixmap 32 pixels wide needs a fill of 16, and the excess is clipped.
        painter.fillRect(QRect(QPoint(), pixmap.size()), colour);
        painter.end();
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.availableSizes(mode, state);
    }
    bool isNull() override { return m_source.isNull(); }
    QString key() const override { return QStringLiteral("TextColourEngine"); }
    QIconEngine* clone() const override { return new TextColourEngine(m_source); }

private:
    static QColor textColour(QIcon::Mode mode)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    QIcon m_source;
};

// For "person" this tries im-user, then user-identity. If the theme has neither, the first name
// still goes to fromTheme, so `names` must not be empty.
QIcon themeIcon(const QStringList& names)
{
    for (const QString& name : names) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return QIcon::fromTheme(names.constFirst());
}

} // namespace

QIcon symbol(QStringView systemName)
{
    const auto it = symbolMap().constFind(systemName.toString());
    if (it == symbolMap().constEnd())
        return {};
    return QIcon(new TextColourEngine(themeIcon(*it)));
}

void installSymbolTheme()
{
    // Platform plugins without a desktop theme (offscreen, minimal) search only the resources.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        // Appended after the paths already set, which keep their priority; a directory already
        // listed is not repeated.
        if (!paths.contains(dir))
            paths.append(dir);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // The fallback fills gaps in a desktop's own theme; with no theme, or just hicolor, breeze
    // becomes the theme itself.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("breeze"));
}

QPixmap symbolPixmap(QStringView systemName, int size, const QColor& colour, qreal devicePixelRatio)
{
    const QIcon icon = symbol(systemName);
    if (icon.isNull())
        return {};
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    // Just the alpha of the engine's drawing survives, so its text colour does not matter here. A
    // translucent colour thins the shape: at alpha 0.5 a solid pixel ends half transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}
