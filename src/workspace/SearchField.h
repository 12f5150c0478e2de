#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class SearchProgressIndicator;

// The search box at the top of the list column: a magnifying glass, the text, and a 16 by 16 box
// holding the progress indicator while a search runs, else the clear button while there is text.
// It only edits text: every edit is reported at once, with no delay or submit of its own.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);

    QString text() const;
    // Shows the text without reporting it as an edit.
    void setText(const QString& text);
    void setSearching(bool searching);
    bool isSearching() const { return m_searching; }

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }
    SearchProgressIndicator* progressIndicator() const { return m_progress; }

signals:
    void textEdited(const QString& text);
    void clearClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateAccessory();
    void updateSymbols();

    QLabel* m_glass;
    QLineEdit* m_edit;
    QStackedWidget* m_accessory;
    QToolButton* m_clear;
    SearchProgressIndicator* m_progress;
    QWidget* m_nothing;
    bool m_searching = false;
};
