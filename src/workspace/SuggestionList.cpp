/*
 * Builds and paints the strips of suggestions for mentions and canned responses. A subclass's
 * setMatches keeps the records, turns them into pairs of texts and has setRows rebuild the rows
 * from them. A click travels back the other way: the row's clicked becomes rowClicked with its
 * index, and the subclass looks up the record at that index and emits selected. This works because
 * the rows and m_matches have the same order and are replaced together.
 */
#include "workspace/SuggestionList.h"

#include "ui/Theme.h"
#include "workspace/MessageStyle.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int rowPaddingX = 10;
constexpr int rowPaddingY = 6;
constexpr int rowSpacing = 8;

// Only the start of the first line of a body is shown.
QString firstLine(const QString& text)
{
    // Stops at whichever line break comes first, the Unicode ones included: "Hi\r\nthere" gives
    // "Hi", and a text that begins with a break gives an empty string.
    qsizetype end = 0;
    while (end < text.size()) {
        const char16_t c = text.at(end).unicode();
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029)
            break;
        ++end;
    }
    return text.left(end);
}

} // namespace

// The second text is cut to its first line here, so secondText() and the accessible description
// hold the cut text too. The body reads m_first because the parameter has been moved from.
SuggestionRow::SuggestionRow(QString first, QString second, QFont firstFont, QWidget* parent)
    : QAbstractButton(parent), m_first(std::move(first)), m_second(firstLine(second)),
      m_firstFont(std::move(firstFont))
{
    // A click must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_first);
    setAccessibleDescription(m_second);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The width asks for the first text alone; the second takes whatever room is left when painting
// and adds only to the height.
QSize SuggestionRow::sizeHint() const
{
    const QFont secondFont = Theme::font(font(), 12);
    const int height = qMax(QFontMetrics(m_firstFont).height(), QFontMetrics(secondFont).height());
    return {QFontMetrics(m_firstFont).horizontalAdvance(m_first) + 2 * rowPaddingX, height + 2 * rowPaddingY};
}

void SuggestionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect content = rect().adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
    if (isDown()) {
        QColor pressed = palette().color(QPalette::Text);
        pressed.setAlphaF(0.06f);
        painter.fillRect(rect(), pressed);
    }
    painter.setFont(m_firstFont);
    painter.setPen(palette().color(QPalette::Text));
    const int firstWidth = QFontMetrics(m_firstFont).horizontalAdvance(m_first);
    painter.drawText(QRect(content.left(), content.top(), firstWidth, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_first);

    const QFont secondFont = Theme::font(font(), 12);
    const int secondLeft = content.left() + firstWidth + rowSpacing;
    // QRect::right() is one less than the true edge, hence the 1. In a row 200 wide with a first
    // text of 50, the content spans 10 to 190, the second text starts at 68 and gets 122.
    const int secondWidth = content.right() + 1 - secondLeft;
    // A first text that fills the row leaves nothing for the second; it is not shortened to make
    // room.
    if (secondWidth <= 0 || m_second.isEmpty())
        return;
    painter.setFont(secondFont);
    painter.setPen(MessageStyle::secondary(palette()));
    const QString elided = QFontMetrics(secondFont).elidedText(m_second, Qt::ElideRight, secondWidth);
    painter.drawText(QRect(secondLeft, content.top(), secondWidth, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

SuggestionList::SuggestionList(bool forMentions, QWidget* parent)
    : QWidget(parent), m_forMentions(forMentions)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 0);
    outer->setSpacing(0);
    m_box = new QWidget(this);
    m_stack = new QVBoxLayout(m_box);
    // One pixel on each side keeps the rows, and the fill of a pressed one, off the outline that
    // the list paints beneath them.
    m_stack->setContentsMargins(1, 1, 1, 1);
    m_stack->setSpacing(0);
    outer->addWidget(m_box);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SuggestionList::setRows(const QList<RowText>& rows)
{
    // A row may be the sender of the click that led here: it goes once the click is over.
    while (QLayoutItem* item = m_stack->takeAt(0)) {
        // Deletion waits for the event loop, so the old widget is hidden at once or it would still
        // show beside the new rows. Dividers are in the same layout and go the same way.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt hands the item to the caller, and deleting it does not delete its widget.
        delete item;
    }
    m_rows.clear();
    QFont firstFont = Theme::font(font(), 12, QFont::Medium);
    if (!m_forMentions)
        firstFont = Theme::monospaced(firstFont);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(m_box);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setFixedHeight(1);
            divider->setForegroundRole(QPalette::Mid);
            m_stack->addWidget(divider);
        }
        auto* row = new SuggestionRow(rows[i].first, rows[i].second, firstFont, m_box);
        // The captured index counts suggestions, not places in the layout, where dividers lie
        // between the rows: the third row reports 2 although it is the fifth item.
        connect(row, &SuggestionRow::clicked, this, [this, i] { emit rowClicked(i); });
        m_stack->addWidget(row);
        m_rows.append(row);
    }
    updateGeometry();
}

void SuggestionList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the one-pixel pen on pixel centres, so the straight
    // sides stay sharp under antialiasing.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 8, 8);
    painter.fillPath(outline, palette().color(QPalette::Window));
    painter.setPen(QPen(m_forMentions ? Theme::noteMark(palette()) : Theme::fieldOutline(palette()), 1));
    painter.drawPath(outline);
}

MentionSuggestionList::MentionSuggestionList(QWidget* parent) : SuggestionList(true, parent)
{
    setObjectName(QStringLiteral("mentionSuggestions"));
    setAccessibleName(QStringLiteral("Mention suggestions"));
    connect(this, &SuggestionList::rowClicked, this, [this](qsizetype index) {
        if (index < m_matches.size())
            emit selected(m_matches.at(index));
    });
}

void MentionSuggestionList::setMatches(QList<Agent> matches)
{
    // An equal list keeps its row widgets, so a press under way is not lost when the same matches
    // are set again.
    if (matches == m_matches && !rows().isEmpty())
        return;
    // Stored before the rows are built, so an index reported by a row refers to this list.
    m_matches = std::move(matches);
    QList<RowText> rows;
    for (const Agent& agent : m_matches)
        rows.append({QStringLiteral("@") + agent.name, agent.email});
    setRows(rows);
}

CannedSuggestionList::CannedSuggestionList(QWidget* parent) : SuggestionList(false, parent)
{
    setObjectName(QStringLiteral("cannedSuggestions"));
    setAccessibleName(QStringLiteral("Canned responses"));
    connect(this, &SuggestionList::rowClicked, this, [this](qsizetype index) {
        if (index < m_matches.size())
            emit selected(m_matches.at(index));
    });
}

void CannedSuggestionList::setMatches(QList<CannedResponse> matches)
{
    // Order counts in this comparison: the same responses in another order rebuild the rows, as
    // the index of each row changes.
    if (matches == m_matches && !rows().isEmpty())
        return;
    m_matches = std::move(matches);
    QList<RowText> rows;
    for (const CannedResponse& response : m_matches)
        rows.append({QStringLiteral("/") + response.shortcut, response.body});
    setRows(rows);
}
