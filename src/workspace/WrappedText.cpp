/*
 * Cuts a text into pieces of about 8192 characters and turns each into a QTextLayout when it is
 * drawn, hit or asked for. Sizes start as estimates and become exact at the first layout; m_tops,
 * the running sum of the heights, is rebuilt when a size changes. Drawing and hit-testing go
 * through piecesIn(), which lays out the pieces it returns, so their positions are read from
 * m_tops after that call and not before.
 */
#include "workspace/WrappedText.h"

#include "workspace/MessageStyle.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype pieceLength = 8192;
// A run longer than this without a break opportunity wraps anywhere: wrapping it at word
// boundaries looks for the run's end on every line.
constexpr qsizetype longRun = 1024;

quint64 built = 0;

bool isBreakControl(QChar c)
{
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D;
}

// Where to end a piece that would run past `end`: after the last line break, else after the last
// white space, else at a character boundary at `end`.
qsizetype cutBefore(const QString& text, qsizetype start, qsizetype end)
{
    // The break stays with the piece it ends. Every return is greater than start, or the
    // constructor's loop would not advance, and end has to lie inside the text because text[end]
    // is read below.
    const qsizetype lineBreak = QStringView(text).mid(start, end - start).lastIndexOf(QChar::LineSeparator);
    if (lineBreak >= 0)
        return start + lineBreak + 1;
    for (qsizetype i = end - 1; i > start; --i) {
        if (text[i].isSpace())
            return i + 1;
    }
    // Not inside a surrogate pair or a short run of marks; a longer run is cut where it stands.
    for (qsizetype i = end; i > start && end - i < 32; --i) {
        if (!isBreakControl(text[i]) && text[i - 1].unicode() != 0x200D)
            return i;
    }
    return text[end].isLowSurrogate() ? end + 1 : end;
}

bool hasLongUnbreakableRun(QStringView text)
{
    qsizetype run = 0;
    bool candidate = false;
    for (const QChar c : text) {
        // A cheap scan first: without 1025 characters in a row free of white space, the boundary
        // search is skipped. White space alone does not decide, as Chinese text, for instance, can
        // break between characters.
        run = c.isSpace() ? 0 : run + 1;
        if (run > longRun) {
            candidate = true;
            break;
        }
    }
    if (!candidate)
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), int(text.size()));
    qsizetype previous = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - previous > longRun)
            return true;
        previous = at;
    }
    return false;
}

} // namespace

WrappedText::WrappedText(QString text, const QFont& font, qreal width)
    : m_text(std::move(text)), m_font(font), m_width(qMax<qreal>(width, 1)),
      m_direction(m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight)
{
    const qsizetype size = m_text.size();
    // An empty text still gets one piece of length 0, so m_tops has two entries and there is a
    // height to report. 20000 letters without a space give pieces starting at 0, 8192 and 16384,
    // the last one 3616 long.
    for (qsizetype start = 0; start < size || m_pieces.empty();) {
        const qsizetype end = start + pieceLength >= size ? size : cutBefore(m_text, start, start + pieceLength);
        Piece piece;
        piece.start = start;
        piece.length = end - start;
        piece.size = MessageStyle::estimate(QStringView(m_text).mid(start, end - start), m_font, m_width);
        m_pieces.push_back(std::move(piece));
        start = end;
        if (end >= size)
            break;
    }
    m_estimated = qsizetype(m_pieces.size());
    retop();
}

WrappedText::~WrappedText()
{
    if (m_tally)
        *m_tally -= m_laidOut;
}

quint64 WrappedText::layoutsBuilt()
{
    return built;
}

void WrappedText::retop()
{
    m_tops.resize(m_pieces.size() + 1);
    m_tops[0] = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_pieces[i].size.height();
}

bool WrappedText::fits(qreal width) const
{
    // While estimates remain, a line may be wrapped or wider than known, so only the width already
    // in use is sure to give the same lines.
    if (!isComplete())
        return width == m_width;
    return std::none_of(m_pieces.begin(), m_pieces.end(), [](const Piece& p) { return p.wrapped; }) &&
           size().width() <= width;
}

QSizeF WrappedText::size() const
{
    qreal widest = 0;
    for (const Piece& piece : m_pieces)
        widest = qMax(widest, piece.size.width());
    return {widest, m_tops.back()};
}

QTextLayout& WrappedText::laidOut(Piece& piece)
{
    if (piece.layout)
        return *piece.layout;
    ++built;
    const QStringView shown = QStringView(m_text).mid(piece.start, piece.length);
    piece.layout = std::make_unique<QTextLayout>(shown.toString(), m_font);
    QTextOption option;
    option.setWrapMode(hasLongUnbreakableRun(shown) ? QTextOption::WrapAnywhere
                                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(m_direction);
    option.setUseDesignMetrics(false);
    QTextLayout& layout = *piece.layout;
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    bool wrapped = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(m_width);
        line.setPosition({0, y});
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
        const qsizetype end = line.textStart() + line.textLength();
        // A line that ends before the piece does, and not at a line separator, was broken for want
        // of width. fits() relies on this.
        if (end < shown.size() && shown[end - 1] != QChar::LineSeparator)
            wrapped = true;
    }
    layout.endLayout();
    piece.wrapped = wrapped;
    m_laidOut += piece.length;
    if (m_tally)
        *m_tally += piece.length;
    const QSizeF exact(std::ceil(widest), std::ceil(y));
    if (!piece.exact) {
        piece.exact = true;
        --m_estimated;
    }
    // This moves the tops of the pieces after this one, so a top read before the call may be
    // stale.
    if (exact != piece.size) {
        piece.size = exact;
        retop();
    }
    return layout;
}

void WrappedText::layoutSome(qsizetype characters)
{
    // Whole pieces are laid out, so the count may be overshot. With lengths 8192, 8192 and 3616
    // and 5000 characters asked for, the last two are done and the first stays estimated.
    for (auto it = m_pieces.rbegin(); it != m_pieces.rend() && characters > 0 && m_estimated > 0; ++it) {
        if (it->exact)
            continue;
        laidOut(*it);
        characters -= it->length;
    }
}

std::pair<qsizetype, qsizetype> WrappedText::piecesIn(qreal top, qreal bottom)
{
    // Laying a piece out may move the ones after it: repeat until the range stands.
    for (;;) {
        // From the last piece starting at or above top to the first starting at or below bottom,
        // which is left out. Tops 0, 100 and 250 with a range from 120 to 260 give 1 and 3, so
        // pieces 1 and 2.
        const auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, top) - m_tops.begin() - 1;
        const auto last = std::lower_bound(m_tops.begin(), m_tops.end() - 1, bottom) - m_tops.begin();
        const qsizetype from = qMax<qsizetype>(first, 0);
        const qsizetype to = qMin<qsizetype>(last, qsizetype(m_pieces.size()));
        bool moved = false;
        for (qsizetype i = from; i < to; ++i) {
            if (!m_pieces[size_t(i)].layout) {
                // A changed total height shows that later tops moved and the range may now meet
                // other pieces. The loop ends because a piece keeps its layout, leaving fewer to
                // build in each further round.
                const qreal before = m_tops.back();
                laidOut(m_pieces[size_t(i)]);
                moved = moved || m_tops.back() != before;
            }
        }
        if (!moved)
            return {from, to};
    }
}

QRectF WrappedText::clipOf(const QPainter* painter, const QPointF& origin) const
{
    if (!painter->hasClipping())
        return QRectF(0, 0, m_width, m_tops.back());
    return painter->clipBoundingRect().translated(-origin);
}

void WrappedText::draw(QPainter* painter, const QPointF& origin, const QList<QTextLayout::FormatRange>& selections)
{
    const QRectF clip = clipOf(painter, origin);
    const auto [from, to] = piecesIn(clip.top(), clip.bottom());
    for (qsizetype i = from; i < to; ++i) {
        Piece& piece = m_pieces[size_t(i)];
        QList<QTextLayout::FormatRange> local;
        for (const QTextLayout::FormatRange& range : selections) {
            // Selections count from the start of the text, layouts from the start of their piece.
            // With a cut at 8192, a selection from 8000 to 8400 becomes 8000 to 8192 in the first
            // piece and 0 to 208 in the second.
            const qsizetype start = qMax<qsizetype>(range.start, piece.start);
            const qsizetype end = qMin<qsizetype>(range.start + range.length, piece.start + piece.length);
            if (start < end)
                local.append({int(start - piece.start), int(end - start), range.format});
        }
        const QPointF at(0, m_tops[size_t(i)]);
        laidOut(piece).draw(painter, origin + at, local, clip.translated(origin));
    }
}

void WrappedText::drawAligned(QPainter* painter, const QPointF& origin, qreal width, Qt::Alignment alignment)
{
    const QRectF clip = clipOf(painter, origin);
    const auto [from, to] = piecesIn(clip.top(), clip.bottom());
    for (qsizetype i = from; i < to; ++i) {
        const QTextLayout& layout = laidOut(m_pieces[size_t(i)]);
        const qreal top = m_tops[size_t(i)];
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            if (top + line.y() > clip.bottom())
                break;
            if (top + line.y() + line.height() < clip.top())
                continue;
            const qreal room = width - line.naturalTextWidth();
            const qreal dx = alignment & Qt::AlignRight ? room : alignment & Qt::AlignHCenter ? room / 2 : 0;
            line.draw(painter, origin + QPointF(dx, top));
        }
    }
}

int WrappedText::cursorAt(const QPointF& point)
{
    if (point.y() < 0)
        return 0;
    // A strip one point high keeps the layout work to the pieces at the point. Below the text it
    // gives the last piece, whose lines are all passed, so its end is returned.
    const auto [from, to] = piecesIn(point.y(), point.y() + 1);
    if (from >= to)
        return int(m_text.size());
    Piece& piece = m_pieces[size_t(from)];
    const QTextLayout& layout = laidOut(piece);
    const qreal y = point.y() - m_tops[size_t(from)];
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (y < line.y() + line.height())
            return int(piece.start) + line.xToCursor(point.x());
    }
    return int(piece.start + piece.length);
}

// Pieces stay marked exact and keep their sizes, so neither m_tops nor isComplete() changes. A
// QTextLayout reference obtained from laidOut() is invalid afterwards.
void WrappedText::dropLayouts()
{
    for (Piece& piece : m_pieces) {
        if (piece.layout) {
            piece.layout.reset();
            m_laidOut -= piece.length;
            if (m_tally)
                *m_tally -= piece.length;
        }
    }
}
