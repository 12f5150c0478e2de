/*
 * Lays out the product, queue and status lists, the snooze box and the connection footer, and ties
 * them to the session both ways. A user's selection writes the session, and the session's change
 * signals bring the controls into line through the show methods. Those that select rows set
 * m_presenting meanwhile, so the selection signals they cause are not written back. The
 * constructor ends by showing the current state once, without waiting for a signal.
 */
#include "app/SidebarView.h"

#include "server/Detached.h"
#include "session/Session.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows of the inline pickers and the products list carry their value here.
constexpr int valueRole = Qt::UserRole;

// A short list shown whole: as tall as its rows, never scrolling on its own.
class SectionList : public QListWidget {
public:
    SectionList()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        // The fixed vertical policy makes the layout use the height from sizeHint, which is what
        // lets both scroll bars stay off.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setIconSize(QSize(16, 16));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        // The rows' own height hints are summed, plus 2: three rows of 26 give 80.
        int height = 0;
        for (int row = 0; row < count(); ++row)
            height += sizeHintForRow(row);
        return {QListWidget::sizeHint().width(), height + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QLabel* sectionTitle(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(label->font(), 11, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(8, 6, 0, 2);
    return label;
}

// A row without a symbol keeps the symbol's room, so every row's text starts in one column.
QIcon rowIcon(QStringView symbolName)
{
    if (!symbolName.isEmpty())
        return symbol(symbolName);
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

// Passing the list to the item's constructor appends the item and hands over ownership, so
// clearing the list deletes it. A null value marks the product row that stands for no filter.
QListWidgetItem* row(QListWidget* list, const QString& text, QStringView symbolName, const QVariant& value)
{
    auto* item = new QListWidgetItem(rowIcon(symbolName), text, list);
    item->setData(valueRole, value);
    item->setSizeHint(QSize(0, 26));
    return item;
}

// The connection dot: the accent while connected, a dimmed secondary otherwise.
class ConnectionDot : public QWidget {
public:
    ConnectionDot() { setFixedSize(6, 6); }
    // Set by showConnection, which must also call update, since changing the field repaints
    // nothing.
    bool connected = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = Theme::accentMark(palette());
        // While disconnected the alpha is halved: a placeholder colour at 0.5 is drawn at 0.25.
        if (!connected) {
            colour = palette().color(QPalette::PlaceholderText);
            colour.setAlphaF(colour.alphaF() * 0.5f);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(rect());
    }
};

} // namespace

SidebarView::SidebarView(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_products(new SectionList), m_queues(new SectionList),
      m_statuses(new SectionList), m_snoozed(new QCheckBox(QStringLiteral("Show snoozed"))),
      m_dot(new ConnectionDot), m_connection(new QLabel), m_gear(new QToolButton)
{
    m_products->setAccessibleName(QStringLiteral("Products"));
    m_queues->setAccessibleName(QStringLiteral("Queue"));
    m_statuses->setAccessibleName(QStringLiteral("Status"));
    m_snoozed->setAccessibleName(m_snoozed->text());
    m_snoozed->setFont(Theme::font(font(), 12));

    // Each row stores its enum as an int, which the write handlers and the show methods cast back,
    // so the order of rows carries no meaning.
    row(m_queues, QStringLiteral("All"), u"tray.2", int(InboxQueue::All));
    row(m_queues, QStringLiteral("Unassigned"), u"tray", int(InboxQueue::Unassigned));
    row(m_queues, QStringLiteral("Mine"), u"person", int(InboxQueue::Mine));
    row(m_statuses, QStringLiteral("Open"), u"", int(ConversationStatus::Open));
    row(m_statuses, QStringLiteral("Closed"), u"", int(ConversationStatus::Closed));

    // Header: the column title and the gear.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 4);
    auto* title = new QLabel(QStringLiteral("Tellwick"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(font(), 13, QFont::DemiBold));
    m_gear->setIcon(symbol(u"gearshape"));
    m_gear->setAutoRaise(true);
    m_gear->setToolTip(QStringLiteral("Settings"));
    m_gear->setAccessibleName(QStringLiteral("Settings"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_gear);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(6, 0, 6, 6);
    sections->setSpacing(2);
    sections->addWidget(sectionTitle(QStringLiteral("Products")));
    sections->addWidget(m_products);
    sections->addWidget(sectionTitle(QStringLiteral("Queue")));
    sections->addWidget(m_queues);
    sections->addWidget(sectionTitle(QStringLiteral("Status")));
    sections->addWidget(m_statuses);
    auto* snoozeRow = new QHBoxLayout;
    snoozeRow->setContentsMargins(8, 4, 0, 0);
    snoozeRow->addWidget(m_snoozed);
    sections->addLayout(snoozeRow);
    sections->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Only a holder of the lists: Tab goes to the lists themselves.
    scroll->setFocusPolicy(Qt::NoFocus);

    // Footer: the connection state, on a bar background.
    auto* footer = new QWidget;
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Button);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 8, 14, 8);
    footerRow->setSpacing(6);
    m_connection->setTextFormat(Qt::PlainText);
    m_connection->setFont(Theme::font(font(), 11));
    m_connection->setForegroundRole(QPalette::PlaceholderText);
    footerRow->addWidget(m_dot);
    footerRow->addWidget(m_connection);
    footerRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    // Only the scroll area takes the spare height, so the header and footer stay in place while
    // the lists scroll.
    layout->addWidget(scroll, 1);
    layout->addWidget(footer);

    connect(m_gear, &QToolButton::clicked, this, &SidebarView::settingsRequested);
    // A row chosen by the agent writes the session; rows the session selects write nothing back.
    const auto chosen = [this](QListWidget* list, auto write) {
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list, write] {
            // The selection signal arrives synchronously, while the show method that caused it is
            // still running, so the flag is still true here.
            if (m_presenting)
                return;
            const QList<QListWidgetItem*> selected = list->selectedItems();
            // A click that clears the selection, such as one with Ctrl on the chosen row, would
            // leave the list blank, so the session's choice is shown again.
            if (selected.isEmpty())
                present();
            else
                write(selected.constFirst()->data(valueRole));
        });
    };
    // The null value of All Products becomes nullopt, which clears the filter; an id is passed on
    // as text.
    chosen(m_products, [this](const QVariant& value) {
        m_session->setProductFilter(value.isNull() ? std::nullopt : std::optional(value.toString()));
    });
    chosen(m_queues, [this](const QVariant& value) { m_session->setQueue(InboxQueue(value.toInt())); });
    chosen(m_statuses,
           [this](const QVariant& value) { m_session->setStatusFilter(ConversationStatus(value.toInt())); });
    // clicked comes from the user and not from setChecked, so the box needs no m_presenting guard
    // when the session updates it.
    connect(m_snoozed, &QCheckBox::clicked, this, &SidebarView::snoozeToggled);

    connect(session, &Session::productsChanged, this, &SidebarView::showProducts);
    connect(session, &Session::productFilterChanged, this, &SidebarView::showProductFilter);
    connect(session, &Session::queueChanged, this, &SidebarView::showQueue);
    connect(session, &Session::statusFilterChanged, this, &SidebarView::showStatus);
    connect(session, &Session::showSnoozedChanged, this,
            [this] { m_snoozed->setChecked(m_session->showSnoozed()); });
    connect(session, &Session::socketConnectedChanged, this, &SidebarView::showConnection);

    // The product rows are created first, so the selection made by present has rows to land on.
    showProducts();
    present();
    showConnection();
}

// Reads the session's filters into the controls without rebuilding the product rows. That lets a
// list's own selection signal call it, where clearing the list would delete the items being
// handled.
void SidebarView::present()
{
    showProductFilter();
    showQueue();
    showStatus();
    m_snoozed->setChecked(m_session->showSnoozed());
}

void SidebarView::showProducts()
{
    // The rollback restores the previous value rather than false, so the nested showProductFilter
    // leaves the flag set until this method ends.
    const QScopedValueRollback presenting(m_presenting, true);
    m_products->clear();
    row(m_products, QStringLiteral("All Products"), u"tray.2", QVariant());
    for (const Product& product : m_session->products())
        row(m_products, product.name, u"shippingbox", product.id);
    // The height hint depends on the row count, so the layout is told to ask again: going from 2
    // rows to 5 raises it from 54 to 132.
    m_products->updateGeometry();
    showProductFilter();
}

void SidebarView::showProductFilter()
{
    const QScopedValueRollback presenting(m_presenting, true);
    // A filter naming no listed product selects no row and is left as it is.
    const std::optional<QString>& filter = m_session->productFilter();
    for (int i = 0; i < m_products->count(); ++i) {
        const QVariant value = m_products->item(i)->data(valueRole);
        // With no filter, the row with the null value is selected; otherwise the row whose id
        // equals the filter. A filter of "p2" over the values null, "p1", "p2" selects the third
        // row.
        const bool selected = filter ? (!value.isNull() && value.toString() == *filter) : value.isNull();
        m_products->item(i)->setSelected(selected);
        // NoUpdate moves the keyboard position to this row without touching the selection just
        // made.
        if (selected)
            m_products->setCurrentRow(i, QItemSelectionModel::NoUpdate);
    }
}

void SidebarView::showQueue()
{
    const QScopedValueRollback presenting(m_presenting, true);
    // Each row is given its state, selected or not, so the former choice is cleared in the same
    // pass.
    for (int i = 0; i < m_queues->count(); ++i)
        m_queues->item(i)->setSelected(InboxQueue(m_queues->item(i)->data(valueRole).toInt()) ==
                                       m_session->queue());
}

void SidebarView::showStatus()
{
    const QScopedValueRollback presenting(m_presenting, true);
    for (int i = 0; i < m_statuses->count(); ++i)
        m_statuses->item(i)->setSelected(ConversationStatus(m_statuses->item(i)->data(valueRole).toInt()) ==
                                         m_session->statusFilter());
}

void SidebarView::showConnection()
{
    const bool connected = m_session->socketConnected();
    // The cast relies on m_dot holding the ConnectionDot made in the constructor; another widget
    // type there would need a change here.
    static_cast<ConnectionDot*>(m_dot)->connected = connected;
    m_dot->update();
    m_connection->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Reconnecting"));
}

void SidebarView::snoozeToggled(bool on)
{
    // Written before the reload is asked for, so that the new setting is already in place.
    m_session->setShowSnoozed(on);
    // Every flip reloads; an earlier reload is not cancelled.
    detached(m_session->refreshConversations());
}
