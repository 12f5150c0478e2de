#pragma once

#include <QWidget>

class QVariantAnimation;

// A small indeterminate progress indicator: a turning arc, animated only while shown.
class SearchProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit SearchProgressIndicator(int size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    QVariantAnimation* m_spin;
};
