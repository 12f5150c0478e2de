#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>

class Session;

// A picked file as it goes to the server.
struct AttachmentFile {
    QString name;     // the file name with its extension
    QString mimeType; // from the extension alone
    QByteArray bytes;
};

namespace AttachmentUpload {

// Files larger than this are refused before anything is sent.
inline constexpr qint64 maxBytes = 10 * 1024 * 1024;

// The MIME type of the name's extension, "application/octet-stream" when it has none or it is
// unknown. The file's contents are never looked at.
QString mimeType(const QString& fileName);
// Reads the file at `path`. The size is checked on the file system first and at most one byte over
// the limit is ever read, so a huge file costs no memory. The error is the text for the banner.
std::expected<AttachmentFile, QString> read(const QString& path);

// Reads the file away from the main thread and uploads it to the conversation, then adds the
// server's message to the store or shows the failure in the banner. Runs to its end whatever
// happens to the view; `finished` runs at the end only while `owner` still exists.
QCoro::Task<> upload(QPointer<Session> session, QString conversationId, QString path, bool note,
                     QPointer<QObject> owner, std::function<void()> finished);

} // namespace AttachmentUpload
