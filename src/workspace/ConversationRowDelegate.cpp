/*
 * Measures and paints the inbox rows. sizeHint and paintRow take their line heights from the same
 * Fonts set, so the space a row asks for matches what is drawn. paint lets the style draw the
 * background, adapts the palette to a selected row and hands over to paintRow. Fonts, elided texts
 * and the snooze symbol are cached between paints, and a change of base font drops the first two.
 * m_now supplies the time for both measuring and painting.
 */
#include "workspace/ConversationRowDelegate.h"

#include "ui/DisplayText.h"
#include "ui/ProductTag.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "workspace/ConversationListModel.h"
#include "workspace/ConversationRow.h"
#include "workspace/RelativeTime.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace {

constexpr int inset = 12;       // the list's own row inset
constexpr int padding = 6;      // above and below the lines
constexpr int lineSpacing = 4;  // between the lines
constexpr int line1Spacing = 8; // the default spacing of line 1
constexpr int line2Spacing = 6;
constexpr int line3Spacing = 4;
constexpr int dotSize = 8;
// Beyond this many conversations paintRow empties the whole cache; the visible rows fill it again
// as they are painted.
constexpr int elisionCacheLimit = 4096;

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// Baseline that centres the font's line in a band starting at `top`.
int centredBaseline(const QFontMetrics& metrics, int top, int height)
{
    // For a band 20 high at top 100 and a font of height 16 and ascent 12: 100 + 2 + 12 = 114.
    return top + (height - metrics.height()) / 2 + metrics.ascent();
}

} // namespace

// The fonts of a row, their metrics and the resulting line heights, worked out once for each base
// font.
struct ConversationRowDelegate::Fonts {
    explicit Fonts(const QFont& base)
        : base(base), name(Theme::font(base, 15, QFont::DemiBold)), code(Theme::font(base, 10)),
          time(Theme::font(base, 12)), preview(Theme::font(base, 13)), typing(italic(Theme::font(base, 13))),
          caption(Theme::font(base, 11)), nameMetrics(name), codeMetrics(code), timeMetrics(time),
          previewMetrics(preview), typingMetrics(typing), captionMetrics(caption),
          tagHeight(ProductTag::sizeFor(QString(), base).height()),
          symbolSize(QFontMetrics(Theme::font(base, 9)).height())
    {
        line1 = nameMetrics.height();
        line2 = std::max(
            {tagHeight, previewMetrics.height(), typingMetrics.height(), captionMetrics.height(), dotSize});
        line3 = std::max(captionMetrics.height(), symbolSize);
    }

    // Members are initialised in the order declared, so the fonts must stay above the metrics
    // built from them.
    QFont base, name, code, time, preview, typing, caption;
    QFontMetrics nameMetrics, codeMetrics, timeMetrics, previewMetrics, typingMetrics, captionMetrics;
    int tagHeight;
    int symbolSize;
    int line1 = 0, line2 = 0, line3 = 0;
};

ConversationRowDelegate::ConversationRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

// Defined here because deleting what m_fonts holds needs the complete Fonts type.
ConversationRowDelegate::~ConversationRowDelegate() = default;

void ConversationRowDelegate::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

const ConversationRowDelegate::Fonts& ConversationRowDelegate::fontsFor(const QFont& base) const
{
    // An elision slot records no font, so texts cut for the old one are dropped along with it. The
    // returned reference holds until a call with a different base font.
    if (!m_fonts || m_fonts->base != base) {
        m_fonts = std::make_unique<Fonts>(base);
        m_elided.clear();
    }
    return *m_fonts;
}

const QString& ConversationRowDelegate::elide(Elision& slot, const QString& text, const QFontMetrics& metrics,
                                              int width, DisplayText::Controls controls)
{
    // Eliding has to measure text, so it is repeated only when the width or the text differs from
    // the last call. The controls aren't compared: the name and the preview have a slot each, and
    // each passes a constant setting.
    if (slot.width != width || slot.text != text) {
        slot.width = width;
        slot.text = text;
        // One line: line breaks in the text show as spaces, the text itself stays verbatim.
        slot.shown = DisplayText::elidedLine(text, metrics, width, controls);
    }
    return slot.shown;
}

int ConversationRowDelegate::rowHeight(const QFont& base, bool snoozeLine) const
{
    const Fonts& fonts = fontsFor(base);
    // Has to match the line tops in paintRow. With lines of 20, 18 and 14 this gives 6 + 20 + 4 +
    // 18 + 6 = 54, and 4 + 14 more, 72, with a snooze line.
    int height = padding + fonts.line1 + lineSpacing + fonts.line2 + padding;
    if (snoozeLine)
        height += lineSpacing + fonts.line3;
    return height;
}

QSize ConversationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant until = index.data(ConversationListModel::SnoozedRole);
    // The same strict comparison as ConversationRow::showsSnoozeLine, so a row gets the additional
    // height under the rule that draws the line. A snooze ending exactly now has none.
    const bool snoozeLine = until.isValid() && until.toDateTime() > m_now();
    return {option.rect.width() > 0 ? option.rect.width() : 280, rowHeight(option.font, snoozeLine)};
}

void ConversationRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style is asked for the panel alone, with its selection or hover look; paintRow draws the
    // contents.
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    QPalette palette = option.palette;
    if (option.state & QStyle::State_Selected) {
        const QColor text = palette.color(QPalette::HighlightedText);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        // The lighter styles are measured against the selection they sit on.
        palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::Base, palette.color(QPalette::Highlight));
    }
    paintRow(painter, option.rect, index.data(ConversationListModel::RowRole).value<ConversationRow>(),
             palette, option.font, option.state & QStyle::State_Selected);
}

void ConversationRowDelegate::paintRow(QPainter* painter, const QRect& rect, const ConversationRow& row,
                                       const QPalette& palette, const QFont& base, bool selected) const
{
    const Fonts& fonts = fontsFor(base);
    const QDateTime now = m_now();
    const Conversation& c = row.conversation;
    const QColor primary = palette.color(QPalette::Text);
    const QColor secondary = Theme::secondaryText(palette);
    const QColor tertiary = Theme::tertiaryText(palette);
    const int left = rect.left() + inset;
    // QRect::right() is the last pixel inside, hence the 1: a row from 0 with width 300 has
    // right() 299, and its content ends at 288.
    const int right = rect.right() + 1 - inset;

    if (m_elided.size() > elisionCacheLimit)
        m_elided.clear();
    // The reference is used until the end of the painting, so whatever may empty the cache,
    // fontsFor and the limit check above, has to come before it.
    Elided& elided = m_elided[c.id];

    painter->save();
    // Nothing paints outside the row: a pile of marks reaches far above its line.
    painter->setClipRect(rect, Qt::IntersectClip);

    // Line 1: the name, then country code, time and rating at the trailing edge, on one baseline.
    const int top1 = rect.top() + padding;
    const int baseline1 = top1 + fonts.nameMetrics.ascent();
    struct Trailing {
        QString text;
        const QFont* font;
        const QFontMetrics* metrics;
    };
    QList<Trailing> trailing;
    if (const auto code = row.countryCode())
        trailing.append({*code, &fonts.code, &fonts.codeMetrics});
    if (c.lastMessageAt)
        trailing.append({relativeTime(*c.lastMessageAt, now), &fonts.time, &fonts.timeMetrics});
    if (const auto rating = row.ratingText())
        trailing.append({*rating, &fonts.code, &fonts.codeMetrics});
    int x = right;
    painter->setPen(secondary);
    // Runs from the last item to the first, because each is placed against the right edge of the
    // space still free. That leaves them in reading order: code, time, rating.
    for (qsizetype i = trailing.size() - 1; i >= 0; --i) {
        const Trailing& item = trailing[i];
        x -= item.metrics->horizontalAdvance(item.text);
        painter->setFont(*item.font);
        painter->drawText(QPoint(x, baseline1), item.text);
        x -= line1Spacing;
    }
    // After the loop x is already one spacing left of the leftmost item. With the content from 12
    // to 288, a time 40 wide and a rating 20 wide, x ends at 212 and the name gets 212 - 8 - 12 =
    // 192. With no items the spacing is added back and the name gets all 276.
    const int nameWidth = x - line1Spacing - left + (trailing.isEmpty() ? line1Spacing : 0);
    painter->setFont(fonts.name);
    painter->setPen(c.status == ConversationStatus::Closed ? secondary : primary);
    painter->drawText(QPoint(left, baseline1),
                      elide(elided.name, c.visitor.name, fonts.nameMetrics, nameWidth));

    // Line 2: product tag, unread dot, preview, and the viewing caption at full size.
    const int top2 = top1 + fonts.line1 + lineSpacing;
    x = left;
    if (row.productName) {
        const int width = ProductTag::sizeFor(*row.productName, base).width();
        ProductTag::paint(painter, QRect(x, top2, width, fonts.line2), *row.productName, palette, base);
        x += width + line2Spacing;
    }
    if (row.showsUnreadDot()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? palette.color(QPalette::HighlightedText) : Theme::accentMark(palette));
        painter->drawEllipse(QRectF(x, top2 + (fonts.line2 - dotSize) / 2.0, dotSize, dotSize));
        x += dotSize + line2Spacing;
    }
    int previewRight = right;
    // A scratch row, so that viewingCaption words the caption from names already passed through
    // DisplayText::isolated. Only the viewers are filled in, as the caption depends on nothing
    // else.
    ConversationRow viewing;
    for (const ViewerAgent& viewer : row.viewers)
        viewing.viewers.append({viewer.id, DisplayText::isolated(viewer.name)});
    if (const auto caption = viewing.viewingCaption()) {
        const int width = fonts.captionMetrics.horizontalAdvance(*caption);
        painter->setFont(fonts.caption);
        painter->setPen(tertiary);
        painter->drawText(QPoint(right - width, centredBaseline(fonts.captionMetrics, top2, fonts.line2)),
                          *caption);
        // The caption is drawn before the preview because it decides where the preview ends: 60
        // wide against 288, it starts at 228 and the preview stops at 222.
        previewRight = right - width - line2Spacing;
    }
    if (const auto preview = row.preview()) {
        const bool typing = row.previewIsTyping();
        const QFontMetrics& metrics = typing ? fonts.typingMetrics : fonts.previewMetrics;
        painter->setFont(typing ? fonts.typing : fonts.preview);
        painter->setPen(secondary);
        painter->drawText(
            QPoint(x, centredBaseline(metrics, top2, fonts.line2)),
            // A preview may be an attachment's file name: it reads as stored.
            elide(elided.preview, *preview, metrics, previewRight - x, DisplayText::Controls::Visible));
    }

    // Line 3: until when the conversation is snoozed.
    if (row.showsSnoozeLine(now)) {
        const int top3 = top2 + fonts.line2 + lineSpacing;
        x = left;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The pixmap has its colour and pixel ratio drawn in, so a row with another tertiary
        // colour or a screen with another ratio needs a new one.
        if (m_snoozeSymbolColour != tertiary || m_snoozeSymbol.devicePixelRatio() != ratio ||
            m_snoozeSymbol.isNull()) {
            m_snoozeSymbol = symbolPixmap(u"moon.zzz", fonts.symbolSize, tertiary, ratio);
            m_snoozeSymbolColour = tertiary;
        }
        painter->drawPixmap(QPoint(x, top3 + (fonts.line3 - fonts.symbolSize) / 2), m_snoozeSymbol);
        x += fonts.symbolSize + line3Spacing;
        // showsSnoozeLine is true only when snoozedUntil has a value, so it can be read here.
        const QString text = QStringLiteral("Snoozed ") + relativeTime(*c.snoozedUntil, now);
        painter->setFont(fonts.caption);
        painter->setPen(tertiary);
        painter->drawText(QPoint(x, centredBaseline(fonts.captionMetrics, top3, fonts.line3)),
                          DisplayText::elidedLine(text, fonts.captionMetrics, right - x));
    }
    painter->restore();
}
