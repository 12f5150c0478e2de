#pragma once

// How UI tests look: the symbol theme, a dark palette, and screenshots in the test's build folder.

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

// The offscreen platform knows no icon folders of its own, so the system one is added for the
// symbols to show in screenshots.
inline void installTestSymbols()
{
    installSymbolTheme();
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral("/usr/share/icons")))
        QIcon::setThemeSearchPaths(paths << QStringLiteral("/usr/share/icons"));
}

// The dark look, untinted: the application tints whatever palette it is given.
inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x28, 0x28, 0x28), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Mid, QColor(0x44, 0x44, 0x44));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
    return p;
}

// The application's look: Fusion, the symbol theme, light or dark.
inline void useAppearance(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installSymbolTheme();
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
}

// screenshots/<fileName> in the test's build folder, the folder made when missing.
inline QString screenshotPath(const QString& fileName)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QDir::current().filePath(QStringLiteral("screenshots/") + fileName);
}

// Whether a picture is in the dark scheme: its corner, the window's own background, is dark.
inline bool drawnDark(const QImage& picture)
{
    return qGray(picture.pixel(1, 1)) < 128;
}

// Saves `widget` as screenshots/<name>-light.png and -dark.png, both palettes tinted as the
// application tints them.
inline void saveScreenshots(QWidget* widget, const QString& name)
{
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(
            Theme::tinted(dark ? darkPalette() : QApplication::style()->standardPalette()));
        QCoreApplication::processEvents();
        QVERIFY(widget->grab().save(screenshotPath(
            QStringLiteral("%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
    QApplication::setPalette(before);
}
