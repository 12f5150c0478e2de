/*
 * Recolours symbols by their alpha and doubles ampersands so that labels show them as text.
 */
#include "workspace/ComposerStyle.h"

#include "ui/Symbols.h"

#include <QPainter>

namespace ComposerStyle {

QPixmap symbolPixmap(QStringView systemName, int extent, const QColor& colour, qreal devicePixelRatio)
{
    QPixmap source = symbol(systemName).pixmap(QSize(extent, extent), devicePixelRatio);
    if (source.isNull())
        return source;
    QPixmap tinted(source.size());
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, source);
    // SourceIn keeps the alpha already painted and replaces its colour, so the symbol has to be
    // drawn before this and the fill after.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), colour);
    return tinted;
}

QString literalLabel(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace ComposerStyle
