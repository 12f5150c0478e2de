/*
 * Checks the JSON text that SocketClient's send calls hand to onSend, with no server and no
 * connection. Each case runs one call on a fresh client through sentBy, which collects whatever
 * onSend receives, and the test then parses that text back. The cases cover the members of each
 * kind of frame, the cut of a typing preview after 500 characters as a reader counts them, and a
 * draft that yields no frame at all.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "server/SocketClient.h"
#include "server/SocketClientFrames.h"

namespace {

// Three four-byte and two three-byte sequences make 8 UTF-16 units, yet the preview tests count
// the whole as one character.
const QString family =
    QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
const QString flag = QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa");
const QString accented = QString::fromUtf8("e\xcc\x81"); // e + combining acute

QString repeated(const QString& text, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// What a never-connected client hands to onSend for one call.
QStringList sentBy(const std::function<void(SocketClient&)>& call)
{
    // The handler writes to a local list by reference, which works because the client is local too
    // and does not outlive the call.
    SocketClient client;
    QStringList sent;
    client.onSend = [&sent](const QString& text) { sent << text; };
    call(client);
    return sent;
}

} // namespace

class TestSocketFrames : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void typingPreviewIsCut_data();
    void typingPreviewIsCut();
    void unwritableFrameIsDropped();
};

void TestSocketFrames::frames_data()
{
    QTest::addColumn<std::function<void(SocketClient&)>>("call");
    QTest::addColumn<QByteArray>("expected");

    using Call = std::function<void(SocketClient&)>;
    QTest::newRow("viewing") << Call([](SocketClient& c) { c.sendViewing(QStringLiteral("c1")); })
                             << QByteArray(R"({"type":"viewing","conversationId":"c1"})");
    QTest::newRow("viewing nothing") << Call([](SocketClient& c) { c.sendViewing(std::nullopt); })
                                     << QByteArray(R"({"type":"viewing","conversationId":null})");
    QTest::newRow("read") << Call([](SocketClient& c) { c.sendRead(QStringLiteral("c1")); })
                          << QByteArray(R"({"type":"read","conversationId":"c1"})");
    QTest::newRow("typing") << Call([](SocketClient& c) {
        c.sendTyping(QStringLiteral("c1"), "Hello \"you\"\n");
    }) << QByteArray(R"({"type":"typing","conversationId":"c1","preview":"Hello \"you\"\n"})");
    // A null QString goes out as an empty string; a null preview would fail the comparison.
    QTest::newRow("stopped typing") << Call([](SocketClient& c) {
        c.sendTyping(QStringLiteral("c1"), QString());
    }) << QByteArray(R"({"type":"typing","conversationId":"c1","preview":""})");
}

void TestSocketFrames::frames()
{
    QFETCH(std::function<void(SocketClient&)>, call);
    QFETCH(QByteArray, expected);
    const QStringList sent = sentBy(call);
    QCOMPARE(sent.size(), 1);
    // Member order carries no meaning; every member, null included, must be there.
    QCOMPARE(QJsonDocument::fromJson(sent[0].toUtf8()).object(), QJsonDocument::fromJson(expected).object());
}

void TestSocketFrames::typingPreviewIsCut_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("preview");

    const QString a500(500, 'a');
    QTest::newRow("short") << "hi"
                           << "hi";
    QTest::newRow("exactly 500") << a500 << a500;
    QTest::newRow("501") << a500 + "b" << a500;
    // 500 sequences of 8 units are 4000 units, so a limit on QString::size() would cut this draft
    // far too early.
    QTest::newRow("500 emoji sequences, sent whole") << repeated(family, 500) << repeated(family, 500);
    QTest::newRow("501 emoji sequences") << repeated(family, 501) << repeated(family, 500);
    QTest::newRow("500 flags and more") << repeated(flag, 500) + "x" << repeated(flag, 500);
    // 499 letters plus e and its mark are 501 UTF-16 units but 500 characters, so only the b goes.
    QTest::newRow("combining mark kept with its letter")
        << QString(499, 'a') + accented + "b" << QString(499, 'a') + accented;
    // 501 pairs are 1002 units; the cut keeps 1000 and must not split a pair.
    QTest::newRow("CR LF is one character") << repeated("\r\n", 501) << repeated("\r\n", 500);
}

void TestSocketFrames::typingPreviewIsCut()
{
    QFETCH(QString, draft);
    QFETCH(QString, preview);
    const QStringList sent = sentBy([&draft](SocketClient& c) { c.sendTyping(QStringLiteral("c1"), draft); });
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(sent[0].toUtf8()).object().value("preview").toString(), preview);
}

void TestSocketFrames::unwritableFrameIsDropped()
{
    // Half a surrogate pair has no valid UTF-8 form. The x before it shows that the whole frame is
    // dropped, not sent with the readable part alone.
    const QString loneSurrogate(1, QChar(0xD800));
    const QStringList sent = sentBy(
        [&loneSurrogate](SocketClient& c) { c.sendTyping(QStringLiteral("c1"), "x" + loneSurrogate); });
    QVERIFY(sent.isEmpty());
}

QTEST_GUILESS_MAIN(TestSocketFrames)
#include "tst_socket_frames.moc"
