#include "workspace/MessageStyle.h"

#include "app/Theme.h"

#include <QPalette>
#include <QTextLayout>

#include <cmath>

MessageStyle::Fonts MessageStyle::Fonts::from(const QFont& base)
{
    Fonts f;
    f.body = Theme::font(base, 13);
    f.bodyItalic = f.body;
    f.bodyItalic.setItalic(true);
    f.caption = Theme::font(base, 10);
    f.caption2 = Theme::font(base, 10);
    f.system10 = Theme::font(base, 10);
    f.system10Medium = Theme::font(base, 10, QFont::Medium);
    f.system11 = Theme::font(base, 11);
    f.system13Medium = Theme::font(base, 13, QFont::Medium);
    return f;
}

QColor MessageStyle::secondary(const QPalette& palette)
{
    return Theme::secondaryText(palette);
}

QColor MessageStyle::tertiary(const QPalette& palette)
{
    return Theme::tertiaryText(palette);
}

QString MessageStyle::displayText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out.append(QChar::LineSeparator);
            break;
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2029:
            out.append(QChar::LineSeparator);
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

void MessageStyle::layout(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(false);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax<qreal>(width, 1));
        line.setPosition({0, y});
        y += line.height();
    }
    layout.endLayout();
}

QSizeF MessageStyle::measure(const QString& text, const QFont& font, qreal width)
{
    QTextLayout textLayout(text, font);
    layout(textLayout, width);
    qreal widest = 0;
    qreal height = 0;
    for (int i = 0; i < textLayout.lineCount(); ++i) {
        const QTextLine line = textLayout.lineAt(i);
        widest = qMax(widest, line.naturalTextWidth());
        height = line.y() + line.height();
    }
    return {std::ceil(widest), std::ceil(height)};
}
