#pragma once

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

// A text laid out in lines of one width and kept, so that drawing it and hit-testing it never lay
// it out again. A long text is cut into pieces of bounded length (at line breaks where it can),
// each laid out when first needed: what is in view costs its own size and the rest stays estimated
// until it is laid out. A piece holding a long run without a break opportunity wraps anywhere, so
// its cost stays linear in its length.
class WrappedText {
public:
    // `text` as shown (MessageStyle::displayText); nothing is laid out yet.
    WrappedText(QString text, const QFont& font, qreal width);
    ~WrappedText();
    WrappedText(const WrappedText&) = delete;
    WrappedText& operator=(const WrappedText&) = delete;

    const QString& text() const { return m_text; }
    const QFont& font() const { return m_font; }
    qreal width() const { return m_width; }
    // Every piece laid out at least once: the size is exact.
    bool isComplete() const { return m_estimated == 0; }
    // Whether laying the text out at `width` would give the same lines: no line was wrapped here
    // and the widest fits.
    bool fits(qreal width) const;
    // Whole points: exact for the pieces laid out, estimated for the rest.
    QSizeF size() const;

    // Lays out pieces still estimated, from the last one up, until about `characters` were laid
    // out; the newest lines of a long message are at its end.
    void layoutSome(qsizetype characters);
    void layoutAll() { layoutSome(m_text.size()); }

    // Draws the lines within the painter's clip at `origin`; `selections` are in text positions.
    void draw(QPainter* painter, const QPointF& origin, const QList<QTextLayout::FormatRange>& selections = {});
    // The same with each line placed by `alignment` (right or centred) within `width`.
    void drawAligned(QPainter* painter, const QPointF& origin, qreal width, Qt::Alignment alignment);
    // The text position at `point`, relative to the text's top left: 0 above it, its end below.
    int cursorAt(const QPointF& point);

    // Frees the laid-out lines and keeps the sizes; they are laid out again when drawn.
    void dropLayouts();
    qsizetype laidOutCharacters() const { return m_laidOut; }
    // Adds the characters laid out and dropped from now on to `*tally`.
    void countInto(qsizetype* tally) { m_tally = tally; }
    // How many pieces were laid out in this process, to show that kept layouts are reused.
    static quint64 layoutsBuilt();

private:
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        QSizeF size;
        bool exact = false;
        bool wrapped = false;
        std::unique_ptr<QTextLayout> layout;
    };

    QTextLayout& laidOut(Piece& piece);
    void retop();
    // The pieces meeting [top, bottom), laid out.
    std::pair<qsizetype, qsizetype> piecesIn(qreal top, qreal bottom);
    // The painter's clip, or the whole text, relative to `origin`.
    QRectF clipOf(const QPainter* painter, const QPointF& origin) const;

    QString m_text;
    QFont m_font;
    qreal m_width;
    Qt::LayoutDirection m_direction;
    std::vector<Piece> m_pieces;
    std::vector<qreal> m_tops; // one more than the pieces: the last is the height
    qsizetype m_estimated = 0;
    qsizetype m_laidOut = 0;
    qsizetype* m_tally = nullptr;
};
