/*
 * Builds the toolbar and list that the admin screens share and runs their reloads. Each show by
 * the program starts reload(), which a subclass implements, usually through load(). Sheets get
 * reloadAction(), a callback that may outlive the screen and so reaches it only through a guarded
 * pointer.
 */
#include "admin/AdminListScreen.h"

#include "server/Detached.h"
#include "ui/Symbols.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListView>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

AdminListScreen::AdminListScreen(Session* session, const QString& title, const QString& plusTooltip,
                                 QWidget* parent)
    : QWidget(parent), m_session(session), m_title(title), m_toolbar(new QHBoxLayout),
      m_plus(new QToolButton(this)), m_list(new QListView(this))
{
    m_plus->setIcon(symbol(u"plus"));
    m_plus->setToolTip(plusTooltip);
    m_plus->setAccessibleName(plusTooltip);
    m_plus->setAutoRaise(true);
    connect(m_plus, &QToolButton::clicked, this, [this] { showCreateSheet(); });

    m_list->setAccessibleName(title);
    m_list->setMouseTracking(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selection is off by default; a screen that acts on selected rows turns it on for itself.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);

    m_toolbar->setContentsMargins(8, 4, 8, 4);
    m_toolbar->addStretch(1);
    m_toolbar->addWidget(m_plus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(m_toolbar);
    layout->addWidget(m_list, 1);
}

void AdminListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and do not reload.
    if (!event->spontaneous())
        detached(reload());
}

void AdminListScreen::present(AdminSheet* sheet)
{
    // A guarded pointer, so sheet() returns null again once the sheet is deleted.
    m_sheet = sheet;
    sheet->open();
}

QToolButton* AdminListScreen::addToolbarAction(QAction* action)
{
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAccessibleName(action->text());
    button->setAutoRaise(true);
    // Inserting at the plus item's index pushes it right, so several actions stand in the order
    // they were added.
    m_toolbar->insertWidget(m_toolbar->indexOf(m_plus), button);
    return button;
}

AdminSheet::OnDone AdminListScreen::reloadAction()
{
    return [screen = QPointer<AdminListScreen>(this)] { return reloadIfAlive(screen); };
}

// Static with the guard passed by value: the coroutine keeps its own copy and never depends on a
// screen that may be gone.
QCoro::Task<> AdminListScreen::reloadIfAlive(QPointer<AdminListScreen> screen)
{
    if (!screen)
        co_return;
    QCoro::Task<> reloading = screen->reload();
    co_await reloading;
}
