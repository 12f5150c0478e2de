#pragma once

#include "devserver/RequestTap.h"

#include <QAbstractHttpServer>
#include <QTcpServer>

// Bytes of one HTTP reply, written straight to the connection so that it can be delayed,
// replaced by a hang-up, or carry any status and body.
struct HttpReply {
    static HttpReply with(int status, const QByteArray& body,
                          const QByteArray& contentType = "application/json")
    {
        HttpReply reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = contentType;
        return reply;
    }

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    DevHeaders headers;
    int delayMs = 0;
    bool hangUp = false;
    bool chunked = false;    // body in chunks of the chunked transfer coding, no Content-Length
    bool closeAfter = false; // end the connection once the reply is written
};

// Accepts connections itself so every connection gets its RequestTap before the HTTP layer
// starts reading it.
class TapTcpServer : public QTcpServer {
    Q_OBJECT
public:
    TapTcpServer(RequestTap::UpgradeHandler onUpgrade, QObject* parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    RequestTap::UpgradeHandler m_onUpgrade;
};

class HttpFront : public QAbstractHttpServer {
    Q_OBJECT
public:
    // The handler gets the request as recorded (head from the tap, body from the HTTP layer).
    using RequestHandler = std::function<void(RecordedRequest&&, QTcpSocket*)>;

    HttpFront(RequestHandler onRequest, RequestTap::UpgradeHandler onUpgrade, QObject* parent);

    bool listenLocal(quint16 port);
    quint16 port() const { return m_port; }

    // Sends the reply (or hangs up) after its delay; nothing happens if the client left first.
    static void reply(QTcpSocket* socket, const HttpReply& reply);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    RequestHandler m_onRequest;
    RequestTap::UpgradeHandler m_onUpgrade;
    quint16 m_port = 0;
};
