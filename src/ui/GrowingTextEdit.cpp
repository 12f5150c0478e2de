/*
 * Keeps the field as tall as its laid-out text, within the two line limits. Text changes and
 * resizes both lead to fitContent, which counts the lines, stores the result in m_lines and fixes
 * the height from it. The size hints read the same m_lines, so layouts and the fixed height agree.
 */
#include "ui/GrowingTextEdit.h"

#include <QTextBlock>
#include <QTextLayout>

GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines), m_lines(minLines)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightForLines(m_lines));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitContent);
}

int GrowingTextEdit::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins();
    const int frame = 2 * int(document()->documentMargin()) + margins.top() + margins.bottom();
    return lines * fontMetrics().lineSpacing() + frame;
}

QSize GrowingTextEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), heightForLines(m_lines)};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightForLines(m_lines)};
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitContent();
}

void GrowingTextEdit::fitContent()
{
    int lines = 0;
    // Counts wrapped lines, not paragraphs; a block not laid out yet counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += qMax(block.layout() ? block.layout()->lineCount() : 1, 1);
    const int fitted = qBound(m_minLines, lines, m_maxLines);
    if (fitted == m_lines)
        return;
    // Stored before the height changes: setFixedHeight can lead through resizeEvent back into this
    // method, which then finds the count unchanged and stops.
    m_lines = fitted;
    setFixedHeight(heightForLines(m_lines));
    setVerticalScrollBarPolicy(m_lines < m_maxLines ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}
