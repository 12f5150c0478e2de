#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <memory>

class QTcpSocket;
class QWebSocket;

// The accepted realtime sockets: pushing frames to them, recording what clients send, and
// the faults tests ask for (drop, close, stall).
class SocketHub : public QObject {
    Q_OBJECT
public:
    explicit SocketHub(QObject* parent = nullptr);
    ~SocketHub() override;

    // The raw connection of an upgrade about to complete, so a stall can reach it later.
    void expect(QTcpSocket* connection);
    void adopt(std::unique_ptr<QWebSocket> socket, const QString& agentId);

    void pushText(const QByteArray& text, const QString& exceptAgentId = {});
    void pushBinary(const QByteArray& data);
    void dropAll();
    void closeAll();
    void setStalled(bool stalled);

    int count() const { return int(m_sockets.size()); }
    bool hasAgent(const QString& agentId) const;
    int acceptedTotal() const { return m_acceptedTotal; }
    QList<QByteArray> frames() const { return m_frames; }
    void clearFrames() { m_frames.clear(); }
    QList<QPair<int, QString>> closes() const { return m_closes; }

signals:
    void connected(const QString& agentId);
    void disconnected(const QString& agentId);
    void frameReceived(const QByteArray& frame, const QString& agentId);

private:
    struct Entry {
        QWebSocket* socket;
        QString agentId;
        QPointer<QTcpSocket> connection;
    };
    void forget(QWebSocket* socket);
    void stall(const Entry& entry, bool stalled);

    QList<Entry> m_sockets;
    QHash<quint16, QPointer<QTcpSocket>> m_expected; // by client port
    QList<QByteArray> m_frames;
    QList<QPair<int, QString>> m_closes;
    int m_acceptedTotal = 0;
    bool m_stalled = false;
};
