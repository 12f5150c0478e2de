/*
 * Provides a plain-text editor that sets its own height from its wrapped lines, and the outlined
 * field around it. Changes in document size, width or font lead to fitToContent, which fixes the
 * height and lets the layout follow. Return is handled in keyPressEvent, which asks a callback
 * whether sending is possible and then emits a signal; the editor itself sends nothing.
 */
#include "workspace/MessageComposerField.h"

#include "ui/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 8;
// With 8 of padding above and below, this leaves at least 20 for the text.
constexpr int minimumFieldHeight = 36;

} // namespace

ComposerTextEdit::ComposerTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // A transparent base keeps the editor from painting a background over the field that surrounds
    // it.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    setFont(Theme::font(font(), 15));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ComposerTextEdit::fitToContent);
    fitToContent();
}

// Setting an equal text is a no-op, which keeps the insertion point and undo history and emits no
// change signal.
void ComposerTextEdit::setText(const QString& text)
{
    if (text == toPlainText())
        return;
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

qreal ComposerTextEdit::lineHeight() const
{
    // One line as the document lays it out, so the height is the same before and after layout.
    QTextDocument line;
    line.setDocumentMargin(0);
    line.setDefaultFont(font());
    line.setPlainText(QStringLiteral("x"));
    return line.size().height();
}

// Counts wrapped lines, not paragraphs: a paragraph wrapped over three lines plus an empty one
// gives 4. A block not yet laid out counts as one. Nine lines give a height of six and a scroll
// bar.
void ComposerTextEdit::fitToContent()
{
    int lineCount = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lineCount += block.layout() ? qMax(1, block.layout()->lineCount()) : 1;
    lineCount = qMax(1, lineCount);
    const int lines = qMin(lineCount, maxVisibleLines);
    const int height = int(std::ceil(lines * lineHeight()));
    // Set before the early return below, because going from six lines to seven changes neither the
    // visible count nor the height but does need the scroll bar.
    setVerticalScrollBarPolicy(lineCount > maxVisibleLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (lines == m_visibleLines && height == m_textHeight)
        return;
    // Stored before the resize: setFixedHeight can bring resizeEvent and so this method back, and
    // the comparison above then ends the recursion.
    m_visibleLines = lines;
    m_textHeight = height;
    setFixedHeight(height);
    updateGeometry();
}

QSize ComposerTextEdit::sizeHint() const
{
    return {QTextEdit::sizeHint().width(), m_textHeight};
}

QSize ComposerTextEdit::minimumSizeHint() const
{
    return {0, m_textHeight};
}

void ComposerTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // A new width can wrap the text differently, even though the text is the same.
    fitToContent();
}

void ComposerTextEdit::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToContent();
}

void ComposerTextEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter has a key code of its own and goes to the base class.
    if (event->key() != Qt::Key_Return) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // A held-down Return repeats, and repeats skip both branches here, so holding the key adds
    // line breaks and does not send again.
    if (!event->isAutoRepeat()) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
            // At the end of the text, wherever the insertion point is.
            QTextCursor end(document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringLiteral("\n"));
            // Moves the visible insertion point to the end too, so typing continues after the new
            // line.
            setTextCursor(end);
            event->accept();
            return;
        }
        if (m_canSend && m_canSend()) {
            event->accept();
            emit sendRequested();
            return;
        }
    }
    // Not taken: the editor's own line break, a plain one whatever the modifiers.
    textCursor().insertText(QStringLiteral("\n"));
    ensureCursorVisible();
    event->accept();
}

MessageComposerField::MessageComposerField(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    layout->setSpacing(0);
    m_editor = new ComposerTextEdit(this);
    m_editor->setObjectName(QStringLiteral("composerText"));
    layout->addWidget(m_editor);
    // The outline shows the editor's focus, so the field must repaint when the editor gains or
    // loses it.
    Theme::repaintOnFocus(this, m_editor);
    setMinimumHeight(minimumFieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MessageComposerField::setNoteMode(bool note)
{
    m_note = note;
    update();
}

void MessageComposerField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At the minimum height of 36 the ends are half circles; a taller field keeps the radius of
    // 18.
    Theme::paintFieldOutline(painter, rect(), qMin(18.0, height() / 2.0), palette(),
                             m_note ? Theme::noteMark(palette()) : Theme::fieldOutline(palette()),
                             m_editor->hasFocus());
}
