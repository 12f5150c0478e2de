/*
 * Checks single records on their own: messages, search hits and viewers are decoded from small
 * JSON texts, and messages are also encoded again. Optional members may be absent or null, but a
 * present one with a bad value fails the whole record. Rows for messages carry the expected
 * object, with an empty optional standing for a refusal; the other tables hold a plain yes or no.
 */
#include "TestJson.h"

#include "model/Message.h"
#include "model/SearchResult.h"
#include "model/ViewerAgent.h"

#include <QTest>

namespace {

// The extra members are inserted just before the closing brace, so they must start with a comma;
// with none, the text matches minimal().
QByteArray message(const char* more = "")
{
    return json("{'_id':'m1','conversationId':'c1','sender':'visitor','body':''") + json(more) + "}";
}

// The object that message() without arguments should decode to. Its optional members stay unset,
// so each row needs to state only its difference.
Message minimal()
{
    return Message{.id = "m1", .conversationId = "c1", .sender = MessageSender::Visitor, .body = ""};
}

const char* const conversation =
    "{'_id':'c1','productId':'p1','status':'open','visitor':{'name':'V','email':''}}";

} // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void readsMessages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<Message>>("expected");

        // Applies one change to a fresh minimal message, so rows cannot affect each other, and
        // wraps it as the expected value.
        const auto with = [](auto change) {
            Message m = minimal();
            change(m);
            return std::optional<Message>(m);
        };
        QTest::newRow("required only") << message() << with([](Message&) {});
        QTest::newRow("no body") << json("{'_id':'m1','conversationId':'c1','sender':'visitor'}")
                                 << std::optional<Message>();
        // The sender must be one of the known values; there is no fallback for an unknown one.
        QTest::newRow("unknown sender") << json("{'_id':'m1','conversationId':'c1','sender':'bot','body':''}")
                                        << std::optional<Message>();
        QTest::newRow("note")
            << json("{'_id':'m1','conversationId':'c1','sender':'note','body':'','agentId':'a1',"
                    "'mentions':['a2']}")
            << with([](Message& m) {
                   m.sender = MessageSender::Note;
                   m.agentId = "a1";
                   m.mentions = QList<QString>{"a2"};
               });
        // Null is read like an absent member, so the expected message is the minimal one.
        QTest::newRow("via null") << message(",'via':null") << with([](Message&) {});
        QTest::newRow("via email") << message(",'via':'email'")
                                   << with([](Message& m) { m.via = MessageVia::Email; });
        // Being optional does not make a member lenient: an unknown value fails the message rather
        // than leaving via unset.
        QTest::newRow("unknown via") << message(",'via':'sms'") << std::optional<Message>();
        QTest::newRow("number mention") << message(",'mentions':['a1',2]") << std::optional<Message>();
        // Null is accepted for the whole list but not for an element in it. One bad mention
        // refuses the message instead of being dropped.
        QTest::newRow("null mention") << message(",'mentions':[null]") << std::optional<Message>();
        // An empty array gives a present, empty list, which is not the same as no list.
        QTest::newRow("no mentions") << message(",'mentions':[]")
                                     << with([](Message& m) { m.mentions = QList<QString>(); });
        // An attachment has no required member, so {} gives one that is present with its members
        // unset.
        QTest::newRow("empty attachment")
            << message(",'attachment':{}") << with([](Message& m) { m.attachment = Attachment(); });
        QTest::newRow("attachment null") << message(",'attachment':null") << with([](Message&) {});
        QTest::newRow("attachment") << message(
                                           ",'attachment':{'fileId':'f1','name':'a.png','mime':'image/png',"
                                           "'size':2048,'kind':'image','url':'/files/f1'}")
                                    << with([](Message& m) {
                                           m.attachment = Attachment{.fileId = "f1",
                                                                     .name = "a.png",
                                                                     .mime = "image/png",
                                                                     .size = 2048,
                                                                     .kind = AttachmentKind::Image,
                                                                     .url = "/files/f1"};
                                       });
        QTest::newRow("unknown attachment kind")
            << message(",'attachment':{'kind':'video'}") << std::optional<Message>();
        // The size must be a JSON number; digits sent as text are not converted.
        QTest::newRow("text size") << message(",'attachment':{'size':'12'}") << std::optional<Message>();
        // A date without a time of day is not a valid time, and it fails the message although
        // createdAt is optional.
        QTest::newRow("malformed time") << message(",'createdAt':'2024-05-01'") << std::optional<Message>();
    }

    void readsMessages()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<Message>, expected);
        const Decoded<Message> decoded = APIJSON::decode<Message>(text);
        // Both sides must agree on success before either is dereferenced below.
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*decoded == *expected);
    }

    void writesOnlyWhatIsPresent()
    {
        // Both sides are parsed before they are compared, so the check concerns members and values
        // rather than the bytes written. Unset members must be left out altogether, not written as
        // null.
        QCOMPARE(parsed(APIJSON::encode(minimal()).value()),
                 parsed(json("{'_id':'m1','conversationId':'c1','sender':'visitor','body':''}")));
        Message full = minimal();
        full.via = MessageVia::Chat;
        // Set to an empty list on purpose: it has to be written as [] to come back as a list
        // instead of an unset member.
        full.mentions = QList<QString>();
        // Only two of the members are set, so the round trip also covers an attachment that is
        // partly filled.
        full.attachment = Attachment{.size = 1, .kind = AttachmentKind::File};
        full.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
        QVERIFY(APIJSON::decode<Message>(APIJSON::encode(full).value()).value() == full);
    }

    void readsSearchHits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");

        QTest::newRow("hit") << json("{'conversation':") + json(conversation) +
                                    json(",'snippet':'order','messageId':'m1'}")
                             << true;
        // A hit needs its conversation and snippet; the message id may be left out but, as a later
        // row shows, must be text when it is there.
        QTest::newRow("no message id")
            << json("{'conversation':") + json(conversation) + json(",'snippet':'order'}") << true;
        QTest::newRow("no snippet") << json("{'conversation':") + json(conversation) + "}" << false;
        QTest::newRow("number message id")
            << json("{'conversation':") + json(conversation) + json(",'snippet':'x','messageId':3}") << false;
        // The hit is decoded alone here, so a bad conversation fails it. Inside a search reply the
        // same hit would only be dropped from the results.
        QTest::newRow("conversation without id") << json("{'conversation':{'productId':'p1','status':'open','"
                                                         "visitor':{'name':'','email':''}},'snippet':'x'}")
                                                 << false;
    }

    void readsSearchHits()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QCOMPARE(APIJSON::decode<SearchResult>(text).has_value(), reads);
    }

    void identifiesSearchHitsByConversation()
    {
        const Conversation c = APIJSON::decode<Conversation>(json(conversation)).value();
        // Two hits in one conversation differ only by snippet. They share an id, since it comes
        // from the conversation, and yet compare unequal, so equal ids do not mean equal hits.
        const SearchResult a{.conversation = c, .snippet = "one"};
        const SearchResult b{.conversation = c, .snippet = "two"};
        QCOMPARE(a.id(), "c1");
        QCOMPARE(a.id(), b.id());
        QVERIFY(!(a == b));
    }

    void readsViewers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("viewer") << json("{'id':'a1','name':'Ann'}") << true;
        // Viewers use the key "id", unlike conversations, messages and agents with their "_id",
        // and the two are not interchangeable.
        QTest::newRow("underscore id") << json("{'_id':'a1','name':'Ann'}") << false;
        QTest::newRow("no name") << json("{'id':'a1'}") << false;
    }

    void readsViewers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QCOMPARE(APIJSON::decode<ViewerAgent>(text).has_value(), reads);
    }
};

// These tests need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
