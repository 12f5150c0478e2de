#pragma once

#include <QWidget>

// The transient message laid over the top of a window: at most two lines, the second elided.
// The text is the session's, shown verbatim.
class BannerView : public QWidget {
    Q_OBJECT
public:
    explicit BannerView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The lines as drawn for a given text width.
    QStringList visibleLines(int width) const;

    // Width needed for the text, within the given maximum.
    QSize sizeForMaximumWidth(int maximumWidth) const;
    // Places the banner at the top centre of its parent, with the outer padding.
    void placeInParent();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_text;
    // The lines last drawn, for one width.
    mutable QStringList m_lines;
    mutable int m_linesWidth = -1;
};
