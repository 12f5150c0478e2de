#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QFont;
class QPainter;
class QPalette;
class QRect;

// The small outlined label of a product name: used as a widget and, by delegates, through the
// static paint and size functions, so every row draws the same tag.
class ProductTag : public QWidget {
    Q_OBJECT
public:
    explicit ProductTag(const QString& name = {}, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The tag's font: 10 points on the body scale of the given font.
    static QFont tagFont(const QFont& base);
    // The whole tag (text, padding and outline) for `name` drawn with `font` (the base font).
    static QSize sizeFor(const QString& name, const QFont& font);
    // Draws the tag in the top-left of `rect`, at its natural size, vertically centred.
    static void paint(QPainter* painter, const QRect& rect, const QString& name, const QPalette& palette);
    // The same, with the base font of the painter's target given.
    static void paint(QPainter* painter, const QRect& rect, const QString& name, const QPalette& palette,
                      const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_name;
};
