#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "model/SocketEvent.h"
#include "server/Cancellation.h"

class QWebSocket;

struct SocketTimings {
    // How often a live connection is pinged.
    std::chrono::milliseconds pingInterval = std::chrono::seconds(25);
    // The first reconnection delay; each further one doubles, up to 30 times this.
    std::chrono::milliseconds reconnectBase = std::chrono::seconds(1);
    // A connection whose opening handshake has not completed by then fails like a receive.
    std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(15);
};

// The one realtime connection to the server's "/ws", authorised by the bearer token in its query.
// Hands every event that reads to onEvent, reports each sign of life (true) and each loss (false)
// through onConnectionChange, reconnects after a failure with a growing delay, and sends the
// signal frames. Lives on the main thread. The socket URL carries the token: it is never logged.
class SocketClient : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,       // never connected
        Connecting, // a connection is current, no sign of life from it yet
        Connected,  // a sign of life has been reported
        Waiting,    // the connection failed; a reconnection is pending
        Closed,     // disconnected until the next connect
    };

    // The largest frame and message taken in; a larger one closes the connection, which then
    // reconnects like any other failure.
    static constexpr quint64 maxMessageSize = 16 * 1024 * 1024;

    explicit SocketClient(SocketTimings timings = {}, QObject* parent = nullptr);
    ~SocketClient() override;

    void connect(const QUrl& baseURL, const QString& token);
    void disconnect();

    void sendViewing(const std::optional<QString>& conversationId);
    void sendRead(const QString& conversationId);
    void sendTyping(const QString& conversationId, const QString& preview);

    State state() const { return m_state; }
    // Reconnections scheduled since the last sign of life.
    qint64 attempt() const { return m_attempt; }

    // The base URL with scheme "wss" (for "https") or "ws", path "/ws" and the one query item
    // "token"; absent when the base URL is not a valid URL.
    static std::optional<QUrl> socketURL(const QUrl& baseURL, const QString& token);
    // The wait before the attempt-th reconnection in a row: base * 2^(attempt - 1), at most 30 * base.
    static std::chrono::milliseconds reconnectDelay(qint64 attempt, std::chrono::milliseconds base);

    std::function<void(const SocketEvent&)> onEvent;
    std::function<void(bool)> onConnectionChange;
    // Sees the text of every outgoing frame just before it is handed to the connection.
    std::function<void(const QString&)> onSend;

private:
    void open();
    void startReceiving(QWebSocket* connection);
    void startPinging(QWebSocket* connection);
    void scheduleReconnect();
    void deliver(const QString& text);
    template <class Frame> void send(const Frame& frame);

    void received(const QPointer<QWebSocket>& connection, const CancellationToken& loop,
                  const QByteArray& bytes);
    void receiveFailed(const QPointer<QWebSocket>& connection, const CancellationToken& loop);
    void networkChanged();
    void handshakeExpired(const QPointer<QWebSocket>& connection, const CancellationToken& loop);
    void firstPong(const QPointer<QWebSocket>& connection);
    void alive();
    bool isCurrent(const QPointer<QWebSocket>& connection) const;
    void cancelLoops();
    void retireCurrent();
    // Every state change goes through here, and with it the report to onConnectionChange.
    void enter(State next);
    void report(bool up);

    static QCoro::Task<> pingLoop(QPointer<SocketClient> self, QPointer<QWebSocket> connection,
                                  std::chrono::milliseconds interval, CancellationToken token);
    static QCoro::Task<> reconnectAfter(QPointer<SocketClient> self, std::chrono::milliseconds delay,
                                        CancellationToken token);

    const SocketTimings m_timings;
    QPointer<QWebSocket> m_task;
    std::optional<QUrl> m_wsURL;
    qint64 m_attempt = 0;
    bool m_manuallyClosed = false;
    std::optional<CancellationToken> m_receiveTask;
    std::optional<CancellationToken> m_pingTask;
    std::optional<CancellationToken> m_reconnectTask;
    State m_state = State::Idle;
    bool m_reportedUp = false; // the last report to onConnectionChange was true
};
