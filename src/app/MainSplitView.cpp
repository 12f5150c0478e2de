#include "app/MainSplitView.h"

#include "app/ColumnWidths.h"
#include "app/SettingsView.h"
#include "app/SidebarView.h"
#include "session/Session.h"
#include "ui/ContentUnavailableView.h"
#include "workspace/ConversationListView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>

#include <functional>

namespace {

// A one-point divider between the columns, in the palette's divider colour.
class ColumnDivider : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
    }
};

class ColumnSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> resized;

protected:
    QSplitterHandle* createHandle() override { return new ColumnDivider(orientation(), this); }
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (resized)
            resized();
    }
};

// Puts the focusable widgets of `columns` into one Tab order, column after column, each column's
// widgets in the order they already have among themselves.
void chainFocus(QWidget* window, const QList<QWidget*>& columns)
{
    QList<QWidget*> chain;
    QWidget* w = window;
    do {
        if (w->focusPolicy() != Qt::NoFocus)
            chain.append(w);
        w = w->nextInFocusChain();
    } while (w != window);
    QWidget* previous = nullptr;
    for (QWidget* column : columns) {
        if (!column)
            continue;
        for (QWidget* stop : std::as_const(chain)) {
            if (stop != column && !column->isAncestorOf(stop))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

} // namespace

DetailColumn::DetailColumn(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_row(new QHBoxLayout(this)),
      m_placeholder(new ContentUnavailableView(QStringLiteral("bubble.left.and.bubble.right"),
                                               QStringLiteral("No Conversation"),
                                               QStringLiteral("Select a conversation from the list."))),
      m_divider(new QFrame)
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_row->addWidget(m_placeholder, 1);
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setForegroundRole(QPalette::Mid);
    m_divider->setFixedWidth(ColumnWidths::divider);
    m_row->addWidget(m_divider);
    connect(session, &Session::selectedConversationIdChanged, this, &DetailColumn::showSelection);
    connect(session, &Session::showVisitorPanelChanged, this, &DetailColumn::showVisitorPanel);
    showSelection();
}

void DetailColumn::showSelection()
{
    const std::optional<QString>& id = m_session->selectedConversationId();
    if (id != m_shownId) {
        // A new selection gets a fresh view with fresh state of its own.
        if (m_conversation) {
            m_conversation->hide();
            m_conversation->deleteLater();
            m_conversation = nullptr;
        }
        if (id) {
            m_conversation = new ConversationDetailView(m_session, *id, this);
            // However long its texts, the conversation asks for no more than this.
            m_conversation->setMinimumWidth(ColumnWidths::conversationMinimum);
            connect(m_conversation, &QWidget::windowTitleChanged, this, &DetailColumn::titleChanged);
            m_row->insertWidget(1, m_conversation, 1);
            m_conversation->show();
        }
        m_shownId = id;
        emit titleChanged();
    }
    m_placeholder->setVisible(!id);
    showVisitorPanel();
}

QString DetailColumn::title() const
{
    return m_conversation ? m_conversation->windowTitle() : QStringLiteral("Tellwick");
}

void DetailColumn::showVisitorPanel()
{
    const bool shown = m_session->selectedConversationId() && m_session->showVisitorPanel();
    if (shown && !m_visitorPanel) {
        // Kept across selections, with its own state, for as long as it stays shown.
        m_visitorPanel = new VisitorPanel(m_session, this);
        m_visitorPanel->setFixedWidth(ColumnWidths::visitorPanel);
        m_row->addWidget(m_visitorPanel);
        m_visitorPanel->show();
    } else if (!shown && m_visitorPanel) {
        // Hiding it ends it: it loads nothing more, and the next one starts afresh.
        m_visitorPanel->hide();
        m_session->disconnect(m_visitorPanel);
        m_visitorPanel->deleteLater();
        m_visitorPanel = nullptr;
    }
    m_divider->setVisible(shown);
}

MainSplitView::MainSplitView(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_splitter(new ColumnSplitter(Qt::Horizontal)),
      m_sidebar(new SidebarView(session)), m_detail(new DetailColumn(session))
{
    auto* list = new ConversationListView(session);
    m_sidebar->setMinimumWidth(ColumnWidths::sidebarMinimum);
    list->setMinimumWidth(ColumnWidths::listMinimum);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(list);
    m_splitter->addWidget(m_detail);
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    m_splitter->setCollapsible(2, false);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->setHandleWidth(ColumnWidths::divider);
    // The columns at their minimums with the visitor panel open.
    setMinimumWidth(ColumnWidths::windowMinimum());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Widths the agent drags to become the columns' ideal widths; a sidebar dragged shut stays so.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_splitter->sizes();
        m_sidebarCollapsed = sizes.at(0) == 0;
        if (!m_sidebarCollapsed)
            m_sidebarIdeal = sizes.at(0);
        m_listIdeal = sizes.at(1);
    });
    static_cast<ColumnSplitter*>(m_splitter)->resized = [this] { shareWidth(); };
    connect(session, &Session::showVisitorPanelChanged, this, &MainSplitView::shareWidth);
    connect(session, &Session::selectedConversationIdChanged, this, &MainSplitView::shareWidth);
    // The detail column has made its views by the time these run.
    connect(session, &Session::showVisitorPanelChanged, this, &MainSplitView::orderFocus);
    connect(session, &Session::selectedConversationIdChanged, this, &MainSplitView::orderFocus);
    orderFocus();
    connect(m_sidebar, &SidebarView::settingsRequested, this, &MainSplitView::openSettings);
    shareWidth();
}

// Tab follows the columns as they are read, also after the detail column made new views (which
// join the end of the window's order).
void MainSplitView::orderFocus()
{
    chainFocus(this,
               {m_sidebar, m_splitter->widget(1), m_detail->conversationView(), m_detail->visitorPanel()});
}

void MainSplitView::shareWidth()
{
    const int available = m_splitter->width() - 2 * m_splitter->handleWidth();
    const bool panel = m_session->selectedConversationId() && m_session->showVisitorPanel();
    m_splitter->setSizes(ColumnWidths::share(available, m_sidebarCollapsed ? 0 : m_sidebarIdeal, m_listIdeal,
                                             ColumnWidths::detailWanted(panel)));
}

void MainSplitView::openSettings()
{
    if (m_settings)
        return;
    m_settings = new SettingsView(m_session, this);
    m_settings->open();
}
