#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QStringList>

// The visitor panel's small pieces: its type sizes and tones, and labels that never lay out more
// than a few lines of whatever a visitor's browser sent.
namespace VisitorPanelStyle {

enum class Tone { Primary, Secondary, Accent };
QColor colour(const QPalette& palette, Tone tone);
// Colours the widget's text; the tone is kept so applyTones() can redo it after a palette change.
void setTone(QWidget* widget, Tone tone);
void applyTones(QWidget* root);

// A tooltip that shows the text as it is, however it looks, cut to a bounded length.
QString plainToolTip(const QString& text);

// At most maxLines lines of text, each fitting width, broken at words (or anywhere in a long word);
// the last is elided when text remains. Only a bounded prefix of the text is laid out, so a huge
// value costs no more than a short one. Line breaks in the text are kept.
QStringList fitLines(const QString& text, const QFont& font, int width, int maxLines,
                     Qt::TextElideMode elide = Qt::ElideRight);

// A visible name for a control that carries visitor text: bounded, one line.
QString accessibleText(const QString& text);

} // namespace VisitorPanelStyle

// A plain-text label showing at most a few lines of its text at its current width, elided.
class BoundedLabel : public QLabel {
    Q_OBJECT
public:
    explicit BoundedLabel(int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString m_full;
    int m_maxLines;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

// A plain button whose look is its child labels alone and whose whole rectangle takes clicks. When
// not clickable it is plain text: no pointer, no focus, clicks do nothing.
class BlockButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BlockButton(QWidget* parent = nullptr);

    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }

    // Labels added to the button's layout pass every click to it.
    static void passClicks(QWidget* child);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_clickable = true;
};
