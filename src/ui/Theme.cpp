/*
 * Derives the client's colours and fonts from a palette or a base font. Text, mark and outline
 * colours go through readable, which measures a colour against its backgrounds and shifts its
 * lightness until the wanted contrast is met. That measurement is a chain: over flattens
 * transparency, luminance weighs the linear channels, and contrast compares two luminances.
 * Nothing but constant colours is stored, so a result reflects the palette passed in.
 */
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

constexpr qreal bodyPoints = 13;

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

// Undoes the sRGB curve, as luminance adds up linear light: 0.5 becomes about 0.21.
qreal channel(float value)
{
    return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

qreal luminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal worstContrast(const QColor& colour, const QList<QColor>& backgrounds)
{
    // 21 is the greatest possible ratio, white on black: 1.05 / 0.05. An empty list returns it.
    qreal worst = 21;
    for (const QColor& background : backgrounds)
        worst = qMin(worst, Theme::contrast(Theme::over(colour, background), background));
    return worst;
}

QColor thinned(const QPalette& palette, float opacity)
{
    QColor colour = palette.color(QPalette::Text);
    colour.setAlphaF(opacity);
    // The result stays translucent if the thinned colour is readable as it is; an adjusted one
    // comes back opaque.
    return Theme::readable(colour, Theme::backgrounds(palette), Theme::textContrast);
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
    return grey(isDark(palette) ? 0.11 : 0.949);
}

QColor Theme::fieldBorder(const QPalette& palette)
{
    return grey(isDark(palette) ? 0.227 : 0.82);
}

qreal Theme::contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(over(a, Qt::white));
    const qreal lb = luminance(over(b, Qt::white));
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor Theme::over(const QColor& colour, const QColor& background)
{
    const QColor c = colour.toRgb();
    const QColor b = background.toRgb();
    const float a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + b.redF() * (1 - a), c.greenF() * a + b.greenF() * (1 - a),
                            c.blueF() * a + b.blueF() * (1 - a), 1.0f);
}

QColor Theme::readable(const QColor& colour, const QList<QColor>& backgrounds, qreal ratio)
{
    if (backgrounds.isEmpty() || worstContrast(colour, backgrounds) >= ratio)
        return colour;
    // The darkest background picks one direction for the whole list. At luminance 0.18 white and
    // black contrast about equally, 1.05 / 0.23 = 4.57 and 0.23 / 0.05 = 4.6, so below it white
    // has more room.
    qreal darkest = 1;
    for (const QColor& background : backgrounds)
        darkest = qMin(darkest, luminance(background));
    // Away from the backgrounds: towards white on dark ones, towards black on light ones.
    const bool lighten = darkest < 0.18;
    // Flattened first, since the steps below change lightness and not alpha. A grey has hue -1,
    // which fromHslF accepts.
    const QColor opaque = over(colour, backgrounds.constFirst()).toHsl();
    const float hue = opaque.hslHueF();
    const float saturation = opaque.hslSaturationF();
    float lightness = opaque.lightnessF();
    QColor shade = opaque;
    // Steps of 0.01 stop at the first shade that passes on its worst background. If none does, the
    // loop ends at white or black, and that is returned.
    while (lighten ? lightness < 1 : lightness > 0) {
        lightness = qBound(0.0f, lightness + (lighten ? 0.01f : -0.01f), 1.0f);
        shade = QColor::fromHslF(hue, saturation, lightness).toRgb();
        if (worstContrast(shade, backgrounds) >= ratio)
            break;
    }
    return shade.toRgb();
}

QList<QColor> Theme::backgrounds(const QPalette& palette)
{
    return {palette.color(QPalette::Window), palette.color(QPalette::Base)};
}

QColor Theme::accentText(const QPalette& palette)
{
    return readable(accentFlame(), backgrounds(palette), textContrast);
}

QColor Theme::accentMark(const QPalette& palette)
{
    return readable(accentFlame(), backgrounds(palette), markContrast);
}

QColor Theme::noteMark(const QPalette& palette)
{
    return readable(noteAccent(), backgrounds(palette), markContrast);
}

QColor Theme::fieldOutline(const QPalette& palette)
{
    return readable(fieldBorder(palette), backgrounds(palette), markContrast);
}

QColor Theme::focusMark(const QPalette& palette)
{
    return accentMark(palette);
}

QColor Theme::secondaryText(const QPalette& palette)
{
    return thinned(palette, 0.55f);
}

QColor Theme::tertiaryText(const QPalette& palette)
{
    // Raised to text contrast, it never stands out more than the secondary style.
    const QColor tertiary = thinned(palette, 0.3f);
    const QColor secondary = secondaryText(palette);
    // The steps can overshoot: if secondary passes unchanged at 4.5 and the raised tertiary lands
    // at 4.6, secondary is returned.
    return worstContrast(tertiary, backgrounds(palette)) > worstContrast(secondary, backgrounds(palette))
               ? secondary
               : tertiary;
}

void Theme::paintFieldOutline(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette,
                              const QColor& outline, bool focused)
{
    const qreal width = focused ? 2 : 1;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focused ? focusMark(palette) : outline, width));
    painter.setBrush(Qt::NoBrush);
    // Half the pen width inwards, 0.5 or 1 when focused, keeps the stroke inside `rect`, so the
    // outer edge stays put when the focus changes.
    const qreal inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void Theme::repaintOnFocus(QWidget* frame, const QWidget* field)
{
    // `frame` is the context object, so the connection ends with it. `field` is compared by
    // address and never dereferenced.
    QObject::connect(qApp, &QApplication::focusChanged, frame, [frame, field](QWidget* old, QWidget* now) {
        if (old == field || now == field)
            frame->update();
    });
}

QPalette Theme::tinted(QPalette palette)
{
    // The Disabled group keeps its highlight, selected text and placeholder, while the link colour
    // below is set for every group.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, accentFlame());
        palette.setColor(
            group, QPalette::HighlightedText,
            readable(palette.color(group, QPalette::HighlightedText), {accentFlame()}, textContrast));
        palette.setColor(
            group, QPalette::PlaceholderText,
            readable(palette.color(group, QPalette::PlaceholderText), backgrounds(palette), textContrast));
    }
    palette.setColor(QPalette::Link, accentText(palette));
    return palette;
}

QFont Theme::font(const QFont& base, qreal points, QFont::Weight weight)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1. On a 10 point base, 13 gives 10 and 10
    // gives about 7.7; on a 16 pixel base, 10 gives 12. The floor of 1 keeps the pixel size valid.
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
