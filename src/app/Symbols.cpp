/*
 * Turns system symbol names into themed icons and, where a fixed colour is wanted, into tinted
 * pixmaps. A lookup goes through one static table to a list of freedesktop names, and the current
 * icon theme decides which of them is used. installSymbolTheme sets the search paths and theme
 * names those lookups depend on, so it has to run before the first icon is asked for.
 */
#include "app/Symbols.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QString>

namespace {

// Each row: the system name, then the freedesktop names to try in order.
const QHash<QString, QStringList>& symbolMap()
{
    // Built on the first call and shared afterwards. No list may be empty, because symbol falls
    // back to the first entry without checking.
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
        {QStringLiteral("shippingbox"), {QStringLiteral("package-x-generic"), QStringLiteral("package")}},
        {QStringLiteral("text.badge.plus"), {QStringLiteral("document-new"), QStringLiteral("list-add")}},
        {QStringLiteral("trash"), {QStringLiteral("edit-delete"), QStringLiteral("user-trash")}},
        {QStringLiteral("tray"), {QStringLiteral("mail-folder-inbox")}},
        {QStringLiteral("tray.2"), {QStringLiteral("folder-mail"), QStringLiteral("mail-folder-inbox")}},
        {QStringLiteral("xmark.circle.fill"), {QStringLiteral("edit-clear"), QStringLiteral("window-close")}},
    };
    return map;
}

} // namespace

QIcon symbol(QStringView systemName)
{
    const auto it = symbolMap().constFind(systemName.toString());
    if (it == symbolMap().constEnd())
        return {};
    for (const QString& name : *it) {
        // The first name the theme has wins: "gearshape" gives "configure" where that exists, and
        // otherwise "preferences-system".
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    // With no candidate found, the preferred name is still requested, so the result can be a null
    // icon even for a mapped symbol.
    return QIcon::fromTheme(it->constFirst());
}

void installSymbolTheme()
{
    // Platform plugins without a desktop theme (offscreen, minimal) search only the resources.
    QStringList paths = QIcon::themeSearchPaths();
    // The folders are appended behind the paths Qt already has and duplicates are skipped, so the
    // platform's own order keeps its precedence.
    for (const QString& dir : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        if (!paths.contains(dir))
            paths.append(dir);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // An empty name or "hicolor", the bare base theme, means no desktop chose a theme; any other
    // choice is left alone.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("breeze"));
}

QPixmap symbolPixmap(QStringView systemName, int size, const QColor& colour, qreal devicePixelRatio)
{
    const QIcon icon = symbol(systemName);
    // An unknown symbol ends here with a null pixmap, since there would be nothing to paint on.
    if (icon.isNull())
        return {};
    // The size is in logical pixels: 16 at a ratio of 2 asks for 32 device pixels, which keeps the
    // symbol sharp on dense screens.
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the fill takes
    // the icon's shape; a half-transparent edge pixel stays half transparent under an opaque
    // colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}
