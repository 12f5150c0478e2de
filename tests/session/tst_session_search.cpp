/*
 * Follows a search from the typed text to the hits: trimming, the threshold of two characters, the
 * debounce, and what becomes of answers that come too late. A new text that is long enough raises
 * isSearching at once, the request follows after the debounce, and the flag falls when the search
 * is over. The tests therefore wait for the flag and then compare the queries that the server
 * recorded. Where an answer has to be overtaken, the test first waits until its request has
 * reached the server.
 */
#include "SessionHarness.h"
#include "session/SessionText.h"

#include <QSignalSpy>

class TestSessionSearch : public QObject {
    Q_OBJECT

private slots:
    void characters_data();
    void characters();
    void threshold_data();
    void threshold();
    void debounceSendsTheLastTextOnce();
    void typingInQuickStepsSendsOneRequest();
    void equalTextInAnotherFormIsNoChange();
    void trailingSpaceSearchesAgainKeepingHits();
    void answerToAnOlderTextIsDropped();
    void clearWhileRequestingDropsTheAnswer();
    void failureEmptiesHitsAndShowsBanner();
};

namespace {

const QString searchPath = QStringLiteral("/v1/agent/search");

// A request without a q value yields an empty string instead of being skipped, so it still upsets
// a comparison with the expected queries.
QList<QString> queriesSent(const SessionHarness& f)
{
    QList<QString> queries;
    for (const RecordedRequest& r : f.requestsTo(searchPath))
        queries.append(r.queryValue(QStringLiteral("q")).value_or(QString()));
    return queries;
}

// The hit has an id and a name of its own, so a late answer that was wrongly taken over shows in
// the results.
ScriptedReply slowHits(int delayMs)
{
    ScriptedReply reply;
    reply.body = R"({"results":[{"conversation":{"_id":"slow","productId":"prod-a",)"
                 R"("visitor":{"name":"Slow","email":""},"status":"open"},"snippet":"slow"}]})";
    reply.delayMs = delayMs;
    // Only the first search gets this reply; the one after it is answered normally.
    reply.times = 1;
    return reply;
}

} // namespace

void TestSessionSearch::characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("letters") << QStringLiteral("ab") << qsizetype(2);
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << qsizetype(1);
    // Three emoji joined by two U+200D take eight UTF-16 units, which is what QString::size()
    // would count, yet they read as one character.
    QTest::newRow("family") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << qsizetype(1);
    QTest::newRow("combining mark") << QStringLiteral("e\u0301") << qsizetype(1);
    // The two regional indicators pair up into one flag, and the x makes two.
    QTest::newRow("flag and letter") << QStringLiteral("\U0001F1E9\U0001F1EAx") << qsizetype(2);
}

void TestSessionSearch::characters()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QCOMPARE(graphemeCount(text), count);
}

void TestSessionSearch::threshold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("query");

    // No value stands for a text too short to search for; otherwise the value is the exact query
    // expected in the request.
    const std::optional<QString> none;
    QTest::newRow("one letter") << QStringLiteral("a") << none;
    QTest::newRow("one letter padded") << QStringLiteral("  a\n") << none;
    QTest::newRow("white space only") << QStringLiteral(" \t\n\r\u00a0\u2028 ") << none;
    // Two code points but one character, so it stays below the threshold.
    QTest::newRow("letter with combining mark") << QStringLiteral("e\u0301") << none;
    QTest::newRow("emoji sequence") << QStringLiteral("\U0001F469\u200D\U0001F4BB") << none;
    QTest::newRow("two letters trimmed") << QStringLiteral("  ab \n") << std::optional(QStringLiteral("ab"));
    // Trimming goes beyond ASCII: an ideographic space and a next-line character in front, a
    // paragraph separator and a vertical tab behind.
    QTest::newRow("unicode spaces and separators trimmed")
        << QStringLiteral("\u3000\u0085ab\u2029\u000b") << std::optional(QStringLiteral("ab"));
    QTest::newRow("inner space kept") << QStringLiteral(" a b ") << std::optional(QStringLiteral("a b"));
    QTest::newRow("two clusters") << QStringLiteral("e\u0301e\u0301")
                                  << std::optional(QStringLiteral("e\u0301e\u0301"));
}

void TestSessionSearch::threshold()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, query);
    SessionHarness f;
    auto session = f.signedIn();

    session->setSearchText(text);

    // Read before the event loop turns again, so the flag has to follow from the text itself and
    // not from the request.
    QCOMPARE(session->isSearching(), query.has_value());
    // Started after the text was set, so a debounce which that text began is over when this ends.
    const Outlast pastDebounce(f.timings.searchDebounce);
    if (query) {
        QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
        QCOMPARE(queriesSent(f), QList<QString>{*query});
        QCOMPARE(f.requestsTo(searchPath).first().queryValue(QStringLiteral("limit")), QStringLiteral("30"));
    } else {
        QVERIFY(pastDebounce.wait());
        QVERIFY(f.requestsTo(searchPath).isEmpty());
        // The recorded requests alone could overlook one that is still on its way.
        QCOMPARE(f.underWay(searchPath), 0);
        QVERIFY(session->searchResults().isEmpty());
    }
    QVERIFY(!session->banner());
}

void TestSessionSearch::debounceSendsTheLastTextOnce()
{
    SessionHarness f;
    auto session = f.signedIn();
    QSignalSpy texts(session.get(), &Session::searchTextChanged);

    // The second "Car" equals the text already held, hence three change signals from four calls.
    for (const char* typed : {"C", "Ca", "Car", "Car"})
        session->setSearchText(QString::fromLatin1(typed));

    QCOMPARE(texts.size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    QCOMPARE(queriesSent(f), QList<QString>{"Car"});
    QVERIFY(!session->searchResults().isEmpty());
    QCOMPARE(session->searchResults().first().conversation.visitor.name, QStringLiteral("Carla Diaz"));
}

// Each keystroke gets its turn of the event loop, as in the window.
void TestSessionSearch::typingInQuickStepsSendsOneRequest()
{
    SessionHarness f;
    auto session = f.signedIn();
    for (const char* typed : {"C", "Ca", "Car", "Carl"}) {
        session->setSearchText(QString::fromLatin1(typed));
        // A quarter of the debounce is too short a pause for a request, so each step has to
        // restart the wait and only "Carl" goes out.
        QTest::qWait(int(f.timings.searchDebounce.count() / 4));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    QCOMPARE(queriesSent(f), QList<QString>{"Carl"});
}

// The records' equality holds here too: the same text in another Unicode form changes nothing.
void TestSessionSearch::equalTextInAnotherFormIsNoChange()
{
    SessionHarness f;
    auto session = f.signedIn();
    session->setSearchText(QStringLiteral("caf\u00e9"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    // Attached after the first search, so it counts only what the second form of the text causes.
    QSignalSpy texts(session.get(), &Session::searchTextChanged);

    session->setSearchText(QStringLiteral("cafe\u0301"));
    QVERIFY(!session->isSearching());
    const Outlast pastDebounce(f.timings.searchDebounce);
    QVERIFY(pastDebounce.wait());
    // The first text has é as one code point, the second as e plus U+0301. QString's own
    // comparison would call them different and a second search would start.
    QCOMPARE(texts.size(), 0);
    QCOMPARE(f.requestsTo(searchPath).size(), 1);
    QCOMPARE(f.underWay(searchPath), 0);
}

void TestSessionSearch::trailingSpaceSearchesAgainKeepingHits()
{
    SessionHarness f;
    auto session = f.signedIn();
    session->setSearchText(QStringLiteral("Carla"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    const QList<SearchResult> hits = session->searchResults();
    QVERIFY(!hits.isEmpty());

    session->setSearchText(QStringLiteral("Carla "));
    QVERIFY(session->isSearching());
    // The trimmed query is the same but the text is not, so a search starts. The old hits stay up
    // until its answer comes instead of vanishing for a moment.
    QCOMPARE(session->searchResults(), hits);

    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    QCOMPARE(queriesSent(f), (QList<QString>{"Carla", "Carla"}));
    QCOMPARE(session->searchResults(), hits);
}

void TestSessionSearch::answerToAnOlderTextIsDropped()
{
    SessionHarness f;
    auto session = f.signedIn();
    f.server.script("GET", searchPath, slowHits(1500));
    session->setSearchText(QStringLiteral("slow"));
    // The request has to be out before the text changes. Otherwise the new text would only restart
    // the debounce, and there would be no older answer to drop.
    QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(searchPath).size(), 1, 20000);
    QSignalSpy banners(session.get(), &Session::bannerChanged);
    // The flag is already up here and stays up through the new text, so the one change expected is
    // its fall when the newer search ends.
    QSignalSpy searching(session.get(), &Session::isSearchingChanged);

    session->setSearchText(QStringLiteral("Carla"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    const QList<SearchResult> hits = session->searchResults();
    QVERIFY(!hits.isEmpty());

    QVERIFY(f.answered()); // the older text's slow answer too
    QCOMPARE(session->searchResults(), hits);
    // The older task wrote nothing: no flag change of its own, no banner for its dropped request.
    QCOMPARE(searching.size(), 1);
    QCOMPARE(banners.size(), 0);
}

void TestSessionSearch::clearWhileRequestingDropsTheAnswer()
{
    SessionHarness f;
    auto session = f.signedIn();
    f.server.script("GET", searchPath, slowHits(1000));
    session->setSearchText(QStringLiteral("slow"));
    QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(searchPath).size(), 1, 20000);
    QSignalSpy results(session.get(), &Session::searchResultsChanged);
    QSignalSpy banners(session.get(), &Session::bannerChanged);

    session->clearSearch();
    QCOMPARE(session->searchText(), QString());
    QVERIFY(!session->isSearching());

    // Waits out the delayed answer, so the checks below come after the moment at which it could
    // have been taken over.
    QVERIFY(f.answered());
    QVERIFY(session->searchResults().isEmpty());
    // The list was empty already; the count shows that it was not written again with late hits and
    // then emptied.
    QCOMPARE(results.size(), 0);
    QCOMPARE(banners.size(), 0);
}

void TestSessionSearch::failureEmptiesHitsAndShowsBanner()
{
    SessionHarness f;
    auto session = f.signedIn();
    session->setSearchText(QStringLiteral("Carla"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    // Hits have to be there first, or the empty list after the failure would prove nothing.
    QVERIFY(!session->searchResults().isEmpty());

    f.server.script("GET", searchPath, failing(500, QStringLiteral("search down")));
    session->setSearchText(QStringLiteral("Carl"));
    QTRY_VERIFY_WITH_TIMEOUT(!session->isSearching(), 20000);
    QVERIFY(session->searchResults().isEmpty());
    // The banner carries the server's own error text.
    QCOMPARE(session->banner(), QStringLiteral("search down"));
}

QTEST_GUILESS_MAIN(TestSessionSearch)
#include "tst_session_search.moc"
