/*
 * Fits text of any length into a few lines and gives it a colour and a clickable block to sit in.
 * A BoundedLabel keeps the whole text and passes it with its font and width to fitLines(), which
 * lays out a capped prefix, and shows the lines that come back. heightForWidth() asks the same
 * function, so the height given to a layout agrees with the lines shown. setTone() leaves the tone
 * as a property on the widget, and applyTones() recolours the children that carry one.
 */
#include "workspace/VisitorPanelWidgets.h"

#include "ui/Theme.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextLayout>

namespace {

constexpr const char* toneProperty = "visitorPanelTone";
constexpr qsizetype charsPerLine = 300; // more than any line of the panel can hold
constexpr qsizetype toolTipChars = 500;
constexpr qsizetype accessibleChars = 200;
const QChar ellipsis(0x2026);

// A bounded start of the text that does not end inside a surrogate pair.
QString prefixOf(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // With an emoji in units 499 and 500, counted from 0, a length of 500 would keep only its
    // first half; that half is dropped and 499 units remain.
    QString prefix = text.left(length);
    if (prefix.back().isHighSurrogate())
        prefix.chop(1);
    return prefix;
}

// For text that was cut before it was measured: the rest may fit the line, and elidedText() would
// then show no sign of the cut. The ellipsis's own width is held back so that adding it stays
// within width.
QString endWithEllipsis(const QString& line, const QFontMetrics& metrics, int width)
{
    if (line.endsWith(ellipsis))
        return line;
    return metrics.elidedText(line, Qt::ElideRight, width - metrics.horizontalAdvance(ellipsis)) + ellipsis;
}

} // namespace

namespace VisitorPanelStyle {

QColor colour(const QPalette& palette, Tone tone)
{
    switch (tone) {
    case Tone::Primary:
        return palette.color(QPalette::WindowText);
    case Tone::Secondary:
        return Theme::secondaryText(palette);
    case Tone::Accent:
        return Theme::accentText(palette);
    }
    return palette.color(QPalette::WindowText);
}

void setTone(QWidget* widget, Tone tone)
{
    widget->setProperty(toneProperty, int(tone));
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour(p, tone));
    p.setColor(QPalette::Text, colour(p, tone));
    p.setColor(QPalette::ButtonText, colour(p, tone)); // the foreground of labels inside a button
    widget->setPalette(p);
}

void applyTones(QWidget* root)
{
    // Colours derive from the root's palette, because a child's own still holds the colour of its
    // last tone and Tone::Primary would just return that.
    const QPalette base = root->palette();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QVariant tone = w->property(toneProperty);
        if (!tone.isValid())
            continue;
        QPalette p = w->palette();
        const QColor c = colour(base, Tone(tone.toInt()));
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        p.setColor(QPalette::ButtonText, c);
        w->setPalette(p);
    }
}

QString plainToolTip(const QString& text)
{
    QString bounded = prefixOf(text, toolTipChars);
    if (bounded.size() < text.size())
        bounded += ellipsis;
    // Qt shows a tooltip as rich text when it looks like markup, so such text is escaped and put
    // in a paragraph that keeps its spaces and line breaks.
    if (!Qt::mightBeRichText(bounded))
        return bounded;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + bounded.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines, Qt::TextElideMode elide)
{
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return {};
    const QFontMetrics metrics(font);
    // Three lines allow 900 characters. The cut is noted before the line ends are normalised,
    // because turning \r\n into \n shortens the prefix and would pass for a cut.
    QString prefix = prefixOf(text, maxLines * charsPerLine);
    const bool cut = prefix.size() < text.size();
    prefix.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    prefix.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    if (maxLines == 1) {
        prefix.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString line = metrics.elidedText(prefix, elide, width);
        return {cut ? endWithEllipsis(line, metrics, width) : line};
    }

    prefix.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prefix, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    qsizetype lastStart = 0;
    bool more = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The line after the last allowed one is created only to learn that text remains; leaving
        // here keeps lastStart at the last line kept.
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        QString piece = prefix.mid(line.textStart(), line.textLength());
        if (piece.endsWith(QChar::LineSeparator))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    // The last line is rebuilt from everything after its start, so that elidedText() sees the
    // overflow. With maxLines 2 and text for four lines, the second is elided from the text of
    // lines two to four.
    if (more || cut) {
        QString rest = prefix.mid(lastStart);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        lines.last() = cut ? endWithEllipsis(last, metrics, width) : last;
    }
    return lines;
}

QString accessibleText(const QString& text)
{
    QString line = prefixOf(text, accessibleChars);
    const qsizetype newline = line.indexOf(QLatin1Char('\n'));
    if (newline >= 0)
        line.truncate(newline);
    return line;
}

} // namespace VisitorPanelStyle

BoundedLabel::BoundedLabel(int maxLines, QWidget* parent) : QLabel(parent), m_maxLines(maxLines)
{
    // Plain text keeps markup from being interpreted, and the label's own wrapping is off because
    // refit() puts in the line breaks.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BoundedLabel::setFullText(const QString& text)
{
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    refit();
    updateGeometry();
}

// The size hints stay valid: fitLines() uses the mode only when one line is allowed, and the
// result is one line in any mode.
void BoundedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    refit();
}

QSize BoundedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QString firstLine = VisitorPanelStyle::accessibleText(m_full);
    const int width =
        metrics.horizontalAdvance(firstLine) + 1 + contentsMargins().left() + contentsMargins().right();
    return {width, heightForWidth(width)};
}

QSize BoundedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {qMin(sizeHint().width(), metrics.averageCharWidth() * 4), metrics.height()};
}

int BoundedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const QStringList lines = VisitorPanelStyle::fitLines(m_full, font(), inner, m_maxLines, m_elide);
    const QFontMetrics metrics(font());
    // An empty text still takes one row. Three rows of height 16 and leading 2 give 3 * 16 + 2 * 2
    // = 52, plus the margins.
    const int rows = int(qMax<qsizetype>(lines.size(), 1));
    return rows * metrics.height() + (rows - 1) * metrics.leading() + margins.top() + margins.bottom();
}

void BoundedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void BoundedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

void BoundedLabel::refit()
{
    const QString shown =
        VisitorPanelStyle::fitLines(m_full, font(), contentsRect().width(), m_maxLines, m_elide)
            .join(QLatin1Char('\n'));
    // setText() can make the parent lay out again, and this runs on each resize, so an unchanged
    // text is left alone.
    if (shown != text())
        setText(shown);
}

BlockButton::BlockButton(QWidget* parent) : QAbstractButton(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setClickable(true);
}

void BlockButton::setClickable(bool clickable)
{
    m_clickable = clickable;
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
}

void BlockButton::passClicks(QWidget* child)
{
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize BlockButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint() : QSize();
}

QSize BlockButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize() : QSize();
}

bool BlockButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int BlockButton::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void BlockButton::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void BlockButton::mousePressEvent(QMouseEvent* event)
{
    // An ignored event goes on to the parent widget, so a click on plain text acts as if the
    // button were not there.
    if (!m_clickable) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void BlockButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_clickable) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void BlockButton::keyPressEvent(QKeyEvent* event)
{
    if (!m_clickable) {
        QWidget::keyPressEvent(event);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
