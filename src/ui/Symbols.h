#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

// System symbol names mapped onto freedesktop icon names, in one place. The icon is drawn in the
// application palette's text colour (the selection's text colour when selected), so symbols are
// monochrome and readable in light and dark. An unknown name gives a null icon.
QIcon symbol(QStringView systemName);

// Makes the icon theme the install script brings the fallback, so icons show on a bare desktop
// and offscreen. Call once after the application object exists.
void installSymbolTheme();

// The symbol filled with one colour at `size` logical pixels, as symbols take the colour of the
// text style they stand in (secondary, tertiary). Null for an unknown name.
QPixmap symbolPixmap(QStringView systemName, int size, const QColor& colour, qreal devicePixelRatio = 1.0);
