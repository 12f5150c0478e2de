/*
 * Turns a picked path into a sent attachment: reading yields either the bytes with their name and
 * type or a text for the banner, and the coroutine sends the bytes and hands the outcome to the
 * session. Session and owner are held weakly, so each is tested again after a suspension before it
 * is touched.
 */
#include "workspace/AttachmentUpload.h"

#include "session/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace AttachmentUpload {

QString mimeType(const QString& fileName)
{
    const QString fallback = QStringLiteral("application/octet-stream");
    // The extension follows the last "."; a name that only begins with one has none.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Covers no dot (-1), a leading dot and a trailing one, as in "report.".
    if (dot <= 0 || dot == fileName.size() - 1)
        return fallback;
    // Only the extension reaches the lookup, so patterns for whole names cannot match:
    // "CMakeLists.txt" is looked up as "file.txt" and "a.tar.gz" as "file.gz".
    const QList<QMimeType> types =
        QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + fileName.mid(dot + 1));
    if (types.isEmpty() || !types.first().isValid())
        return fallback;
    return types.first().name();
}

std::expected<AttachmentFile, QString> read(const QString& path)
{
    const QString unreadable = QStringLiteral("Could not read the selected file.");
    const QString tooLarge = QStringLiteral("Attachments are limited to 10MB.");
    const QFileInfo info(path);
    // Only a regular file: a pipe or a device would block the read or never end.
    if (!info.isFile())
        return std::unexpected(unreadable);
    if (info.size() > maxBytes)
        return std::unexpected(tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(unreadable);
    // The file may have grown since it was measured.
    QByteArray bytes = file.read(maxBytes + 1);
    // An empty result alone does not tell a failed read from an empty file, which is accepted.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(unreadable);
    // A file of exactly 10485760 bytes passes; the extra byte asked for shows that there was more.
    if (bytes.size() > maxBytes)
        return std::unexpected(tooLarge);
    return AttachmentFile{info.fileName(), mimeType(info.fileName()), std::move(bytes)};
}

// Parameters are taken by value because the coroutine outlives the call; references could dangle
// after the first suspension.
QCoro::Task<> upload(QPointer<Session> session, QString conversationId, QString path, bool note,
                     QPointer<QObject> owner, std::function<void()> finished)
{
    QFuture<std::expected<AttachmentFile, QString>> reading =
        QtConcurrent::run(&AttachmentUpload::read, path);
    std::expected<AttachmentFile, QString> file = co_await reading;
    if (session) {
        if (!file) {
            session->showBanner(file.error());
        } else {
            // Made before the second suspension; afterwards only the guard is used, as the session
            // may have gone meanwhile.
            SessionGuard guard(session.data());
            const APIClient client = session->api();
            APITask<Message> uploading = client.uploadAttachment(conversationId, file->name, file->mimeType,
                                                                 std::move(file->bytes), note);
            const APIResult<Message> sent = co_await uploading;
            if (guard) {
                if (sent)
                    guard->addUploadedMessage(*sent, conversationId);
                else
                    guard->showBanner(sent.error().description());
            }
        }
    }
    // Reached on success, on either failure and when the session is gone, so the owner can always
    // end its busy state.
    if (owner && finished)
        finished();
}

} // namespace AttachmentUpload
