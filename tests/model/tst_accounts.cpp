/*
 * Decodes small JSON texts into agents, products and canned responses, and checks which are
 * accepted and what they become. Each data function pairs a text with an optional expected value,
 * where an empty optional means that decoding must fail; the test function of the same name
 * decodes once, compares acceptance first and the value second. Other tests compare records
 * directly, or send one through the writer and back to show what survives. The tests share no
 * state and can run in any order.
 */
#include "TestJson.h"

#include "model/Agent.h"
#include "model/CannedResponse.h"
#include "model/Product.h"

#include <QTest>

namespace {

// The record that the minimal agent text in the rows decodes to. Email is an empty text and not an
// absent value, because that is what a missing email reads as. Both parameters default to absent,
// which differs from an empty list or a default mode.
Agent agent(std::optional<QList<QString>> productIds = std::nullopt,
            std::optional<NotifyMode> notify = std::nullopt)
{
    return Agent{.id = "a1",
                 .name = "Ann",
                 .email = "",
                 .role = AgentRole::Agent,
                 .productIds = productIds,
                 .notifyMode = notify};
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT

private slots:
    void readsAgents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<Agent>>("expected");

        // Copies the baseline agent, applies one change and wraps the result as an accepted value.
        // A row thus states only how its text departs from the baseline, and an empty lambda means
        // it does not depart at all.
        const auto with = [](auto change) {
            Agent a = agent();
            change(a);
            return std::optional<Agent>(a);
        };
        QTest::newRow("no email") << json("{'_id':'a1','name':'Ann','role':'agent'}") << with([](Agent&) {});
        QTest::newRow("null email") << json("{'_id':'a1','name':'Ann','email':null,'role':'agent'}")
                                    << with([](Agent&) {});
        QTest::newRow("email") << json("{'_id':'a1','name':'Ann','email':'ann@x.io','role':'agent'}")
                               << with([](Agent& a) { a.email = "ann@x.io"; });
        // Null and missing are forgiven for email, but a value of the wrong type is not: 42
        // rejects the whole agent.
        QTest::newRow("number email")
            << json("{'_id':'a1','name':'Ann','email':42,'role':'agent'}") << std::optional<Agent>();
        QTest::newRow("notify mode") << json("{'_id':'a1','name':'Ann','role':'agent','notifyMode':'mine'}")
                                     << with([](Agent& a) { a.notifyMode = NotifyMode::Mine; });
        // The notify mode is the lenient member. An unknown text leaves it absent and keeps the
        // agent, whereas an unknown role further down rejects the agent.
        QTest::newRow("unknown notify mode is dropped")
            << json("{'_id':'a1','name':'Ann','role':'agent','notifyMode':'weekly'}") << with([](Agent&) {});
        // Even the wrong JSON type is dropped here, unlike the number given as email.
        QTest::newRow("number notify mode is dropped")
            << json("{'_id':'a1','name':'Ann','role':'agent','notifyMode':1}") << with([](Agent&) {});
        QTest::newRow("null notify mode")
            << json("{'_id':'a1','name':'Ann','role':'agent','notifyMode':null}") << with([](Agent&) {});
        QTest::newRow("admin") << json("{'_id':'a1','name':'Ann','role':'admin'}")
                               << with([](Agent& a) { a.role = AgentRole::Admin; });
        QTest::newRow("unknown role")
            << json("{'_id':'a1','name':'Ann','role':'owner'}") << std::optional<Agent>();
        // Enumeration texts match exactly, so "Agent" is as unknown as "owner".
        QTest::newRow("role in other case")
            << json("{'_id':'a1','name':'Ann','role':'Agent'}") << std::optional<Agent>();
        QTest::newRow("null product ids")
            << json("{'_id':'a1','name':'Ann','role':'agent','productIds':null}") << with([](Agent&) {});
        // An empty list stays a present list with no entries. It must not collapse into absent,
        // since the two compare as different.
        QTest::newRow("empty product ids") << json("{'_id':'a1','name':'Ann','role':'agent','productIds':[]}")
                                           << with([](Agent& a) { a.productIds = QList<QString>(); });
        // One bad element rejects the list and with it the agent. The good "p" before it is not
        // kept as a partial result.
        QTest::newRow("number product id")
            << json("{'_id':'a1','name':'Ann','role':'agent','productIds':['p',1]}")
            << std::optional<Agent>();
        QTest::newRow("muted ids")
            << json("{'_id':'a1','name':'Ann','role':'agent','mutedConversationIds':['c1']}")
            << with([](Agent& a) { a.mutedConversationIds = QList<QString>{"c1"}; });
        // A single text is not taken as a list of one.
        QTest::newRow("muted ids not a list")
            << json("{'_id':'a1','name':'Ann','role':'agent','mutedConversationIds':'c1'}")
            << std::optional<Agent>();
        // Members the reader does not know are skipped, nested ones included, so a server may add
        // fields without breaking the client.
        QTest::newRow("extra members")
            << json("{'_id':'a1','name':'Ann','role':'agent','extra':1,'more':{'x':[]}}")
            << with([](Agent&) {});
        // Member names are case-sensitive. "Name" counts as an unknown member and is skipped, and
        // the agent then fails for lack of a required name.
        QTest::newRow("name in other case is not the name")
            << json("{'_id':'a1','Name':'Ann','role':'agent'}") << std::optional<Agent>();
        QTest::newRow("id without underscore")
            << json("{'id':'a1','name':'Ann','role':'agent'}") << std::optional<Agent>();
        // Null stands for absent only where a member may be absent. For a required one it is a
        // failure.
        QTest::newRow("null name") << json("{'_id':'a1','name':null,'role':'agent'}")
                                   << std::optional<Agent>();
        QTest::newRow("not an object") << json("['a1']") << std::optional<Agent>();
    }

    void readsAgents()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<Agent>, expected);
        const Decoded<Agent> decoded = APIJSON::decode<Agent>(text);
        // A mismatch returns from the function, so the dereference below is reached only when
        // there is a decoded value.
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*decoded == *expected);
    }

    void keepsAnAgentThroughTheWriter()
    {
        // What the identity cache does: an agent read without email or notify mode comes back equal.
        const Agent read =
            APIJSON::decode<Agent>(json("{'_id':'a1','name':'Ann','role':'agent','notifyMode':'x'}")).value();
        // The unknown mode 'x' was dropped on reading, so the writer has nothing to put under
        // notifyMode. Absent product ids are left out too, while the email is written although it
        // is empty.
        const QByteArray written = APIJSON::encode(read).value();
        QCOMPARE(parsed(written), parsed(json("{'_id':'a1','name':'Ann','email':'','role':'agent'}")));
        QVERIFY(APIJSON::decode<Agent>(written).value() == read);
    }

    void comparesAgents_data()
    {
        QTest::addColumn<Agent>("a");
        QTest::addColumn<Agent>("b");
        QTest::addColumn<bool>("equal");

        QTest::newRow("absent and empty product ids") << agent() << agent(QList<QString>()) << false;
        QTest::newRow("both absent") << agent() << agent() << true;
        // Product ids compare as a sequence, not as a set.
        QTest::newRow("product ids in another order")
            << agent(QList<QString>{"p1", "p2"}) << agent(QList<QString>{"p2", "p1"}) << false;
        // An absent mode is not treated as All, even if a caller may choose to handle them alike.
        QTest::newRow("notify mode absent and all")
            << agent() << agent(std::nullopt, NotifyMode::All) << false;
        // The same name in two spellings: é as the single code point U+00E9, 5 UTF-16 units in
        // all, and as e followed by the combining accent U+0301, 6 units. Equality has to see
        // through this, while letter case still counts.
        Agent precomposed = agent();
        precomposed.name = QString::fromUtf16(u"Ren\u00E9e");
        Agent decomposed = agent();
        decomposed.name = QString::fromUtf16(u"Rene\u0301e");
        QTest::newRow("canonically equivalent names") << precomposed << decomposed << true;
        Agent upper = agent();
        upper.name = "ANN";
        QTest::newRow("letter case counts") << agent() << upper << false;
    }

    void comparesAgents()
    {
        QFETCH(Agent, a);
        QFETCH(Agent, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Equal agents must hash alike, or a QHash or QSet would miss them. For the two spellings
        // this means the hash cannot be taken from the raw units. Unequal agents may collide, so
        // nothing is checked for them.
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
    }

    void readsProducts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<Product>>("expected");

        const Product base{.id = "p1", .name = "Shop", .slug = "shop"};
        // The widget is present here with none of its members set, which is what an empty JSON
        // object must decode to.
        Product emptyWidget = base;
        emptyWidget.widget = WidgetConfig();
        Product full = base;
        full.publicKey = "pk";
        full.widget =
            WidgetConfig{.title = "Hi",
                         .accentColor = "#c2410c",
                         .position = "left",
                         .greeting = WidgetGreeting{.enabled = true, .delaySeconds = 3, .text = "Hello"}};
        // Reading keeps the milliseconds. Writing does not, as a later test shows.
        full.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC);

        QTest::newRow("required only")
            << json("{'_id':'p1','name':'Shop','slug':'shop'}") << std::optional(base);
        QTest::newRow("empty widget")
            << json("{'_id':'p1','name':'Shop','slug':'shop','widget':{}}") << std::optional(emptyWidget);
        // The literal breaks in the middle of a member name: one piece ends with the quote and the
        // next begins with createdAt. Adjacent literals are joined, so both pieces have to be
        // edited together.
        QTest::newRow("everything") << json(
                                           "{'_id':'p1','name':'Shop','slug':'shop','publicKey':'pk','"
                                           "createdAt':'2024-05-01T10:20:30.123Z',"
                                           "'widget':{'title':'Hi','accentColor':'#c2410c','position':'left',"
                                           "'greeting':{'enabled':true,'delaySeconds':3,'text':'Hello'}}}")
                                    << std::optional(full);
        // The delay is a whole number, and 2.5 is refused and not cut to 2. A failure this deep
        // rejects the product, although widget and greeting are both optional.
        QTest::newRow("fractional delay")
            << json("{'_id':'p1','name':'Shop','slug':'shop','widget':{'greeting':{'delaySeconds':2.5}}}")
            << std::optional<Product>();
        QTest::newRow("text for enabled")
            << json("{'_id':'p1','name':'Shop','slug':'shop','widget':{'greeting':{'enabled':'yes'}}}")
            << std::optional<Product>();
        QTest::newRow("widget not an object")
            << json("{'_id':'p1','name':'Shop','slug':'shop','widget':'right'}") << std::optional<Product>();
        // The creation time may be missing, but a malformed one is not dropped the way an unknown
        // notify mode is.
        QTest::newRow("malformed creation time")
            << json("{'_id':'p1','name':'Shop','slug':'shop','createdAt':'yesterday'}")
            << std::optional<Product>();
        QTest::newRow("no slug") << json("{'_id':'p1','name':'Shop'}") << std::optional<Product>();
    }

    void readsProducts()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<Product>, expected);
        const Decoded<Product> decoded = APIJSON::decode<Product>(text);
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected) {
            QVERIFY(*decoded == *expected);
            // The decoded and the hand-built product must land in the same hash bucket, so every
            // way of building equal values has to give one hash.
            QCOMPARE(qHash(*decoded), qHash(*expected));
        }
    }

    void productWithoutWidgetDiffersFromEmptyWidget()
    {
        const Product without{.id = "p1", .name = "Shop", .slug = "shop"};
        Product with = without;
        with.widget = WidgetConfig();
        // Equality looks at whether the widget is present, not just at its contents. Otherwise a
        // product gaining an empty widget would pass as unchanged.
        QVERIFY(!(with == without));
    }

    void writesOnlyWhatIsPresent()
    {
        // Presence decides what is written, not the value: false and 0 appear in the output, while
        // the unset title, accent colour and greeting text leave no trace.
        const WidgetConfig widget{.position = "right",
                                  .greeting = WidgetGreeting{.enabled = false, .delaySeconds = 0}};
        QCOMPARE(parsed(APIJSON::encode(widget).value()),
                 parsed(json("{'position':'right','greeting':{'enabled':false,'delaySeconds':0}}")));

        // With 999 milliseconds, rounding would give second 31. The expected text has 30, so the
        // fraction is cut.
        const Product product{.id = "p1",
                              .name = "Shop",
                              .slug = "shop",
                              .createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 999), Qt::UTC)};
        const QByteArray written = APIJSON::encode(product).value();
        QCOMPARE(parsed(written),
                 parsed(json("{'_id':'p1','name':'Shop','slug':'shop','createdAt':'2024-05-01T10:20:30Z'}")));
        // Timestamps keep whole seconds only, so the cached copy differs from the fetched one.
        QVERIFY(!(APIJSON::decode<Product>(written).value() == product));
    }

    void readsCannedResponses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<CannedResponse>>("expected");

        const CannedResponse all{.id = "k1", .shortcut = "hi", .body = "Hello!"};
        CannedResponse shop = all;
        shop.productId = "p1";
        QTest::newRow("no product") << json("{'_id':'k1','shortcut':'hi','body':'Hello!'}")
                                    << std::optional(all);
        // Null and missing both mean that the response belongs to no particular product.
        QTest::newRow("null product")
            << json("{'_id':'k1','productId':null,'shortcut':'hi','body':'Hello!'}") << std::optional(all);
        QTest::newRow("product") << json("{'_id':'k1','productId':'p1','shortcut':'hi','body':'Hello!'}")
                                 << std::optional(shop);
        // The body is required: a shortcut with nothing to insert is rejected.
        QTest::newRow("no body") << json("{'_id':'k1','shortcut':'hi'}") << std::optional<CannedResponse>();
    }

    void readsCannedResponses()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<CannedResponse>, expected);
        const Decoded<CannedResponse> decoded = APIJSON::decode<CannedResponse>(text);
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*decoded == *expected);
    }
};

// Everything here works on values in memory, so no GUI application is created and the tests run
// without a display.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
