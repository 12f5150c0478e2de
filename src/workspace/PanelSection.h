#pragma once

#include <QWidget>

class QLabel;

// One titled block of the visitor panel: the title upper-cased in small secondary capitals, the
// content under it.
class PanelSection : public QWidget {
    Q_OBJECT
public:
    PanelSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
};
