/*
 * Checks how the raw bytes of a JSON information file turn into a base URL and an ephemeral flag.
 * The tables pass the bytes straight to AppConfig, with a `present` column that tells a missing
 * file from one with unusable content. One further test reads the file the build wrote and
 * compares it with the configured value, so the writing side and the reading side are held to the
 * same format.
 */
#include "app/AppConfig.h"

#include <QFile>
#include <QTest>

// The base URL from the information file's raw text, with the fallback for every unusable value.
class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void fallbackIsAbsoluteHttps();
    void resolve_data();
    void resolve();
    void buildWritesTheInformationFile();
    void ephemeralOnlyWhenTrue_data();
    void ephemeralOnlyWhenTrue();
};

void TestAppConfig::fallbackIsAbsoluteHttps()
{
    // The other tests accept the fallback as the answer to bad input, so it has to be a usable
    // address itself.
    QCOMPARE(AppConfig::fallback().scheme(), QStringLiteral("https"));
    QVERIFY(!AppConfig::fallback().host().isEmpty());
}

void TestAppConfig::resolve_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected"); // empty: the fallback

    QTest::newRow("no file") << false << QByteArray() << QString();
    QTest::newRow("not JSON") << true << QByteArray("APIBaseURL=https://x.example") << QString();
    QTest::newRow("no key") << true << QByteArray(R"({"Other":"https://x.example"})") << QString();
    QTest::newRow("number") << true << QByteArray(R"({"APIBaseURL":8080})") << QString();
    QTest::newRow("null") << true << QByteArray(R"({"APIBaseURL":null})") << QString();
    QTest::newRow("empty") << true << QByteArray(R"({"APIBaseURL":""})") << QString();
    // The raw string needs its own delimiter x: the text contains a closing bracket followed by a
    // quote, which would end a plain raw string early.
    QTest::newRow("unexpanded") << true << QByteArray(R"x({"APIBaseURL":"$(API_BASE_URL)"})x") << QString();
    QTest::newRow("ftp") << true << QByteArray(R"({"APIBaseURL":"ftp://files.example"})") << QString();
    QTest::newRow("mailto") << true << QByteArray(R"({"APIBaseURL":"mailto:ops@example.com"})") << QString();
    // QUrl turns a scheme into lower case while parsing, so this row and the next hold only if the
    // text is judged as written.
    QTest::newRow("capital scheme") << true << QByteArray(R"({"APIBaseURL":"HTTPS://chat.example"})")
                                    << QString();
    QTest::newRow("mixed-case scheme")
        << true << QByteArray(R"({"APIBaseURL":"Http://chat.example"})") << QString();
    QTest::newRow("no scheme") << true << QByteArray(R"({"APIBaseURL":"chat.example/v1"})") << QString();
    // Blanks around the address are not trimmed: one on either side makes the value unusable.
    QTest::newRow("leading space") << true << QByteArray(R"({"APIBaseURL":" https://chat.example"})")
                                   << QString();
    QTest::newRow("trailing space") << true << QByteArray(R"({"APIBaseURL":"https://chat.example "})")
                                    << QString();
    QTest::newRow("unparsable") << true << QByteArray(R"({"APIBaseURL":"http://[::1"})") << QString();
    QTest::newRow("no host") << true << QByteArray(R"({"APIBaseURL":"https://"})") << QString();
    // Parses with the scheme https, but "foo" is a path and the host is empty. A good scheme alone
    // is therefore not enough.
    QTest::newRow("opaque, no host") << true << QByteArray(R"({"APIBaseURL":"https:foo"})") << QString();
    QTest::newRow("https") << true << QByteArray(R"({"APIBaseURL":"https://chat.example"})")
                           << QStringLiteral("https://chat.example");
    // Plain http is accepted too, and the port, the path and its closing slash come back
    // unchanged.
    QTest::newRow("http with port and path")
        << true << QByteArray(R"({"APIBaseURL":"http://127.0.0.1:8080/api/"})")
        << QStringLiteral("http://127.0.0.1:8080/api/");
}

void TestAppConfig::resolve()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    // No value means that there was no file, which is a different input from a file with empty
    // content.
    const QUrl url = AppConfig::resolve(present ? std::optional(raw) : std::nullopt);
    if (expected.isEmpty())
        QCOMPARE(url, AppConfig::fallback());
    else
        QCOMPARE(url.toString(), expected);
}

void TestAppConfig::buildWritesTheInformationFile()
{
    // INFORMATION_FILE and CONFIGURED_BASE_URL must be defined as string literals when this is
    // compiled, because QStringLiteral takes nothing else.
    QFile file(QStringLiteral(INFORMATION_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QUrl url = AppConfig::resolve(file.readAll());
    const QString configured = QStringLiteral(CONFIGURED_BASE_URL);
    // A build configured without an address has to end at the fallback, just as unusable content
    // does.
    QCOMPARE(url, configured.isEmpty() ? AppConfig::fallback() : QUrl(configured));
}

void TestAppConfig::ephemeralOnlyWhenTrue_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("ephemeral");
    QTest::newRow("no file") << false << QByteArray() << false;
    QTest::newRow("no key") << true << QByteArray(R"({"APIBaseURL":"http://127.0.0.1:1"})") << false;
    QTest::newRow("true") << true << QByteArray(R"({"Ephemeral":true})") << true;
    QTest::newRow("false") << true << QByteArray(R"({"Ephemeral":false})") << false;
    // The flag has to be the JSON value true. The text "true" does not count, so a quoted value
    // leaves it off.
    QTest::newRow("a text is no flag") << true << QByteArray(R"({"Ephemeral":"true"})") << false;
}

void TestAppConfig::ephemeralOnlyWhenTrue()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, raw);
    QFETCH(bool, ephemeral);
    QCOMPARE(AppConfig::isEphemeral(present ? std::optional(raw) : std::nullopt), ephemeral);
}

// Runs without an application object, which these functions must therefore do without.
QTEST_APPLESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
