#include "admin/AdminListScreen.h"

#include "app/Symbols.h"

#include <QHBoxLayout>
#include <QListView>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

AdminListScreen::AdminListScreen(Session* session, const QString& title, const QString& plusTooltip,
                                 QWidget* parent)
    : QWidget(parent), m_session(session), m_title(title), m_plus(new QToolButton(this)),
      m_list(new QListView(this))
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
    m_list->setSelectionMode(QAbstractItemView::NoSelection);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 4, 8, 4);
    toolbar->addStretch(1);
    toolbar->addWidget(m_plus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addWidget(m_list, 1);
}

void AdminListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        reload();
}

void AdminListScreen::present(AdminSheet* sheet)
{
    m_sheet = sheet;
    sheet->open();
}

AdminSheet::OnDone AdminListScreen::reloadAction()
{
    return [screen = QPointer<AdminListScreen>(this)] { return reloadIfAlive(screen); };
}

QCoro::Task<> AdminListScreen::reloadIfAlive(QPointer<AdminListScreen> screen)
{
    if (!screen)
        co_return;
    QCoro::Task<> reloading = screen->reload();
    co_await reloading;
}
