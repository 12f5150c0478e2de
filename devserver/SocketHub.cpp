/*
 * Owns the accepted WebSockets, logs and signals their incoming frames, and sends outgoing ones to
 * them. A TCP connection has to be registered through expect before adopt is called for the same
 * client, because adopt pairs the two by peer port. A socket leaves the list through forget, which
 * also records its close code and reason. Stalling works on the paired TCP connection by blocking
 * its signals.
 */
#include "devserver/SocketHub.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>

SocketHub::SocketHub(QObject* parent) : QObject(parent) {}

SocketHub::~SocketHub()
{
    for (const Entry& entry : std::as_const(m_sockets)) {
        // Deleting an open socket can emit disconnected, which would run forget and change the
        // list during this loop.
        entry.socket->disconnect(this);
        delete entry.socket;
    }
}

void SocketHub::expect(QTcpSocket* connection)
{
    m_expected.insert(connection->peerPort(), connection);
}

void SocketHub::adopt(std::unique_ptr<QWebSocket> owned, const QString& agentId)
{
    QWebSocket* socket = owned.release();
    socket->setParent(this);
    // With no connection registered for the port, take yields null and stall later skips this
    // entry.
    Entry entry{socket, agentId, m_expected.take(socket->peerPort())};
    m_sockets.append(entry);
    ++m_acceptedTotal;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, agentId](const QString& text) {
        m_frames.append(text.toUtf8());
        emit frameReceived(m_frames.last(), agentId);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, agentId](const QByteArray& data) {
        m_frames.append(data);
        emit frameReceived(data, agentId);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });
    // A client that connects during a stall starts out stalled as well.
    if (m_stalled)
        stall(entry, true);
    emit connected(agentId);
}

void SocketHub::forget(QWebSocket* socket)
{
    const auto it = std::find_if(m_sockets.begin(), m_sockets.end(),
                                 [socket](const Entry& e) { return e.socket == socket; });
    // A second call for the same socket ends here, so dropAll may call forget even if abort
    // already led to it.
    if (it == m_sockets.end())
        return;
    const QString agentId = it->agentId;
    m_closes.append({int(socket->closeCode()), socket->closeReason()});
    m_sockets.erase(it);
    // Deferred because this can run inside the socket's own disconnected signal, and callers may
    // still hold its pointer in a copied list.
    socket->deleteLater();
    emit disconnected(agentId);
}

bool SocketHub::hasAgent(const QString& agentId) const
{
    return std::any_of(m_sockets.begin(), m_sockets.end(),
                       [&](const Entry& e) { return e.agentId == agentId; });
}

void SocketHub::pushText(const QByteArray& text, const QString& exceptAgentId)
{
    const QList<Entry> sockets = m_sockets; // a failed send may drop a socket from the list
    for (const Entry& entry : sockets) {
        // The exception matches by agent, so it skips all sockets of that agent.
        if (exceptAgentId.isEmpty() || entry.agentId != exceptAgentId)
            entry.socket->sendTextMessage(QString::fromUtf8(text));
    }
}

void SocketHub::pushBinary(const QByteArray& data)
{
    const QList<Entry> sockets = m_sockets;
    for (const Entry& entry : sockets)
        entry.socket->sendBinaryMessage(data);
}

void SocketHub::dropAll()
{
    const QList<Entry> sockets = m_sockets;
    for (const Entry& entry : sockets) {
        // A stalled connection is unblocked first so that its signals during the abort reach the
        // WebSocket.
        if (entry.connection)
            entry.connection->blockSignals(false);
        entry.socket->abort();
        forget(entry.socket);
    }
}

void SocketHub::closeAll()
{
    const QList<Entry> sockets = m_sockets;
    for (const Entry& entry : sockets)
        entry.socket->close();
}

void SocketHub::setStalled(bool stalled)
{
    m_stalled = stalled;
    const QList<Entry> sockets = m_sockets;
    for (const Entry& entry : sockets)
        stall(entry, stalled);
}

void SocketHub::stall(const Entry& entry, bool stalled)
{
    // The socket layer answers pings as soon as it reads them; keeping its connection from
    // signalling new bytes keeps it from reading, and so from answering.
    QTcpSocket* connection = entry.connection;
    if (!connection)
        return;
    connection->blockSignals(stalled);
    if (stalled)
        return;
    // A disconnect during the stall had its signal swallowed, so the WebSocket is aborted here to
    // catch up.
    if (connection->state() != QAbstractSocket::ConnectedState) {
        entry.socket->abort();
        return;
    }
    // Bytes that arrived while blocked announced themselves to nobody; emitting readyRead by hand
    // gets them read without waiting for more data.
    if (connection->bytesAvailable() > 0)
        emit connection->readyRead();
}
