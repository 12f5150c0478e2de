#pragma once

#include <QString>

class QWidget;
class Session;

// The one place where the main window and the settings sheet make the workspace columns and the
// admin screens.
enum class AdminScreen { Products, Canned, Agents };

QWidget* makeConversationList(Session* session, QWidget* parent);
QWidget* makeConversationDetail(Session* session, const QString& id, QWidget* parent);
QWidget* makeVisitorPanel(Session* session, QWidget* parent);
QWidget* makeAdminScreen(AdminScreen which, Session* session, QWidget* parent);
