#include "app/WorkspaceColumns.h"

#include "admin/AdminViews.h"
#include "app/ContentUnavailableView.h"
#include "workspace/ConversationListView.h"
#include "workspace/VisitorPanel.h"

QWidget* makeConversationList(Session* session, QWidget* parent)
{
    return new ConversationListView(session, parent);
}

QWidget* makeConversationDetail(Session*, const QString&, QWidget* parent)
{
    return new ContentUnavailableView(QStringLiteral("bubble.left.and.bubble.right"),
                                      QStringLiteral("Conversation"), QString(), parent);
}

QWidget* makeVisitorPanel(Session* session, QWidget* parent)
{
    return new VisitorPanel(session, parent);
}

QWidget* makeAdminScreen(AdminScreen which, Session* session, QWidget* parent)
{
    switch (which) {
    case AdminScreen::Products:
        return new ProductsAdminView(session, parent);
    case AdminScreen::Canned:
        return new CannedAdminView(session, parent);
    case AdminScreen::Agents:
        return new AgentsAdminView(session, parent);
    }
    return nullptr;
}
