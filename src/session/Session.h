#pragma once

#include "model/Agent.h"
#include "model/CannedResponse.h"
#include "model/Conversation.h"
#include "model/Equality.h"
#include "model/Message.h"
#include "model/Product.h"
#include "model/SearchResult.h"
#include "model/SocketEvent.h"
#include "model/ViewerAgent.h"
#include "server/APIClient.h"
#include "server/Cancellation.h"
#include "session/InboxQueue.h"
#include "session/ListedConversations.h"
#include "session/SessionPresence.h"
#include "session/SessionTimings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QSettings;
class SocketClient;
class TokenStore;
class SessionGuard;

// The one store of the client's shared state, on the main thread. Views read its properties,
// write the few view-writable ones through their setters and call its operations.
//
// Observation: every property has one change signal. A whole-value write goes through write(),
// which compares with the current value and signals only on a change; a change in place goes
// through edit(), which always signals.
//
// Tasks: every coroutine holds the store through a QPointer (or a SessionGuard) and checks it after
// every co_await; timers are CancellationTokens with sleepUnlessCancelled, and a token is the
// task's handle (equal only to itself).
//
// Stale replies: the session epoch advances on every token write (sign-in, sign-out). A request
// takes `SessionGuard guard(this)` before it starts and, after each co_await, returns without
// writing anything unless `guard` still holds: the store exists and the epoch is unchanged. So a
// reply to a request made under another sign-in never writes state.
class Session : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> token READ token NOTIFY tokenChanged)
    Q_PROPERTY(bool tokenKnown READ tokenKnown NOTIFY tokenKnownChanged)
    Q_PROPERTY(std::optional<Agent> agent READ agent NOTIFY agentChanged)
    Q_PROPERTY(QList<Product> products READ products NOTIFY productsChanged)
    Q_PROPERTY(QList<Conversation> conversations READ conversations NOTIFY conversationsChanged)
    Q_PROPERTY(QHash<QString, QList<Message>> messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(std::optional<QString> selectedConversationId READ selectedConversationId WRITE
                   setSelectedConversationId NOTIFY selectedConversationIdChanged)
    Q_PROPERTY(
        bool showVisitorPanel READ showVisitorPanel WRITE setShowVisitorPanel NOTIFY showVisitorPanelChanged)
    Q_PROPERTY(
        ConversationStatus statusFilter READ statusFilter WRITE setStatusFilter NOTIFY statusFilterChanged)
    Q_PROPERTY(std::optional<QString> productFilter READ productFilter WRITE setProductFilter NOTIFY
                   productFilterChanged)
    Q_PROPERTY(InboxQueue queue READ queue WRITE setQueue NOTIFY queueChanged)
    Q_PROPERTY(bool showSnoozed READ showSnoozed WRITE setShowSnoozed NOTIFY showSnoozedChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QList<SearchResult> searchResults READ searchResults NOTIFY searchResultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QList<Agent> assignableAgents READ assignableAgents NOTIFY assignableAgentsChanged)
    Q_PROPERTY(std::optional<QString> banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(bool socketConnected READ socketConnected NOTIFY socketConnectedChanged)
    Q_PROPERTY(QSet<QString> typingConversations READ typingConversations NOTIFY typingConversationsChanged)
    Q_PROPERTY(QHash<QString, QString> typingPreviews READ typingPreviews NOTIFY typingPreviewsChanged)
    Q_PROPERTY(
        QHash<QString, Session::AgentDraft> agentPreviews READ agentPreviews NOTIFY agentPreviewsChanged)
    Q_PROPERTY(QHash<QString, QList<ViewerAgent>> viewers READ viewers NOTIFY viewersChanged)
    Q_PROPERTY(bool isLoadingList READ isLoadingList NOTIFY isLoadingListChanged)
    Q_PROPERTY(ListedConversations filteredConversations READ filteredConversations NOTIFY
                   filteredConversationsChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY agentChanged)

public:
    // A teammate's unsent reply, shown live.
    using AgentDraft = SessionPresence::AgentDraft;

    // Starts reading the token under "agentToken" and, once it is known, restores the cached
    // identity when there is one; a store that answers at once has done both on return. Makes no
    // request. `defaults` and `tokenStore` must outlive the store.
    Session(
        QSettings* defaults, TokenStore* tokenStore, QNetworkAccessManager* urlSession,
        SessionTimings timings, QUrl baseURL,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); },
        QObject* parent = nullptr);
    ~Session() override;

    // --- state ---
    const std::optional<QString>& token() const { return m_token; }
    // The credential store has answered the start-up read: until then the token is not known
    // to be absent.
    bool tokenKnown() const { return m_tokenKnown; }
    const std::optional<Agent>& agent() const { return m_agent; }
    const QList<Product>& products() const { return m_products; }
    const QList<Conversation>& conversations() const { return m_conversations; }
    const QHash<QString, QList<Message>>& messages() const { return m_messages; }
    const std::optional<QString>& selectedConversationId() const { return m_selectedConversationId; }
    bool showVisitorPanel() const { return m_showVisitorPanel; }
    ConversationStatus statusFilter() const { return m_statusFilter; }
    const std::optional<QString>& productFilter() const { return m_productFilter; }
    InboxQueue queue() const { return m_queue; }
    bool showSnoozed() const { return m_showSnoozed; }
    const QString& searchText() const { return m_searchText; }
    const QList<SearchResult>& searchResults() const { return m_searchResults; }
    bool isSearching() const { return m_isSearching; }
    const QList<Agent>& assignableAgents() const { return m_assignableAgents; }
    const std::optional<QString>& banner() const { return m_banner; }
    bool socketConnected() const { return m_socketConnected; }
    const QSet<QString>& typingConversations() const { return m_presence.typingConversations(); }
    const QHash<QString, QString>& typingPreviews() const { return m_presence.typingPreviews(); }
    const QHash<QString, AgentDraft>& agentPreviews() const { return m_presence.agentPreviews(); }
    const QHash<QString, QList<ViewerAgent>>& viewers() const { return m_presence.viewers(); }
    bool isLoadingList() const { return m_isLoadingList; }
    // The lists of this sign-in have been fetched at least once.
    bool listsLoaded() const { return m_listsLoaded; }

    const SessionTimings& timings() const { return m_timings; }
    SocketClient& socket() const { return *m_socket; }
    const QUrl& baseURL() const { return m_baseURL; }

    // Written by the views.
    void setSelectedConversationId(std::optional<QString> id);
    void setShowVisitorPanel(bool show);
    void setStatusFilter(ConversationStatus status);
    void setProductFilter(std::optional<QString> productId);
    void setQueue(InboxQueue queue);
    void setShowSnoozed(bool show);
    void setSearchText(QString text);

    // A fresh client for one request, with the token of this moment.
    APIClient api() const;

    // One transient message; a newer one replaces it and restarts the dismissal delay.
    void showBanner(const QString& text);

    // --- identity ---
    bool isAdmin() const;
    // Stores the agent and products under "cachedIdentity"; nothing without an agent.
    void cacheIdentity();

    // --- start-up, sign-in, sign-out ---
    QCoro::Task<> bootstrap();
    // The sign-in request's failure is returned unchanged; nothing in the store changes then.
    QCoro::Task<std::expected<void, APIError>> login(QString email, QString password);
    void logout();
    // Whether an agent is held afterwards.
    QCoro::Task<bool> loadIdentity();
    QCoro::Task<> loadAssignableAgents();

    // --- conversation list ---
    QCoro::Task<> refreshConversations();
    // The conversations the list shows, filtered and ordered; computed on every read.
    ListedConversations filteredConversations() const;
    // The filter and order of filteredConversations over positions in conversations(), for list
    // models that keep their own rows. `nowMsecs` is the system clock's time, against which snooze
    // ends are held.
    bool isListed(qsizetype index, qint64 nowMsecs) const;
    // Newest lastMessageAt first, an absent time last; equal times compare equal, so a stable
    // sort keeps store order.
    bool listedBefore(qsizetype a, qsizetype b) const;
    // Replaces the conversation with the same id in place, or appends it.
    void upsert(const Conversation& conversation);
    bool matchesQueue(const Conversation& conversation) const;
    void openSearchResult(const SearchResult& result);
    void openFromDeepLink(const QString& conversationId);

    // The first held conversation with this id, or null; valid until the list next changes.
    const Conversation* conversation(const QString& id) const;
    std::optional<Product> product(const QString& id) const;
    std::optional<QString> agentName(const std::optional<QString>& id) const;
    bool isMuted(const QString& conversationId) const;
    // Teammates offered for the product: admins and its agents, by name.
    QList<Agent> agents(const QString& forProduct) const;

    // --- search ---
    // A search text of fewer user-perceived characters than this, once trimmed, searches nothing.
    static constexpr qsizetype minimumQueryLength = 2;
    void scheduleSearch();
    void clearSearch();

    // --- conversation actions ---
    QCoro::Task<> loadConversation(QString id);
    QCoro::Task<QList<CannedResponse>> loadCanned(std::optional<QString> productId);
    QCoro::Task<> assign(QString conversationId, std::optional<QString> to);
    QCoro::Task<> snooze(QString conversationId, std::optional<QDateTime> until);
    QCoro::Task<> setMuted(QString conversationId, bool muted);
    QCoro::Task<> setStatus(ConversationStatus status, QString conversationId);
    QCoro::Task<> setNotifyMode(NotifyMode mode);
    QCoro::Task<QList<Conversation>> visitorConversations(QString email);

    // --- messages ---
    // True when the server took the message, so a composer knows whether to give the text back.
    QCoro::Task<bool> sendMessage(QString conversationId, QString body, bool note, QList<QString> mentions);
    // Adds a message returned by the attachment upload to the conversation it was uploaded for.
    void addUploadedMessage(const Message& message, const QString& conversationId);
    // Whether the message was added (none with its id was held for the conversation).
    bool append(const Message& message, const QString& to);

    // --- realtime ---
    void handle(const SocketEvent& event);
    void sendTyping(const QString& conversationId, const QString& preview)
    {
        m_presence.sendTyping(conversationId, preview);
    }
    void markTyping(const QString& conversationId) { m_presence.markTyping(conversationId); }
    void markPreview(const QString& conversationId, const QString& preview)
    {
        m_presence.markPreview(conversationId, preview);
    }
    void clearPreview(const QString& conversationId) { m_presence.clearPreview(conversationId); }
    void markAgentPreview(const QString& conversationId, const AgentDraft& draft)
    {
        m_presence.markAgentPreview(conversationId, draft);
    }
    void clearAgentPreview(const QString& conversationId, const QString& agentId)
    {
        m_presence.clearAgentPreview(conversationId, agentId);
    }

signals:
    void tokenChanged();
    void tokenKnownChanged();
    void agentChanged();
    void productsChanged();
    void conversationsChanged();
    void messagesChanged();
    void selectedConversationIdChanged();
    void showVisitorPanelChanged();
    void statusFilterChanged();
    void productFilterChanged();
    void queueChanged();
    void showSnoozedChanged();
    void searchTextChanged();
    void searchResultsChanged();
    void isSearchingChanged();
    void assignableAgentsChanged();
    void bannerChanged();
    void socketConnectedChanged();
    void typingConversationsChanged();
    void typingPreviewsChanged();
    void agentPreviewsChanged();
    void viewersChanged();
    void isLoadingListChanged();
    // Any input of filteredConversations changed.
    void filteredConversationsChanged();

    // Finer signals for list models, emitted after the change and before the coarse signal.
    // A conversation appended at `index` of conversations(), or replaced in place there.
    void conversationInserted(qsizetype index);
    void conversationUpdated(qsizetype index);
    // The whole list was written (a refresh or sign-out).
    void conversationsReplaced();
    // Rows first..last (inclusive) of messages()[conversationId] are about to be inserted, and
    // have been: an arrival at the end, or loaded messages among those held.
    void messagesAboutToBeInserted(const QString& conversationId, qsizetype first, qsizetype last);
    void messagesInserted(const QString& conversationId, qsizetype first, qsizetype last);
    // messages()[conversationId] was replaced whole.
    void messagesReplaced(const QString& conversationId);
    // Every conversation's messages were dropped (sign-out).
    void messagesCleared();
    // The typing mark, typing preview, teammate draft or viewers of one conversation changed.
    void presenceChanged(const QString& conversationId);
    // A realtime event brought a message not held before; emitted once the store has taken it in.
    void messageArrived(const Message& message, const QString& conversationId);

private:
    friend class SessionGuard;
    using Signal = void (Session::*)();

    // A whole-value write: stored always, signalled only when it differs. Returns whether it did.
    template <class T> bool write(T& field, std::type_identity_t<T> value, Signal changed)
    {
        // Texts compare as the records compare them: one text in two Unicode forms is no change.
        const bool same = ModelEquality::equal(field, value);
        field = std::move(value);
        if (!same)
            emit(this->*changed)();
        return !same;
    }
    // A change in place: always signalled.
    template <class T, class Change> void edit(T& field, Change&& change, Signal changed)
    {
        std::forward<Change>(change)(field);
        emit(this->*changed)();
    }
    // Every token write goes here, so that requests of the previous sign-in lose their guard.
    void writeToken(std::optional<QString> token);

    QCoro::Task<> readStoredToken();
    void restoreIdentity();
    void replaceConversations(QList<Conversation> conversations);
    // The position of the first conversation with this id in m_conversations, or -1.
    qsizetype conversationIndex(const QString& id) const;
    void selectionWritten(const std::optional<QString>& before);
    void applyFilters(const Conversation& conversation);

    QCoro::Task<> establishSession();
    void scheduleSessionRetry();
    QCoro::Task<> registerDeviceIfPossible();
    void connectionChanged(bool connected);
    // What happened while the socket was down: the lists and the open conversation again.
    void catchUp();

    static QCoro::Task<> runSearch(QPointer<Session> self, QString query, CancellationToken task);

    // Observable state.
    std::optional<QString> m_token;
    bool m_tokenKnown = false;
    std::optional<Agent> m_agent;
    QList<Product> m_products;
    QList<Conversation> m_conversations;
    // In step with m_conversations: what the list's filter and order read of each conversation, as
    // milliseconds since 1970 (absent as the lowest value), and the first position of each id.
    struct ListKey {
        qint64 lastMessageAt;
        qint64 snoozedUntil;
    };
    static ListKey listKey(const Conversation& conversation);
    std::vector<ListKey> m_listKeys;
    QHash<QString, qsizetype> m_conversationIndex;
    QHash<QString, QList<Message>> m_messages;
    std::optional<QString> m_selectedConversationId;
    bool m_showVisitorPanel = false;
    ConversationStatus m_statusFilter = ConversationStatus::Open;
    std::optional<QString> m_productFilter;
    InboxQueue m_queue = InboxQueue::All;
    bool m_showSnoozed = false;
    QString m_searchText;
    QList<SearchResult> m_searchResults;
    bool m_isSearching = false;
    QList<Agent> m_assignableAgents;
    std::optional<QString> m_banner;
    bool m_socketConnected = false;
    bool m_isLoadingList = false;

    // Private state.
    QHash<QString, QList<CannedResponse>> m_cannedCache;
    QSettings* const m_defaults;
    TokenStore* const m_tokenStore;
    QNetworkAccessManager* const m_urlSession;
    const SessionTimings m_timings;
    SocketClient* const m_socket;
    // The typing marks, live texts, drafts and viewers with their timers.
    SessionPresence m_presence;
    std::optional<CancellationToken> m_bannerDismissTask;
    std::optional<CancellationToken> m_searchTask;
    std::optional<CancellationToken> m_sessionRetryTask;
    bool m_didBootstrap = false;
    bool m_listsLoaded = false;
    // The start-up read of the token; bootstrap awaits it.
    QCoro::Task<> m_tokenRead;
    // The socket has been up since the set-up connected it, so its next coming up is a return.
    bool m_socketWasUp = false;
    const QUrl m_baseURL;
    quint64 m_epoch = 0;

    // Which parts of a conversation realtime events changed, as change stamps, so that a snapshot
    // requested before a change does not undo it.
    struct RealtimeMarks {
        quint64 record = 0;      // replaced whole
        quint64 lastMessage = 0; // preview and time
        quint64 unread = 0;
        quint64 visitorRead = 0;
        quint64 agentRead = 0;
    };
    QHash<QString, RealtimeMarks> m_realtimeMarks;
    quint64 m_changeStamp = 0;

    void markRealtime(const QString& conversationId, quint64 RealtimeMarks::*part);
    // The stamp a request takes before it goes out: changes after it are newer than its reply.
    quint64 changeStamp() const { return m_changeStamp; }
    Conversation withRealtimeChanges(Conversation snapshot, quint64 since) const;
    QList<Conversation> mergedWithRealtime(QList<Conversation> snapshot, quint64 since) const;
    // Stores a loaded message list, keeping what arrived after the request went out (ids not in
    // heldBefore); held messages that keep their order are kept and the loaded ones inserted.
    void mergeLoadedMessages(const QString& conversationId, QList<Message> loaded,
                             const QSet<QString>& heldBefore);
    // Inserts messages at `row` of the conversation's list, with the insertion signals.
    void insertMessages(const QString& conversationId, qsizetype row, const QList<Message>& messages);

    // Helpers of start-up, actions and realtime handling (kept together at the end).
    void applyConversationReply(const APIResult<Conversation>& reply);
    void handleMessageEvent(const SocketEvent& event);
    void handleConversationEvent(const SocketEvent& event);
    void handleTypingEvent(const SocketEvent& event);
    void handleReadEvent(const SocketEvent& event);
    void handleViewersEvent(const SocketEvent& event);
};

// A request's hold on the store: true while the store exists and no token write happened since
// the guard was taken. Take it before the request starts; test it after every co_await.
class SessionGuard {
public:
    explicit SessionGuard(Session* session) : m_session(session), m_epoch(session->m_epoch) {}

    explicit operator bool() const { return m_session && m_session->m_epoch == m_epoch; }
    Session* operator->() const { return m_session.data(); }

private:
    QPointer<Session> m_session;
    quint64 m_epoch;
};
