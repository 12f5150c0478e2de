#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class QTimer;

// A plain button that draws one symbol in one colour, centred in its fixed frame; while busy it
// draws a small spinning indicator in its place.
class ComposerSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    ComposerSymbolButton(QString symbolName, QSize frame, QWidget* parent = nullptr);

    // Absent: the palette's secondary colour.
    void setSymbolColour(std::optional<QColor> colour);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    QSize m_frame;
    std::optional<QColor> m_colour; // absent: secondary
    bool m_busy = false;
    int m_angle = 0;
    QTimer* m_spin = nullptr;
};

// The round send button: a white arrow on the mode's colour while sending is possible, on grey
// otherwise.
class ComposerSendButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ComposerSendButton(QWidget* parent = nullptr);

    void setNoteMode(bool note);
    // The fill while enabled.
    QColor fill() const;
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_note = false;
};
