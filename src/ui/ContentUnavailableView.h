#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The placeholder for a column with nothing to show: a symbol, a title and a description, centred.
class ContentUnavailableView : public QWidget {
    Q_OBJECT
public:
    ContentUnavailableView(const QString& symbolName, const QString& title, const QString& description,
                           QWidget* parent = nullptr);

    void setContent(const QString& symbolName, const QString& title, const QString& description);
    QString title() const;
    QString description() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showSymbol();

    QString m_symbolName;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
};
