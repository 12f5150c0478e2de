#include "server/SocketClient.h"
#include "server/Logging.h"

#include <QStringDecoder>
#include <QTimer>
#include <QWebSocket>

#include "server/APIClient.h"
#include "server/Detached.h"
#include "server/SocketClientFrames.h"
#include "server/SocketKeepAlive.h"

#include <QNetworkInformation>

SocketClient::SocketClient(SocketTimings timings, QObject* parent) : QObject(parent), m_timings(timings)
{
    // After a network change the connection may be dead without a word: count it as a failed
    // receive, which reconnects.
    if (QNetworkInformation::instance() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                         [this] { networkChanged(); });
}

void SocketClient::networkChanged()
{
    if (m_receiveTask)
        receiveFailed(m_task, *m_receiveTask);
}

SocketClient::~SocketClient()
{
    // Wake the sleeping tasks so they find the client gone now rather than at their next deadline.
    cancelLoops();
    if (m_reconnectTask)
        m_reconnectTask->cancel();
    // Left to itself, a QWebSocket going away sends a close frame with a reason of its own.
    if (m_task && m_task->state() == QAbstractSocket::ConnectedState)
        m_task->close(QWebSocketProtocol::CloseCodeGoingAway);
}

std::optional<QUrl> SocketClient::socketURL(const QUrl& baseURL, const QString& token)
{
    if (!baseURL.isValid() || !isUsableToken(token))
        return std::nullopt;
    QUrl url = baseURL;
    url.setScheme(baseURL.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ws"));
    // Everything but the unreserved characters is encoded, so no token can split the query.
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::chrono::milliseconds SocketClient::reconnectDelay(qint64 attempt, std::chrono::milliseconds base)
{
    // 2^(attempt - 1) passes 30 from the sixth attempt on.
    const qint64 factor = attempt >= 6 ? 30 : qint64(1) << std::max<qint64>(attempt - 1, 0);
    return base * factor;
}

void SocketClient::connect(const QUrl& baseURL, const QString& token)
{
    if (!baseURL.isValid())
        return;
    m_wsURL = socketURL(baseURL, token);
    m_manuallyClosed = false;
    m_attempt = 0;
    // A pending reconnection is left to run: it reopens once more when its delay ends.
    open();
}

void SocketClient::disconnect()
{
    m_manuallyClosed = true;
    if (m_reconnectTask)
        m_reconnectTask->cancel();
    cancelLoops();
    retireCurrent();
    enter(State::Closed);
}

void SocketClient::open()
{
    if (!m_wsURL || m_manuallyClosed)
        return;
    cancelLoops();
    retireCurrent();

    auto* connection = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A message is handled whole on this thread: one far beyond any real event closes the
    // connection rather than being buffered.
    connection->setMaxAllowedIncomingFrameSize(maxMessageSize);
    connection->setMaxAllowedIncomingMessageSize(maxMessageSize);
    m_task = connection;
    QPointer<SocketClient> self(this);
    enter(State::Connecting);
    if (!self)
        return;
    startReceiving(connection);
    startPinging(connection);

    // The pong to this first ping is the connection's first sign of life.
    QObject::connect(connection, &QWebSocket::connected, connection, [connection] { connection->ping(); },
                     Qt::SingleShotConnection);
    const QPointer<QWebSocket> guarded(connection);
    QObject::connect(
        connection, &QWebSocket::pong, this, [this, guarded] { firstPong(guarded); }, Qt::SingleShotConnection);
    QTimer::singleShot(m_timings.handshakeTimeout, connection,
                       [this, guarded, loop = *m_receiveTask] { handshakeExpired(guarded, loop); });
    connection->open(*m_wsURL);
    // The transport fails a receive on a dead peer only with keep-alive on, also while the
    // server has yet to answer the upgrade.
    if (auto* transport = connection->findChild<QAbstractSocket*>())
        QObject::connect(transport, &QAbstractSocket::connected, transport,
                         [transport] { SocketKeepAlive::enable(transport->socketDescriptor()); });
}

void SocketClient::handshakeExpired(const QPointer<QWebSocket>& connection, const CancellationToken& loop)
{
    if (loop.isCancelled() || !connection || connection->state() == QAbstractSocket::ConnectedState)
        return;
    qCInfo(lcSocket) << "the opening handshake went unanswered";
    QPointer<SocketClient> self(this);
    // An answer that comes after all must not bring the connection back to life.
    connection->abort();
    if (self)
        receiveFailed(connection, loop);
}

void SocketClient::startReceiving(QWebSocket* connection)
{
    const CancellationToken loop;
    m_receiveTask = loop;
    const QPointer<QWebSocket> guarded(connection);
    QObject::connect(connection, &QWebSocket::textMessageReceived, this,
                     [this, guarded, loop](const QString& text) { received(guarded, loop, text.toUtf8()); });
    QObject::connect(connection, &QWebSocket::binaryMessageReceived, this,
                     [this, guarded, loop](const QByteArray& data) { received(guarded, loop, data); });
    // A refused, dropped or closed connection ends up here, from either signal or both.
    QObject::connect(connection, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, guarded, loop] { receiveFailed(guarded, loop); });
    QObject::connect(connection, &QWebSocket::disconnected, this,
                     [this, guarded, loop] { receiveFailed(guarded, loop); });
}

void SocketClient::received(const QPointer<QWebSocket>& connection, const CancellationToken& loop,
                            const QByteArray& bytes)
{
    if (loop.isCancelled())
        return;
    if (!isCurrent(connection)) {
        loop.cancel();
        return;
    }
    QPointer<SocketClient> self(this);
    alive();
    if (!self)
        return;
    // A frame that is no event still counted as a sign of life; it is skipped without a report.
    Decoded<SocketEvent> event = APIJSON::decode<SocketEvent>(bytes);
    if (event && onEvent)
        onEvent(*event);
}

void SocketClient::receiveFailed(const QPointer<QWebSocket>& connection, const CancellationToken& loop)
{
    if (loop.isCancelled())
        return;
    loop.cancel();
    if (isCurrent(connection) && !m_manuallyClosed)
        scheduleReconnect();
}

void SocketClient::firstPong(const QPointer<QWebSocket>& connection)
{
    if (!isCurrent(connection))
        return;
    alive();
}

void SocketClient::alive()
{
    m_attempt = 0;
    enter(State::Connected);
}

void SocketClient::startPinging(QWebSocket* connection)
{
    const CancellationToken loop;
    m_pingTask = loop;
    detached(pingLoop(this, connection, m_timings.pingInterval, loop));
}

QCoro::Task<> SocketClient::pingLoop(QPointer<SocketClient> self, QPointer<QWebSocket> connection,
                                     std::chrono::milliseconds interval, CancellationToken token)
{
    // A missing pong changes nothing: only a failed receive leads to a reconnection.
    for (;;) {
        const bool slept = co_await sleepUnlessCancelled(interval, token);
        if (!slept || !self || !self->isCurrent(connection))
            co_return;
        if (connection->state() == QAbstractSocket::ConnectedState)
            connection->ping();
    }
}

void SocketClient::scheduleReconnect()
{
    QPointer<SocketClient> self(this);
    enter(State::Waiting);
    if (!self)
        return;
    ++m_attempt;
    if (m_reconnectTask)
        m_reconnectTask->cancel();
    const CancellationToken task;
    m_reconnectTask = task;
    detached(reconnectAfter(this, reconnectDelay(m_attempt, m_timings.reconnectBase), task));
}

QCoro::Task<> SocketClient::reconnectAfter(QPointer<SocketClient> self, std::chrono::milliseconds delay,
                                           CancellationToken token)
{
    const bool slept = co_await sleepUnlessCancelled(delay, token);
    if (slept && self)
        self->open();
}

void SocketClient::sendViewing(const std::optional<QString>& conversationId)
{
    send(Viewing{conversationId});
}

void SocketClient::sendRead(const QString& conversationId)
{
    Read frame;
    frame.conversationId = conversationId;
    send(frame);
}

void SocketClient::sendTyping(const QString& conversationId, const QString& preview)
{
    Typing frame;
    frame.conversationId = conversationId;
    frame.preview = firstGraphemes(preview, typingPreviewLimit);
    send(frame);
}

template <class Frame> void SocketClient::send(const Frame& frame)
{
    // Signals are best effort: a frame that cannot be written is dropped without a report.
    const std::expected<QByteArray, EncodeError> bytes = APIJSON::encode(frame);
    if (!bytes)
        return;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(*bytes);
    if (utf8.hasError())
        return;
    deliver(text);
}

void SocketClient::deliver(const QString& text)
{
    QPointer<SocketClient> self(this);
    if (onSend)
        onSend(text);
    // Nothing is queued: a connection that is not open yet, or no longer, loses the frame.
    if (self && m_task && m_task->state() == QAbstractSocket::ConnectedState)
        m_task->sendTextMessage(text);
}

bool SocketClient::isCurrent(const QPointer<QWebSocket>& connection) const
{
    return connection && connection == m_task;
}

void SocketClient::cancelLoops()
{
    if (m_receiveTask)
        m_receiveTask->cancel();
    if (m_pingTask)
        m_pingTask->cancel();
}

void SocketClient::retireCurrent()
{
    QWebSocket* old = m_task;
    m_task = nullptr;
    if (!old)
        return;
    if (old->state() != QAbstractSocket::ConnectedState) {
        // Not open (yet, or any more): there is no one to send a close frame to.
        old->abort();
        old->deleteLater();
        return;
    }
    QObject::connect(old, &QWebSocket::disconnected, old, &QObject::deleteLater);
    old->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void SocketClient::enter(State next)
{
    qCDebug(lcSocket) << "state" << int(m_state) << "to" << int(next);
    m_state = next;
    switch (next) {
    case State::Connected:
        report(true);
        break;
    case State::Waiting:
    case State::Closed:
        report(false);
        break;
    case State::Connecting:
        // The connection reported alive has just been closed, and the new one is not open yet.
        if (m_reportedUp)
            report(false);
        break;
    case State::Idle:
        break;
    }
}

void SocketClient::report(bool up)
{
    m_reportedUp = up;
    if (onConnectionChange)
        onConnectionChange(up);
}
