// Large replies are read list element by list element; they must read exactly as a small reply would.

#include "TestJson.h"

#include "model/Envelopes.h"
#include "model/LongIntegers.h"

#include <QTest>

#include <simdjson.h>

namespace {

constexpr int count = 600; // well above the size from which lists are read element by element

// One record of about 260 bytes with escapes, a nested page list and a time with milliseconds. The
// extra members land at the end of the outer object, so they must begin with a comma.
QByteArray conversation(int index, const QByteArray& extra = {})
{
    return json("{'_id':'c%1','productId':'p1','status':'open','visitor':{'name':'V','email':'v@example.com',"
                "'meta':{'userAgent':'Mozilla/5.0 (X11; Linux "
                "x86_64)','pages':[{'url':'https://shop.example.com/',"
                "'title':'Shop \\u00e9 \\\"quoted\\\"','at':'2024-05-01T10:00:30.123Z'}]}}%2}")
        .replace("%1", QByteArray::number(index))
        .replace("%2", extra);
}

// Long enough to be read in several chunks at once.
constexpr int longCount = 12000;

// n conversations; the one at `at` carries `extra` members, or is replaced by `replacement`.
QByteArray list(int at = -1, const QByteArray& extra = {}, const QByteArray& replacement = {}, int n = count)
{
    // Conversations are numbered by position, which lets idsWithout() name the expected ids by
    // index. With at = -1 no position matches and the list is plain.
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        // Every seventh separator also carries a line break and spaces, so the reader meets
        // elements that do not follow directly on a comma.
        if (i > 0)
            text += i % 7 == 0 ? ",\n  " : ",";
        // An empty replacement means none. A blank element therefore has to be passed as a single
        // space.
        text +=
            i == at && !replacement.isEmpty() ? replacement : conversation(i, i == at ? extra : QByteArray());
    }
    return text;
}

QByteArray nested(int depth)
{
    // For example, nested(3) gives [[[]]].
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The parser's own verdict on the document as a whole, integers beyond 64 bits taken as reals and
// without a depth limit of its own.
bool wholeParseAccepts(const QByteArray& text)
{
    // value_or() falls back to the text as it came when widenLongIntegers() returns nothing.
    const QByteArray widened = widenLongIntegers(text).value_or(text);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Allocating first sets the depth to 4096 in place of the parser's default of 1024. The
    // deepest row nests 2,000 arrays plus a few levels around them, so depth never decides this
    // verdict.
    return parser.allocate(std::size_t(widened.size()), 4096) == simdjson::SUCCESS &&
           parser.parse(widened.constData(), std::size_t(widened.size())).get(root) == simdjson::SUCCESS;
}

QStringList idsWithout(std::initializer_list<int> dropped, int n = count)
{
    // With nothing dropped and n = 3 the result is c0, c1, c2.
    QStringList ids;
    for (int i = 0; i < n; ++i) {
        if (std::find(dropped.begin(), dropped.end(), i) == dropped.end())
            ids << QStringLiteral("c%1").arg(i);
    }
    return ids;
}

} // namespace

class TestLargeReplies : public QObject {
    Q_OBJECT

private slots:
    void readsAsASmallReplyWould_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("ids"); // empty: refused as not JSON

        const QByteArray head = "{\"conversations\":[";
        QTest::newRow("every element") << head + list() + "],\"total\":600}" << idsWithout({});
        // The unread "total" comes first and is itself an array, so its brackets must not be taken
        // for those of the wanted list.
        QTest::newRow("spaces around the list")
            << " {\n \"total\" : [1, 2] , \"conversations\" : [ " + list() + " ] }\n"
            << idsWithout({});
        // conversation() has already written an open status, so the record holds that member
        // twice, and the later, bad one still makes it drop.
        QTest::newRow("bad element dropped")
            << head + list(150, json(",'status':'pending'")) + "]}" << idsWithout({150});
        QTest::newRow("element not an object") << head + list(3, {}, "42") + "]}" << idsWithout({3});
        // 2^64 is one more than an unsigned 64-bit integer holds. A counter cannot take it, so the
        // record goes, while the next row has such a number in an unread place and keeps its
        // record.
        QTest::newRow("integer beyond 64 bits drops its record")
            << head + list(9, json(",'agentUnread':18446744073709551616")) + "]}" << idsWithout({9});
        QTest::newRow("integer beyond 64 bits in custom data")
            << head + list(9, json(",'x':{'data':-9223372036854775809}")) + "]}" << idsWithout({});
        // The root object, the list and the record make three levels, and 1021 arrays bring the
        // total to 1024, the deepest that still reads.
        QTest::newRow("nesting as deep as a document may")
            << head + list(5, ",\"x\":" + nested(1021)) + "]}" << idsWithout({});
        // Broken JSON refuses the reply even in a member nobody reads; skipping the member must
        // not skip the check of its syntax.
        QTest::newRow("bad literal in an unread member")
            << head + list(200, json(",'extra':tru")) + "]}" << QStringList();
        QTest::newRow("bad number in an unread member")
            << head + list(200, json(",'extra':01")) + "]}" << QStringList();
        QTest::newRow("empty element") << head + list(10, {}, " ") + "]}" << QStringList();
        QTest::newRow("trailing comma") << head + list() + ",]}" << QStringList();
        // The open quote in the last element swallows the closing brackets, so the text ends
        // inside a string.
        QTest::newRow("unterminated text") << head + list(599, {}, "\"c599") + "]}" << QStringList();
        QTest::newRow("brackets crossed") << head + list(20, {}, "{]") + "]}" << QStringList();
        QTest::newRow("invalid UTF-8 in an element")
            << head + list(30, ",\"x\":\"\xff\"") + "]}" << QStringList();
        // One level more than the row that still reads: 3 + 1022 = 1025. Now the record is
        // dropped, but the reply is not refused.
        QTest::newRow("nesting deeper than the parser takes drops its record")
            << head + list(5, ",\"x\":" + nested(1022)) + "]}" << idsWithout({5});
        QTest::newRow("custom data nested 2,000 deep drops its record")
            << head + list(5, ",\"x\":{\"data\":" + nested(2000) + "}") + "]}" << idsWithout({5});
        // Being too deep would only drop the record; the broken literal inside must still be
        // found, and it refuses the reply.
        QTest::newRow("nesting too deep and not JSON inside")
            << head + list(5, ",\"x\":" + QByteArray(1500, '[') + "tru" + QByteArray(1500, ']')) + "]}"
            << QStringList();
        QTest::newRow("not JSON after the root") << head + list() + "]} x" << QStringList();
        QTest::newRow("not JSON in another member") << head + list() + "],\"total\":01}" << QStringList();
        // Two faults at once: there is no "conversations" member and the JSON is broken. The
        // expected error is the one about JSON, so syntax is judged before a required member is
        // reported.
        QTest::newRow("root list missing, not JSON inside another")
            << "{\"other\":[" + list(7, json(",'extra':nul")) + "]}" << QStringList();

        // Long enough to be read in chunks side by side; each chunk drops or refuses as a whole read would.
        const int last = longCount - 1;
        QTest::newRow("long list") << head + list(-1, {}, {}, longCount) + "]}" << idsWithout({}, longCount);
        // Breaks the first record by its status and the last by a number for its id. The text
        // c11999 is longCount - 1 written out, so it has to change with longCount, or the replace
        // matches nothing.
        QTest::newRow("long list, bad elements in the first and the last chunk")
            << head +
                   list(0, json(",'status':'pending'"), {}, longCount)
                       .replace("\"_id\":\"c11999\"", "\"_id\":9") +
                   "]}"
            << idsWithout({0, last}, longCount);
        QTest::newRow("long list, too deep in the last chunk")
            << head + list(last, ",\"x\":" + nested(1022), {}, longCount) + "]}"
            << idsWithout({last}, longCount);
        QTest::newRow("long list, not JSON in the last chunk")
            << head + list(last, json(",'extra':tru"), {}, longCount) + "]}" << QStringList();
    }

    void readsAsASmallReplyWould()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, ids);
        // Keeps the rows honest: 600 records of about 260 bytes exceed the 131,072 asked for here,
        // and a shorter record or a lower count could slip below it.
        QVERIFY(reply.size() > 128 * 1024);
        // Checks the table against an independent parse: a row must list ids exactly when the
        // whole text is JSON. An accepted reply with an empty list therefore cannot be expressed
        // here.
        QCOMPARE(wholeParseAccepts(reply), !ids.isEmpty());
        const Decoded<ConversationsResponse> decoded = APIJSON::decode<ConversationsResponse>(reply);
        if (ids.isEmpty()) {
            QVERIFY(!decoded);
            QVERIFY2(decoded.error().message.startsWith("Invalid JSON: "),
                     qPrintable(decoded.error().message));
            return;
        }
        QVERIFY2(decoded, decoded ? "" : qPrintable(decoded.error().message + u' ' + decoded.error().path));
        QStringList read;
        for (const Conversation& c : decoded->conversations)
            read << c.id;
        QCOMPARE(read, ids);
        // Looks into the last record kept, where escapes and milliseconds must have survived as
        // well as the id.
        const VisitorPage& page = decoded->conversations.last().visitor.meta->pages->first();
        QCOMPARE(page.title, "Shop \u00e9 \"quoted\"");
        QCOMPARE(page.at, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 30, 123), Qt::UTC));
    }

    void namesTheMemberThatFails()
    {
        // Each message takes 65 bytes, so 2,000 of them with commas make 131,999, just over 128 *
        // 1024. A shorter body or fewer messages would bring the list below that.
        QByteArray messages;
        for (int i = 0; i < 2000; ++i)
            messages +=
                (i ? "," : "") + json("{'_id':'m','conversationId':'c1','sender':'agent','body':'hello'}");
        // The conversation follows the long list and its visitor has no email, so the error must
        // give the full path to a member that comes after the messages.
        const QByteArray reply = "{\"messages\":[" + messages + "],\"conversation\":" +
                                 json("{'_id':'c1','productId':'p1','status':'open','visitor':{'name':''}}") +
                                 "}";
        const Decoded<ConversationDetailResponse> decoded =
            APIJSON::decode<ConversationDetailResponse>(reply);
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().path, "conversation.visitor.email");
        // When the required list is absent, the path is the name of the list itself.
        const Decoded<ConversationsResponse> missing =
            APIJSON::decode<ConversationsResponse>("{\"messages\":[" + messages + "]}");
        QVERIFY(!missing);
        QCOMPARE(missing.error().path, "conversations");
    }
};

QTEST_GUILESS_MAIN(TestLargeReplies)
#include "tst_largereplies.moc"
