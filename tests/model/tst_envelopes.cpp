/*
 * Decodes JSON replies and socket events through APIJSON::decode and checks where a fault stays
 * local and where it fails the whole text. A list in a reply envelope drops an element that does
 * not decode and keeps its neighbours. A record that stands alone, a list member that is not an
 * array and text that is not JSON fail the decode. Socket events are stricter: one bad viewer
 * refuses the event. The helpers build small JSON texts and the tests compare ids, sizes or
 * success, with no state passed between tests.
 */
#include "TestJson.h"

#include "model/Envelopes.h"
#include "model/SocketEvent.h"

#include <QTest>

namespace {

// Written with single quotes for readability, so it has to pass through json() before it is joined
// into a reply.
const char* const agent = "{'_id':'a1','name':'Ann','role':'agent'}";
const char* const product = "{'_id':'p1','name':'Shop','slug':'shop'}";

// Returns finished JSON that is joined as it is, unlike the constants above. The default status
// decodes; a test passes another, such as "pending", to get a record that is well-formed JSON and
// yet does not decode.
QByteArray conversation(const char* id, const char* status = "open")
{
    return json("{'_id':'%1','productId':'p1','status':'%2','visitor':{'name':'V','email':''}}")
        .replace("%1", id)
        .replace("%2", status);
}

// A sender of "bot" plays the same part here as a bad status does for a conversation: valid JSON,
// but a record that fails.
QByteArray message(const char* id, const char* sender = "visitor")
{
    return json("{'_id':'%1','conversationId':'c1','sender':'%2','body':'hi'}")
        .replace("%1", id)
        .replace("%2", sender);
}

// Reduces the list to ids in their order, so one comparison shows which records were kept and that
// their sequence held.
QStringList conversationIds(const QList<Conversation>& list)
{
    QStringList ids;
    for (const Conversation& c : list)
        ids << c.id;
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once per row, so the two names must change
// together.
class TestEnvelopes : public QObject {
    Q_OBJECT

private slots:
    void dropsOnlyBadListElements()
    {
        // Six elements go in: 42 and null are not objects, one object has no _id, and c2 has a
        // status that does not decode, which leaves c1 and c3. The total of 5 agrees with neither
        // count and does not affect the result.
        const QByteArray text = "{\"conversations\":[" + conversation("c1") + ",42,null," +
                                json("{'productId':'p1','status':'open','visitor':{'name':'','email':''}}") +
                                "," + conversation("c2", "pending") + "," + conversation("c3") +
                                "],\"total\":5}";
        QCOMPARE(conversationIds(APIJSON::decode<ConversationsResponse>(text).value().conversations),
                 QStringList({"c1", "c3"}));
        // A list whose elements are all bad still decodes, as an empty list; only the list itself
        // is required.
        QVERIFY(APIJSON::decode<ConversationsResponse>(json("{'conversations':[42,null]}"))
                    .value()
                    .conversations.isEmpty());
    }

    void dropsOnlyAnElementNestedTooDeep_data()
    {
        QTest::addColumn<QByteArray>("nesting");
        QTest::addColumn<bool>("reads"); // false: refused as not JSON

        // Builds depth objects, each holding the next under "a", around one innermost object that
        // takes the inside text. For example, nested(2) gives {"a":{"a":{}}}.
        const auto nested = [](int depth, const QByteArray& inside = {}) {
            return QByteArray(depth, '{').replace("{", "{\"a\":") + "{" + inside + "}" +
                   QByteArray(depth, '}');
        };
        // Depth alone costs only the element that is too deep, so the reply still reads.
        QTest::newRow("custom data 2,000 deep") << nested(2000) << true;
        // The innermost object becomes {tru}, which is not JSON. That must refuse the whole reply
        // even though it sits inside an element that would be dropped for its depth anyway.
        QTest::newRow("2,000 deep, not JSON inside") << nested(2000, "tru") << false;
    }

    void dropsOnlyAnElementNestedTooDeep()
    {
        QFETCH(QByteArray, nesting);
        QFETCH(bool, reads);
        // The nesting replaces %d after json() has run, because nested() already writes real
        // double quotes.
        const QByteArray deep =
            json("{'_id':'c2','productId':'p1','status':'open','visitor':{'name':'V','email':'',"
                 "'meta':{'data':%d}}}")
                .replace("%d", nesting);
        // The deep element stands between two good ones, so the result also shows that reading
        // resumes correctly after it.
        const Decoded<ConversationsResponse> list = APIJSON::decode<ConversationsResponse>(
            "{\"conversations\":[" + conversation("c1") + "," + deep + "," + conversation("c3") + "]}");
        // Success is compared first, since the list may be read only if the decode succeeded and
        // the error only if it failed.
        QCOMPARE(list.has_value(), reads);
        if (reads)
            QCOMPARE(conversationIds(list->conversations), QStringList({"c1", "c3"}));
        else
            QVERIFY(list.error().message.startsWith("Invalid JSON: "));
        // Outside a lenient list the reply fails as a whole.
        QVERIFY(!APIJSON::decode<ConversationResponse>("{\"conversation\":" + deep + "}"));
    }

    void keepsTheListWhenANumberIsBeyond64Bits_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QString>("text");

        // A number in custom data is kept as text. These digits do not fit a 64-bit integer, so
        // they go through a double, and the text shows its rounded value rather than the digits
        // sent.
        QTest::newRow("twenty-four digits")
            << QByteArray("123456789012345678901234") << "1.2345678901234569e+23";
        // The lowest signed 64-bit integer is -9223372036854775808, so this is the first value
        // below the range.
        QTest::newRow("-2^63 - 1") << QByteArray("-9223372036854775809") << "-9.223372036854776e+18";
        QTest::newRow("nineteen digits, negative") << QByteArray("-9999999999999999999") << "-1e+19";
        // The highest unsigned 64-bit integer is 18446744073709551615, so this is the first value
        // above the range.
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << "1.8446744073709552e+19";
    }

    void keepsTheListWhenANumberIsBeyond64Bits()
    {
        // The number goes into both records. In c1 it is a custom data value, which can be held as
        // text; in c2 it is visitorUnread, which cannot hold it, so c2 is dropped and c1 stays.
        QFETCH(QByteArray, number);
        QFETCH(QString, text);
        // Only the member that cannot hold such a number fails; texts with long digit runs stay as sent.
        const QByteArray reply =
            "{\"conversations\":[" +
            json(
                "{'_id':'c1','productId':'p1','status':'open','visitor':{'name':'\\'12345678901234567890123',"
                "'email':'','meta':{'data':{'order':%n,'code':'98765432109876543210'}}}},")
                .replace("%n", number) +
            json("{'_id':'c2','productId':'p1','status':'open','visitorUnread':%n,"
                 "'visitor':{'name':'','email':''}}]}")
                .replace("%n", number);
        const Decoded<ConversationsResponse> decoded = APIJSON::decode<ConversationsResponse>(reply);
        // The error is read only when there is no value, hence the conditional around the message.
        QVERIFY2(decoded, decoded ? "" : qPrintable(decoded.error().message));
        const QList<Conversation>& read = decoded->conversations;
        QCOMPARE(conversationIds(read), QStringList{"c1"});
        // The name starts with an escaped quote followed by 23 digits. Code that took that quote
        // for the end of the text would see the digits as a number and change them.
        QCOMPARE(read.first().visitor.name, "\"12345678901234567890123");
        // Pairs keep the order of the JSON members, so index 0 is "order" and index 1 is "code".
        const QList<OrderedStringMap::Pair> data = read.first().visitor.meta->data->pairs;
        QCOMPARE(data.at(0).value, text);
        // This value was sent as text, so its twenty digits come back unchanged although they
        // would not fit 64 bits as a number.
        QCOMPARE(data.at(1).value, "98765432109876543210");
    }

    // Leniency covers the elements, not the list: each row has no array under "conversations", and
    // the decode must fail rather than give an empty list.
    void requiresTheListItself_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("missing") << json("{'total':0}");
        QTest::newRow("null") << json("{'conversations':null}");
        QTest::newRow("object") << json("{'conversations':{}}");
        QTest::newRow("text") << json("{'conversations':'none'}");
        QTest::newRow("not an object") << json("[]");
    }

    void requiresTheListItself()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!APIJSON::decode<ConversationsResponse>(text));
    }

    void failsOnABadRecordMember()
    {
        // The same conversation that a list drops fails a reply that holds it alone.
        QVERIFY(!APIJSON::decode<ConversationResponse>("{\"conversation\":" + conversation("c1", "pending") +
                                                       "}"));
        // The control case: the same text with an open status decodes, so the failure above comes
        // from the status alone.
        QVERIFY(APIJSON::decode<ConversationResponse>("{\"conversation\":" + conversation("c1") + "}"));

        // One reply with both kinds of member: the conversation must decode, while the messages
        // form a lenient list from which m2 is dropped.
        const QByteArray detail = "{\"conversation\":" + conversation("c1") + ",\"messages\":[" +
                                  message("m1") + "," + message("m2", "bot") + "," + message("m3") + "]}";
        const ConversationDetailResponse read = APIJSON::decode<ConversationDetailResponse>(detail).value();
        QCOMPARE(read.messages.size(), 2);
        QCOMPARE(read.messages.last().id, "m3");

        // The good product does not help: the agent has no name or role, and a failing record
        // fails the envelope.
        QVERIFY(
            !APIJSON::decode<MeResponse>(json("{'agent':{'_id':'a1'},'products':[") + json(product) + "]}"));
        QVERIFY(!APIJSON::decode<MessageResponse>("{\"message\":" + message("m1", "bot") + "}"));
        QVERIFY(!APIJSON::decode<AgentResponse>(json("{'agent':null}")));
    }

    void readsEveryEnvelope()
    {
        const Decoded<MeResponse> me =
            APIJSON::decode<MeResponse>(json("{'agent':") + json(agent) + json(",'products':[]}"));
        QVERIFY(me && me->products.isEmpty() && me->agent.id == "a1");

        const Decoded<LoginResponse> login =
            APIJSON::decode<LoginResponse>(json("{'token':'','agent':") + json(agent) + "}");
        // An empty token must arrive as empty text that is not null, so it stays distinct from a
        // QString that was never set.
        QVERIFY(login && login->token.isEmpty() && !login->token.isNull());
        // The token is required and must be text: the number here and the absent member on the
        // next line both fail.
        QVERIFY(!APIJSON::decode<LoginResponse>(json("{'token':5,'agent':") + json(agent) + "}"));
        QVERIFY(!APIJSON::decode<LoginResponse>(json("{'agent':") + json(agent) + "}"));

        // The second hit holds an empty conversation, so it is dropped and one result remains,
        // whatever "count" says.
        const QByteArray hits = "{\"results\":[{\"conversation\":" + conversation("c1") +
                                ",\"snippet\":\"a\"},{\"conversation\":{},\"snippet\":\"b\"}],\"count\":2}";
        QCOMPARE(APIJSON::decode<SearchResponse>(hits).value().results.size(), 1);

        QCOMPARE(
            APIJSON::decode<ProductsResponse>(json("{'products':[") + json(product) + json(",{'_id':'p2'}]}"))
                .value()
                .products.size(),
            1);
        // The second agent has the same members as the first and differs in kind only by its role,
        // which is what drops it.
        QCOMPARE(APIJSON::decode<AgentsResponse>(json("{'agents':[") + json(agent) +
                                                 json(",{'_id':'x','name':'n','role':'owner'}]}"))
                     .value()
                     .agents.size(),
                 1);
        QCOMPARE(APIJSON::decode<MessageResponse>("{\"message\":" + message("m1") + "}").value().message.id,
                 "m1");
        QCOMPARE(APIJSON::decode<AgentResponse>(json("{'agent':") + json(agent) + "}").value().agent.name,
                 "Ann");
    }

    void readsCannedListsOnlyUnderTheirKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        // k2 has neither shortcut nor body and is dropped, which is why the test expects one entry
        // from two.
        QTest::newRow("canned")
            << json("{'canned':[{'_id':'k1','shortcut':'hi','body':'Hello'},{'_id':'k2'}]}") << true;
        // The entry itself is good, so the refusal can only come from the name of the list.
        QTest::newRow("other key") << json(
                                          "{'cannedResponses':[{'_id':'k1','shortcut':'hi','body':'Hello'}]}")
                                   << false;
    }

    void readsCannedListsOnlyUnderTheirKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        const Decoded<CannedResponsesResponse> read = APIJSON::decode<CannedResponsesResponse>(text);
        QCOMPARE(read.has_value(), reads);
        if (reads)
            QCOMPARE(read->canned.size(), 1);
    }

    void readsSocketEvents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");

        // The type is the one member an event needs; the others are optional, but one that is
        // present must decode.
        QTest::newRow("type only") << json("{'type':'hello'}") << true;
        QTest::newRow("no type") << json("{'conversationId':'c1'}") << false;
        QTest::newRow("number type") << json("{'type':3}") << false;
        QTest::newRow("not an object") << json("['message']") << false;
        QTest::newRow("message") << json("{'type':'message','conversationId':'c1','message':") +
                                        message("m1") + "}"
                                 << true;
        QTest::newRow("message without body")
            << json("{'type':'message','message':{'_id':'m1','conversationId':'c1','sender':'visitor'}}")
            << false;
        // A null member counts as absent, so this reads although a message without a body does
        // not.
        QTest::newRow("message null") << json("{'type':'message','message':null}") << true;
        QTest::newRow("viewers")
            << json("{'type':'viewers','conversationId':'c1','agents':[{'id':'a1','name':'Ann'}]}") << true;
        // Unlike the lists in reply envelopes, this one does not drop the bad viewer: a2 has no
        // name, so the whole event is refused.
        QTest::newRow("viewer without name")
            << json(
                   "{'type':'viewers','conversationId':'c1','agents':[{'id':'a1','name':'Ann'},{'id':'a2'}]}")
            << false;
        QTest::newRow("read without time")
            << json("{'type':'read','conversationId':'c1','by':'visitor'}") << true;
        // An optional time may be left out, as in the row above, but one that cannot be parsed
        // fails the event.
        QTest::newRow("read with bad time")
            << json("{'type':'read','conversationId':'c1','by':'a1','at':'now'}") << false;
        // Visitor meta is forgiving: a number for geo and a number among the pages do not fail the
        // conversation around them.
        QTest::newRow("conversation with odd meta")
            << json("{'type':'conversation','conversation':{'_id':'c1','productId':'p1','status':'open',"
                    "'visitor':{'name':'','email':'','meta':{'geo':5,'pages':[1]}}}}")
            << true;
        QTest::newRow("conversation with bad status")
            << json("{'type':'conversation','conversation':") + conversation("c1", "snoozed") + "}" << false;
        QTest::newRow("number preview") << json("{'type':'typing','from':'visitor','preview':5}") << false;
        // Members the event does not know, such as "mood", are ignored.
        QTest::newRow("extra members")
            << json("{'type':'typing','from':'agent','agentId':'a1','mood':'good'}") << true;
    }

    void readsSocketEvents()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QCOMPARE(APIJSON::decode<SocketEvent>(text).has_value(), reads);
    }

    // Gives the text members values that differ from each other, so that a value stored in the
    // wrong member would show.
    void readsEveryEventMember()
    {
        const QByteArray text =
            json("{'type':'typing','conversationId':'c1','from':'agent','preview':'Hel','by':'a2',"
                 "'at':'2024-05-01T10:20:30Z','agentId':'a1','agentName':'Ann','agents':[]}");
        const SocketEvent event = APIJSON::decode<SocketEvent>(text).value();
        QCOMPARE(event.type, "typing");
        QCOMPARE(event.conversationId, "c1");
        QCOMPARE(event.from, "agent");
        QCOMPARE(event.preview, "Hel");
        QCOMPARE(event.by, "a2");
        QCOMPARE(event.at, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
        QCOMPARE(event.agentId, "a1");
        QCOMPARE(event.agentName, "Ann");
        // An empty list was sent, so the member is present and empty; message and conversation
        // were not sent and stay unset.
        QVERIFY(event.agents && event.agents->isEmpty());
        QVERIFY(!event.message && !event.conversation);
    }
};

// Runs the tests with a core application and no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEnvelopes)
#include "tst_envelopes.moc"
