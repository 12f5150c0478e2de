/*
 * Uploads attachments to the fixture's server and checks the exact bytes sent, the files refused
 * beforehand, a server error and an upload that outlasts its composer. The first slots call
 * AttachmentUpload::upload directly and learn of the end from its callback; the later ones go
 * through MessageComposer and poll its uploading state or the session's messages. The evidence is
 * read from the requests the server recorded and from the session's banner and messages. Each run
 * builds its own harness, so request counts start from zero.
 */
#include "ComposerHarness.h"

#include "server/Detached.h"
#include "workspace/AttachmentUpload.h"
#include "workspace/MessageComposer.h"

#include <QRegularExpression>

#include <sys/stat.h>

namespace {

const QString convOpen = QString::fromLatin1(DevServer::fixtureConvOpen);
// Spells out the conversation's id, so it has to name the same conversation as convOpen; otherwise
// the filter on recorded requests finds nothing.
const QString uploadPath = QStringLiteral("/v1/agent/conversations/conv-open/attachments");

// Builds the whole multipart body by hand, to be compared byte for byte. The note field comes
// before the file, and a reply leaves it out altogether instead of sending "false".
QByteArray expectedBody(const QByteArray& boundary, bool note, const QByteArray& filename,
                        const QByteArray& mime, const QByteArray& bytes)
{
    QByteArray body;
    if (note)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\ntrue\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
            "\"\r\nContent-Type: " + mime + "\r\n\r\n";
    body += bytes;
    // The line break before the closing boundary belongs to the delimiter, not to the file, so an
    // empty file still has it.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

} // namespace

class ComposerUploadTest : public QObject {
    Q_OBJECT

private slots:
    void multipartBody_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("note");
        QTest::addColumn<QByteArray>("sentName");
        QTest::addColumn<QByteArray>("mime");

        // The content holds a line break followed by two dashes, like the start of a delimiter,
        // and has to arrive unchanged.
        QTest::newRow("reply") << "notes.txt" << QByteArray("hello\r\n--x") << false
                               << QByteArray("notes.txt") << QByteArray("text/plain");
        // The byte 0x89 is not valid UTF-8 here, so content that passed through a text conversion
        // on its way would no longer match.
        QTest::newRow("note") << "shot.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << true
                              << QByteArray("shot.png") << QByteArray("image/png");
        // The filename is sent between quotes, and a raw quote inside would end it early; each one
        // becomes an underscore.
        QTest::newRow("quote in name") << "say \"hi\".pdf" << QByteArray("%PDF") << false
                                       << QByteArray("say _hi_.pdf") << QByteArray("application/pdf");
        // A raw line break would split the part's header line. Carriage return, line feed and tab
        // become one underscore each.
        QTest::newRow("control characters in name") << "a\rb\nc\td.txt" << QByteArray("x") << false
                                                    << QByteArray("a_b_c_d.txt") << QByteArray("text/plain");
        QTest::newRow("non-ASCII name") << QString::fromUtf8("Grüße €.txt") << QByteArray("x") << false
                                        << QByteArray("Grüße €.txt") << QByteArray("text/plain");
        QTest::newRow("empty file") << "empty.txt" << QByteArray() << false << QByteArray("empty.txt")
                                    << QByteArray("text/plain");
        // 10485760 bytes, the largest size accepted; refusedFiles_data() has the row with one byte
        // more.
        QTest::newRow("exactly 10 MiB") << "big.bin" << QByteArray(10 * 1024 * 1024, 'z') << true
                                        << QByteArray("big.bin") << QByteArray("application/octet-stream");
        // The content is a plain "?", yet the type sent is the generic one: it follows from the
        // file's suffix, not from what is inside. The next row has no suffix and ends the same
        // way.
        QTest::newRow("unknown suffix") << "data.zzqqx" << QByteArray("?") << false
                                        << QByteArray("data.zzqqx") << QByteArray("application/octet-stream");
        QTest::newRow("no suffix") << "README" << QByteArray("?") << false << QByteArray("README")
                                   << QByteArray("application/octet-stream");
        // The suffix is looked up regardless of case, while the name goes out with its capitals.
        QTest::newRow("suffix in capitals")
            << "PHOTO.JPG" << QByteArray("?") << false << QByteArray("PHOTO.JPG") << QByteArray("image/jpeg");
    }
    void multipartBody()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, note);
        QFETCH(QByteArray, sentName);
        QFETCH(QByteArray, mime);

        ComposerHarness h;
        QVERIFY(h.signIn());
        const QString path = h.dir.filePath(fileName);
        {
            // The inner scope closes the file, which flushes it, before the upload reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The callback writes to this variable by reference, so it has to live until the wait
        // below is over.
        bool finished = false;
        QObject owner;
        detached(AttachmentUpload::upload(h.session.get(), convOpen, path, note, &owner,
                                          [&] { finished = true; }));
        QVERIFY(waitUntil([&] { return finished; }));

        const QList<RecordedRequest> uploads = h.requestsTo("POST", uploadPath);
        QCOMPARE(uploads.size(), 1);
        const QByteArray contentType = uploads.first().header("Content-Type");
        // The boundary is a fixed prefix and a UUID in capitals that differs on each upload. It is
        // captured from the header, because the expected body cannot be built without it.
        const QRegularExpression form(
            QStringLiteral("^multipart/form-data; boundary=(tellwick-[0-9A-F]{8}-[0-9A-F]{4}-"
                           "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(contentType));
        QVERIFY2(match.hasMatch(), contentType.constData());
        const QByteArray boundary = match.captured(1).toLatin1();
        QVERIFY(uploads.first().body == expectedBody(boundary, note, sentName, mime, bytes));

        // The server's message lands in the conversation.
        const QList<Message> messages = h.session->messages().value(convOpen);
        QVERIFY(!messages.isEmpty());
        QVERIFY(messages.last().attachment.has_value());
        // The same flag that adds the form field decides whether the stored message is a note or
        // the agent's reply.
        QCOMPARE(messages.last().sender, note ? MessageSender::Note : MessageSender::Agent);
        QVERIFY(!h.session->banner().has_value());
    }

    void boundaryIsFreshEachTime()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        const QString path = h.dir.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        int finished = 0;
        QObject owner;
        detached(
            AttachmentUpload::upload(h.session.get(), convOpen, path, false, &owner, [&] { ++finished; }));
        // Started before the first upload has been waited for, with the same file and mode, so
        // nothing but the boundary can make the two Content-Type headers differ.
        detached(
            AttachmentUpload::upload(h.session.get(), convOpen, path, false, &owner, [&] { ++finished; }));
        QVERIFY(waitUntil([&] { return finished == 2; }));
        const QList<RecordedRequest> uploads = h.requestsTo("POST", uploadPath);
        QCOMPARE(uploads.size(), 2);
        QVERIFY(uploads[0].header("Content-Type") != uploads[1].header("Content-Type"));
    }

    // Refused before anything is sent: the banner says why and the composer keeps its text.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        // Also selects what is put on disk: zero or more creates a file of that size, -1 creates
        // nothing and -2 makes a named pipe.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("banner");

        QTest::newRow("one byte over 10 MiB")
            << "big.bin" << qint64(10 * 1024 * 1024 + 1) << "Attachments are limited to 10MB.";
        // A sparse file: the size is checked on the file system, nothing of it is read.
        QTest::newRow("huge") << "huge.bin" << qint64(8) * 1024 * 1024 * 1024
                              << "Attachments are limited to 10MB.";
        QTest::newRow("missing") << "" << qint64(-1) << "Could not read the selected file.";
        // Opening a pipe for reading normally blocks until someone writes to it, so a check that
        // began by opening the file could hang here.
        QTest::newRow("a pipe") << "pipe" << qint64(-2) << "Could not read the selected file.";
    }
    void refusedFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, size);
        QFETCH(QString, banner);

        ComposerHarness h;
        QVERIFY(h.signIn());
        // Stays in use for the "missing" row, whose file name is empty; nothing ever creates this
        // file.
        QString path = h.dir.filePath(QStringLiteral("missing.txt"));
        if (size == -2) {
            path = h.dir.filePath(fileName);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (size >= 0) {
            path = h.dir.filePath(fileName);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Growing a file with resize() writes no content, so the 8 GiB row takes next to no
            // time or disk space.
            QVERIFY(file.resize(size));
        }
        // Declared after the harness and so destroyed before the session it works on.
        MessageComposer composer(h.session.get(), convOpen);
        composer.setText(QStringLiteral("draft"));
        composer.upload(path);
        QVERIFY(waitUntil([&] { return !composer.isUploading(); }));
        QCOMPARE(h.session->banner(), std::optional<QString>(banner));
        QVERIFY(h.requestsTo("POST", uploadPath).isEmpty());
        QCOMPARE(composer.text(), QStringLiteral("draft"));
    }

    void failedRequest()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        h.server.script("POST", QStringLiteral("/v1/agent/conversations/*/attachments"),
                        failing(500, QStringLiteral("Storage is full")));
        const QString path = h.dir.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        MessageComposer composer(h.session.get(), convOpen);
        composer.setText(QStringLiteral("draft"));
        // Taken before the upload, so the comparison below shows that a failed one leaves no
        // message behind.
        const qsizetype before = h.session->messages().value(convOpen).size();
        composer.upload(path);
        // Switching modes after the start changes nothing of this upload.
        composer.setNote(true);
        QVERIFY(waitUntil([&] { return !composer.isUploading(); }));
        QCOMPARE(h.session->banner(), std::optional<QString>(QStringLiteral("Storage is full")));
        QCOMPARE(h.session->messages().value(convOpen).size(), before);
        QCOMPARE(composer.text(), QStringLiteral("draft"));
        // The mode was fixed when the upload began: the request has no note field, although the
        // composer was in note mode by the time it ended.
        QVERIFY(!h.requestsTo("POST", uploadPath).first().body.contains("name=\"note\""));
    }

    // The upload runs on and its message lands after the composer is gone.
    void outlivesTheComposer()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Holds the reply back for 100 ms, so the composer is destroyed while the upload is still
        // under way.
        h.server.setReplyDelay(100);
        const QString path = h.dir.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        auto composer = std::make_unique<MessageComposer>(h.session.get(), convOpen);
        composer->upload(path);
        composer.reset();
        // There is no composer left to ask, so the wait looks for the attachment in the session,
        // which outlives it.
        QVERIFY(waitUntil([&] {
            const QList<Message> messages = h.session->messages().value(convOpen);
            return !messages.isEmpty() && messages.last().attachment.has_value();
        }));
    }
};

// The composer is a widget and needs the QApplication this sets up.
QTEST_MAIN(ComposerUploadTest)
#include "tst_composer_upload.moc"
