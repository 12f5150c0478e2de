/*
 * Follows the framing of one HTTP/1.1 connection by peeking at its bytes. onReadyRead() gathers
 * them, skips bodies by their Content-Length and queues each parsed head, which takeHead() then
 * gives out once, in arrival order. Upgrade requests go to the upgrade handler and are not queued.
 * Once m_lost is set, later bytes are ignored, but heads already queued can still be taken.
 */
#include "devserver/RequestTap.h"

#include <QTcpSocket>

namespace {

constexpr qsizetype maxHeadSize = 64 * 1024;

QByteArray afterColon(const QByteArray& line, qsizetype colon)
{
    // Leading blanks are not part of the value; trailing ones are kept ("Bearer " stays).
    qsizetype start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    return line.mid(start);
}

} // namespace

RequestTap::RequestTap(QTcpSocket* socket, UpgradeHandler onUpgrade)
    : QObject(socket), m_socket(socket), m_onUpgrade(std::move(onUpgrade))
{
    // of() finds the tap by this name among the socket's direct children, so the two strings must
    // stay equal.
    setObjectName(QStringLiteral("RequestTap"));
    connect(socket, &QTcpSocket::readyRead, this, &RequestTap::onReadyRead);
}

RequestTap* RequestTap::of(QTcpSocket* socket)
{
    return socket ? socket->findChild<RequestTap*>(QStringLiteral("RequestTap"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

std::optional<RecordedRequest> RequestTap::takeHead()
{
    if (m_heads.isEmpty())
        return std::nullopt;
    return m_heads.dequeue();
}

DevHeaders RequestTap::splitQuery(const QByteArray& rawQuery)
{
    DevHeaders items;
    for (const QByteArray& item : rawQuery.split('&')) {
        if (item.isEmpty())
            continue;
        // Splits at the first "=" only: "a=b=c" gives "a" and "b=c". Both "a" and "a=" give an
        // empty value.
        const qsizetype eq = item.indexOf('=');
        items.append({eq < 0 ? item : item.left(eq), eq < 0 ? QByteArray() : item.mid(eq + 1)});
    }
    return items;
}

std::optional<RecordedRequest> RequestTap::parseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;

    RecordedRequest request;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype mark = target.indexOf('?');
    request.rawPath = mark < 0 ? target : target.left(mark);
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.rawPath));
    request.hasQuery = mark >= 0;
    if (request.hasQuery) {
        request.rawQuery = target.mid(mark + 1);
        request.query = splitQuery(request.rawQuery);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon), afterColon(line, colon)});
    }
    return request;
}

void RequestTap::onReadyRead()
{
    if (m_lost)
        return;
    m_buffer += m_socket->peek(m_socket->bytesAvailable());
    while (!m_buffer.isEmpty()) {
        if (m_bodyLeft > 0) {
            // A body may arrive over several signals: with 10 bytes left and 4 in the buffer, 6
            // are carried over to the next call.
            const qsizetype skip = qsizetype(qMin<qint64>(m_bodyLeft, m_buffer.size()));
            m_buffer.remove(0, skip);
            m_bodyLeft -= skip;
            continue;
        }
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // An unfinished head waits for more bytes, up to the size limit.
            m_lost = m_buffer.size() > maxHeadSize;
            return;
        }
        std::optional<RecordedRequest> head = parseHead(m_buffer.left(end));
        m_buffer.remove(0, end + 4);
        if (!head) {
            m_lost = true;
            return;
        }
        // The head of a chunked request is still queued below; only what follows it is not
        // tracked. For later requests takeHead() then finds nothing, and HttpFront falls back on
        // the HTTP layer's parse.
        if (head->header("Transfer-Encoding").toLower().contains("chunked"))
            m_lost = true;
        m_bodyLeft = head->header("Content-Length").trimmed().toLongLong();
        if (head->header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            // After an upgrade the connection carries socket frames, not requests.
            m_lost = true;
            if (!m_onUpgrade(*head, m_socket))
                m_socket->readAll(); // a refused handshake never reaches the HTTP layer
            return;
        }
        m_heads.enqueue(*std::move(head));
        if (m_lost)
            return;
    }
}
