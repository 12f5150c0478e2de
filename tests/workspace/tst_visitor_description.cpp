/*
 * Checks the texts and lists that describe a visitor: browser and system, page labels, links,
 * place and network lines, custom data, current page, device rows, page journey and conversation
 * history. Small builders make a Conversation around a given VisitorMeta, and the functions under
 * test turn it into plain values that are compared directly. Much of the work lies in telling
 * absent from empty: optional members stand for what the visitor did not send, and many rows pin
 * down what happens to a value that is present but empty. Rows with accents and right-to-left text
 * fix how parts are compared and joined.
 */
#include "workspace/UserAgentInfo.h"
#include "workspace/VisitorDescription.h"

#include <QTest>

using namespace VisitorDescription;

namespace {

// Names both Chrome and Safari, so Chrome must be recognised first. The Edge and Opera rows append
// their own token to this same text.
const QString chromeMac = QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 "
                                         "(KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36");

// Only a null pointer becomes an absent value; "" stays present and empty, a difference several
// tests rely on.
std::optional<QString> text(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

// The visitor gets an e-mail address but no name, which the visitorName check below uses to show
// what stands in for a missing name.
Conversation withMeta(VisitorMeta meta, const char* id = "c1")
{
    Conversation c;
    c.id = QString::fromLatin1(id);
    c.visitor.email = QStringLiteral("v@example.com");
    c.visitor.meta = std::move(meta);
    return c;
}

VisitorPage page(const char* url, const char* title = nullptr)
{
    return VisitorPage{.url = text(url), .title = text(title)};
}

// Oldest first and counted from 1, so numberedPages(9) runs from p1 to p9 and p9 is the latest
// visit.
QList<VisitorPage> numberedPages(int n)
{
    QList<VisitorPage> pages;
    for (int i = 1; i <= n; ++i)
        pages.append(page(QStringLiteral("https://shop.example/p%1").arg(i).toUtf8().constData()));
    return pages;
}

} // namespace

class TestVisitorDescription : public QObject {
    Q_OBJECT

private slots:
    void describe_data()
    {
        QTest::addColumn<QString>("userAgent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chrome on mac") << chromeMac << "Chrome on macOS";
        // The text still holds Chrome/ and Safari/, so the Edge token has to win over both.
        QTest::newRow("edge beside chrome")
            << chromeMac + QStringLiteral(" Edg/124.0.2478.51") << "Edge on macOS";
        QTest::newRow("opera beside chrome")
            << chromeMac + QStringLiteral(" OPR/109.0.0.0") << "Opera on macOS";
        // Older Edge writes Edge/ where the newer one writes Edg/; both spellings must be known.
        QTest::newRow("legacy edge on windows")
            << "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/70.0.3538.102 Safari/537.36 Edge/18.19045"
            << "Edge on Windows";
        QTest::newRow("firefox on linux")
            << "Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0"
            << "Firefox on Linux";
        // The text holds both iPad and Macintosh, and the iPad has to win, or the system would
        // come out as macOS.
        QTest::newRow("safari on ipad claiming macintosh")
            << "Mozilla/5.0 (iPad; CPU OS 17_4 like Macintosh) AppleWebKit/605.1.15 (KHTML, like Gecko) "
               "Version/17.4 Mobile/15E148 Safari/604.1"
            << "Safari on iOS";
        // On iOS the browsers use other tokens: CriOS, FxiOS and EdgiOS in place of Chrome,
        // Firefox and Edg. Each text also holds Safari/, which would give Safari if it were tested
        // first.
        QTest::newRow("chrome on iphone")
            << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
               "Gecko) CriOS/124.0.6367.88 Mobile/15E148 Safari/604.1"
            << "Chrome on iOS";
        QTest::newRow("firefox on iphone")
            << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
               "Gecko) FxiOS/125.0 Mobile/15E148 Safari/605.1.15"
            << "Firefox on iOS";
        QTest::newRow("edge on iphone")
            << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
               "Gecko) Version/17.0 EdgiOS/124.2478.50 Mobile/15E148 Safari/605.1.15"
            << "Edge on iOS";
        // Android texts also say Linux, so Android must be tested before it.
        QTest::newRow("chrome on android, also linux")
            << "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/124.0.6367.82 Mobile Safari/537.36"
            << "Chrome on Android";
        // A made-up text that fixes the order of the system tests: Windows comes before Android.
        QTest::newRow("windows wins over android") << "Windows Android Chrome/1"
                                                   << "Chrome on Windows";
        QTest::newRow("old opera presto") << "Opera/9.80 (Windows NT 6.1) Presto/2.12.388 Version/12.18"
                                          << "Opera on Windows";
        // An unknown browser is still named as such when the system is known; in the next row the
        // system is unknown and the "on ..." part is left out altogether.
        QTest::newRow("system without browser") << "SomeBot (Windows NT 10.0)"
                                                << "Unknown browser on Windows";
        QTest::newRow("nothing known") << "curl/8.5.0"
                                       << "Unknown browser";
        QTest::newRow("empty") << ""
                               << "Unknown browser";
        QTest::newRow("tokens are case-sensitive") << "chrome/1 safari/1 windows iphone"
                                                   << "Unknown browser";
    }

    void describe()
    {
        QFETCH(QString, userAgent);
        QFETCH(QString, expected);
        QCOMPARE(UserAgentInfo::describe(userAgent), expected);
    }

    void pageLabel_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // A null QString stands for an absent member.
        QTest::newRow("title wins") << "https://a.example/x"
                                    << "Pricing"
                                    << "Pricing";
        // Only an empty title is passed over. A single space is not empty, so it wins over the
        // address.
        QTest::newRow("title is not trimmed") << "https://a.example/x"
                                              << " "
                                              << " ";
        QTest::newRow("empty title falls through") << "https://a.example/docs"
                                                   << ""
                                                   << "/docs";
        // A path of just "/" says nothing about the page, so the host is shown, as when there is
        // no path at all.
        QTest::newRow("root path gives host") << "https://shop.example/" << QString() << "shop.example";
        QTest::newRow("no path gives host") << "https://shop.example" << QString() << "shop.example";
        // The path is /orders/42/ once query and fragment are gone, then the trailing slash is cut
        // to give /orders/42.
        QTest::newRow("path without query, fragment, trailing slash")
            << "https://shop.example/orders/42/?tab=items#top" << QString() << "/orders/42";
        // %C3%A9 are the two UTF-8 bytes of é and %20 is a space.
        QTest::newRow("path percent-decoded")
            << "https://shop.example/caf%C3%A9%20menu" << QString() << "/café menu";
        QTest::newRow("host without user or port")
            << "https://ann@shop.example:8080/" << QString() << "shop.example";
        QTest::newRow("relative reference") << "/help/faq?x=1" << QString() << "/help/faq";
        // With neither path nor host to show, the address itself is the label. The next row does
        // the same for text that is not a valid URL.
        QTest::newRow("no path, no host") << "mailto:" << QString() << "mailto:";
        QTest::newRow("does not parse")
            << "http://exa mple.com/%zz" << QString() << "http://exa mple.com/%zz";
        QTest::newRow("empty url") << "" << QString() << "Untitled page";
        QTest::newRow("absent url and title") << QString() << QString() << "Untitled page";
    }

    void pageLabel()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        VisitorPage p;
        // Null and empty differ here: QString() leaves the member absent, while "" sets it to an
        // empty text.
        if (!url.isNull())
            p.url = url;
        if (!title.isNull())
            p.title = title;
        // Qualified because inside this class the plain name would find the test slot and not the
        // function under test. The same goes for placeLine, networkLine and journey.
        QCOMPARE(VisitorDescription::pageLabel(p), expected);
    }

    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("asWebURL"); // empty: not a link
        QTest::addColumn<QString>("asPageURL");
        QTest::newRow("https") << "https://a.example/x?y=1"
                               << "https://a.example/x?y=1"
                               << "https://a.example/x?y=1";
        // webURL trims the text and gives the scheme in lower case, while pageURL refuses the same
        // text as it stands.
        QTest::newRow("spaces around, capital scheme") << "  HTTPS://a.example/x \n"
                                                       << "https://a.example/x"
                                                       << "";
        QTest::newRow("no scheme") << "a.example/x"
                                   << ""
                                   << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << ""
                                    << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << ""
                              << "";
        QTest::newRow("custom scheme") << "tellwick://conversation/x"
                                       << ""
                                       << "";
        // The scheme alone is not enough: this address has a path but no host, so both functions
        // refuse it.
        QTest::newRow("http without host") << "http:/just/a/path"
                                           << ""
                                           << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void links()
    {
        QFETCH(QString, text);
        QFETCH(QString, asWebURL);
        QFETCH(QString, asPageURL);
        const std::optional<QUrl> web = webURL(text);
        // A refused text gives a null QString, which compares equal to the empty one in the table.
        QCOMPARE(web ? web->toString() : QString(), asWebURL);
        const std::optional<QUrl> pageLink = pageURL(text);
        QCOMPARE(pageLink ? pageLink->toString() : QString(), asPageURL);
    }

    void placeLine_data()
    {
        QTest::addColumn<QStringList>("parts"); // city, region, country, code; "~" for absent
        QTest::addColumn<QString>("place");
        QTest::newRow("all parts") << QStringList{"Leeds", "England", "United Kingdom", "gb"}
                                   << "Leeds, England, United Kingdom (GB)";
        // A part equal to the one before it is dropped, ignoring case, and the first spelling is
        // kept. The code is put in upper case within parentheses.
        QTest::newRow("city equals country but for case")
            << QStringList{"Singapore", "~", "SINGAPORE", "sg"} << "Singapore (SG)";
        // Only neighbours are compared, so the country stays although it repeats the city.
        QTest::newRow("equal but not adjacent stays")
            << QStringList{"Monaco", "Monte Carlo", "monaco", "MC"} << "Monaco, Monte Carlo, monaco (MC)";
        QTest::newRow("region equal to city dropped")
            << QStringList{"Berlin", "berlin", "Germany", "DE"} << "Berlin, Germany (DE)";
        // The empty region is skipped without becoming the part to compare with, so "paris" is
        // measured against "Paris" and dropped. An empty code adds no parentheses.
        QTest::newRow("empty part skipped, comparison with last kept")
            << QStringList{"Paris", "", "paris", ""} << "Paris";
        // With no place before it, the code stands alone without parentheses.
        QTest::newRow("only country code") << QStringList{"~", "~", "~", "de"} << "DE";
        // Upper-casing can lengthen the text: ß becomes SS.
        QTest::newRow("code upper-cased without locale")
            << QStringList{"~", "~", "~", "stra\u00dfe"} << "STRASSE";
        // Canonically equivalent: an accent precomposed in one part, combining in the next.
        QTest::newRow("region equal to city but for the accent's encoding")
            << QStringList{"Z\u00fcrich", "Zu\u0308rich", "Switzerland", "ch"} << "Z\u00fcrich, Switzerland (CH)";
        QTest::newRow("equal but for case and the accent's encoding")
            << QStringList{"M\u00fcnchen", "MU\u0308NCHEN", "~", "de"} << "M\u00fcnchen (DE)";
        // An acute and a grave accent are different letters, so ignoring the encoding must not
        // turn into ignoring accents.
        QTest::newRow("different accents stay")
            << QStringList{"Cr\u00e9teil", "Cre\u0300teil", "~", ""} << "Cr\u00e9teil, Cre\u0300teil";
        // A right-to-left city turns itself only, never the parts after it.
        QTest::newRow("override isolated") << QStringList{"\u202Eab", "~", "Germany", "de"}
                                           << "\u2068\u202Eab\u2069, Germany (DE)";
        QTest::newRow("every field empty") << QStringList{"", "", "", ""} << "";
        QTest::newRow("nothing present") << QStringList{"~", "~", "~", "~"} << "";
    }

    void placeLine()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, place);
        // Turns "~" into an absent member and passes "" on as a present, empty one, so that both
        // cases go through placeLine.
        const auto part = [&](int i) {
            return parts[i] == QLatin1String("~") ? std::nullopt : std::optional<QString>(parts[i]);
        };
        const VisitorGeo geo{.city = part(0), .region = part(1), .country = part(2), .countryCode = part(3)};
        QCOMPARE(VisitorDescription::placeLine(geo), place);
    }

    // Here the location as a whole is missing, not just its members; each line then comes out
    // empty.
    void absentLocation()
    {
        QCOMPARE(VisitorDescription::placeLine(std::nullopt), QString());
        QCOMPARE(VisitorDescription::networkLine(std::nullopt), QString());
        QCOMPARE(ipLine(std::nullopt), QString());
    }

    void networkLine_data()
    {
        QTest::addColumn<QString>("timezone");
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "Europe/Berlin"
                              << "Example Telecom"
                              << "Europe/Berlin \u00B7 Example Telecom";
        // An empty part takes its separator with it, so no stray dot is left at the start.
        QTest::newRow("empty time zone") << ""
                                         << "Example Telecom"
                                         << "Example Telecom";
        QTest::newRow("absent org") << "Asia/Tokyo" << QString() << "Asia/Tokyo";
        // Only the right-to-left part is wrapped in isolates; the time zone stays bare.
        QTest::newRow("right-to-left org isolated") << "Asia/Dubai"
                                                    << "\u0634\u0631\u0643\u0629"
                                                    << "Asia/Dubai \u00B7 \u2068\u0634\u0631\u0643\u0629\u2069";
        // Unlike placeLine, this line does not drop a part that repeats the one before.
        QTest::newRow("equal parts both kept") << "X"
                                               << "X"
                                               << "X \u00B7 X";
    }

    void networkLine()
    {
        QFETCH(QString, timezone);
        QFETCH(QString, org);
        QFETCH(QString, expected);
        VisitorGeo geo;
        // The time zone is set even when empty, while a null org stays absent, so the table covers
        // both kinds of missing part.
        geo.timezone = timezone;
        if (!org.isNull())
            geo.org = org;
        QCOMPARE(VisitorDescription::networkLine(geo), expected);
    }

    void customDataKeepsOrderAndDropsEmptyValues()
    {
        VisitorMeta meta;
        // Pairs are dropped for an empty value, not for an empty key. The order is that of the
        // input: sorted by key, the pair with the empty key would come before "plan".
        meta.data = OrderedStringMap{{{"zeta", ""}, {"plan", "Plus"}, {"alpha", ""}, {"", "no key"}}};
        const QList<OrderedStringMap::Pair> pairs = customData(withMeta(meta));
        QCOMPARE(pairs, (QList<OrderedStringMap::Pair>{{"plan", "Plus"}, {"", "no key"}}));
        QVERIFY(customData(withMeta(VisitorMeta{})).isEmpty());
        QVERIFY(customData(std::nullopt).isEmpty());
    }

    void currentPageTakesTheLatestVisitOfTheUrl()
    {
        VisitorMeta meta;
        meta.url = QStringLiteral("https://a.example/x");
        // Visits are listed oldest first, and the address x occurs twice, with a title only on the
        // earlier visit.
        meta.pages = QList<VisitorPage>{page("https://a.example/x", "Old title"),
                                        page("https://a.example/y", "Y"), page("https://a.example/x")};
        std::optional<VisitorPage> current = currentPage(withMeta(meta));
        QVERIFY(current);
        QCOMPARE(current->url, meta.url);
        QVERIFY(!current->title); // the later visit has none, the earlier title is not used
        QVERIFY(!current->at);

        // With the untitled visit gone, the first entry is the latest visit to x and its title is
        // used.
        meta.pages->removeLast();
        current = currentPage(withMeta(meta));
        QCOMPARE(current->title, std::optional<QString>(QStringLiteral("Old title")));

        // An equivalent address is the same page, whichever way its accent is encoded.
        meta.pages->append(page("https://a.example/caf\u00e9", "Caf\u00e9"));
        meta.url = QStringLiteral("https://a.example/cafe\u0301");
        current = currentPage(withMeta(meta));
        // The address returned is spelled as in meta.url, with the combining accent, while the
        // title comes from the matching visit.
        QCOMPARE(current->url, meta.url);
        QCOMPARE(current->title, std::optional<QString>(QStringLiteral("Caf\u00e9")));

        // No visit matches, yet a page is still returned: it carries the address and no title.
        meta.url = QStringLiteral("https://a.example/elsewhere");
        current = currentPage(withMeta(meta));
        QCOMPARE(current->url, meta.url);
        QVERIFY(!current->title);

        // Without an address there is no current page, even though the list of visits is not
        // empty.
        meta.url = QString();
        QVERIFY(!currentPage(withMeta(meta)));
        QVERIFY(!currentPage(std::nullopt));
    }

    void deviceRowsInOrderWhenNonEmpty()
    {
        VisitorMeta meta;
        meta.userAgent = chromeMac;
        // The empty language gives no row, while the referrer of one space does, since values are
        // not trimmed before the test for empty.
        meta.language = QString();
        meta.screen = QStringLiteral("1512x982");
        meta.referrer = QStringLiteral(" ");
        QCOMPARE(
            deviceRows(withMeta(meta)),
            (QList<DeviceRow>{{"Browser", "Chrome on macOS"}, {"Screen", "1512x982"}, {"Referrer", " "}}));
        QVERIFY(deviceRows(withMeta(VisitorMeta{})).isEmpty());
        QVERIFY(deviceRows(std::nullopt).isEmpty());
    }

    void journey_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("toggle"); // empty: no toggle
        QTest::newRow("none") << 0 << false << 0 << "";
        // Eight is the most shown when collapsed. The ninth page brings the toggle, and its label
        // gives the total, not the number hidden.
        QTest::newRow("eight, all shown") << 8 << false << 8 << "";
        QTest::newRow("nine, one hidden") << 9 << false << 8 << "Show all 9";
        QTest::newRow("nine expanded") << 9 << true << 9 << "Show less";
        QTest::newRow("ten") << 10 << false << 8 << "Show all 10";
        // With three pages nothing can be hidden, so the flag has no effect and "Show less" is not
        // offered.
        QTest::newRow("expanded flag without toggle") << 3 << true << 3 << "";
    }

    void journey()
    {
        QFETCH(int, pages);
        QFETCH(bool, showAll);
        QFETCH(int, shown);
        QFETCH(QString, toggle);
        VisitorMeta meta;
        meta.pages = numberedPages(pages);
        const Journey j = VisitorDescription::journey(withMeta(meta), showAll);
        // The total counts all visits, also those that are hidden.
        QCOMPARE(j.total, pages);
        QCOMPARE(j.shown.size(), shown);
        QCOMPARE(j.toggleLabel.value_or(QString()), toggle);
        // With nine pages collapsed, shown[0] is p9 and shown[7] is p2; the oldest, p1, is the one
        // left out.
        for (int i = 0; i < shown; ++i) // latest first
            QCOMPARE(j.shown[i].url, meta.pages->at(pages - 1 - i).url);
    }

    // Two visits to the same address stay two entries: the journey is a record of visits, not a
    // set of pages.
    void journeyKeepsRepeatedVisits()
    {
        VisitorMeta meta;
        meta.pages = QList<VisitorPage>{page("https://a.example/x"), page("https://a.example/x")};
        QCOMPARE(VisitorDescription::journey(withMeta(meta), false).shown.size(), 2);
        QCOMPARE(VisitorDescription::journey(std::nullopt, true).total, 0);
    }

    void historyFilterRemovesOnlyTheOpenConversation()
    {
        // The open conversation is in the list twice, so a filter that stopped at the first match
        // would fail. The others keep their order.
        const QList<Conversation> list{withMeta({}, "open"), withMeta({}, "a"), withMeta({}, "open"),
                                       withMeta({}, "b")};
        QList<QString> ids;
        for (const Conversation& c : historyFilter(list, QStringLiteral("open")))
            ids.append(c.id);
        QCOMPARE(ids, (QList<QString>{"a", "b"}));
        QVERIFY(historyFilter({withMeta({}, "open")}, QStringLiteral("open")).isEmpty());
    }

    void conversationLookupAndName()
    {
        Conversation first = withMeta({}, "x");
        first.visitor.name = QStringLiteral("First");
        // Has the same id as the first but no name, so the name found tells which of the two was
        // returned: the first match.
        Conversation second = withMeta({}, "x");
        QCOMPARE(conversation({withMeta({}, "a"), first, second}, QStringLiteral("x"))->visitor.name,
                 "First");
        QVERIFY(!conversation({first}, QStringLiteral("y")));
        // The visitor has an e-mail address, but the fallback is the fixed word and not that
        // address.
        QCOMPARE(visitorName(second.visitor), QStringLiteral("Visitor"));
        QCOMPARE(visitorName(first.visitor), QStringLiteral("First"));
    }

    void historyDateAndStatus()
    {
        Conversation c;
        // With neither a creation time nor a last message there is no date to show.
        QVERIFY(!historyDate(c));
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        // Noon UTC falls on the same calendar day in zones less than twelve hours away, so the
        // expected day does not hang on the local zone there.
        c.createdAt = QDateTime(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
        QCOMPARE(historyDate(c, english), QStringLiteral("9 Mar 2024"));
        // The last message takes precedence over the creation time, which is still set to 9 March.
        c.lastMessageAt = QDateTime(QDate(2024, 4, 20), QTime(12, 0), Qt::UTC);
        QCOMPARE(historyDate(c, english), QStringLiteral("20 Apr 2024"));
        QCOMPARE(statusText(ConversationStatus::Open), QStringLiteral("Open"));
        QCOMPARE(statusText(ConversationStatus::Closed), QStringLiteral("Closed"));
    }
};

// No widget or window is used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestVisitorDescription)
#include "tst_visitor_description.moc"
