/*
 * Lays out and paints one search hit in two parts: name and time, then product tag and snippet.
 * sizeHint and paint both read the row from the model's RowRole and hand it to rowHeight and
 * paintRow. These two share layoutSnippet and the same constants, and must give the snippet the
 * same width, or the painted text would not fit the height reserved. The snippet is laid out anew
 * on each call; only the clock is kept as state.
 */
#include "workspace/SearchResultDelegate.h"

#include "ui/DisplayText.h"
#include "ui/ProductTag.h"
#include "ui/Theme.h"
#include "workspace/RelativeTime.h"
#include "workspace/SearchResultModel.h"
#include "workspace/SearchResultRow.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int inset = 12;
constexpr int padding = 5;
constexpr int lineSpacing = 4;
constexpr int line1Spacing = 8;
constexpr int minimumGap = 6;
constexpr int line2Spacing = 6;
constexpr int snippetLines = 2;

// The factor applies to the alpha the text colour already has: 0.8 becomes 0.44.
QColor secondaryOf(const QPalette& palette)
{
    QColor colour = palette.color(QPalette::Text);
    colour.setAlphaF(colour.alphaF() * 0.55f);
    return colour;
}

// The snippet laid out in at most two lines; a cut second line makes room for an ellipsis.
struct Snippet {
    std::unique_ptr<QTextLayout> layout;
    bool cut = false;
    int height = 0;
};

// Lays the snippet out up to twice. The first pass uses the full width to learn whether text is
// left over; if so, a second pass narrows the last line to leave room for the ellipsis, which
// paintRow draws.
Snippet layoutSnippet(const SearchResultRow& row, const QFont& base, int width)
{
    // Only what two lines can show is highlighted and laid out.
    const QString shown = DisplayText::visiblePrefix(row.result.snippet, width, snippetLines);
    const HighlightedText styled = SearchResultRow::highlighted(shown, row.query);
    QString text = styled.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator); // same length: runs keep their places

    Snippet snippet;
    const QFont font = Theme::font(base, 12);
    snippet.layout = std::make_unique<QTextLayout>(text, font);
    QList<QTextLayout::FormatRange> formats;
    // The hits' weight shapes the layout; their colour comes from the palette when drawn.
    QTextCharFormat highlight;
    // The heavier font goes in before the layout, as it can widen the hits and so move the line
    // breaks.
    highlight.setFont(Theme::font(base, 12, QFont::DemiBold));
    for (const HighlightedText::Run& run : styled.highlights)
        formats.append({int(run.start), int(run.length), highlight});
    snippet.layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    snippet.layout->setTextOption(option);

    const int ellipsis = QFontMetrics(font).horizontalAdvance(QChar(0x2026));
    const auto fill = [&](int secondWidth) {
        snippet.layout->beginLayout();
        qreal y = 0;
        int lines = 0;
        bool more = false;
        while (true) {
            QTextLine line = snippet.layout->createLine();
            if (!line.isValid())
                break;
            // A third line proves that the text does not fit. It is placed far above the row and
            // adds nothing to the height.
            if (lines == snippetLines) {
                more = true;
                line.setLineWidth(width);
                line.setPosition(QPointF(0, -100000)); // laid out only to learn that text remains
                break;
            }
            // Only the second line gets the narrower width. The floor of 1 keeps the width
            // positive when the tag leaves hardly any room.
            line.setLineWidth(std::max(1, lines == snippetLines - 1 ? secondWidth : width));
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        snippet.layout->endLayout();
        snippet.height = int(std::ceil(y));
        return more;
    };
    // A prefix may fit in two lines and still be only part of the snippet, so its length is
    // compared as well.
    if (fill(width) || shown.size() < row.result.snippet.size()) {
        fill(width - ellipsis);
        snippet.cut = true;
    }
    return snippet;
}

} // namespace

SearchResultDelegate::SearchResultDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

void SearchResultDelegate::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

int SearchResultDelegate::rowHeight(const SearchResultRow& row, const QFont& base, int width) const
{
    const QFontMetrics nameMetrics(Theme::font(base, 14, QFont::DemiBold));
    int snippetLeft = 0;
    int line2 = 0;
    if (row.productName) {
        const QSize tag = ProductTag::sizeFor(*row.productName, base);
        snippetLeft = tag.width() + line2Spacing;
        line2 = tag.height();
    }
    // This width must equal right - x in paintRow. A row 280 wide with a tag 50 wide gives 280 -
    // 24 - 56 = 200 in both.
    const Snippet snippet = layoutSnippet(row, base, width - 2 * inset - snippetLeft);
    line2 = std::max(line2, snippet.height);
    return padding + nameMetrics.height() + lineSpacing + line2 + padding;
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The option may come without a usable rectangle; wrapping then assumes a width of 280.
    const int width = option.rect.width() > 0 ? option.rect.width() : 280;
    return {width,
            rowHeight(index.data(SearchResultModel::RowRole).value<SearchResultRow>(), option.font, width)};
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style draws only the item's panel, such as its selection; the words come from paintRow.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    paintRow(painter, option.rect, index.data(SearchResultModel::RowRole).value<SearchResultRow>(),
             option.palette, option.font);
}

void SearchResultDelegate::paintRow(QPainter* painter, const QRect& rect, const SearchResultRow& row,
                                    const QPalette& palette, const QFont& base) const
{
    const QFont nameFont = Theme::font(base, 14, QFont::DemiBold);
    const QFont timeFont = Theme::font(base, 11);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics timeMetrics(timeFont);
    const QColor secondary = secondaryOf(palette);
    const int left = rect.left() + inset;
    // QRect::right() is the last pixel inside, hence the 1: a row that starts at 0 and is 280 wide
    // has its content between 12 and 268.
    const int right = rect.right() + 1 - inset;

    painter->save();
    // Nothing paints outside the row: a pile of marks reaches far above its line.
    painter->setClipRect(rect, Qt::IntersectClip);
    const int top1 = rect.top() + padding;
    const int baseline = top1 + nameMetrics.ascent();
    int nameRight = right;
    const std::optional<QDateTime>& at = row.result.conversation.lastMessageAt;
    if (at) {
        const QString time = relativeTime(*at, m_now());
        const int width = timeMetrics.horizontalAdvance(time);
        painter->setFont(timeFont);
        painter->setPen(secondary);
        painter->drawText(QPoint(right - width, baseline), time);
        // The name stops 22 short of the time: 8 + 6 + 8.
        nameRight = right - width - line1Spacing - minimumGap - line1Spacing;
    }
    painter->setFont(nameFont);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QPoint(left, baseline),
                      DisplayText::elidedLine(row.visitorName(), nameMetrics, nameRight - left));

    const int top2 = top1 + nameMetrics.height() + lineSpacing;
    int x = left;
    int line2 = 0;
    if (row.productName) {
        const QSize tag = ProductTag::sizeFor(*row.productName, base);
        line2 = tag.height();
        x += tag.width() + line2Spacing;
    }
    const Snippet snippet = layoutSnippet(row, base, right - x);
    line2 = std::max(line2, snippet.height);
    if (row.productName)
        ProductTag::paint(painter, QRect(left, top2, x - left, line2), *row.productName, palette, base);

    // A snippet lower than the tag is centred against it in whole steps: 15 within 20 shifts it by
    // 2.
    const QPointF origin(x, top2 + (line2 - snippet.height) / 2);
    painter->setPen(secondary);
    QList<QTextLayout::FormatRange> hits = snippet.layout->formats();
    // Colour does not change the line breaks, so it can be laid over the ranges of the finished
    // layout.
    for (QTextLayout::FormatRange& hit : hits)
        hit.format.setForeground(Theme::accentText(palette));
    snippet.layout->draw(painter, origin, hits);
    if (snippet.cut && snippet.layout->lineCount() >= 2) {
        // Taken by number, since the layout may hold a third line that was put out of sight.
        const QTextLine last = snippet.layout->lineAt(snippetLines - 1);
        painter->setFont(Theme::font(base, 12));
        painter->drawText(origin + QPointF(last.naturalTextWidth(), last.y() + last.ascent()),
                          QString(QChar(0x2026)));
    }
    painter->restore();
}
