/*
 * Runs the HTTP side of the dev server and writes replies to the socket by hand. listenLocal()
 * opens a server that gives each accepted socket a RequestTap before the HTTP layer gets it.
 * Parsed requests come back through handleRequest(), which joins the head recorded by the tap with
 * the parsed body and passes both to the request handler. Answers go out through the static
 * reply(), from the event loop. Heads are queued in arrival order, so each request that is not an
 * upgrade must take exactly one.
 */
#include "devserver/HttpFront.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

bool statusHasBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

QByteArray serialise(const HttpReply& reply)
{
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // HTTP allows no body with 204 or 304, so one set on the reply is dropped here. Sent anyway,
    // it would be read as the start of the next reply on the connection.
    if (!statusHasBody(reply.status))
        return out + "\r\n";
    if (!reply.chunked)
        return out + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    out += "Transfer-Encoding: chunked\r\n\r\n";
    constexpr qsizetype chunk = 16 * 1024;
    // Chunk sizes are hexadecimal: a 20000-byte body goes out as 16384 bytes under "4000" and 3616
    // bytes under "e20". An empty body skips the loop and leaves just the closing zero chunk.
    for (qsizetype at = 0; at < reply.body.size(); at += chunk) {
        const QByteArray part = reply.body.mid(at, chunk);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

void deliver(QTcpSocket* socket, const HttpReply& reply)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (reply.hangUp) {
        socket->abort();
        return;
    }
    socket->write(serialise(reply));
    // Unlike abort(), this waits until the bytes just written have been sent.
    if (reply.closeAfter)
        socket->disconnectFromHost();
}

} // namespace

TapTcpServer::TapTcpServer(RequestTap::UpgradeHandler onUpgrade, QObject* parent)
    : QTcpServer(parent), m_onUpgrade(std::move(onUpgrade))
{
}

void TapTcpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Must come before addPendingConnection(): Qt calls slots in the order they were connected,
    // and the tap has to peek at the bytes before the HTTP layer reads them. The socket owns the
    // tap.
    new RequestTap(socket, m_onUpgrade);
    addPendingConnection(socket);
}

HttpFront::HttpFront(RequestHandler onRequest, RequestTap::UpgradeHandler onUpgrade, QObject* parent)
    : QAbstractHttpServer(parent), m_onRequest(std::move(onRequest)), m_onUpgrade(std::move(onUpgrade))
{
}

bool HttpFront::listenLocal(quint16 port)
{
    auto* server = new TapTcpServer(m_onUpgrade, this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return false;
    }
    // Asked back from the server, because port 0 lets the system pick one.
    m_port = server->serverPort();
    bind(server);
    return true;
}

// The socket is the timer's context object, so destroying it during the delay cancels the send.
// The reply is captured by copy, as the caller's may be gone by then.
void HttpFront::reply(QTcpSocket* socket, const HttpReply& reply)
{
    // Always from the event loop: the HTTP layer still works on the socket while a request
    // is being handled, and a hang-up must not pull it away underneath.
    QTimer::singleShot(qMax(0, reply.delayMs), socket, [socket, reply] { deliver(socket, reply); });
}

bool HttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // An upgrade is offered here before it becomes a socket; the tap has already let it
    // through, and answering it would put a reply in front of the handshake.
    if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    RequestTap* tap = RequestTap::of(socket);
    std::optional<RecordedRequest> head = tap ? tap->takeHead() : std::nullopt;
    if (!head) {
        // Framing the tap could not follow: fall back on what the HTTP layer parsed.
        head = RecordedRequest{};
        head->method = QVariant::fromValue(request.method()).toString().toUpper().toLatin1();
        head->rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
        head->path = request.url().path();
        head->hasQuery = request.url().hasQuery();
        head->rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
        head->query = RequestTap::splitQuery(head->rawQuery);
        head->headers = request.headers();
    }
    head->body = request.body();
    m_onRequest(*std::move(head), socket);
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    reply(socket, HttpReply::with(404, R"({"error":"Not found"})"));
}
