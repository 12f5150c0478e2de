/*
 * Sends a file as a message attachment. `uploadAttachment` makes a boundary, has `multipartBody`
 * copy the file and its part headers into one byte array, and calls `perform` directly because the
 * body is not JSON; `replyMember` then takes the message out of the reply.
 */
#include "server/APIClientPerform.h"

#include <QUuid>

namespace {

// The name goes into a part header between double quotes: a quote or a control character (a line
// break would end the header) becomes "_".
QByteArray headerSafeFileName(const QString& fileName)
{
    QString safe = fileName;
    for (QChar& c : safe) {
        if (c == u'"' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return safe.toUtf8();
}

QByteArray multipartBody(const QByteArray& boundary, const QString& fileName, const QString& mimeType,
                         const QByteArray& fileBytes, bool note)
{
    QByteArray body;
    body.reserve(fileBytes.size() + 512);
    // A reply has no "note" part at all, rather than one that says false.
    if (note) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"note\"\r\n\r\n";
        body += "true\r\n";
    }
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + headerSafeFileName(fileName) +
            "\"\r\n";
    body += "Content-Type: " + mimeType.toUtf8() + "\r\n\r\n";
    body += fileBytes;
    // The leading line break belongs to the closing delimiter, not to the file.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

} // namespace

APITask<Message> APIClient::uploadAttachment(QString conversationId, QString fileName, QString mimeType,
                                             QByteArray fileBytes, bool note, CancellationToken cancel) const
{
    // The boundary must not occur in the file, or the part would end early; a fresh UUID makes
    // that practically impossible.
    const QByteArray boundary = "tellwick-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    QByteArray body = multipartBody(boundary, fileName, mimeType, fileBytes, note);
    // The body already holds a copy, so this one is dropped before the transfer.
    fileBytes.clear();
    return replyMember(perform<MessageResponse>(
                           "POST", APIPath(u"/v1/agent/conversations") / conversationId / u"attachments", {},
                           std::move(body),
                           QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary),
                           std::move(cancel)),
                       &MessageResponse::message);
}
