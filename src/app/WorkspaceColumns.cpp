#include "app/WorkspaceColumns.h"

#include "app/ContentUnavailableView.h"

QWidget* makeConversationList(Session*, QWidget* parent)
{
    return new ContentUnavailableView(QStringLiteral("tray"), QStringLiteral("Conversations"), QString(),
                                      parent);
}

QWidget* makeConversationDetail(Session*, const QString&, QWidget* parent)
{
    return new ContentUnavailableView(QStringLiteral("bubble.left.and.bubble.right"),
                                      QStringLiteral("Conversation"), QString(), parent);
}

QWidget* makeVisitorPanel(Session*, QWidget* parent)
{
    return new ContentUnavailableView(QStringLiteral("person"), QStringLiteral("Visitor"), QString(), parent);
}

QWidget* makeAdminScreen(AdminScreen which, Session*, QWidget* parent)
{
    switch (which) {
    case AdminScreen::Products:
        return new ContentUnavailableView(QStringLiteral("shippingbox"), QStringLiteral("Products"),
                                          QString(), parent);
    case AdminScreen::Canned:
        return new ContentUnavailableView(QStringLiteral("text.badge.plus"),
                                          QStringLiteral("Canned Responses"), QString(), parent);
    case AdminScreen::Agents:
        return new ContentUnavailableView(QStringLiteral("person.badge.plus"), QStringLiteral("Agents"),
                                          QString(), parent);
    }
    return nullptr;
}
