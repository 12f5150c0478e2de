#include "app/ThemeTint.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPalette>

ThemeTint::ThemeTint(QApplication* application) : QObject(application), m_application(application)
{
    apply();
    application->installEventFilter(this);
}

bool ThemeTint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_application && event->type() == QEvent::ApplicationPaletteChange)
        apply();
    return QObject::eventFilter(watched, event);
}

void ThemeTint::apply()
{
    const QPalette current = QApplication::palette();
    // The bundled icon theme has a variant drawn for dark windows; a desktop's own theme is kept.
    if (QIcon::themeName().startsWith(QLatin1String("breeze")))
        QIcon::setThemeName(Theme::isDark(current) ? QStringLiteral("breeze-dark")
                                                   : QStringLiteral("breeze"));
    const QPalette tinted = Theme::tinted(current);
    // Setting the palette raises another change; an already tinted palette ends the round.
    if (tinted != current)
        QApplication::setPalette(tinted);
}
