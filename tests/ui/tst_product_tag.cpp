/*
 * Checks the product tag from two sides: the sizes it reports, and the pixels it leaves when
 * painted into a small white image. The size test takes its names from a data table and repeats
 * the padding arithmetic by hand. The paint test relies on sizeFor to work out where in the
 * picture the tag lies, so a wrong size would upset its pixel counts too.
 */
#include "ui/ProductTag.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Pixels of the image that differ from the background.
int inkedPixels(const QImage& image, const QRect& area, QRgb background)
{
    int count = 0;
    // QRect's bottom and right lie inside the area, hence the inclusive loops: a height of 40 from
    // 0 ends at row 39.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestProductTag : public QObject {
    Q_OBJECT

private slots:
    void sizeIsTextPlusPadding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("word") << QStringLiteral("Acme Support");
        // The ampersand counts in the width and stays in the accessible name, so taking it for a
        // mnemonic mark would fail here.
        QTest::newRow("ampersand") << QStringLiteral("R&D");
    }

    void sizeIsTextPlusPadding()
    {
        QFETCH(QString, name);
        const QFont base = QApplication::font();
        const QFontMetrics metrics(ProductTag::tagFont(base));
        const QSize size = ProductTag::sizeFor(name, base);
        QCOMPARE(size.width(), metrics.horizontalAdvance(name) + 12);
        QCOMPARE(size.height(), metrics.height() + 4);
        // 10 points where the base stands for 13.
        QCOMPARE(ProductTag::tagFont(base).pointSizeF(), base.pointSizeF() * 10 / 13);

        ProductTag tag(name);
        QCOMPARE(tag.sizeHint(), size);
        QCOMPARE(tag.accessibleName(), name);
    }

    // An empty name draws the outline alone; a name draws text inside it; no fill either way.
    void paintsOutlineAndVerbatimText()
    {
        const QFont base = QApplication::font();
        const QPalette palette = QApplication::palette();
        const QRgb white = qRgb(255, 255, 255);
        const auto draw = [&](const QString& name) {
            QImage image(120, 40, QImage::Format_RGB32);
            image.fill(white);
            QPainter painter(&image);
            painter.setFont(base);
            ProductTag::paint(&painter, QRect(4, 4, 112, 32), name, palette);
            return image;
        };

        const QSize emptySize = ProductTag::sizeFor(QString(), base);
        const QImage empty = draw(QString());
        // Left-aligned and centred in height: a tag 18 high starts at 4 + (32 - 18) / 2 = 11.
        const QRect emptyTag(4, 4 + (32 - emptySize.height()) / 2, emptySize.width(), emptySize.height());
        QVERIFY(inkedPixels(empty, emptyTag, white) > 0);
        // Equal counts for the whole picture and for the tag's area mean that nothing was drawn
        // outside the tag.
        QCOMPARE(inkedPixels(empty, QRect(0, 0, 120, 40), white), inkedPixels(empty, emptyTag, white));

        const QString name = QStringLiteral("<b>Shop</b>");
        const QSize size = ProductTag::sizeFor(name, base);
        const QImage named = draw(name);
        // Leaves out the 6 of padding at each side and 3 rows at top and bottom, so the outline
        // cannot pass for text.
        const QRect inside(4 + 6, 4 + (32 - size.height()) / 2 + 3, size.width() - 12, size.height() - 6);
        QVERIFY(inkedPixels(named, inside, white) > 0);
        // The centre of a glyph-free strip at the tag's left inner edge stays unfilled.
        QCOMPARE(named.pixel(4 + 3, 20), white);

        QVERIFY(named.save(QDir::current().filePath(QStringLiteral("product-tag.png"))));
    }
};

QTEST_MAIN(TestProductTag)
#include "tst_product_tag.moc"
