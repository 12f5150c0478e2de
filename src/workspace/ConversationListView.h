#pragma once

#include <QPointer>
#include <QWidget>

class ContentUnavailableView;
class ConversationListModel;
class ConversationListProxy;
class ConversationRowDelegate;
class QAction;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class SearchField;
class SearchProgressIndicator;
class SearchResultDelegate;
class SearchResultModel;
class Session;

// The content column: the search field on top, then either the inbox list or, while a query of
// two or more characters is typed, the search hits. It keeps no state of its own: everything
// shown is read from the session and every action is a session call.
class ConversationListView : public QWidget {
    Q_OBJECT
public:
    explicit ConversationListView(Session* session, QWidget* parent = nullptr);

    // "Conversations", or the filtered product's name.
    QString title() const;
    // Whether the search hits are shown rather than the inbox.
    bool isSearchMode() const;

    static QString listTitle(const Session& session);
    static QString emptyTitle(const Session& session);
    // The search text trimmed; two or more characters of it choose search mode.
    static QString query(const Session& session);

    QListView* conversationList() const { return m_list; }
    QListView* searchList() const { return m_searchList; }
    SearchField* searchField() const { return m_searchField; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    QAction* refreshAction() const { return m_refreshAction; }
    ContentUnavailableView* emptyState() const { return m_emptyState; }
    ContentUnavailableView* noResults() const { return m_noResults; }
    SearchProgressIndicator* searchProgress() const { return m_searchProgress; }
    ConversationListProxy* conversations() const { return m_proxy; }
    SearchResultModel* searchResults() const { return m_searchModel; }
    ConversationRowDelegate* rowDelegate() const { return m_rowDelegate; }
    SearchResultDelegate* searchDelegate() const { return m_searchDelegate; }

signals:
    void titleChanged(const QString& title);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateSymbols();
    QWidget* makeHeader();
    QWidget* makeConversationList();
    QWidget* makeSearchList();

    void updateTitle();
    void updateMode();
    void updateEmptyState();
    void updateSearchState();
    void updateRowSizes();
    void showSelection();
    void listSelectionChanged();
    void openHit(const QModelIndex& index);
    void refresh();

    Session* const m_session;
    ConversationListModel* m_model;
    ConversationListProxy* m_proxy;
    SearchResultModel* m_searchModel;
    ConversationRowDelegate* m_rowDelegate;
    SearchResultDelegate* m_searchDelegate;

    QLabel* m_title = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QAction* m_refreshAction = nullptr;
    SearchField* m_searchField = nullptr;
    QStackedWidget* m_lists = nullptr;
    QListView* m_list = nullptr;
    ContentUnavailableView* m_emptyState = nullptr;
    QListView* m_searchList = nullptr;
    ContentUnavailableView* m_noResults = nullptr;
    SearchProgressIndicator* m_searchProgress = nullptr;
    bool m_showingSelection = false;
};
