/*
 * Builds the column's widgets and ties them to the session in both directions: input becomes a
 * session call, and the widgets change when the session's signals come back. The inbox list shows
 * m_proxy, which filters and sorts m_model, while the search list shows m_searchModel. The two
 * lists are pages of one stack, and the length of the query picks the page. m_showingSelection is
 * shared by the selection code: while it is set, a selection change in the list is not reported to
 * the session. The order of connections and widget creation in the constructor matters.
 */
#include "workspace/ConversationListView.h"

#include "server/Detached.h"
#include "session/Session.h"
#include "session/SessionText.h"
#include "ui/ContentUnavailableView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "workspace/ConversationListModel.h"
#include "workspace/ConversationListProxy.h"
#include "workspace/ConversationRowDelegate.h"
#include "workspace/ListPlace.h"
#include "workspace/SearchField.h"
#include "workspace/SearchProgressIndicator.h"
#include "workspace/SearchResultDelegate.h"
#include "workspace/SearchResultModel.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QListView* makeListView(QWidget* parent)
{
    // Batched layout places up to 500 rows at a time and returns to the event loop in between, so
    // a long list doesn't hold up the window.
    auto* view = new QListView(parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(500);
    return view;
}

// A widget laid over another in one grid cell.
QWidget* overlaid(QWidget* below, std::initializer_list<QWidget*> above, QWidget* parent)
{
    // All widgets share cell (0, 0). The one below has no alignment and fills the cell; the others
    // sit centred at their own size. It has to be added first, since later siblings are stacked on
    // top.
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(below, 0, 0);
    for (QWidget* widget : above) {
        // Clicks and wheel turns pass through to the list underneath.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(widget, 0, 0, Qt::AlignCenter);
    }
    return page;
}

} // namespace

// The proxy takes the model, so m_model has to stay declared before m_proxy. The body builds the
// widgets, connects the signals, then runs each update once.
ConversationListView::ConversationListView(Session* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_model(new ConversationListModel(session, this)),
      m_proxy(new ConversationListProxy(m_model, this)), m_searchModel(new SearchResultModel(session, this)),
      m_rowDelegate(new ConversationRowDelegate(this)), m_searchDelegate(new SearchResultDelegate(this))
{
    setMinimumWidth(280);
    m_refreshAction = new QAction(symbol(u"arrow.clockwise"), QStringLiteral("Refresh"), this);
    m_refreshAction->setShortcut(QKeySequence::Refresh);
    // The shortcut works while the focus is in this column or a child of it, not elsewhere in the
    // window.
    m_refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_refreshAction, &QAction::triggered, this, &ConversationListView::refresh);
    addAction(m_refreshAction);

    // Connected before the list view's own handlers: when the selected row leaves, the view picks
    // a neighbour, which is no choice of the agent's.
    connect(m_proxy, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_showingSelection = true; });
    // The flag stays up for the whole removal or reset; followRows lowers it once the rows are
    // gone.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_showingSelection = true; });

    m_searchField = new SearchField(this);
    m_lists = new QStackedWidget(this);
    // The order fixes the page numbers that updateMode and isSearchMode use: 0 is the inbox, 1 the
    // search hits. m_refreshAction must exist by now, because makeConversationList adds it to the
    // list's context menu.
    m_lists->addWidget(makeConversationList());
    m_lists->addWidget(makeSearchList());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(m_searchField);
    column->addWidget(m_lists, 1);

    connect(m_searchField, &SearchField::textEdited, session, &Session::setSearchText);
    connect(m_searchField, &SearchField::clearClicked, session, &Session::clearSearch);
    // Typed text comes back here by way of the session, so a change made elsewhere, such as
    // clearSearch, reaches the field and the page choice in the same way.
    connect(session, &Session::searchTextChanged, this, [this] {
        m_searchField->setText(m_session->searchText());
        updateMode();
    });
    connect(session, &Session::isSearchingChanged, this, [this] {
        m_searchField->setSearching(m_session->isSearching());
        updateSearchState();
    });
    connect(m_searchModel, &QAbstractItemModel::modelReset, this, &ConversationListView::updateSearchState);

    for (const auto changed : {&Session::productFilterChanged, &Session::productsChanged})
        connect(session, changed, this, &ConversationListView::updateTitle);
    for (const auto changed :
         {&Session::queueChanged, &Session::statusFilterChanged, &Session::isLoadingListChanged})
        connect(session, changed, this, &ConversationListView::updateEmptyState);
    connect(session, &Session::isLoadingListChanged, this,
            [this] { m_refreshButton->setEnabled(!m_session->isLoadingList()); });
    for (const auto changed : {&Session::statusFilterChanged, &Session::showSnoozedChanged})
        connect(session, changed, this, &ConversationListView::updateRowSizes);
    // A new queue or snooze setting asks the server for the lists again; status and product
    // filters only choose among what is loaded.
    for (const auto changed : {&Session::queueChanged, &Session::showSnoozedChanged})
        connect(session, changed, this, &ConversationListView::refresh);
    connect(session, &Session::selectedConversationIdChanged, this, &ConversationListView::showSelection);

    // Rows come and go row by row; the selection and empty state follow.
    const auto followRows = [this] {
        // Lowered here and not left to showSelection, which can return early without touching the
        // flag. Left up, it would make listSelectionChanged ignore the agent's next click.
        m_showingSelection = false;
        updateEmptyState();
        showSelection();
    };
    // The list view got its model in makeConversationList, so its own handlers were connected
    // earlier and run first. The selection is therefore corrected after the view has dealt with
    // the change.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, followRows);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, followRows);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, followRows);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, followRows);

    // The signals report changes only, so the state the session already has is read once here.
    m_searchField->setText(session->searchText());
    m_searchField->setSearching(session->isSearching());
    m_refreshButton->setEnabled(!session->isLoadingList());
    updateTitle();
    updateMode();
    updateEmptyState();
    updateSearchState();
    updateRowSizes();
    showSelection();
    updateSymbols();
}

void ConversationListView::changeEvent(QEvent* event)
{
    // The icon is a pixmap drawn in one fixed colour, so a new palette calls for a new pixmap.
    if (event->type() == QEvent::PaletteChange)
        updateSymbols();
    QWidget::changeEvent(event);
}

void ConversationListView::updateSymbols()
{
    m_refreshButton->setIcon(QIcon(
        symbolPixmap(u"arrow.clockwise", 16, palette().color(QPalette::ButtonText), devicePixelRatioF())));
}

QWidget* ConversationListView::makeHeader()
{
    auto* header = new QWidget(this);
    m_title = new QLabel(header);
    // The title can be a product's name; as plain text, any markup in it is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(m_title->font(), 13, QFont::DemiBold));

    m_refreshButton = new QToolButton(header);
    m_refreshButton->setToolTip(QStringLiteral("Refresh"));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    m_refreshButton->setAutoRaise(true);
    connect(m_refreshButton, &QToolButton::clicked, this, &ConversationListView::refresh);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 6, 6, 0);
    row->addWidget(m_title, 1);
    row->addWidget(m_refreshButton);
    return header;
}

QWidget* ConversationListView::makeConversationList()
{
    m_list = makeListView(this);
    m_list->setAccessibleName(QStringLiteral("Conversations"));
    m_list->setModel(m_proxy);
    new ListPlace(m_list, ConversationListModel::IdRole,
                  [this](const QString& id) { return m_proxy->indexOf(id); });
    m_list->setItemDelegate(m_rowDelegate);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_refreshAction);
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Another setModel call would leave it tied to the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ConversationListView::listSelectionChanged);

    // The title is left blank because updateEmptyState fills it in and also decides on visibility.
    m_emptyState = new ContentUnavailableView(QStringLiteral("tray"), QString(), QString(), this);
    return overlaid(m_list, {m_emptyState}, this);
}

QWidget* ConversationListView::makeSearchList()
{
    m_searchList = makeListView(this);
    m_searchList->setAccessibleName(QStringLiteral("Search results"));
    m_searchList->setModel(m_searchModel);
    m_searchList->setItemDelegate(m_searchDelegate);
    // Hits are never selected: a click, or the platform's activation such as Enter, goes straight
    // to openHit.
    m_searchList->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_searchList, &QListView::clicked, this, &ConversationListView::openHit);
    connect(m_searchList, &QListView::activated, this, &ConversationListView::openHit);

    m_noResults = new ContentUnavailableView(QStringLiteral("magnifyingglass"), QStringLiteral("No Results"),
                                             QStringLiteral("Nothing matched that search."), this);
    m_searchProgress = new SearchProgressIndicator(20, this);
    return overlaid(m_searchList, {m_noResults, m_searchProgress}, this);
}

QString ConversationListView::title() const
{
    return m_title->text();
}

bool ConversationListView::isSearchMode() const
{
    return m_lists->currentIndex() == 1;
}

QString ConversationListView::query(const Session& session)
{
    return trimmedText(session.searchText());
}

QString ConversationListView::listTitle(const Session& session)
{
    // An unknown product falls back to the general title. productsChanged runs updateTitle again,
    // so the name appears once the product is known.
    if (session.productFilter()) {
        if (const auto product = session.product(*session.productFilter()))
            return product->name;
    }
    return QStringLiteral("Conversations");
}

QString ConversationListView::emptyTitle(const Session& session)
{
    // The status filter matters for the All queue only; the other two have one wording each for
    // open and closed.
    switch (session.queue()) {
    case InboxQueue::All:
        return session.statusFilter() == ConversationStatus::Closed
                   ? QStringLiteral("No Closed Conversations")
                   : QStringLiteral("No Open Conversations");
    case InboxQueue::Unassigned:
        return QStringLiteral("Nothing Unassigned");
    case InboxQueue::Mine:
        return QStringLiteral("Nothing Assigned to You");
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

void ConversationListView::updateTitle()
{
    const QString title = listTitle(*m_session);
    // Both connected signals may fire without changing the title, and titleChanged goes out only
    // for a real change. The label is set before the signal, so title() already gives the new text
    // to a receiver. The first emission happens inside the constructor, before a caller can
    // connect.
    if (title == m_title->text())
        return;
    m_title->setText(title);
    setWindowTitle(title);
    emit titleChanged(title);
}

void ConversationListView::updateMode()
{
    // Surrounding spaces don't count and a character is a whole grapheme. With a minimum of two, "
    // a " trims to one and stays on the inbox, while "ab" switches to the hits.
    const bool search = graphemeCount(query(*m_session)) >= Session::minimumQueryLength;
    m_lists->setCurrentIndex(search ? 1 : 0);
}

void ConversationListView::updateEmptyState()
{
    m_emptyState->setContent(QStringLiteral("tray"), emptyTitle(*m_session), QString());
    // While a load is running, an empty list may only mean that the rows haven't come yet, so the
    // message waits for the end of the load.
    m_emptyState->setVisible(m_proxy->rowCount() == 0 && !m_session->isLoadingList());
}

void ConversationListView::updateSearchState()
{
    // The two overlays share one cell and exclude each other: no rows while searching shows the
    // progress, no rows otherwise shows "No Results", and with rows both are hidden. Before any
    // search "No Results" is set visible too, but on the page that isn't showing.
    const bool empty = m_searchModel->rowCount() == 0;
    m_searchProgress->setVisible(empty && m_session->isSearching());
    m_noResults->setVisible(empty && !m_session->isSearching());
}

// Rows share one height unless some may carry a snooze line: only the open list without
// snoozed conversations is free of them.
void ConversationListView::updateRowSizes()
{
    // With uniform sizes the view measures one row and uses that height for all, so a row with the
    // additional snooze line would not get its space.
    m_list->setUniformItemSizes(m_session->statusFilter() == ConversationStatus::Open &&
                                !m_session->showSnoozed());
}

void ConversationListView::showSelection()
{
    const std::optional<QString>& id = m_session->selectedConversationId();
    const QModelIndex index = id ? m_proxy->indexOf(*id) : QModelIndex();
    QItemSelectionModel* selection = m_list->selectionModel();
    // Nothing to do when the list already agrees: a valid index is selected and is the only one (1
    // == true), or there is no index and no selection (0 == false). This also keeps followRows
    // from scrolling the list back each time rows change.
    if (index.isValid() == selection->isSelected(index) &&
        selection->selectedIndexes().size() == index.isValid())
        return;
    // The selection model signals during the calls below. Without the flag, listSelectionChanged
    // would send the session's own choice back to it as the agent's.
    m_showingSelection = true;
    if (index.isValid()) {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    } else {
        selection->clearSelection();
    }
    m_showingSelection = false;
}

void ConversationListView::listSelectionChanged()
{
    if (m_showingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // A row that leaves the list drops out of the selection; that is no choice of the agent's.
    if (selected.isEmpty())
        return;
    // If the session answers with selectedConversationIdChanged, showSelection finds the row
    // already selected and returns, so the round trip ends there.
    m_session->setSelectedConversationId(selected.first().data(ConversationListModel::IdRole).toString());
}

void ConversationListView::openHit(const QModelIndex& index)
{
    const QList<SearchResult>& results = m_session->searchResults();
    // The row comes from the model but the hit is read from the session's list, so the row is
    // checked against that list's size.
    if (!index.isValid() || index.row() >= results.size())
        return;
    // A copy, not a reference, so the hit stays valid even if opening it changes the session's
    // results.
    const SearchResult hit = results.at(index.row());
    m_session->openSearchResult(hit);
}

void ConversationListView::refresh()
{
    detached(m_session->refreshConversations());
}
