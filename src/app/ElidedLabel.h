#pragma once

#include <QLabel>

// A one-line plain-text label that elides its text to the width it is given. Its minimum width
// never follows the text, so a long name or a longer state cannot widen the column it stands in.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString m_full;
    // The part of the text one line can ever show, in one line.
    QString m_line;
};
