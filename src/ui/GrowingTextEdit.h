#pragma once

#include <QPlainTextEdit>

// A plain-text field that grows with its content from `minLines` to `maxLines` lines high and
// scrolls beyond that. Takes no rich text.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int heightForLines(int lines) const;
    void fitContent();

    int m_minLines;
    int m_maxLines;
    int m_lines;
};
