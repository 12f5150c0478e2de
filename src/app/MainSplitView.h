#pragma once

#include "workspace/ConversationDetailView.h"
#include "workspace/VisitorPanel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QFrame;
class QHBoxLayout;
class QSplitter;
class ContentUnavailableView;
class Session;
#include "app/ColumnWidths.h"
#include "app/SettingsView.h"
class SidebarView;

// The detail column: the selected conversation's view, rebuilt for every new selection, and the
// visitor panel beside it while the session shows it; otherwise the "No Conversation" placeholder.
class DetailColumn : public QWidget {
    Q_OBJECT
public:
    explicit DetailColumn(Session* session, QWidget* parent = nullptr);

    ConversationDetailView* conversationView() const { return m_conversation; }
    VisitorPanel* visitorPanel() const { return m_visitorPanel; }
    ContentUnavailableView* placeholder() const { return m_placeholder; }
    // What the column shows, for its window's title: the conversation's title, or "Tellwick".
    QString title() const;

signals:
    void titleChanged();

private:
    void showSelection();
    void showVisitorPanel();

    Session* m_session;
    QHBoxLayout* m_row;
    ContentUnavailableView* m_placeholder;
    ConversationDetailView* m_conversation = nullptr;
    std::optional<QString> m_shownId;
    QFrame* m_divider;
    VisitorPanel* m_visitorPanel = nullptr;
};

// The signed-in window: sidebar, conversation list and detail column side by side; the sidebar
// can be collapsed. The settings sheet belongs to this window alone.
class MainSplitView : public QWidget {
    Q_OBJECT
public:
    explicit MainSplitView(Session* session, QWidget* parent = nullptr);

    QSplitter* splitter() const { return m_splitter; }
    SidebarView* sidebar() const { return m_sidebar; }
    DetailColumn* detail() const { return m_detail; }
    SettingsView* settingsSheet() const { return m_settings; }

    void openSettings();

private:
    void shareWidth();
    void orderFocus();

    Session* m_session;
    QSplitter* m_splitter;
    SidebarView* m_sidebar;
    DetailColumn* m_detail;
    QPointer<SettingsView> m_settings;
    int m_sidebarIdeal = ColumnWidths::sidebarIdeal;
    int m_listIdeal = ColumnWidths::listIdeal;
    bool m_sidebarCollapsed = false;
};
