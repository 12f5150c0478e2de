// The list column's rules without a server: relative times, highlights, characters, row lines,
// the search field's accessory box and what the delegates draw.

#include "ui/DisplayText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "workspace/ConversationRow.h"
#include "workspace/ConversationRowDelegate.h"
#include "workspace/RelativeTime.h"
#include "workspace/SearchField.h"
#include "workspace/SearchProgressIndicator.h"
#include "workspace/SearchResultDelegate.h"
#include "workspace/SearchResultRow.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using Runs = QList<HighlightedText::Run>;
// Lets addColumn<Runs> and QFETCH carry a list of runs through QVariant, which is how Qt Test
// passes table values to a test.
Q_DECLARE_METATYPE(Runs)

namespace {

// A fixed instant in UTC: the expected texts don't depend on the machine's clock or time zone, and
// no daylight saving change can shift an offset counted in days.
const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// Builds the id from the name, so agents with different names differ in id too. Two agents without
// a name share "id-empty", which the caption rows below use twice.
ViewerAgent viewer(const QString& name)
{
    return {name.isEmpty() ? QStringLiteral("id-empty") : QStringLiteral("id-") + name, name};
}

// Pixels close to the accent colour.
int accentPixels(const QImage& image)
{
    // A pixel counts when red, green and blue are each less than 20 away from the accent. That
    // takes in slightly blended edge pixels, while text in grey or black stays out. Each
    // comparison yields a bool, added as 0 or 1.
    const QColor accent = Theme::accentFlame();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += qAbs(c.red() - accent.red()) < 20 && qAbs(c.green() - accent.green()) < 20 &&
                     qAbs(c.blue() - accent.blue()) < 20;
        }
    return count;
}

} // namespace

// Qt Test calls each private slot by name; one ending in _data runs first and fills the table
// through which the slot of the same name is then run row by row. The painting tests draw into a
// QImage and compare pixels or two drawings with each other, so no reference pictures tied to one
// platform's fonts are needed.
class TestInboxRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the symbols are in place before any
    // delegate paints or any field is built.
    void initTestCase() { installSymbolTheme(); }

    // Negative offsets lie in the past. The rows cover both directions, the singular forms and the
    // step from each unit to the next larger one.
    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("offset"); // seconds from now
        QTest::addColumn<QString>("expected");
        QTest::newRow("same instant") << qint64(0) << "now";
        QTest::newRow("one second ago") << qint64(-1) << "1 second ago";
        QTest::newRow("seconds ago") << qint64(-45) << "45 seconds ago";
        QTest::newRow("in a minute") << qint64(60) << "in 1 minute";
        // 359 seconds are 5 minutes and 59 seconds: the rest is dropped, not rounded up to 6
        // minutes.
        QTest::newRow("minutes ago") << qint64(-5 * 60 - 59) << "5 minutes ago";
        QTest::newRow("hours ahead") << qint64(3 * 3600) << "in 3 hours";
        QTest::newRow("yesterday") << qint64(-26 * 3600) << "yesterday";
        // Exactly 24 hours already counts as a day, not as "in 24 hours".
        QTest::newRow("tomorrow") << qint64(24 * 3600) << "tomorrow";
        QTest::newRow("days ago") << qint64(-3 * 86400) << "3 days ago";
        QTest::newRow("last week") << qint64(-8 * 86400) << "last week";
        QTest::newRow("weeks ahead") << qint64(15 * 86400) << "in 2 weeks";
        // 40 days hold five whole weeks, but the largest unit that fits wins, so this reads as a
        // month. In the same way 100 days give 3 months and 800 days give 2 years, the remainder
        // dropped.
        QTest::newRow("last month") << qint64(-40 * 86400) << "last month";
        QTest::newRow("months ago") << qint64(-100 * 86400) << "3 months ago";
        QTest::newRow("next year") << qint64(400 * 86400) << "next year";
        QTest::newRow("last year") << qint64(-400 * 86400) << "last year";
        QTest::newRow("years ago") << qint64(-800 * 86400) << "2 years ago";
    }

    void relativeTimes()
    {
        QFETCH(qint64, offset);
        QFETCH(QString, expected);
        QCOMPARE(relativeTime(now.addSecs(offset), now), expected);
    }

    // A run is a start and a length, both counted in QString's UTF-16 units and not in visible
    // characters.
    void highlights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("empty query") << "order"
                                     << "" << Runs{};
        // The matches start at 0, 5 and 13: case is ignored, and the text keeps its own spelling.
        QTest::newRow("three, any case") << "Tea, tea and TEA"
                                         << "tea" << Runs{{0, 3}, {5, 3}, {13, 3}};
        // The search goes on after the end of a match: "aa" takes units 0 and 1, and the single
        // "a" left at 2 can't match again.
        QTest::newRow("no overlap") << "aaa"
                                    << "aa" << Runs{{0, 2}};
        QTest::newRow("absent") << "shipping"
                                << "refund" << Runs{};
        QTest::newRow("longer than text") << "ab"
                                          << "abc" << Runs{};
        QTest::newRow("accents differ") << "resume" << QStringLiteral("r\u00E9sum\u00E9") << Runs{};
        // The run measures the text, not the query: "Cafe" plus the combining accent takes five
        // units, though the composed query has four.
        QTest::newRow("composed query, decomposed text")
            << QStringLiteral("Cafe\u0301 au lait") << QStringLiteral("caf\u00E9") << Runs{{0, 5}};
        // The four letters are there, but the last one carries the combining accent. A run of four
        // would cut that character in two, so nothing is marked.
        QTest::newRow("letter inside a cluster") << QStringLiteral("cafe\u0301") << "cafe" << Runs{};
        // Each emoji is a surrogate pair, hence length 2; the second begins at 3 + 2 + 4 = 9.
        QTest::newRow("emoji") << QStringLiteral("ok \U0001F44D ok \U0001F44D")
                               << QStringLiteral("\U0001F44D") << Runs{{3, 2}, {9, 2}};
    }

    void highlights()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(Runs, runs);
        const HighlightedText styled = SearchResultRow::highlighted(text, query);
        // The text must come back unchanged, since the runs are positions in it.
        QCOMPARE(styled.text, text);
        QCOMPARE(styled.highlights, runs);
    }

    // No caption is an unset optional, not an empty string. Agents without a name don't count: one
    // empty name beside "Ada" gives the form for a single viewer, and the number replaces the
    // names when there are more.
    void viewingCaption_data()
    {
        QTest::addColumn<QList<ViewerAgent>>("viewers");
        QTest::addColumn<std::optional<QString>>("caption");
        QTest::newRow("none") << QList<ViewerAgent>{} << std::optional<QString>();
        QTest::newRow("only empty names") << QList{viewer(""), viewer("")} << std::optional<QString>();
        QTest::newRow("one named among empty")
            << QList{viewer(""), viewer("Ada")} << std::optional<QString>(QStringLiteral("Ada viewing"));
        QTest::newRow("three") << QList{viewer("Ada"), viewer("Bo"), viewer("Cy")}
                               << std::optional<QString>(QStringLiteral("3 viewing"));
    }

    void viewingCaption()
    {
        QFETCH(QList<ViewerAgent>, viewers);
        QFETCH(std::optional<QString>, caption);
        ConversationRow row;
        row.viewers = viewers;
        QCOMPARE(row.viewingCaption(), caption);
    }

    // The second line's preview, the dot, the code, the rating and the snooze line.
    void rowLines()
    {
        // One row is changed step by step, so each check builds on the values set before it.
        ConversationRow row;
        QVERIFY(!row.showsUnreadDot());
        row.conversation.agentUnread = 0;
        QVERIFY(!row.showsUnreadDot());
        row.conversation.agentUnread = -3;
        QVERIFY(!row.showsUnreadDot());
        row.conversation.agentUnread = 1;
        QVERIFY(row.showsUnreadDot());

        QCOMPARE(row.preview(), std::optional<QString>());
        // A null string set here still counts as a preview: the result is a set optional holding
        // empty text, unlike the unset one before.
        row.conversation.lastMessagePreview = QString();
        QCOMPARE(row.preview(), std::optional<QString>(QString()));
        row.conversation.lastMessagePreview = QStringLiteral("Last");
        // An empty typing preview doesn't hide the last message; it takes over once it has text.
        row.typingPreview = QString();
        QCOMPARE(row.preview(), std::optional<QString>(QStringLiteral("Last")));
        QVERIFY(!row.previewIsTyping());
        row.typingPreview = QStringLiteral("Typing");
        QCOMPARE(row.preview(), std::optional<QString>(QStringLiteral("Typing")));
        QVERIFY(row.previewIsTyping());

        QCOMPARE(row.countryCode(), std::optional<QString>());
        // The code can be missing at three levels: no geo in the meta, an empty code in the geo,
        // or no meta at all as checked above. Each gives an unset optional, never an empty string.
        row.conversation.visitor.meta = VisitorMeta{};
        QCOMPARE(row.countryCode(), std::optional<QString>());
        VisitorMeta meta;
        meta.geo = VisitorGeo{};
        meta.geo->countryCode = QString();
        row.conversation.visitor.meta = meta;
        QCOMPARE(row.countryCode(), std::optional<QString>());
        meta.geo->countryCode = QStringLiteral("de");
        // The row holds its own copy of the meta, so the changed code has to be assigned again. It
        // comes out in upper case.
        row.conversation.visitor.meta = meta;
        QCOMPARE(row.countryCode(), std::optional<QString>(QStringLiteral("DE")));

        QCOMPARE(row.ratingText(), std::optional<QString>());
        // A rating of 0 is still a rating: what counts is whether one is set, not its value.
        row.conversation.rating = Rating{0, std::nullopt};
        QCOMPARE(row.ratingText(), std::optional<QString>(QStringLiteral("0/5")));

        QVERIFY(!row.showsSnoozeLine(now));
        row.conversation.snoozedUntil = now.addSecs(-1);
        QVERIFY(!row.showsSnoozeLine(now));
        // A snooze ending at this very instant is over; the line needs an end strictly later than
        // now.
        row.conversation.snoozedUntil = now;
        QVERIFY(!row.showsSnoozeLine(now));
        row.conversation.snoozedUntil = now.addSecs(60);
        QVERIFY(row.showsSnoozeLine(now));
    }

    // What the delegate draws follows the rules: the dot in the accent colour, a third line for
    // a snooze, the closed name dimmer than the open one.
    void rowPainting()
    {
        ConversationRowDelegate delegate;
        // Pins the delegate's clock to the instant the row's times are counted from, so the
        // drawings don't change with the time of the run.
        delegate.setClock([] { return now; });
        const QFont base = QApplication::font();
        const QPalette palette = QApplication::palette();
        // Sizes the image by the delegate's own height for this row, with the third line when the
        // snooze shows, and paints the row over all of it.
        const auto draw = [&](const ConversationRow& row) {
            QImage image(320, delegate.rowHeight(base, row.showsSnoozeLine(now)), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paintRow(&painter, image.rect(), row, palette, base);
            return image;
        };
        ConversationRow row;
        row.conversation.visitor.name = QStringLiteral("Carla Diaz");
        row.conversation.lastMessagePreview = QStringLiteral("Where is my order?");
        row.conversation.lastMessageAt = now.addSecs(-300);
        // The baseline: without unread messages nothing in the row comes near the accent, so the
        // pixels found next can be put down to the dot. Their number is a lower bound, as the
        // exact count depends on how the edges are drawn.
        QCOMPARE(accentPixels(draw(row)), 0);
        row.conversation.agentUnread = 1;
        QVERIFY(accentPixels(draw(row)) >= 30);

        QVERIFY(delegate.rowHeight(base, true) > delegate.rowHeight(base, false));

        // Gives the lowest grey value in the top third and the leftmost 100 pixels, where 0 is
        // black and 255 is white.
        const auto darkest = [](const QImage& image) {
            int value = 255;
            for (int y = 0; y < image.height() / 3; ++y)
                for (int x = 0; x < 100; ++x)
                    value = std::min(value, qGray(image.pixel(x, y)));
            return value;
        };
        row.conversation.status = ConversationStatus::Closed;
        const int closed = darkest(draw(row));
        row.conversation.status = ConversationStatus::Open;
        // Just the status differs between the two drawings. Lower means darker, so the open name
        // must be more than 40 levels darker than the closed one.
        QVERIFY(darkest(draw(row)) + 40 < closed);
    }

    // Rows are sized from the desktop's font, given in points or in pixels: a larger base makes
    // taller rows of both lists.
    void rowsFollowTheBaseFont_data()
    {
        QTest::addColumn<QFont>("small");
        QTest::addColumn<QFont>("large");
        QFont small, large;
        small.setPointSizeF(9);
        large.setPointSizeF(18);
        QTest::newRow("points") << small << large;
        // Setting a pixel size drops the point size, after which pointSizeF() returns -1. Code
        // that reads points alone would fail on this row. The first row keeps its own copies of
        // the fonts.
        small.setPixelSize(12);
        large.setPixelSize(24);
        QTest::newRow("pixels") << small << large;
    }

    void rowsFollowTheBaseFont()
    {
        QFETCH(QFont, small);
        QFETCH(QFont, large);
        ConversationRowDelegate inbox;
        const int inboxSmall = inbox.rowHeight(small, false);
        QVERIFY(inboxSmall > 0);
        // The base doubles, and the row must grow by more than half: from 40 pixels, say, to over
        // 60. Full doubling isn't asked for.
        QVERIFY(inbox.rowHeight(large, false) > inboxSmall + inboxSmall / 2);

        SearchResultDelegate search;
        SearchResultRow row;
        // A single short word has no space to wrap at, so the growth comes from the font and not
        // from an added line.
        row.result.snippet = QStringLiteral("short");
        const int searchSmall = search.rowHeight(row, small, 300);
        QVERIFY(searchSmall > 0);
        QVERIFY(search.rowHeight(row, large, 300) > searchSmall + searchSmall / 2);
    }

    // A name under a thousand combining marks reaches far above its line: the inbox row and the
    // search hit paint nothing outside their own rectangle.
    void rowsPaintInsideThemselves()
    {
        const QString pile = QStringLiteral("a") + QString(1000, QChar(0x0301));
        const QFont base = QApplication::font();
        const QPalette palette = QApplication::palette();
        // Paints into a rectangle with 200 free rows above it and 40 below, then counts the pixels
        // outside it that are no longer white. The painter itself has no clip set, so keeping
        // inside is up to the delegate.
        const auto outside = [](const std::function<void(QPainter*, const QRect&)>& paint) {
            QImage image(320, 300, QImage::Format_RGB32);
            image.fill(Qt::white);
            const QRect rect(0, 200, 320, 60);
            QPainter painter(&image);
            paint(&painter, rect);
            painter.end();
            int marked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    marked += !rect.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255);
            return marked;
        };
        ConversationRow row;
        row.conversation.visitor.name = pile;
        row.conversation.lastMessagePreview = pile;
        ConversationRowDelegate inbox;
        QCOMPARE(outside([&](QPainter* p, const QRect& r) { inbox.paintRow(p, r, row, palette, base); }), 0);
        SearchResultRow hit;
        hit.result.conversation.visitor.name = pile;
        hit.result.snippet = pile;
        SearchResultDelegate search;
        QCOMPARE(outside([&](QPainter* p, const QRect& r) { search.paintRow(p, r, hit, palette, base); }), 0);
    }

    // A teammate's name with a right-to-left override turns itself only: the row's caption reads
    // as it would for the name already reversed. A preview (it may be a file name) shows the
    // override as a visible mark.
    void rowTextsKeepTheirNeighbours()
    {
        const QFont base = QApplication::font();
        const QPalette palette = QApplication::palette();
        ConversationRowDelegate delegate;
        const auto draw = [&](const QString& viewer, const QString& preview) {
            ConversationRow row;
            row.conversation.id = preview; // a row of its own: nothing elided is reused
            row.conversation.visitor.name = QStringLiteral("Carla");
            row.conversation.lastMessagePreview = preview;
            row.viewers = {ViewerAgent{QStringLiteral("a1"), viewer}};
            QImage image(320, delegate.rowHeight(base, false), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paintRow(&painter, image.rect(), row, palette, base);
            return image;
        };
        // After the override "ab" is shown as "ba", so it must match "ba" wrapped in isolate
        // marks, pixel for pixel. If the override leaked, the rest of the caption would be turned
        // as well.
        QCOMPARE(draw(QStringLiteral("\u202Eab"), QStringLiteral("x")),
                 draw(QStringLiteral("\u2068ba\u2069"), QStringLiteral("x")));
        // Left in force, the override would make this name read "photoexe.png" and hide its real
        // ending. The replacement character stands in its place and the letters keep their order.
        QCOMPARE(draw(QStringLiteral("ba"), QStringLiteral("photo\u202Egnp.exe")),
                 draw(QStringLiteral("ba"), QStringLiteral("photo\uFFFDgnp.exe")));
    }

    // A line shows what fits however long the text is: only the part that can show is laid out,
    // and what was left out is still marked by the ellipsis.
    void longTextsElideFromWhatCanShow_data()
    {
        QTest::addColumn<QString>("text");
        // 39 characters repeated 25,000 times, close to a million. The next row is as long but
        // offers no space to break at.
        QTest::newRow("prose") << QStringLiteral("Where is my order? It has been a week. ").repeated(25'000);
        QTest::newRow("one word") << QString(1'000'000, u'x');
        // Zero-width spaces add no width, so a prefix measured by width alone would run through
        // all 5000 of them. The prefix needs a limit on its length too.
        QTest::newRow("invisible start") << QString(5000, QChar(0x200B)) + QStringLiteral("end");
    }

    void longTextsElideFromWhatCanShow()
    {
        QFETCH(QString, text);
        const QFontMetrics metrics(QApplication::font());
        const QString prefix = DisplayText::visiblePrefix(text, 300);
        QVERIFY(prefix.size() < 2000);
        QVERIFY(text.startsWith(prefix));
        const QString line = DisplayText::elidedLine(text, metrics, 300);
        QVERIFY(line.endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(line) <= 300);
        // Where the prefix overfills the line, the shortcut must give the same result as eliding a
        // much longer part of the text. The invisible start is left out: its first 2000 characters
        // have no width, so elidedText would find nothing to cut and add no ellipsis.
        if (metrics.horizontalAdvance(prefix) > 300)
            QCOMPARE(line, DisplayText::isolated(metrics.elidedText(text.left(2000), Qt::ElideRight, 300)));
    }

    // A snippet of many lines takes the height of two.
    void snippetCutAfterTwoLines()
    {
        SearchResultDelegate delegate;
        const QFont base = QApplication::font();
        SearchResultRow row;
        row.result.snippet = QStringLiteral("short");
        const int one = delegate.rowHeight(row, base, 300);
        // 100 characters need more than one line at this width, and 1000 would need many more, yet
        // both must give the same height.
        row.result.snippet = QStringLiteral("word ").repeated(20);
        const int two = delegate.rowHeight(row, base, 300);
        row.result.snippet = QStringLiteral("word ").repeated(200);
        QVERIFY(two > one);
        QCOMPARE(delegate.rowHeight(row, base, 300), two);

        // The fallback is for an empty name. A name of blanks is kept as it is, since nothing is
        // trimmed.
        row.result.conversation.visitor.name = QString();
        QCOMPARE(row.visitorName(), QStringLiteral("Visitor"));
        row.result.conversation.visitor.name = QStringLiteral("  ");
        QCOMPARE(row.visitorName(), QStringLiteral("  "));
    }

    // A blank counts as text and can be cleared. A running search takes precedence over the clear
    // button and shows its progress even when the field is empty.
    void searchFieldAccessory_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("shown"); // "progress", "clear" or ""
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("one blank") << " " << false << "clear";
        QTest::newRow("text") << "ab" << false << "clear";
        QTest::newRow("searching with text") << "ab" << true << "progress";
        QTest::newRow("searching without text") << "" << true << "progress";
    }

    void searchFieldAccessory()
    {
        QFETCH(QString, text);
        QFETCH(bool, searching);
        QFETCH(QString, shown);
        SearchField field;
        field.resize(320, field.sizeHint().height());
        // isVisible() is true only when every ancestor is shown as well, so without a shown field
        // the checks below would fail for the expected accessory.
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // The spy has to exist before the typing, as it records just what is emitted from then on.
        // One edit is expected for each key, and none for the empty text.
        QSignalSpy edits(&field, &SearchField::textEdited);
        QTest::keyClicks(field.lineEdit(), text);
        QCOMPARE(edits.size(), text.size());
        field.setSearching(searching);
        QCOMPARE(field.progressIndicator()->isVisible(), shown == u"progress");
        QCOMPARE(field.clearButton()->isVisible(), shown == u"clear");
        // The box around the accessory keeps its 16 by 16 pixels in every state, also when it
        // shows nothing, so the text beside it doesn't shift as accessories come and go.
        QCOMPARE(field.clearButton()->parentWidget()->parentWidget()->size(), QSize(16, 16));
        QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("Search conversations"));
        if (shown == u"clear") {
            QCOMPARE(field.clearButton()->toolTip(), QStringLiteral("Clear search"));
            QSignalSpy cleared(&field, &SearchField::clearClicked);
            QTest::mouseClick(field.clearButton(), Qt::LeftButton);
            QCOMPARE(cleared.size(), 1);
        }
    }
};

// Creates the QApplication that the fonts, the palette and the widgets need. The .moc file is
// included because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestInboxRules)
#include "tst_inbox_rules.moc"
