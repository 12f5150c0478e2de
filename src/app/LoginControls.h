#pragma once

#include <QAbstractButton>
#include <QLineEdit>

class QTimer;

// The sign-in screen's input field: no box of its own, outlined by a rounded rectangle in the field
// border colour.
class LoginField : public QLineEdit {
    Q_OBJECT
public:
    explicit LoginField(const QString& placeholder, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The inverted sign-in button: the label in the window colour on a rounded rectangle of the text
// colour, faded while disabled, and a spinning indicator in place of the label while working.
class SignInButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SignInButton(QWidget* parent = nullptr);

    void setWorking(bool working);
    bool isWorking() const { return m_working; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_working = false;
    int m_angle = 0;
    QTimer* m_spin;
};

// A plain button: its text in the secondary colour, no bezel or background.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
