#pragma once

#include "devserver/DevServer.h"

#include <QObject>
#include <QQueue>

#include <functional>

class QTcpSocket;

// Watches the bytes of one connection before the HTTP layer reads them, so requests are
// recorded exactly as sent: the HTTP layer normalises percent-encoding in the target and trims
// header values. Also lets the server refuse a socket upgrade before the handshake is answered.
class RequestTap : public QObject {
    Q_OBJECT
public:
    // Called for an upgrade request; returns true when the tap should let it through.
    using UpgradeHandler = std::function<bool(RecordedRequest&, QTcpSocket*)>;

    RequestTap(QTcpSocket* socket, UpgradeHandler onUpgrade);

    // The head of the next request the HTTP layer hands over on this connection, if seen.
    std::optional<RecordedRequest> takeHead();

    static RequestTap* of(QTcpSocket* socket);
    // Parses a request head (request line and header lines, without the blank line).
    static std::optional<RecordedRequest> parseHead(const QByteArray& head);
    // Name/value pairs of a raw query, in order, left encoded.
    static DevHeaders splitQuery(const QByteArray& rawQuery);

private:
    void onReadyRead();

    QTcpSocket* m_socket;
    UpgradeHandler m_onUpgrade;
    QByteArray m_buffer;
    qint64 m_bodyLeft = 0;
    bool m_lost = false; // framing not followed (chunked body, oversized head): stop watching
    QQueue<RecordedRequest> m_heads;
};
