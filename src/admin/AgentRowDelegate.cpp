/*
 * Measures and paints agent rows whose text wraps to the width of the list. Both sizeHint() and
 * paint() build a Layout from the agent and the style option, so the height reserved for a row
 * comes from the same fonts and wrapping as the drawing. The name and email form a centred stack,
 * and an admin's capsule takes its space from their width before they are wrapped.
 */
#include "admin/AgentRowDelegate.h"

#include "ui/RowStyle.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;
constexpr int lineSpacing = 2;
constexpr int stackSpacing = 8;
constexpr int capsulePaddingX = 6;
constexpr int capsulePaddingY = 2;

struct Layout {
    QFont name, email, capsule;
    // Stays at the default of -1 by -1 for an agent who isn't an admin, so it has no influence on
    // contentHeight().
    QSize capsuleSize;
    int textWidth = 0;
    int nameHeight = 0;
    int emailHeight = 0;

    Layout(const Agent& agent, const QStyleOptionViewItem& option)
        : name(Theme::font(option.font, 15, QFont::DemiBold)), email(Theme::font(option.font, 13)),
          capsule(Theme::font(option.font, 10))
    {
        // The viewport gives the real row width even when the option's rectangle is not yet set,
        // as can happen while sizes are being measured.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int rowWidth = view ? view->viewport()->width() : option.rect.width();
        // In a viewport 320 wide this leaves 296. A capsule 40 wide then takes 48 with its
        // spacing, leaving 248 for the text.
        int available = rowWidth - 2 * horizontalPadding;
        if (agent.role == AgentRole::Admin) {
            const QFontMetrics metrics(capsule);
            capsuleSize = QSize(metrics.horizontalAdvance(label()) + 2 * capsulePaddingX,
                                metrics.height() + 2 * capsulePaddingY);
            available -= capsuleSize.width() + stackSpacing;
        }
        // A very narrow list could make the width zero or negative, so wrapping is given at least
        // one pixel.
        textWidth = qMax(available, 1);
        nameHeight = RowStyle::wrappedHeight(name, textWidth, agent.name);
        emailHeight = RowStyle::wrappedHeight(email, textWidth, agent.email);
    }

    static QString label() { return QStringLiteral("admin"); }
    // The taller of text and capsule decides: a name of 18 and an email of 16 make 18 + 2 + 16 =
    // 36, and sizeHint() adds 12 of padding for a row of 48.
    int contentHeight() const { return qMax(nameHeight + lineSpacing + emailHeight, capsuleSize.height()); }
};

} // namespace

AgentRowDelegate::AgentRowDelegate(const RecordListModel<Agent>* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QSize AgentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Layout layout(m_model->at(index.row()), option);
    return {layout.textWidth + 2 * horizontalPadding, layout.contentHeight() + 2 * verticalPadding};
}

void AgentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const Agent& agent = m_model->at(index.row());
    const QPalette palette = RowStyle::palette(option);
    const Layout layout(agent, option);
    RowStyle::paintBackground(painter, option, true);

    const QRect content =
        option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const int stackHeight = layout.nameHeight + lineSpacing + layout.emailHeight;
    // The stack is centred because the row can be taller than the text needs. With a content
    // height of 40 and a stack of 36, the name starts 2 pixels down.
    const int top = content.top() + (content.height() - stackHeight) / 2;
    RowStyle::drawWrapped(painter, QRect(content.left(), top, layout.textWidth, layout.nameHeight),
                          layout.name, option.palette.color(QPalette::Text), agent.name);
    RowStyle::drawWrapped(
        painter,
        QRect(content.left(), top + layout.nameHeight + lineSpacing, layout.textWidth, layout.emailHeight),
        layout.email, RowStyle::secondary(palette), agent.email);

    if (agent.role != AgentRole::Admin)
        return;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. Content from 12 with a
    // width of 296 ends at pixel 307, so a capsule 40 wide starts at 268 and also ends at 307.
    const QRect capsule(content.right() + 1 - layout.capsuleSize.width(),
                        content.top() + (content.height() - layout.capsuleSize.height()) / 2,
                        layout.capsuleSize.width(), layout.capsuleSize.height());
    // The painter is shared with the other rows, so the pen, font and render hint changed below
    // must be restored.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor outline(Qt::gray);
    outline.setAlphaF(0.35f);
    painter->setPen(QPen(outline, 1));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen is centred on its path, so moving the path in by half a pixel keeps the
    // outline inside the capsule. A 40 by 16 capsule gives a 39 by 15 path with a corner radius of
    // 7.5.
    const QRectF stroke = QRectF(capsule).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->drawRoundedRect(stroke, stroke.height() / 2, stroke.height() / 2);
    painter->setFont(layout.capsule);
    painter->setPen(RowStyle::secondary(palette));
    painter->drawText(capsule, Qt::AlignCenter, Layout::label());
    painter->restore();
}
