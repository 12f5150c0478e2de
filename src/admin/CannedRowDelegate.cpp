/*
 * Measures and paints canned-response rows: a first line with the shortcut and product tag, then a
 * short body preview. The font helpers, firstLineHeight() and BodyLines serve both sizeHint() and
 * paint(), which keeps the reserved height in step with what is drawn. Measuring takes its width
 * from the viewport and painting from the row's rectangle, so a row has to span the viewport for
 * both to break the body at the same places. The session supplies the product names and may
 * disappear before the delegate does.
 */
#include "admin/CannedRowDelegate.h"

#include "admin/CannedRowText.h"
#include "session/Session.h"
#include "ui/ProductTag.h"
#include "ui/RowStyle.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 4;
constexpr int lineSpacing = 2;
constexpr int tagSpacing = 6;
constexpr int bodyLines = 2;

QFont shortcutFont(const QFont& base)
{
    return Theme::monospaced(Theme::font(base, 13, QFont::DemiBold));
}

QFont bodyFont(const QFont& base)
{
    return Theme::font(base, 13);
}

// The tag can be taller than the shortcut's text, so the line takes the larger of the two heights.
int firstLineHeight(const QFont& base, const QString& product)
{
    return qMax(QFontMetrics(shortcutFont(base)).height(), ProductTag::sizeFor(product, base).height());
}

// The body laid out at `width`, at most two lines; the second ends in an ellipsis when more
// text follows.
struct BodyLines {
    // Holds one or two entries, even for an empty body, so a row always has space for at least one
    // body line.
    QStringList lines;

    BodyLines(const QString& body, const QFont& font, int width)
    {
        const QFontMetrics metrics(font);
        QString text = body;
        // QTextLayout breaks at a line separator but not at a newline. Swapping one character for
        // one also leaves the text positions unchanged.
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, font);
        layout.beginLayout();
        for (int i = 0; i < bodyLines; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            const bool last = i == bodyLines - 1;
            // The last line takes all the remaining text, not just what fits, so that eliding has
            // the overflow to work with.
            const qsizetype end = last ? text.size() : line.textStart() + line.textLength();
            QString piece = text.mid(line.textStart(), end - line.textStart());
            const qsizetype lineBreak = piece.indexOf(QChar::LineSeparator);
            // Compared with the laid-out end of the line, so it is also true when the hidden text
            // begins after a line break.
            const bool cut = last && end > line.textStart() + line.textLength();
            // Drops the separator and whatever follows it, so a later paragraph can't run on into
            // this line.
            if (lineBreak >= 0)
                piece.truncate(lineBreak);
            // The ellipsis is added first because a short piece would fit and get none: "a", "b"
            // and "c" on separate lines become "a" and "b…". If the piece is too wide,
            // elidedText() shortens it to the width and ends it with a single ellipsis.
            if (cut)
                piece = metrics.elidedText(piece + QStringLiteral("…"), Qt::ElideRight, width);
            lines.append(piece);
        }
        layout.endLayout();
        if (lines.isEmpty())
            lines.append(QString());
    }
};

int rowWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view ? view->viewport()->width() : option.rect.width();
}

} // namespace

CannedRowDelegate::CannedRowDelegate(const RecordListModel<CannedResponse>* model, Session* session,
                                     QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_session(session)
{
}

QString CannedRowDelegate::productLabel(const CannedResponse& canned) const
{
    // The guarded pointer turns null when the session is destroyed, and rows then get an empty
    // label.
    return m_session ? CannedRowText::productLabel(canned, *m_session) : QString();
}

QSize CannedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CannedResponse& canned = m_model->at(index.row());
    const int width = rowWidth(option) - 2 * horizontalPadding;
    const BodyLines body(canned.body, bodyFont(option.font), qMax(width, 1));
    // With a first line of 20 and two body lines of 16, the height is 4 + 20 + 2 + 32 + 4 = 62; a
    // body of one line gives 46.
    const int height = verticalPadding + firstLineHeight(option.font, productLabel(canned)) + lineSpacing +
                       int(body.lines.size()) * QFontMetrics(bodyFont(option.font)).lineSpacing() +
                       verticalPadding;
    return {width + 2 * horizontalPadding, height};
}

void CannedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const CannedResponse& canned = m_model->at(index.row());
    const QPalette palette = RowStyle::palette(option);
    const QString product = productLabel(canned);
    RowStyle::paintBackground(painter, option, false);
    const QRect content =
        option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const int firstHeight = firstLineHeight(option.font, product);

    painter->save();
    const QFont shortcut = shortcutFont(option.font);
    const QFontMetrics shortcutMetrics(shortcut);
    const QSize tag = ProductTag::sizeFor(product, option.font);
    // The tag's space is set aside first, so a long shortcut is shortened and the tag stays in the
    // row. With a content width of 296 and a tag of 80, the shortcut gets 210.
    const QString label = shortcutMetrics.elidedText(CannedRowText::shortcut(canned), Qt::ElideRight,
                                                     qMax(content.width() - tag.width() - tagSpacing, 1));
    painter->setFont(shortcut);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect first(content.left(), content.top(), content.width(), firstHeight);
    painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    // Measured from the shortened label, so the tag follows the visible text and isn't aligned to
    // the right edge.
    const int tagLeft = content.left() + shortcutMetrics.horizontalAdvance(label) + tagSpacing;
    ProductTag::paint(painter, QRect(tagLeft, first.top(), tag.width(), first.height()), product, palette,
                      option.font);

    const QFont body = bodyFont(option.font);
    const BodyLines lines(canned.body, body, qMax(content.width(), 1));
    painter->setFont(body);
    painter->setPen(RowStyle::secondary(palette));
    const int lineHeight = QFontMetrics(body).lineSpacing();
    // QRect::bottom() is the last pixel inside, hence the + 1. A first line at 4 with a height of
    // 20 has its bottom at 23, so the body starts at 26.
    int top = first.bottom() + 1 + lineSpacing;
    for (const QString& line : lines.lines) {
        painter->drawText(QRect(content.left(), top, content.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        // Advances by the same line spacing that sizeHint() multiplies by the number of lines.
        top += lineHeight;
    }
    painter->restore();
}
