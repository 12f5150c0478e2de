/*
 * Tests the theme's arithmetic and its colours against both the light and the dark palette. Fonts
 * are checked by scaling a base in points or pixels; colours by their lowest contrast over the
 * backgrounds the theme lists; symbols by rendering them and comparing pixels with the palette's
 * text colour. The palette and worst helpers feed the colour tests. Only the symbol test changes
 * the application's palette, and it puts the old one back before it checks anything.
 */
#include "support/Look.h"
#include "ui/RowStyle.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QTest>

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void fontScalesTheBase_data();
    void fontScalesTheBase();
    void fontKeepsTheRestOfTheBase();
    void monospacedKeepsSizeAndWeight();
    void coloursReachTheirContrast_data();
    void coloursReachTheirContrast();
    void passingColoursAreKept();
    void symbolsFollowTheTextColour_data();
    void symbolsFollowTheTextColour();
};

namespace {

// Starts from the dark palette or the style's standard one, not from the application's current
// palette, so the result does not depend on what an earlier test has set.
QPalette palette(bool dark)
{
    return Theme::tinted(dark ? darkPalette() : QApplication::style()->standardPalette());
}

// The lowest contrast `colour` has on any of `backgrounds`, so one comparison covers them all. The
// colour goes through Theme::over with each background first, because some text styles have an
// alpha below 1 and their contrast depends on what lies behind.
qreal worst(const QColor& colour, const QList<QColor>& backgrounds)
{
    // 21:1, black on white, is the highest contrast ratio there is, so the first background can
    // only lower it; an empty list would give 21 and pass every check.
    qreal ratio = 21;
    for (const QColor& background : backgrounds)
        ratio = qMin(ratio, Theme::contrast(Theme::over(colour, background), background));
    return ratio;
}

} // namespace

void TestTheme::fontScalesTheBase_data()
{
    // A -1 marks the unit that is not in use, as QFont itself reports it: a font sized in points
    // has pixel size -1, and the other way round.
    QTest::addColumn<qreal>("basePoints");
    QTest::addColumn<int>("basePixels");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<qreal>("expectedPoints");
    QTest::addColumn<int>("expectedPixels");

    // A base in points: the base stands for 13.
    QTest::newRow("body at body") << 13.0 << -1 << 13.0 << 13.0 << -1;
    QTest::newRow("caption on a 13 pt desktop") << 13.0 << -1 << 10.0 << 10.0 << -1;
    // The expected size is base * points / 13, here 9 * 15 / 13, about 10.38 points, unrounded.
    QTest::newRow("title on a 9 pt desktop") << 9.0 << -1 << 15.0 << 9.0 * 15 / 13 << -1;
    QTest::newRow("caption on a 10 pt desktop") << 10.0 << -1 << 10.0 << 10.0 * 10 / 13 << -1;
    QTest::newRow("fractional base") << 9.75 << -1 << 26.0 << 19.5 << -1;
    // A base in pixels stays in pixels, rounded, never below one.
    QTest::newRow("pixels at body") << -1.0 << 13 << 13.0 << -1.0 << 13;
    // 16 * 10 / 13 is about 12.3 and rounds to 12; in the next row 12 * 15 / 13 is about 13.8 and
    // rounds to 14.
    QTest::newRow("pixels caption") << -1.0 << 16 << 10.0 << -1.0 << 12;
    QTest::newRow("pixels round up") << -1.0 << 12 << 15.0 << -1.0 << 14;
    // 1 * 1 / 13 would round to 0, which is no valid pixel size for a QFont.
    QTest::newRow("pixels never zero") << -1.0 << 1 << 1.0 << -1.0 << 1;
}

void TestTheme::fontScalesTheBase()
{
    QFETCH(qreal, basePoints);
    QFETCH(int, basePixels);
    QFETCH(qreal, points);
    QFETCH(qreal, expectedPoints);
    QFETCH(int, expectedPixels);

    QFont base;
    if (basePixels > 0)
        base.setPixelSize(basePixels);
    else
        base.setPointSizeF(basePoints);

    const QFont font = Theme::font(base, points);
    QCOMPARE(font.pixelSize(), expectedPixels);
    if (expectedPoints > 0)
        QCOMPARE(font.pointSizeF(), expectedPoints);
    else
        QCOMPARE(font.pointSizeF(), -1.0);
}

void TestTheme::fontKeepsTheRestOfTheBase()
{
    QFont base(QStringLiteral("Sans Serif"));
    base.setPointSizeF(10);
    base.setItalic(true);
    base.setWeight(QFont::Bold);

    // Weight is the one trait not taken from the base: without a weight argument the bold base
    // gives a normal font, while family and italics carry over.
    const QFont normal = Theme::font(base, 13);
    QCOMPARE(normal.weight(), QFont::Normal);
    QCOMPARE(normal.family(), base.family());
    QVERIFY(normal.italic());

    QCOMPARE(Theme::font(base, 13, QFont::DemiBold).weight(), QFont::DemiBold);
    QCOMPARE(Theme::font(base, 13, QFont::Medium).weight(), QFont::Medium);
}

void TestTheme::monospacedKeepsSizeAndWeight()
{
    QFont base;
    base.setPointSizeF(11);
    // 13 is the body size, so scaling leaves the base's 11 points as they are and a change could
    // only come from monospaced.
    const QFont fixed = Theme::monospaced(Theme::font(base, 13, QFont::DemiBold));
    QCOMPARE(fixed.pointSizeF(), 11.0);
    QCOMPARE(fixed.weight(), QFont::DemiBold);
    // Compares the families the fonts resolve to, since the family asked for may be an alias that
    // the system maps to another name.
    QCOMPARE(QFontInfo(fixed).family(),
             QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    // Resolved to a face whose narrow and wide letters take the same advance.
    const QFontMetrics metrics(fixed);
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
}

void TestTheme::coloursReachTheirContrast_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestTheme::coloursReachTheirContrast()
{
    QFETCH(bool, dark);
    const QPalette p = palette(dark);
    QCOMPARE(Theme::isDark(p), dark);
    const QList<QColor> behind = Theme::backgrounds(p);
    // Small text: 4.5:1 on the window and on the views.
    QVERIFY(worst(Theme::accentText(p), behind) >= Theme::textContrast);
    QVERIFY(worst(p.color(QPalette::Link), behind) >= Theme::textContrast);
    QVERIFY(worst(Theme::secondaryText(p), behind) >= Theme::textContrast);
    QVERIFY(worst(Theme::tertiaryText(p), behind) >= Theme::textContrast);
    // Tertiary text may be as strong as secondary text but not stronger, which keeps the order of
    // the two styles where both are pushed up to the same minimum.
    QVERIFY(worst(Theme::tertiaryText(p), behind) <= worst(Theme::secondaryText(p), behind));
    QVERIFY(worst(p.color(QPalette::PlaceholderText), behind) >= Theme::textContrast);
    // Measured on the highlight alone, the only background this colour is meant for.
    QVERIFY(worst(p.color(QPalette::HighlightedText), {p.color(QPalette::Highlight)}) >= Theme::textContrast);
    // Outlines and marks: 3:1.
    QVERIFY(worst(Theme::fieldOutline(p), behind) >= Theme::markContrast);
    QVERIFY(worst(Theme::noteMark(p), behind) >= Theme::markContrast);
    QVERIFY(worst(Theme::accentMark(p), behind) >= Theme::markContrast);
    QVERIFY(worst(Theme::focusMark(p), behind) >= Theme::markContrast);
    // A derived shade keeps its colour's hue.
    for (const auto& [derived, from] : {std::pair{Theme::accentText(p), Theme::accentFlame()},
                                        std::pair{Theme::noteMark(p), Theme::noteAccent()}})
        QVERIFY(qAbs(derived.hslHueF() - from.hslHueF()) < 0.02);
    // On the selection, the lighter styles give way to the selection's text colour's contrast.
    QPalette selected = p;
    // Makes the selection colour the background of a copied palette, so that secondaryText has to
    // derive its shade from it instead of from the normal window and views.
    for (const auto role : {QPalette::Window, QPalette::Base})
        selected.setColor(role, p.color(QPalette::Highlight));
    selected.setColor(QPalette::Text, p.color(QPalette::HighlightedText));
    QVERIFY(worst(Theme::secondaryText(selected), {p.color(QPalette::Highlight)}) >= Theme::textContrast);
    // On a selected list row, filled with a tint of the selection, they still read.
    QStyleOptionViewItem row;
    row.palette = p;
    row.state = QStyle::State_Selected;
    const QPalette onRow = RowStyle::palette(row);
    const QColor fill = onRow.color(QPalette::Base);
    // If the row kept the plain view background, the two contrast checks below would say nothing
    // about selected rows.
    QVERIFY(fill != p.color(QPalette::Base));
    QVERIFY(worst(RowStyle::secondary(onRow), {fill}) >= Theme::textContrast);
    QVERIFY(worst(RowStyle::tertiary(onRow), {fill}) >= Theme::textContrast);
}

void TestTheme::passingColoursAreKept()
{
    const QPalette light = palette(false);
    const QPalette dark = palette(true);
    // The accent and the note colour pass on light backgrounds as they are.
    QCOMPARE(Theme::accentMark(light), Theme::accentFlame());
    QCOMPARE(Theme::noteMark(light), Theme::noteAccent());
    // The secondary style passes as the thinned text colour it is.
    QVERIFY(Theme::secondaryText(light).alphaF() < 1);
    // On dark ones they are lightened, never darkened.
    QVERIFY(Theme::accentText(dark).lightnessF() > Theme::accentFlame().lightnessF());
    QVERIFY(Theme::noteMark(dark).lightnessF() > Theme::noteAccent().lightnessF());
    // The selection keeps the accent; tinting twice changes nothing.
    QCOMPARE(dark.color(QPalette::Highlight), Theme::accentFlame());
    // Both palettes were already tinted once by the helper, so this is the second pass.
    QCOMPARE(Theme::tinted(dark), dark);
    QCOMPARE(Theme::tinted(light), light);
}

void TestTheme::symbolsFollowTheTextColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("mode");
    // Seven names, two palettes and two modes give 28 rows; the mode travels as an int and is cast
    // back when the symbol is drawn.
    for (const char* name : {"tray.2", "tray", "person", "shippingbox", "gearshape", "plus", "trash"}) {
        for (const bool dark : {false, true}) {
            for (const auto mode : {QIcon::Normal, QIcon::Selected}) {
                QTest::addRow("%s %s %s", name, dark ? "dark" : "light",
                              mode == QIcon::Selected ? "selected" : "normal")
                    << QString::fromLatin1(name) << dark << int(mode);
            }
        }
    }
}

void TestTheme::symbolsFollowTheTextColour()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QFETCH(int, mode);
    // Has to come before the symbol is drawn, or the icon folder may be missing from the search
    // paths. Running it again for each row adds no second entry.
    installTestSymbols();
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette(dark));
    // Copied while the test palette is set, since the palette is restored before the pixels are
    // compared.
    const QColor expected = mode == QIcon::Selected ? QApplication::palette().color(QPalette::HighlightedText)
                                                    : QApplication::palette().color(QPalette::WindowText);
    // The fixed ratio of 1.0 keeps the screen's scale factor out of the image's size.
    const QImage image = symbol(name).pixmap(QSize(16, 16), 1.0, QIcon::Mode(mode)).toImage();
    // Restored ahead of the checks: a failing QVERIFY returns from the function at once and would
    // leave this row's palette to the tests that follow.
    QApplication::setPalette(before);
    QVERIFY(!image.isNull());
    // Monochrome: every drawn pixel is the text colour, only its coverage varies.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint edge pixels are skipped because premultiplied storage loses their colour: a
            // channel of 232 at alpha 3 is stored as 3 and reads back as 255. From alpha 128 up
            // the rounding error stays within the tolerance of 2.
            if (pixel.alpha() < 128)
                continue;
            ++drawn;
            QVERIFY2(qAbs(pixel.red() - expected.red()) <= 2 && qAbs(pixel.green() - expected.green()) <= 2 &&
                         qAbs(pixel.blue() - expected.blue()) <= 2,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
    }
    // Without this a fully transparent image would pass, as the loop would skip every pixel.
    QVERIFY(drawn > 0);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
