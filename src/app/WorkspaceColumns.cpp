/*
 * Creates the workspace columns and admin screens as plain QWidget pointers, so callers need not
 * know the concrete view classes. Each call builds a new view and passes the session and parent on
 * to it.
 */
#include "app/WorkspaceColumns.h"

#include "admin/AdminViews.h"
#include "workspace/ConversationDetailView.h"
#include "workspace/ConversationListView.h"
#include "workspace/VisitorPanel.h"

QWidget* makeConversationList(Session* session, QWidget* parent)
{
    return new ConversationListView(session, parent);
}

QWidget* makeConversationDetail(Session* session, const QString& id, QWidget* parent)
{
    return new ConversationDetailView(session, id, parent);
}

QWidget* makeVisitorPanel(Session* session, QWidget* parent)
{
    return new VisitorPanel(session, parent);
}

QWidget* makeAdminScreen(AdminScreen which, Session* session, QWidget* parent)
{
    switch (which) {
    case AdminScreen::Products:
        return new AdminProductsView(session, parent);
    case AdminScreen::Canned:
        return new AdminCannedView(session, parent);
    case AdminScreen::Agents:
        return new AdminAgentsView(session, parent);
    }
    // Reached only by a value outside the three cases; the result is then null.
    return nullptr;
}
