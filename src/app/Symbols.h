#pragma once

#include <QIcon>
#include <QStringView>

// System symbol names mapped onto freedesktop icon names, in one place. An unknown name gives a
// null icon.
QIcon symbol(QStringView systemName);

// Makes the icon theme the install script brings the fallback, so icons show on a bare desktop
// and offscreen. Call once after the application object exists.
void installSymbolTheme();
