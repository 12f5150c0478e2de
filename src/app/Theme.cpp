/*
 * Computes colours and fonts from the palette or font passed in and keeps no state beyond two
 * constant accents. The greys first ask isDark, so the same call follows a switch of appearance.
 * ThemeTint applies tinted to the application's palette.
 */
#include "app/Theme.h"

#include <QFontDatabase>
#include <QPalette>

#include <cmath>

namespace {

constexpr qreal bodyPoints = 13;

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

} // namespace

bool Theme::isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

QColor Theme::accentFlame()
{
    static const QColor colour = QColor::fromRgbF(0.761f, 0.255f, 0.047f, 1.0f);
    return colour;
}

QColor Theme::noteAccent()
{
    static const QColor colour = QColor::fromRgbF(0.427f, 0.157f, 0.851f, 1.0f);
    return colour;
}

QColor Theme::visitorBubble(const QPalette& palette)
{
    // Levels run from 0 for black to 1 for white: 0.949 is about 242 of 255, 0.11 about 28.
    return grey(isDark(palette) ? 0.11 : 0.949);
}

QColor Theme::fieldBorder(const QPalette& palette)
{
    return grey(isDark(palette) ? 0.227 : 0.82);
}

QPalette Theme::tinted(QPalette palette)
{
    // The disabled group keeps its own highlight. Tinting twice gives an equal palette, which is
    // how ThemeTint knows to stop.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, accentFlame());
    palette.setColor(QPalette::Link, accentFlame());
    return palette;
}

QFont Theme::font(const QFont& base, qreal points, QFont::Weight weight)
{
    QFont font = base;
    // A font sized in pixels reports -1 here. A 10-point base asked for 26 gives 10 * 26 / 13 = 20
    // points; a 20-pixel base asked for 11 gives 16.9, rounded to 17 pixels.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * points / bodyPoints);
    else
        font.setPixelSize(qMax(1, int(std::lround(base.pixelSize() * points / bodyPoints))));
    font.setWeight(weight);
    return font;
}

QFont Theme::monospaced(QFont font)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies(fixed.families().isEmpty() ? QStringList{fixed.family()} : fixed.families());
    font.setFamily(fixed.family());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}
