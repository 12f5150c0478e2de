#pragma once

#include <QColor>
#include <QFont>

class QPainter;
class QPalette;
class QRect;
class QString;
class QStyleOptionViewItem;

// What the admin list rows share: their fonts, the secondary and tertiary text colours, the
// hover fill of a clickable row, and wrapped plain text measured and drawn the same way.
namespace RowStyle {

// The system font at `points` on a 13-point body scale, in the given weight; `monospaced` picks
// the fixed-pitch family.
QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal, bool monospaced = false);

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
