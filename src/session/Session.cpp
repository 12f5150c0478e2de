/*
 * Sets up the shared store and holds its view setters, token writes and banner. Construction
 * forwards the presence signals and ties the list's inputs to its change signal, then starts the
 * token read. Setters go through write(), so a signal follows only a real change; selection and
 * search text also set off further work. Each token write advances the epoch, which voids the
 * guards of earlier requests.
 */
#include "session/Session.h"

#include "server/SocketClient.h"
#include "server/TokenStore.h"
#include "session/SessionKeys.h"
#include "session/SessionTimer.h"

#include <QSettings>

Session::Session(QSettings* defaults, TokenStore* tokenStore, QNetworkAccessManager* urlSession,
                 SessionTimings timings, QUrl baseURL, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_tokenStore(tokenStore), m_urlSession(urlSession),
      m_timings(timings), m_socket(new SocketClient(m_timings.socket, this)),
      m_presence(*m_socket, m_timings, std::move(now)), m_baseURL(std::move(baseURL))
{
    // Whoever reads the list through the meta-object can take it as a plain list.
    [[maybe_unused]] static const bool listConvertible =
        QMetaType::registerConverter<ListedConversations, QList<Conversation>>();
    connect(&m_presence, &SessionPresence::typingConversationsChanged, this,
            &Session::typingConversationsChanged);
    connect(&m_presence, &SessionPresence::typingPreviewsChanged, this, &Session::typingPreviewsChanged);
    connect(&m_presence, &SessionPresence::agentPreviewsChanged, this, &Session::agentPreviewsChanged);
    connect(&m_presence, &SessionPresence::viewersChanged, this, &Session::viewersChanged);
    connect(&m_presence, &SessionPresence::presenceChanged, this, &Session::presenceChanged);
    // The filtered list is computed when read and has no field to compare, so its signal is
    // derived from its inputs.
    for (Signal input :
         {&Session::conversationsChanged, &Session::statusFilterChanged, &Session::productFilterChanged,
          &Session::queueChanged, &Session::showSnoozedChanged, &Session::agentChanged})
        QObject::connect(this, input, this, &Session::filteredConversationsChanged);

    // Started last: a store that answers at once runs the whole read here, and its signals need
    // the connections above.
    m_tokenRead = readStoredToken();
}

QCoro::Task<> Session::readStoredToken()
{
    const QPointer<Session> self(this);
    QCoro::Task<std::optional<QString>> reading = m_tokenStore->string(SessionKeys::token);
    std::optional<QString> token = co_await reading;
    // The store may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    writeToken(std::move(token));
    restoreIdentity();
    // Written last, so that whoever reacts to it already finds the token and any restored identity
    // in place.
    write(m_tokenKnown, true, &Session::tokenKnownChanged);
}

Session::~Session() = default;

void Session::setSelectedConversationId(std::optional<QString> id)
{
    // Copied first, because the write overwrites the value that selectionWritten needs.
    const std::optional<QString> before = m_selectedConversationId;
    write(m_selectedConversationId, std::move(id), &Session::selectedConversationIdChanged);
    selectionWritten(before);
}

void Session::setShowVisitorPanel(bool show)
{
    write(m_showVisitorPanel, show, &Session::showVisitorPanelChanged);
}

void Session::setStatusFilter(ConversationStatus status)
{
    write(m_statusFilter, status, &Session::statusFilterChanged);
}

void Session::setProductFilter(std::optional<QString> productId)
{
    write(m_productFilter, std::move(productId), &Session::productFilterChanged);
}

void Session::setQueue(InboxQueue queue)
{
    write(m_queue, queue, &Session::queueChanged);
}

void Session::setShowSnoozed(bool show)
{
    write(m_showSnoozed, show, &Session::showSnoozedChanged);
}

void Session::setSearchText(QString text)
{
    // Setting the same text again does not schedule another search.
    if (write(m_searchText, std::move(text), &Session::searchTextChanged))
        scheduleSearch();
}

APIClient Session::api() const
{
    return APIClient{m_baseURL, m_token, m_urlSession};
}

void Session::writeToken(std::optional<QString> token)
{
    // Advanced before the write, so that a request started from a tokenChanged handler takes the
    // new epoch and keeps its guard. It advances even when the token is equal.
    ++m_epoch;
    write(m_token, std::move(token), &Session::tokenChanged);
}

void Session::showBanner(const QString& text)
{
    write(m_banner, text, &Session::bannerChanged);
    // Without this, the previous banner's timer would clear the new text early. Repeating the same
    // text emits no signal but still restarts the delay.
    if (m_bannerDismissTask)
        m_bannerDismissTask->cancel();
    const CancellationToken task;
    m_bannerDismissTask = task;
    startSessionTimer(this, m_timings.bannerDismiss, task,
                      [](Session& s) { s.write(s.m_banner, std::nullopt, &Session::bannerChanged); });
}
