/*
 * Checks that Theme derives its fonts from a given base font. A requested size is relative to a
 * base that counts as 13, so the result is base × points / 13, in the unit the base was set in.
 * Table rows feed that rule for points and pixels, and the other tests check which traits come
 * from the base, which from the call, and what the fixed-width variant keeps.
 */
#include "app/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void fontScalesTheBase_data();
    void fontScalesTheBase();
    void fontKeepsTheRestOfTheBase();
    void monospacedKeepsSizeAndWeight();
};

void TestTheme::fontScalesTheBase_data()
{
    // -1 marks the unit not in use, as QFont itself reports it, so each row also checks that the
    // base's unit is kept.
    QTest::addColumn<qreal>("basePoints");
    QTest::addColumn<int>("basePixels");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<qreal>("expectedPoints");
    QTest::addColumn<int>("expectedPixels");

    // A base in points: the base stands for 13.
    QTest::newRow("body at body") << 13.0 << -1 << 13.0 << 13.0 << -1;
    QTest::newRow("caption on a 13 pt desktop") << 13.0 << -1 << 10.0 << 10.0 << -1;
    QTest::newRow("title on a 9 pt desktop") << 9.0 << -1 << 15.0 << 9.0 * 15 / 13 << -1;
    QTest::newRow("caption on a 10 pt desktop") << 10.0 << -1 << 10.0 << 10.0 * 10 / 13 << -1;
    // 9.75 × 26 / 13 = 19.5, so a half point survives.
    QTest::newRow("fractional base") << 9.75 << -1 << 26.0 << 19.5 << -1;
    // A base in pixels stays in pixels, rounded, never below one.
    QTest::newRow("pixels at body") << -1.0 << 13 << 13.0 << -1.0 << 13;
    // 16 × 10 / 13 is about 12.3 and gives 12; in the next row 12 × 15 / 13 is about 13.8 and
    // gives 14.
    QTest::newRow("pixels caption") << -1.0 << 16 << 10.0 << -1.0 << 12;
    QTest::newRow("pixels round up") << -1.0 << 12 << 15.0 << -1.0 << 14;
    // 1 × 1 / 13 would round to 0, which is no valid pixel size.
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

    const QFont normal = Theme::font(base, 13);
    // The weight comes from the call, not the base: a bold base still gives Normal when none is
    // asked for.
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
    const QFont fixed = Theme::monospaced(Theme::font(base, 13, QFont::DemiBold));
    QCOMPARE(fixed.pointSizeF(), 11.0);
    QCOMPARE(fixed.weight(), QFont::DemiBold);
    // QFontInfo names the family actually found, which can differ from the one requested.
    QCOMPARE(QFontInfo(fixed).family(),
             QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    // Resolved to a face whose narrow and wide letters take the same advance.
    const QFontMetrics metrics(fixed);
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
