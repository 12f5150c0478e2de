#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QRect;
class QString;
class QStyleOptionViewItem;

// What the admin list rows share: the secondary and tertiary text colours, the
// hover fill of a clickable row, and wrapped plain text measured and drawn the same way.
namespace RowStyle {

// The palette a row's texts are measured against: on a selected row its tinted fill is the background,
// so the lighter texts keep their contrast there too.
QPalette palette(const QStyleOptionViewItem& option);

QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);

// The row's background: the hover fill when the row takes clicks and the pointer is on it.
void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, bool clickable);

// Height of `text` wrapped at `width` (line breaks kept, no line limit).
int wrappedHeight(const QFont& font, int width, const QString& text);
// Draws `text` wrapped into `rect`, top-left aligned, as plain text.
void drawWrapped(QPainter* painter, const QRect& rect, const QFont& font, const QColor& colour,
                 const QString& text);

} // namespace RowStyle
