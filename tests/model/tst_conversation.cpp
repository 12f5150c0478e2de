/*
 * Decodes conversation JSON into the model types, encodes it back, and checks what fails, what is
 * dropped and what survives. The conversation record is strict: one bad member fails the decode
 * and names its path. The visitor context inside it is lenient, so an unreadable member there is
 * left absent and the rest still reads. The helpers below build texts around one small valid
 * conversation, and the tests compare the decoded result with minimal() or a changed copy of it.
 * Later tests cover repeated members, writing, equality and hashing.
 */
#include "TestJson.h"

#include "model/Conversation.h"
#include "model/Envelopes.h"

#include <QTest>

namespace {

// A conversation with the given members added to its four required ones.
QByteArray conversation(const char* more = "", const char* visitorMore = "")
{
    // The visitor object is left open so that visitorMore lands inside it, while more lands after
    // its closing brace. Both pieces must bring their own leading comma:
    // conversation(",'rating':null") ends in 'email':''},'rating':null}.
    return json("{'_id':'c1','productId':'p1','status':'open','visitor':{'name':'','email':''") +
           json(visitorMore) + "}" + json(more) + "}";
}

// Status is not set here, so comparing this with a decoded 'open' conversation also relies on the
// default status being the open one.
Conversation minimal()
{
    return Conversation{.id = "c1", .productId = "p1", .visitor = Visitor{.name = "", .email = ""}};
}

// The visitor context read from a conversation whose meta is the given JSON object.
VisitorMeta metaOf(const QByteArray& meta)
{
    // The argument is inserted as it stands, and the two closing braces end the visitor and the
    // conversation.
    const QByteArray text =
        json("{'_id':'c1','productId':'p1','status':'open','visitor':{'name':'','email':'','meta':") + meta +
        "}}";
    // The argument has to be a JSON object. A null meta reads as absent and a list or text fails
    // the decode, so neither would leave a context to return.
    return APIJSON::decode<Conversation>(text).value().visitor.meta.value();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestConversation : public QObject {
    Q_OBJECT

private slots:
    // A row with an empty failurePath must decode to exactly minimal(), so it may hold just
    // members that count as absent. Other paths are dotted from the conversation down, as in
    // visitor.email.
    void readsTheStrictCore_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failurePath"); // empty: reads

        QTest::newRow("required members only") << conversation() << "";
        // The path uses the JSON key _id, not the C++ field name id.
        QTest::newRow("id without underscore")
            << json("{'id':'c1','productId':'p1','status':'open','visitor':{'name':'','email':''}}") << "_id";
        QTest::newRow("unknown status")
            << json("{'_id':'c1','productId':'p1','status':'pending','visitor':{'name':'','email':''}}")
            << "status";
        QTest::newRow("number status")
            << json("{'_id':'c1','productId':'p1','status':1,'visitor':{'name':'','email':''}}") << "status";
        QTest::newRow("visitor without email")
            << json("{'_id':'c1','productId':'p1','status':'open','visitor':{'name':''}}") << "visitor.email";
        // Leniency starts inside the context, not at it: a meta that is neither an object nor null
        // fails the whole conversation.
        QTest::newRow("meta is text") << conversation("", ",'meta':'x'") << "visitor.meta";
        QTest::newRow("meta is a list") << conversation("", ",'meta':[]") << "visitor.meta";
        QTest::newRow("meta null") << conversation("", ",'meta':null") << "";
        QTest::newRow("rating without score") << conversation(",'rating':{'comment':'ok'}") << "rating.score";
        // A fraction is refused rather than cut down to 4.
        QTest::newRow("fractional score") << conversation(",'rating':{'score':4.5}") << "rating.score";
        QTest::newRow("number comment")
            << conversation(",'rating':{'score':4,'comment':5}") << "rating.comment";
        QTest::newRow("rating null") << conversation(",'rating':null") << "";
        // Times must come as text; a count of seconds is not converted.
        QTest::newRow("epoch last-message time")
            << conversation(",'lastMessageAt':1714558830") << "lastMessageAt";
        QTest::newRow("unparsable last-message time")
            << conversation(",'lastMessageAt':'today'") << "lastMessageAt";
        QTest::newRow("fractional unread count") << conversation(",'agentUnread':2.5") << "agentUnread";
        QTest::newRow("number assignee") << conversation(",'assigneeId':7") << "assigneeId";
    }

    void readsTheStrictCore()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failurePath);
        const Decoded<Conversation> decoded = APIJSON::decode<Conversation>(text);
        // QCOMPARE leaves the function when it fails, so the branches below run with an outcome
        // that matches the row, and error() is read just after a failed decode.
        QCOMPARE(decoded.has_value(), failurePath.isEmpty());
        if (!decoded)
            QCOMPARE(decoded.error().path, failurePath);
        else
            QVERIFY(*decoded == minimal());
    }

    void readsEveryMember()
    {
        const QByteArray text = conversation(
            ",'assigneeId':'a1','assignedAt':'2024-05-01T09:05:00Z','snoozedUntil':'2030-01-01T09:00:00Z',"
            "'lastMessageAt':'2024-05-01T10:20:30.5Z','lastMessagePreview':'Hi','visitorUnread':0,'"
            "agentUnread':3,"
            "'visitorLastReadAt':'2024-05-01T10:00:00+02:00','agentLastReadAt':'2024-05-01T10:00:00Z',"
            "'rating':{'score':5},'createdAt':'2024-05-01T09:00:00Z'");
        const Conversation read = APIJSON::decode<Conversation>(text).value();
        QCOMPARE(read.assigneeId, "a1");
        QCOMPARE(read.lastMessageAt, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 500), Qt::UTC));
        // The offset is applied on reading: 10:00 at +02:00 is 08:00 UTC. Likewise the .5 in the
        // last-message time becomes 500 milliseconds.
        QCOMPARE(read.visitorLastReadAt, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
        QCOMPARE(read.agentUnread, 3);
        QCOMPARE(read.visitorUnread, 0);
        QVERIFY(read.rating == Rating{.score = 5});
        QCOMPARE(read.createdAt, QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
    }

    // No conversion is tried for a value of the wrong type: the text '-60' does not become a
    // number, nor the number 5 a text. Each such member is absent, while language and userAgent
    // beside them keep their values.
    void readsTheVisitorContextLeniently()
    {
        const VisitorMeta meta =
            metaOf(json("{'geo':'Berlin','language':'de-DE','timezoneOffset':'-60','url':5,"
                        "'screen':'','userAgent':'UA','data':[]}"));
        QVERIFY(!meta.geo);
        QCOMPARE(meta.language, "de-DE");
        QVERIFY(!meta.timezoneOffset);
        QVERIFY(!meta.url);
        QCOMPARE(meta.screen, ""); // an empty text stays a text
        QCOMPARE(meta.userAgent, "UA");
        QVERIFY(!meta.data);

        QCOMPARE(metaOf(json("{'timezoneOffset':-120}")).timezoneOffset, -120);
        // The same rule holds one level down: the numeric city and the null org are dropped, and
        // the geo record remains with its country.
        const VisitorMeta geo = metaOf(json("{'geo':{'city':3,'country':'Germany','org':null}}"));
        QVERIFY(geo.geo == (VisitorGeo{.country = "Germany"}));
    }

    // An empty optional stands for pages that are absent altogether, which differs from a list
    // that is present with no entries.
    void readsPages_data()
    {
        QTest::addColumn<QByteArray>("pages");
        QTest::addColumn<std::optional<QList<VisitorPage>>>("expected");

        const VisitorPage home{
            .url = "/", .title = "Home", .at = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)};
        QTest::newRow("pages") << json("[{'url':'/','title':'Home','at':'2024-05-01T10:00:00Z'}]")
                               << std::optional(QList<VisitorPage>{home});
        // An element that is not an object costs the whole list; it is not shortened to the one
        // readable page.
        QTest::newRow("one number among pages")
            << json("[{'url':'/','title':'Home'},42]") << std::optional<QList<VisitorPage>>();
        QTest::newRow("one null among pages")
            << json("[{'url':'/'},null]") << std::optional<QList<VisitorPage>>();
        // Here the element is an object, so it stays, and just its unreadable url and time are
        // lost.
        QTest::newRow("unreadable page members")
            << json("[{'url':1,'title':'Home','at':'soon'}]")
            << std::optional(QList<VisitorPage>{VisitorPage{.title = "Home"}});
        QTest::newRow("not a list") << json("{'url':'/'}") << std::optional<QList<VisitorPage>>();
        QTest::newRow("empty") << json("[]") << std::optional(QList<VisitorPage>());
    }

    void readsPages()
    {
        QFETCH(QByteArray, pages);
        QFETCH(std::optional<QList<VisitorPage>>, expected);
        const VisitorMeta meta = metaOf(json("{'language':'en','pages':") + pages + "}");
        QCOMPARE(meta.pages.has_value(), expected.has_value());
        // Both optionals agree by now, so dereferencing meta.pages is valid whenever expected
        // holds a list.
        if (expected)
            QVERIFY(*meta.pages == *expected);
        QCOMPARE(meta.language, "en"); // the other members are unaffected
    }

    // Of a member given twice the last counts, and the first failure in field order is the record's,
    // however the members are laid out.
    void readsRepeatedMembersAsTheLast_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failurePath"); // empty: reads
        QTest::addColumn<Conversation>("expected");

        // The core leaves out _id so that rows can put one before it, after it, or both.
        const QByteArray core = json("'productId':'p1','status':'open','visitor':{'name':'','email':''}");
        // The expected context is decoded separately from a text without repeats. withMeta("{}")
        // therefore gives a context that is present but empty, not an absent one.
        const auto withMeta = [](const char* meta) {
            Conversation c = minimal();
            c.visitor.meta = APIJSON::decode<VisitorMeta>(json(meta)).value();
            return c;
        };
        // The later good value clears the earlier failure.
        QTest::newRow("id bad, then good") << "{\"_id\":5," + core + ",\"_id\":\"c1\"}"
                                           << "" << minimal();
        // The earlier good value does not rescue the record. The expected conversation is just a
        // filler in rows with a failure path.
        QTest::newRow("id good, then bad") << "{\"_id\":\"c1\"," + core + ",\"_id\":5}"
                                           << "_id" << minimal();
        // The bad productId is met first in the text, yet _id is reported because it comes first
        // in field order.
        QTest::newRow("id missing behind a bad product")
            << json("{'productId':5,'status':'open','visitor':{'name':'','email':''}}") << "_id" << minimal();
        // The last language is a number, so the result has no language; it does not fall back to
        // 'en'.
        QTest::newRow("lenient member good, then bad")
            << conversation("", ",'meta':{'language':'en','screen':'s','language':5}") << ""
            << withMeta("{'screen':'s'}");
        QTest::newRow("context record good, then bad")
            << conversation("", ",'meta':{'geo':{'city':'A'},'geo':'x'}") << "" << withMeta("{}");
        QTest::newRow("page member given twice")
            << conversation("", ",'meta':{'pages':[{'url':'/a','title':'T','url':'/b'}]}") << ""
            << withMeta("{'pages':[{'title':'T','url':'/b'}]}");
        // The failure at rating.score belongs to the first rating, so it is discarded together
        // with that rating.
        QTest::newRow("rating bad, then good")
            << conversation(",'rating':{'score':'x'},'rating':{'score':2}") << "" << [] {
                   Conversation c = minimal();
                   c.rating = Rating{.score = 2};
                   return c;
               }();
    }

    void readsRepeatedMembersAsTheLast()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failurePath);
        QFETCH(Conversation, expected);
        const Decoded<Conversation> decoded = APIJSON::decode<Conversation>(text);
        QCOMPARE(decoded.has_value(), failurePath.isEmpty());
        if (!decoded)
            QCOMPARE(decoded.error().path, failurePath);
        else
            QVERIFY(*decoded == expected);

        // Inside a lenient list too, where a conversation that does not read is dropped.
        const Decoded<ConversationsResponse> listed =
            APIJSON::decode<ConversationsResponse>("{\"conversations\":[" + text + "]}");
        // The response decodes even when its one conversation fails; the failure then shows as an
        // empty list, not as an error.
        QCOMPARE(listed.value().conversations.size(), failurePath.isEmpty() ? 1 : 0);
        if (failurePath.isEmpty())
            QVERIFY(listed->conversations.first() == expected);
    }

    void writesOnlyWhatIsPresent()
    {
        const Conversation read = APIJSON::decode<Conversation>(conversation()).value();
        // Both sides go through parsed(), so JSON content is compared. An absent member written as
        // null would show up as an extra key.
        QCOMPARE(
            parsed(APIJSON::encode(read).value()),
            parsed(json("{'_id':'c1','productId':'p1','status':'open','visitor':{'name':'','email':''}}")));

        // Starting from the decoded minimum, this fills nested optional parts only partly, so the
        // round trip also requires the gaps, such as the page's title, to come back absent.
        Conversation full = read;
        full.rating = Rating{.score = 4, .comment = "ok"};
        full.visitor.meta = VisitorMeta{.timezoneOffset = -60,
                                        .pages = QList<VisitorPage>{VisitorPage{.url = "/"}},
                                        .data = OrderedStringMap{{{"plan", "pro"}}}};
        const QByteArray written = APIJSON::encode(full).value();
        QVERIFY(APIJSON::decode<Conversation>(written).value() == full);
    }

    void comparesOverEveryField()
    {
        Conversation a = minimal();
        a.visitor.meta = VisitorMeta{.data = OrderedStringMap{{{"plan", "pro"}, {"seats", "5"}}}};
        Conversation b = a;
        QVERIFY(a == b);
        // Equal values must hash alike, or lookups in a hash container would miss them.
        QCOMPARE(qHash(a), qHash(b));

        // Same pairs, other order: the conversations differ although their ids match, so equality
        // is neither by id nor blind to pair order.
        b.visitor.meta->data = OrderedStringMap{{{"seats", "5"}, {"plan", "pro"}}};
        QVERIFY(!(a == b));
        QCOMPARE(a.id, b.id);

        b = a;
        b.lastMessagePreview = "new";
        QVERIFY(!(a == b));

        // Canonically equivalent custom-data keys, and the same instant in another zone.
        a.visitor.meta->data = OrderedStringMap{{{QString::fromUtf16(u"caf\u00E9"), "1"}}};
        a.lastMessageAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        b = a;
        b.visitor.meta->data = OrderedStringMap{{{QString::fromUtf16(u"cafe\u0301"), "1"}}};
        // 7200 seconds is two hours, so 12:00 here is the 10:00 UTC held by a.
        b.lastMessageAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
        QVERIFY(a == b);
        // The hash has to treat key spelling and time zone the way equality does. Both calls need
        // the same seed for the results to be comparable.
        QCOMPARE(qHash(a, 1), qHash(b, 1));
    }
};

// The guiless main needs no display. The moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TestConversation)
#include "tst_conversation.moc"
