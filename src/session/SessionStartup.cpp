#include "session/Session.h"

#include "push/PushManager.h"
#include "server/Detached.h"
#include "server/Logging.h"
#include "server/SocketClient.h"
#include "server/TokenStore.h"
#include "session/SessionKeys.h"
#include "session/SessionTimer.h"

#include <QSettings>

namespace {

bool isExpiredSession(const APIError& error)
{
    return error.status == 401 || error.status == 403;
}

} // namespace

QCoro::Task<> Session::bootstrap()
{
    if (m_didBootstrap)
        co_return;
    m_didBootstrap = true;

    // Start-up goes on from the token the credential store holds, however long it takes to say.
    const QPointer<Session> self(this);
    QCoro::Task<> reading = std::move(m_tokenRead);
    co_await reading;
    if (!self)
        co_return;
    PushManager& push = PushManager::shared();
    push.onDeviceToken = [self](const QString&) {
        if (self)
            detached(self->registerDeviceIfPossible());
    };
    push.onOpenConversation = [self](const QString& conversationId) {
        if (self)
            self->openFromDeepLink(conversationId);
    };
    m_socket->onEvent = [self](const SocketEvent& event) {
        if (self)
            self->handle(event);
    };
    m_socket->onConnectionChange = [self](bool connected) {
        if (self)
            self->connectionChanged(connected);
    };

    if (m_token)
        co_await establishSession();
}

void Session::connectionChanged(bool connected)
{
    const bool cameUp = connected && !m_socketConnected;
    write(m_socketConnected, connected, &Session::socketConnectedChanged);
    if (!cameUp)
        return;
    m_socket->sendViewing(m_selectedConversationId);
    if (std::exchange(m_socketWasUp, true))
        catchUp();
}

void Session::catchUp()
{
    // Both merge with what the socket delivers meanwhile, so nothing shown is lost or doubled.
    detached(refreshConversations());
    if (m_selectedConversationId)
        detached(loadConversation(*m_selectedConversationId));
}

QCoro::Task<> Session::establishSession()
{
    // A set-up belongs to one sign-in: once that is over it stops, whatever step it is in.
    SessionGuard guard(this);
    const bool identityHeld = co_await loadIdentity();
    if (!guard || !identityHeld)
        co_return;
    co_await refreshConversations();
    if (!guard)
        co_return;
    co_await loadAssignableAgents();
    if (!guard)
        co_return;
    if (m_token) {
        // The set-up has just loaded the lists: only a later return of the socket catches up. A
        // connection already up is replaced, and reported down until the new one answers.
        m_socketWasUp = false;
        m_socket->connect(m_baseURL, *m_token);
    }
    PushManager::shared().start();
    co_await registerDeviceIfPossible();
}

QCoro::Task<bool> Session::loadIdentity()
{
    SessionGuard guard(this);
    APIResult<MeResponse> me = co_await api().me();
    if (!guard)
        co_return false;
    if (me) {
        write(m_agent, std::move(me->agent), &Session::agentChanged);
        write(m_products, std::move(me->products), &Session::productsChanged);
        cacheIdentity();
        co_return true;
    }
    qCInfo(lcSession) << "identity request failed, status" << me.error().status.value_or(0);
    if (isExpiredSession(me.error())) {
        logout();
        showBanner(QStringLiteral("Session expired. Please sign in again."));
    } else {
        showBanner(me.error().description());
        scheduleSessionRetry();
    }
    co_return m_agent.has_value();
}

void Session::scheduleSessionRetry()
{
    if (m_sessionRetryTask || !m_token)
        return;
    const CancellationToken task;
    m_sessionRetryTask = task;
    startSessionTimer(this, m_timings.sessionRetry, task, [](Session& s) {
        // A retry that finds no token does nothing and stays pending; sign-out clears it.
        if (!s.m_token)
            return;
        s.m_sessionRetryTask.reset();
        detached(s.establishSession());
    });
}

QCoro::Task<std::expected<void, APIError>> Session::login(QString email, QString password)
{
    SessionGuard guard(this);
    // The one request made without a token.
    const APIClient signIn{m_baseURL, std::nullopt, m_urlSession};
    APIResult<LoginResponse> reply = co_await signIn.login(email, password);
    // A sign-in answered after the store moved on to another sign-in or sign-out is dropped, and
    // the screen that asked learns it did not sign in.
    if (!guard)
        co_return std::unexpected(
            APIError{QStringLiteral("Sign-in was interrupted. Please try again."), std::nullopt});
    if (!reply)
        co_return std::unexpected(reply.error());
    writeToken(reply->token);
    // The set-up follows once the token is stored; the window already shows the main view.
    SessionGuard signedIn(this);
    QCoro::Task<bool> storing = m_tokenStore->set(reply->token, SessionKeys::token);
    const bool stored = co_await storing;
    if (!signedIn)
        co_return {};
    if (!stored)
        qCWarning(lcSession) << "the credential store kept no token; the next start asks to sign in again";
    co_await establishSession();
    co_return {};
}

void Session::logout()
{
    m_socket->sendViewing(std::nullopt);
    m_socket->disconnect();
    if (m_sessionRetryTask)
        m_sessionRetryTask->cancel();
    m_sessionRetryTask.reset();
    writeToken(std::nullopt);
    // Nothing after waits for the delete; the store carries out its calls in order, so it also
    // lands after a sign-in's write still under way.
    detached(m_tokenStore->set(std::nullopt, SessionKeys::token));
    m_defaults->remove(SessionKeys::cachedIdentity);
    write(m_agent, std::nullopt, &Session::agentChanged);
    write(m_products, {}, &Session::productsChanged);
    replaceConversations({});
    m_listsLoaded = false;
    if (!m_messages.isEmpty()) {
        m_messages.clear();
        emit messagesCleared();
        emit messagesChanged();
    }
    setSelectedConversationId(std::nullopt);
    m_presence.clear();
    m_cannedCache.clear();
    write(m_assignableAgents, {}, &Session::assignableAgentsChanged);
    setQueue(InboxQueue::All);
    clearSearch();
}

QCoro::Task<> Session::registerDeviceIfPossible()
{
    if (!m_agent)
        co_return;
    const std::optional<QString> deviceToken = PushManager::shared().deviceToken();
    if (!deviceToken)
        co_return;
    SessionGuard guard(this);
    const APIResult<void> registered = co_await api().registerDevice(QStringLiteral("macos"), *deviceToken);
    if (guard && !registered)
        showBanner(QStringLiteral("Push registration failed: ") + registered.error().description());
}

QCoro::Task<> Session::loadAssignableAgents()
{
    SessionGuard guard(this);
    APIResult<QList<Agent>> teammates = co_await api().teammates();
    if (!guard)
        co_return;
    write(m_assignableAgents, teammates ? std::move(*teammates) : QList<Agent>{},
          &Session::assignableAgentsChanged);
}
