#pragma once

#include <QTextEdit>
#include <QWidget>

#include <functional>

// The composer's plain-text editor. It grows with its content from one to six visible lines and
// handles Return itself: with Shift or Ctrl a line break goes at the end of the text; without
// them it asks to send while sending is possible, and otherwise inserts a line break as usual.
class ComposerTextEdit : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int maxVisibleLines = 6;

    explicit ComposerTextEdit(QWidget* parent = nullptr);

    // Asked on each plain Return; while it answers false the key is not taken.
    void setCanSend(std::function<bool()> canSend) { m_canSend = std::move(canSend); }
    QString text() const { return toPlainText(); }
    // Replaces the text, keeping the insertion point at its end.
    void setText(const QString& text);
    int visibleLines() const { return m_visibleLines; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToContent();
    qreal lineHeight() const;

    std::function<bool()> m_canSend;
    int m_visibleLines = 1;
    int m_textHeight = 0;
};

// The outlined frame around the editor: a rounded rectangle 18 in the mode's colour, no fill.
class MessageComposerField : public QWidget {
    Q_OBJECT
public:
    explicit MessageComposerField(QWidget* parent = nullptr);

    ComposerTextEdit* editor() const { return m_editor; }
    void setNoteMode(bool note);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ComposerTextEdit* m_editor = nullptr;
    bool m_note = false;
};
