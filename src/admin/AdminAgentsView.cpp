/*
 * Fills the shared list screen with agent accounts. A reload fetches them through load(), which
 * passes the reply to showReply() to replace the model's records. Row clicks and the plus item
 * both open a form sheet, given the reload action so that a finished sheet can refresh the list.
 */
#include "admin/AdminAgentsView.h"

#include "admin/AgentFormSheet.h"
#include "admin/AgentRowDelegate.h"

#include <QListView>

namespace {

QString describe(const Agent& agent)
{
    return agent.name + u'\n' + agent.email;
}

} // namespace

AdminAgentsView::AdminAgentsView(Session* session, QWidget* parent)
    : AdminListScreen(session, QStringLiteral("Agents"), QStringLiteral("New agent"), parent),
      m_model(&describe)
{
    listView()->setModel(&m_model);
    listView()->setItemDelegate(new AgentRowDelegate(&m_model, this));
    // The record is looked up at click time, so the sheet starts from what the latest reload
    // brought.
    connect(listView(), &QListView::clicked, this, [this](const QModelIndex& index) {
        present(new AgentFormSheet(this->session(), AgentFormSheet::Mode::edit(m_model.at(index.row())),
                                   reloadAction(), this));
    });
}

QCoro::Task<> AdminAgentsView::reload()
{
    return load(this, &APIClient::adminAgents, &AdminAgentsView::showReply);
}

void AdminAgentsView::showReply(const AgentsResponse& reply)
{
    m_model.replace(reply.agents);
}

void AdminAgentsView::showCreateSheet()
{
    present(new AgentFormSheet(session(), AgentFormSheet::Mode::create(), reloadAction(), this));
}
