/*
 * Draws and measures a product as a wrapped name above a single line holding the slug and the
 * optional key. sizeHint() and paint() each work out the name's height with the same font and
 * wrapping, so the two must keep the same paddings and spacing, or rows would clip or leave gaps.
 * Both take the record straight from the model by row number, so the index must be a current row
 * of that model.
 */
#include "admin/ProductRowDelegate.h"

#include "ui/RowStyle.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;
constexpr int lineSpacing = 2;
constexpr int keySpacing = 8;

struct Fonts {
    QFont name, slug, key;
    explicit Fonts(const QFont& base)
        : name(Theme::font(base, 15, QFont::DemiBold)), slug(Theme::font(base, 13)),
          key(Theme::monospaced(Theme::font(base, 12)))
    {
    }
};

// Wraps at the viewport's width when the option names an item view, falling back to the option's
// own rectangle otherwise. A 300-pixel viewport leaves 276 for text; the lower bound of 1 keeps
// very narrow views from yielding zero or a negative width.
int textWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return qMax(width - 2 * horizontalPadding, 1);
}

// Slug and key use different fonts, so the taller one sets the line's height, whether or not the
// product has a key.
int secondLineHeight(const Fonts& fonts)
{
    return qMax(QFontMetrics(fonts.slug).height(), QFontMetrics(fonts.key).height());
}

} // namespace

ProductRowDelegate::ProductRowDelegate(const RecordListModel<Product>* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Product& product = m_model->at(index.row());
    const Fonts fonts(option.font);
    const int width = textWidth(option);
    // With a 20-pixel name and a 16-pixel second line this is 6 + 20 + 2 + 16 + 6 = 50. A name
    // that wraps makes its row taller.
    const int height = verticalPadding + RowStyle::wrappedHeight(fonts.name, width, product.name) +
                       lineSpacing + secondLineHeight(fonts) + verticalPadding;
    return {width + 2 * horizontalPadding, height};
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const Product& product = m_model->at(index.row());
    const QPalette palette = RowStyle::palette(option);
    const Fonts fonts(option.font);
    RowStyle::paintBackground(painter, option, true);

    const QRect content =
        option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // content is the row less 12 pixels on either side, which matches the width sizeHint() wrapped
    // at as long as the row spans the viewport.
    const int nameHeight = RowStyle::wrappedHeight(fonts.name, content.width(), product.name);
    RowStyle::drawWrapped(painter, QRect(content.left(), content.top(), content.width(), nameHeight),
                          fonts.name, option.palette.color(QPalette::Text), product.name);

    const QRect second(content.left(), content.top() + nameHeight + lineSpacing, content.width(),
                       secondLineHeight(fonts));
    // The painter is shared with whatever is drawn next, so the font and pen set below must not
    // outlast this row.
    painter->save();
    painter->setFont(fonts.slug);
    painter->setPen(RowStyle::secondary(palette));
    const QFontMetrics slugMetrics(fonts.slug);
    const QString slug = slugMetrics.elidedText(product.slug, Qt::ElideRight, second.width());
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, slug);
    if (product.publicKey) {
        // The key starts after the slug as drawn, that is, after eliding. With the line starting
        // at 12 and 276 wide, an 80-pixel slug puts the key at 12 + 80 + 8 = 100 and leaves it 287
        // - 100 = 187 pixels. A slug that fills the line would make that negative, hence the lower
        // bound of 0.
        const int keyLeft = second.left() + slugMetrics.horizontalAdvance(slug) + keySpacing;
        const QRect keyRect(keyLeft, second.top(), qMax(second.right() - keyLeft, 0), second.height());
        painter->setFont(fonts.key);
        painter->setPen(RowStyle::tertiary(palette));
        painter->drawText(
            keyRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(fonts.key).elidedText(*product.publicKey, Qt::ElideRight, keyRect.width()));
    }
    painter->restore();
}
