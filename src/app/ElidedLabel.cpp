#include "app/ElidedLabel.h"

#include <QEvent>

namespace {

constexpr qsizetype lineCharacters = 400; // more than any line of a window can hold

QString oneLine(const QString& text)
{
    QString line = text.left(lineCharacters);
    if (line.size() < text.size() && line.back().isHighSurrogate())
        line.chop(1);
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    m_line = oneLine(text);
    refit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_line) + 1 + margins.left() + margins.right(),
            minimumSizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_line.isEmpty() ? 0 : fontMetrics().horizontalAdvance(QChar(0x2026)) + 1;
    return {width + margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

void ElidedLabel::refit()
{
    const int width = contentsRect().width();
    QString shown = fontMetrics().elidedText(m_line, Qt::ElideRight, width);
    // A text longer than one line can hold always ends in the ellipsis.
    if (m_line.size() < m_full.size() && !shown.endsWith(QChar(0x2026)))
        shown = fontMetrics().elidedText(m_line + QChar(0x2026), Qt::ElideRight, width);
    // QLabel's own text is what is drawn; setting it again with the same text does nothing.
    QLabel::setText(shown);
}
