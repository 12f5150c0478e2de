#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringView>

// Fonts and tinted symbols of the header, the composer and the suggestion lists.
namespace ComposerStyle {

// The system font at `points`, measured against a 13-point body (the base font stands for 13).
QFont font(const QFont& base, qreal points, QFont::Weight weight = QFont::Normal);
// A symbol drawn `extent` pixels square in one colour, for the device pixel ratio given.
QPixmap symbolPixmap(QStringView systemName, int extent, const QColor& colour, qreal devicePixelRatio);
// Server and visitor text in a menu or button label: "&" is not a mnemonic.
QString literalLabel(QString text);

} // namespace ComposerStyle
