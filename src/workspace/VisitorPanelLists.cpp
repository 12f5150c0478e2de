/*
 * Feeds and draws the visitor panel's lists of custom data, journey pages and earlier
 * conversations. Each model holds a flat list and answers through roles; its delegate reads those
 * roles back, breaks the text into lines and paints them, with a sizeHint built from the same font
 * sizes and spacings as the painting. FittedListView has no scroll bars: it adds up the delegate's
 * row heights and fixes its own height to the sum, so it must measure again whenever the rows or
 * its width change. Clicks and keys both end in one place, which emits rowTriggered for rows whose
 * Openable role is true.
 */
#include "workspace/VisitorPanelLists.h"

#include "ui/Theme.h"
#include "workspace/RelativeTime.h"
#include "workspace/VisitorDescription.h"
#include "workspace/VisitorPanelWidgets.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

using VisitorPanelStyle::Tone;

namespace {

// The row spacings are part of a row's height, added below the text by the delegates' sizeHint,
// and the last row goes without.
constexpr int customDataRowSpacing = 10;
constexpr int customDataLineSpacing = 2;
constexpr int customDataValueLines = 6;
constexpr qsizetype customDataLinesKept = 20000; // values broken into lines, kept per width
constexpr int journeyRowSpacing = 8;
constexpr int historyRowSpacing = 10;
constexpr int historyLineSpacing = 2;
constexpr int previewLines = 2;
constexpr qsizetype shiftSearch = 16; // how far setPages looks for a shifted list before replacing it

// The last row carries no spacing below it, so the fitted list ends right under its text. Which
// row is last changes as rows come and go, so heights have to be asked for again after such a
// change.
bool isLastRow(const QModelIndex& index)
{
    return index.row() == index.model()->rowCount() - 1;
}

// The viewport's width is preferred because a size is asked for before the row has a rectangle of
// its own. CustomDataDelegate uses this in both paint and sizeHint, so the two share one set of
// broken lines.
int rowWidth(const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

void paintFocus(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    // Assigning just the base part carries over the palette, state and direction; the rectangle is
    // then replaced, so the frame hugs the text and leaves out the spacing below the row.
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = rect;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : nullptr)->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

// No line break, tab or other control: it is one line if it is short enough.
bool isSingleLine(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        // The two separators lie far above 0x20, so they need their own test. Empty text passes as
        // a single line.
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// Keeps the three fonts in one place, so that HistoryDelegate measures a row with the same sizes
// it paints.
struct HistoryFonts {
    explicit HistoryFonts(const QFont& base)
        : date(Theme::font(base, 12, QFont::Medium)), status(Theme::font(base, 10)),
          preview(Theme::font(base, 12))
    {
    }
    QFont date, status, preview;
};

// Date and status share a baseline, so the tallest ascent and the deepest descent are added, even
// from different fonts. With 12 and 3 for the date and 10 and 4 for the status, the line is 12 + 4
// = 16 high, more than either font alone.
int firstLineHeight(const HistoryFonts& fonts)
{
    const QFontMetrics d(fonts.date), s(fonts.status);
    return qMax(d.ascent(), s.ascent()) + qMax(d.descent(), s.descent());
}

} // namespace

// A full reset: views drop their current row, and a connected FittedListView measures itself again
// on modelReset.
void CustomDataModel::setPairs(QList<OrderedStringMap::Pair> pairs)
{
    beginResetModel();
    m_pairs = std::move(pairs);
    endResetModel();
}

int CustomDataModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pairs.size());
}

QVariant CustomDataModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, out-of-range and child indexes, so the at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OrderedStringMap::Pair& pair = m_pairs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The delegate paints from the Key and Value roles instead; this joined text stands for
        // the whole row where a single string is wanted.
        return VisitorPanelStyle::accessibleText(pair.key) + QLatin1String(", ") +
               VisitorPanelStyle::accessibleText(pair.value);
    case Qt::ToolTipRole:
        // A plain value gets an empty QVariant, so only values that parse as a web address show a
        // tooltip.
        return VisitorDescription::webURL(pair.value) ? QVariant(VisitorPanelStyle::plainToolTip(pair.value))
                                                      : QVariant();
    case VisitorPanelRoles::Openable:
        return VisitorDescription::webURL(pair.value).has_value();
    case VisitorPanelRoles::Url:
        return VisitorDescription::webURL(pair.value).value_or(QUrl());
    case VisitorPanelRoles::Key:
        return pair.key;
    case VisitorPanelRoles::Value:
        return pair.value;
    default:
        return {};
    }
}

// Changes the rows with the fewest signals it can, so that a view keeps its current row while
// visits arrive or the list is expanded. Old [A, B, C] and new [D, A, B, C] fail at k = 0, match
// at k = 1 with three rows kept, and lead to a single insert at row 0.
void JourneyModel::setPages(QList<VisitorPage> pages)
{
    const qsizetype oldCount = m_pages.size();
    const qsizetype newCount = pages.size();
    // Look for the old rows among the new ones, k rows down (k new visits at the top); rows past
    // them are dropped or added at the end (the list collapsed or expanded).
    for (qsizetype k = 0; k <= qMin(shiftSearch, newCount); ++k) {
        // The number of old rows that still have a place after moving down by k. At k = newCount
        // it is 0 and the comparison holds trivially, so a list of up to 16 pages is always
        // settled inside the loop, at worst by removing all old rows and inserting all new ones.
        const qsizetype kept = qMin(newCount - k, oldCount);
        if (!std::equal(m_pages.cbegin(), m_pages.cbegin() + kept, pages.cbegin() + k))
            continue;
        // The tail goes first, while old row numbers still hold. Old [A, B, C] and new [D, A, B]
        // keep two rows at k = 1: row 2 is removed here, then D is inserted at the top.
        if (kept < oldCount) {
            beginRemoveRows({}, int(kept), int(oldCount - 1));
            m_pages.remove(kept, oldCount - kept);
            endRemoveRows();
        }
        if (k > 0) {
            beginInsertRows({}, 0, int(k - 1));
            m_pages = pages.first(k) + m_pages;
            endInsertRows();
        }
        // The kept rows now sit at k to k + kept - 1, so the rest starts at k + kept. This cannot
        // follow a removal in the same call: when old rows were dropped, k + kept equals newCount.
        if (k + kept < newCount) {
            beginInsertRows({}, int(k + kept), int(newCount - 1));
            m_pages.append(pages.sliced(k + kept));
            endInsertRows();
        }
        return;
    }
    // Reached only with more than 16 new pages and no match within 16 rows. A reset makes views
    // forget their current row.
    beginResetModel();
    m_pages = std::move(pages);
    endResetModel();
}

int JourneyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant JourneyModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VisitorPage& page = m_pages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return VisitorDescription::pageLabel(page);
    case Qt::ToolTipRole:
        // A page without an address gives an empty string here, while Openable depends on whether
        // pageURL accepts the address.
        return VisitorPanelStyle::plainToolTip(page.url.value_or(QString()));
    case VisitorPanelRoles::Openable:
        return VisitorDescription::pageURL(page.url).has_value();
    case VisitorPanelRoles::Url:
        return VisitorDescription::pageURL(page.url).value_or(QUrl());
    case VisitorPanelRoles::At:
        // A missing time becomes an invalid QDateTime, which the delegate takes as the sign to
        // draw no time.
        return page.at.value_or(QDateTime());
    default:
        return {};
    }
}

void HistoryModel::setConversations(QList<Conversation> conversations)
{
    beginResetModel();
    m_conversations = std::move(conversations);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_conversations.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation& c = m_conversations.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // Date and preview are left out when absent, so the joined text has no stray commas; the
        // status is there in each case.
        QStringList parts;
        if (const std::optional<QString> date = VisitorDescription::historyDate(c))
            parts.append(*date);
        parts.append(VisitorDescription::statusText(c.status));
        if (c.lastMessagePreview && !c.lastMessagePreview->isEmpty())
            parts.append(VisitorPanelStyle::accessibleText(*c.lastMessagePreview));
        return parts.join(QLatin1String(", "));
    }
    case VisitorPanelRoles::Openable:
        return true;
    case VisitorPanelRoles::ConversationId:
        return c.id;
    case VisitorPanelRoles::Date:
        return VisitorDescription::historyDate(c).value_or(QString());
    case VisitorPanelRoles::Status:
        return VisitorDescription::statusText(c.status);
    case VisitorPanelRoles::Preview:
        return c.lastMessagePreview.value_or(QString());
    default:
        return {};
    }
}

// Must run before valueLines and before the fonts or m_width are used. Broken lines depend on font
// and width, so a change of either empties the cache. The size is checked here and not on
// insertion, so the cache may pass the limit by an entry before the next call clears it.
void CustomDataDelegate::prepare(const QFont& base, int width) const
{
    if (base == m_base && width == m_width && m_lines.size() <= customDataLinesKept)
        return;
    m_base = base;
    m_width = width;
    m_keyFont = Theme::font(base, 10);
    m_valueFont = Theme::font(base, 13);
    m_valueMetrics = QFontMetrics(m_valueFont);
    m_lines.clear();
}

// Returns a reference into the cache, to be used before the next prepare or insertion can disturb
// it. The value itself is the key, so equal values in different rows share one entry.
const QStringList& CustomDataDelegate::valueLines(const QString& value) const
{
    auto it = m_lines.find(value);
    if (it != m_lines.end())
        return *it;
    // Most values are a short word or number: measured, not laid out (and a value of more
    // characters than points is never measured whole).
    const bool fits = isSingleLine(value) && value.size() <= m_width &&
                      (value.size() * m_valueMetrics.maxWidth() <= m_width ||
                       m_valueMetrics.horizontalAdvance(value) <= m_width);
    // The tests above run from cheap to costly. At a width of 240 and a widest character of 20, up
    // to 12 characters pass on the multiplication alone, 13 to 240 are measured, and longer values
    // go straight to fitLines, which is given a limit of six lines.
    return *m_lines.insert(
        value, fits ? QStringList{value}
                    : VisitorPanelStyle::fitLines(value, m_valueFont, m_width, customDataValueLines));
}

void CustomDataDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    prepare(option.font, rowWidth(option));
    const QFontMetrics key(m_keyFont);
    const QRect& r = option.rect;
    painter->save();
    painter->setFont(m_keyFont);
    painter->setPen(VisitorPanelStyle::colour(option.palette, Tone::Secondary));
    // drawText with a point takes the baseline, hence the added ascent. The key is cut to one
    // line, and value(0) gives an empty string if no line comes back.
    painter->drawText(
        QPoint(r.left(), r.top() + key.ascent()),
        VisitorPanelStyle::fitLines(index.data(VisitorPanelRoles::Key).toString(), m_keyFont, m_width, 1)
            .value(0));
    const bool link = index.data(VisitorPanelRoles::Openable).toBool();
    painter->setFont(m_valueFont);
    painter->setPen(VisitorPanelStyle::colour(option.palette, link ? Tone::Accent : Tone::Primary));
    int y = r.top() + key.height() + customDataLineSpacing;
    for (const QString& line : valueLines(index.data(VisitorPanelRoles::Value).toString())) {
        painter->drawText(QPoint(r.left(), y + m_valueMetrics.ascent()), line);
        y += m_valueMetrics.lineSpacing();
    }
    // After the loop y is the bottom of the last line, so the frame covers key and value but not
    // the row spacing.
    paintFocus(painter, option, QRect(r.left(), r.top(), r.width(), y - r.top()));
    painter->restore();
}

QSize CustomDataDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    prepare(option.font, rowWidth(option));
    // Room for at least one value line is kept even if no lines come back, so a key does not lose
    // its second line.
    const qsizetype lines =
        qMax<qsizetype>(1, valueLines(index.data(VisitorPanelRoles::Value).toString()).size());
    const int height =
        QFontMetrics(m_keyFont).height() + customDataLineSpacing + int(lines) * m_valueMetrics.lineSpacing();
    return {m_width, height + (isLastRow(index) ? 0 : customDataRowSpacing)};
}

JourneyDelegate::JourneyDelegate(Clock clock, QObject* parent)
    : QStyledItemDelegate(parent), m_clock(std::move(clock))
{
}

void JourneyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const QFont labelFont = Theme::font(option.font, 12);
    const QFont timeFont = Theme::font(option.font, 10);
    const QFontMetrics label(labelFont), time(timeFont);
    // Label and time use different font sizes but one baseline, so the height combines the larger
    // ascent with the larger descent, as sizeHint does.
    const QRect line(option.rect.left(), option.rect.top(), option.rect.width(),
                     qMax(label.ascent(), time.ascent()) + qMax(label.descent(), time.descent()));
    const int baseline = line.top() + qMax(label.ascent(), time.ascent());

    const QDateTime at = index.data(VisitorPanelRoles::At).toDateTime();
    // The clock is read while painting, so the relative time is as fresh as the last repaint.
    const QString when = at.isValid() ? relativeTime(at, m_clock()) : QString();
    const int whenWidth = when.isEmpty() ? 0 : time.horizontalAdvance(when);
    // The time is reserved first and the label gets what is left. In a 240 wide row with a 40 wide
    // time, the label may take 240 - 46 = 194. Eliding in the middle keeps both its beginning and
    // its end.
    const int labelWidth = line.width() - (when.isEmpty() ? 0 : whenWidth + 6);
    const QString text = VisitorPanelStyle::fitLines(index.data(Qt::DisplayRole).toString(), labelFont,
                                                     labelWidth, 1, Qt::ElideMiddle)
                             .value(0);

    painter->save();
    painter->setFont(labelFont);
    painter->setPen(VisitorPanelStyle::colour(option.palette, Tone::Primary));
    painter->drawText(QPoint(line.left(), baseline), text);
    if (!when.isEmpty()) {
        painter->setFont(timeFont);
        painter->setPen(VisitorPanelStyle::colour(option.palette, Tone::Secondary));
        // QRect::right() is left + width - 1, so the 1 is added back. For a row from 0 to 239 and
        // a 40 wide time, drawing starts at 200, 6 past the label's limit.
        painter->drawText(QPoint(line.right() + 1 - whenWidth, baseline), when);
    }
    paintFocus(painter, option, line);
    painter->restore();
}

QSize JourneyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics label(Theme::font(option.font, 12)), time(Theme::font(option.font, 10));
    const int height = qMax(label.ascent(), time.ascent()) + qMax(label.descent(), time.descent());
    return {rowWidth(option), height + (isLastRow(index) ? 0 : journeyRowSpacing)};
}

void HistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const HistoryFonts fonts(option.font);
    const QFontMetrics date(fonts.date), status(fonts.status), preview(fonts.preview);
    const QRect& r = option.rect;
    const int firstHeight = firstLineHeight(fonts);
    const int baseline = r.top() + qMax(date.ascent(), status.ascent());

    painter->save();
    int x = r.left();
    const QString dateText = index.data(VisitorPanelRoles::Date).toString();
    if (!dateText.isEmpty()) {
        painter->setFont(fonts.date);
        painter->setPen(VisitorPanelStyle::colour(option.palette, Tone::Primary));
        painter->drawText(QPoint(x, baseline), dateText);
        // The status follows the date after a gap of 6; without a date x has not moved and the
        // status starts at the left edge.
        x += date.horizontalAdvance(dateText) + 6;
    }
    painter->setFont(fonts.status);
    painter->setPen(VisitorPanelStyle::colour(option.palette, Tone::Secondary));
    painter->drawText(QPoint(x, baseline), index.data(VisitorPanelRoles::Status).toString());

    int y = r.top() + firstHeight + historyLineSpacing;
    painter->setFont(fonts.preview);
    for (const QString& line : VisitorPanelStyle::fitLines(index.data(VisitorPanelRoles::Preview).toString(),
                                                           fonts.preview, r.width(), previewLines)) {
        painter->drawText(QPoint(r.left(), y + preview.ascent()), line);
        y += preview.lineSpacing();
    }
    paintFocus(painter, option, QRect(r.left(), r.top(), r.width(), y - r.top()));
    painter->restore();
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const HistoryFonts fonts(option.font);
    const int width = rowWidth(option);
    int height = firstLineHeight(fonts);
    const qsizetype lines = VisitorPanelStyle::fitLines(index.data(VisitorPanelRoles::Preview).toString(),
                                                        fonts.preview, width, previewLines)
                                .size();
    // The spacing before the preview counts only when there is a preview line, so a row without
    // one is just its first line high.
    if (lines > 0)
        height += historyLineSpacing + int(lines) * QFontMetrics(fonts.preview).lineSpacing();
    return {width, height + (isLastRow(index) ? 0 : historyRowSpacing)};
}

FittedListView::FittedListView(QWidget* parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // There is no selection, but the current row still moves with the arrow keys, and that is what
    // keyPressEvent acts on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    // Without tracking, moves arrive only while a button is held, and the hand cursor would not
    // follow the pointer.
    setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractItemView::clicked, this, &FittedListView::trigger);
}

void FittedListView::setModel(QAbstractItemModel* model)
{
    // The base class takes the model first, so its own handlers are connected before refit and the
    // refit below already sees the new rows.
    QListView::setModel(model);
    // These two signals share a signature and fit in one list; modelReset and dataChanged have
    // others and are connected separately.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &FittedListView::refit);
    connect(model, &QAbstractItemModel::modelReset, this, &FittedListView::refit);
    connect(model, &QAbstractItemModel::dataChanged, this, &FittedListView::refit);
    refit();
}

QSize FittedListView::sizeHint() const
{
    return {QListView::sizeHint().width(), m_height};
}

QSize FittedListView::minimumSizeHint() const
{
    // Width 0 lets the panel grow narrower than the rows' text, while the height does not give
    // way.
    return {0, m_height};
}

void FittedListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Only a new width changes how text breaks. refit sets the height itself, which brings another
    // resize event here, and this test ends the round.
    if (width() != m_fittedWidth)
        refit();
}

void FittedListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (width() != m_fittedWidth)
        refit();
}

// Sums the delegate's row heights and fixes the widget to the total. It runs on model changes, on
// a new width and on first being shown.
void FittedListView::refit()
{
    // Rows are measured at the width they are shown at: a hidden list waits until it is shown.
    if (!isVisible()) {
        // No real width equals -1, so the next showEvent is sure to measure, even if the width is
        // the same as before.
        m_fittedWidth = -1;
        return;
    }
    // Stored before setFixedHeight below, so the resize event that follows finds the width already
    // fitted.
    m_fittedWidth = width();
    int height = 0;
    if (QAbstractItemModel* m = model()) {
        QStyleOptionViewItem option;
        // Fills in the view's font and the view itself as the option's widget, from which rowWidth
        // takes the viewport's width.
        initViewItemOption(&option);
        for (int row = 0; row < m->rowCount(); ++row)
            height += itemDelegate()->sizeHint(option, m->index(row, 0)).height();
    }
    // Rows laid out before a width change keep their old heights until the view lays them out again.
    scheduleDelayedItemsLayout();
    // An unchanged total leaves the geometry alone and spares the surrounding layout another pass.
    if (height != m_height) {
        m_height = height;
        setFixedHeight(height);
    }
}

void FittedListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With a current row the key is consumed here, even if that row is not openable and
        // trigger emits nothing. Without one it goes to the base class.
        if (currentIndex().isValid()) {
            trigger(currentIndex());
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void FittedListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    // Over empty space the index is invalid and its data converts to false, so the cursor falls
    // back to the normal one.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.data(VisitorPanelRoles::Openable).toBool())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// The shared end of clicks and keys: rows that are not openable, such as plain custom values, are
// dropped here, so receivers of rowTriggered get openable rows only.
void FittedListView::trigger(const QModelIndex& index)
{
    if (index.data(VisitorPanelRoles::Openable).toBool())
        emit rowTriggered(index);
}
