/*
 * Draws a short message in a rounded box that sizes and centres itself in its parent. Setting the
 * text or changing the font drops the cached lines and places the box again; placing measures the
 * text, which wraps it and fills the cache, and painting then asks for the same width and reuses
 * those lines. The cache is keyed by width alone, so anything else that affects wrapping has to
 * reset it.
 */
#include "app/BannerView.h"

#include "ui/DisplayText.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int outerTop = 8;
constexpr int outerSide = 16;
constexpr qreal radius = 8;
constexpr qreal calloutPoints = 12; // text style callout

} // namespace

BannerView::BannerView(QWidget* parent) : QWidget(parent)
{
    // Clicks go through to whatever the banner covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(Theme::font(font(), calloutPoints));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, int(0.08 * 255)));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    setGraphicsEffect(shadow);
}

void BannerView::setText(const QString& text)
{
    m_text = text;
    m_linesWidth = -1;
    setAccessibleName(text);
    placeInParent();
    update();
}

QStringList BannerView::visibleLines(int width) const
{
    if (m_linesWidth == width)
        return m_lines;
    // Line breaks in the text are kept; each paragraph wraps, and the second line shown is elided.
    // Only what two lines can show is laid out, however long the text.
    const QString shown = DisplayText::visiblePrefix(m_text, width, 2);
    const bool cut = shown.size() < m_text.size();
    const QFontMetrics metrics(font());
    QStringList lines;
    const QStringList paragraphs = shown.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size() && lines.size() < 2; ++p) {
        QTextLayout layout(paragraphs.at(p), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // One line is already taken, so this is the last. For "a\nb\nc" the first paragraph
            // gives "a"; the second arrives here with "b", and as another paragraph follows it
            // becomes "b …". The mark is needed because elidedText() shortens only what is too
            // wide and cannot know that more text was left out.
            if (lines.size() == 1) {
                // The rest of the text, from here, elided onto the last line.
                QString rest = paragraphs.at(p).mid(line.textStart());
                if (p + 1 < paragraphs.size() || cut)
                    rest += QStringLiteral(" …");
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                // Leaves only the inner loop, so endLayout() still runs; the outer loop then stops
                // at two lines.
                break;
            }
            lines.append(paragraphs.at(p).mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    m_linesWidth = width;
    m_lines = lines;
    return lines;
}

QSize BannerView::sizeForMaximumWidth(int maximumWidth) const
{
    const QFontMetrics metrics(font());
    int textWidth = 0;
    for (const QString& paragraph : DisplayText::visiblePrefix(m_text, maximumWidth, 2).split(u'\n'))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(paragraph) + 1);
    const int width = std::min(textWidth + 2 * paddingX, maximumWidth);
    const auto lines = visibleLines(width - 2 * paddingX);
    // Reserves at least one line, so the box never collapses to its padding. Two lines at a
    // spacing of 16 give 2 * 16 + 16 = 48.
    return {width, int(std::max<qsizetype>(1, lines.size())) * metrics.lineSpacing() + 2 * paddingY};
}

void BannerView::placeInParent()
{
    if (!parentWidget())
        return;
    // In a parent 800 wide the box may take 768; a text measured at 201 makes it 225 wide, placed
    // at x = 287. The lower bound of 25 leaves one pixel for text in a very narrow parent, where
    // the box may then overlap the side margins.
    const int available = std::max(2 * paddingX + 1, parentWidget()->width() - 2 * outerSide);
    const QSize size = sizeForMaximumWidth(available);
    setGeometry((parentWidget()->width() - size.width()) / 2, outerTop, size.width(), size.height());
    raise();
}

bool BannerView::event(QEvent* event)
{
    // The new font wraps differently at the same width, so the cached lines must go before the box
    // is measured again.
    if (event->type() == QEvent::FontChange)
        m_linesWidth = -1;
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange)
        placeInParent();
    return QWidget::event(event);
}

void BannerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset centres the one-pixel border on whole pixels, keeping it sharp and
    // inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(outline, palette().color(QPalette::Window));
    QColor red(Qt::red);
    red.setAlphaF(0.4f);
    painter.setPen(QPen(red, 1));
    painter.drawPath(outline);

    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // drawText() takes the baseline, not the top, so the first line starts one ascent below the
    // padding.
    int y = paddingY + metrics.ascent();
    for (const QString& line : visibleLines(width() - 2 * paddingX)) {
        painter.drawText(paddingX, y, line);
        y += metrics.lineSpacing();
    }
}
