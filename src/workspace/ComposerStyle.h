#pragma once

#include <QColor>
#include <QPixmap>
#include <QStringView>

// Tinted symbols and literal labels of the header, the composer and the suggestion lists.
namespace ComposerStyle {

// A symbol drawn `extent` pixels square in one colour, for the device pixel ratio given.
QPixmap symbolPixmap(QStringView systemName, int extent, const QColor& colour, qreal devicePixelRatio);
// Server and visitor text in a menu or button label: "&" is not a mnemonic.
QString literalLabel(QString text);

} // namespace ComposerStyle
