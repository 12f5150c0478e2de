/*
 * Checks which links yield a conversation id and what opening one does to a session. The table
 * covers the parser alone, with an empty expected text meaning that the link is refused. The last
 * test goes through DeepLink::open() on a session that was never signed in and reads the selection
 * back.
 */
#include "app/DeepLink.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Links from outside: only tellwick://conversation/<id> with a plausible id selects anything.
class TestDeepLink : public QObject {
    Q_OBJECT
private slots:
    void conversationId_data();
    void conversationId();
    void openSelectsEvenWhenSignedOut();
};

void TestDeepLink::conversationId_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected"); // empty: ignored

    QTest::newRow("id") << "tellwick://conversation/abc123"
                        << "abc123";
    // The path may have several segments: of "abc/def" the last one, "def", is the id.
    QTest::newRow("further segment: the last one") << "tellwick://conversation/abc/def"
                                                   << "def";
    QTest::newRow("trailing slashes") << "tellwick://conversation/abc//"
                                      << "abc";
    QTest::newRow("query and fragment ignored") << "tellwick://conversation/abc?x=1#y"
                                                << "abc";
    QTest::newRow("port and user ignored") << "tellwick://me@conversation:99/abc"
                                           << "abc";
    QTest::newRow("percent-decoded") << "tellwick://conversation/a%20b"
                                     << "a b";
    QTest::newRow("unicode") << "tellwick://conversation/caf%C3%A9-%F0%9F%98%80"
                             << QString::fromUtf8("café-😀");
    // The limit is 128 characters inclusive: this row passes and the next, one character longer,
    // is refused.
    QTest::newRow("128 characters") << "tellwick://conversation/" + QString(128, u'x') << QString(128, u'x');
    QTest::newRow("129 characters") << "tellwick://conversation/" + QString(129, u'x') << "";
    // QUrl would turn the scheme into lower case, so refusing it means looking at the link's text
    // as given. The capital host below is the same case.
    QTest::newRow("capital scheme") << "TELLWICK://conversation/abc"
                                    << "";
    QTest::newRow("other scheme") << "https://conversation/abc"
                                  << "";
    QTest::newRow("capital host") << "tellwick://Conversation/abc"
                                  << "";
    QTest::newRow("other host") << "tellwick://conversations/abc"
                                << "";
    // With a single slash there is no host: "conversation" is then the first part of the path.
    QTest::newRow("no host") << "tellwick:/conversation/abc"
                             << "";
    QTest::newRow("no path") << "tellwick://conversation"
                             << "";
    QTest::newRow("root path") << "tellwick://conversation/"
                               << "";
    // The encoded slash is treated like a real one at the end, so "abc%2F" gives "abc" and the id
    // has no slash in it.
    QTest::newRow("encoded slash at the end") << "tellwick://conversation/abc%2F"
                                              << "abc";
    // The check applies to the decoded text: %0A looks harmless as written, but becomes a line
    // break.
    QTest::newRow("control character") << "tellwick://conversation/a%0Ab"
                                       << "";
    QTest::newRow("a file argument") << "/home/agent/notes.txt"
                                     << "";
}

void TestDeepLink::conversationId()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    const std::optional<QString> id = DeepLink::conversationId(link);
    if (expected.isEmpty())
        QVERIFY2(!id, qPrintable(id.value_or(QString())));
    else
        QCOMPARE(id.value_or(QStringLiteral("<none>")), expected);
}

void TestDeepLink::openSelectsEvenWhenSignedOut()
{
    QTemporaryDir dir;
    QSettings defaults(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;
    // Declared last, so it is destroyed before the settings, the token store and the network
    // manager it was given.
    Session session(&defaults, &tokens, &network, SessionTimings{},
                    QUrl(QStringLiteral("http://127.0.0.1:9")));
    // The token store is empty, so nobody is signed in, and still the id is selected.
    DeepLink::open(session, QStringLiteral("tellwick://conversation/Conversation"));
    QCOMPARE(session.selectedConversationId(), std::optional(QStringLiteral("Conversation")));
    // A refused link must leave the earlier selection alone and not clear it.
    DeepLink::open(session, QStringLiteral("tellwick://elsewhere/other"));
    QCOMPARE(session.selectedConversationId(), std::optional(QStringLiteral("Conversation")));
}

// Creates a QCoreApplication for the session's network manager, but needs no display.
QTEST_GUILESS_MAIN(TestDeepLink)
#include "tst_deep_link.moc"
