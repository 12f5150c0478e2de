/*
 * Checks how a JSON object of custom data becomes an ordered list of key and text pairs, and how
 * that list is compared and written. Reading has two paths: document order is kept if
 * KeyOrderProbe finds that the JSON reader keeps it, otherwise the pairs are sorted by key. The
 * probe's answer is shared by the whole process, so tests of the sorted path override it for a
 * limited scope. The remaining tests cover turning scalars into text, the probe itself and its use
 * from several threads.
 */
#include "TestJson.h"

#include "model/KeyOrderProbe.h"
#include "model/OrderedStringMap.h"

#include <QTest>

#include <thread>

namespace {

using Pairs = QList<OrderedStringMap::Pair>;

Pairs read(const QByteArray& object)
{
    return APIJSON::decode<OrderedStringMap>(object).value().pairs;
}

// Unlike a map, this keeps repeated keys and the order given, so it can state both exactly.
Pairs pairs(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Pairs result;
    for (const auto& [key, value] : list)
        result.append({QString::fromUtf8(key), QString::fromUtf8(value)});
    return result;
}

// Makes the map take the path of a reader that does not keep member order, for one test.
struct ForcedSortedOrder {
    ForcedSortedOrder() { KeyOrderProbe::forceResultForTesting(false); }
    // Clearing the override here restores the probed answer even when a failed check returns
    // early. It resets to none rather than to an earlier override, so these guards must not be
    // nested.
    ~ForcedSortedOrder() { KeyOrderProbe::forceResultForTesting(std::nullopt); }
};

} // namespace

class TestCustomData : public QObject {
    Q_OBJECT

private slots:
    // Scalars are kept as text, while null, lists and objects are left out on both paths.
    void keepsDocumentOrder()
    {
        const QByteArray object = json(
            "{'plan':'pro','seats':5,'trial':true,'ratio':0.75,'note':null,'tags':['a'],'extra':{'x':1}}");
        // The first comparison depends on the real reader keeping order, so that is established
        // before anything is forced.
        QVERIFY(KeyOrderProbe::readerKeepsOrder());
        QCOMPARE(read(object),
                 pairs({{"plan", "pro"}, {"seats", "5"}, {"trial", "true"}, {"ratio", "0.75"}}));

        // The override lasts to the end of the function, so the same bytes now come back sorted:
        // ratio moves ahead of seats.
        const ForcedSortedOrder sorted;
        QCOMPARE(read(object),
                 pairs({{"plan", "pro"}, {"ratio", "0.75"}, {"seats", "5"}, {"trial", "true"}}));
    }

    // Plain QString comparison would fail the last two rows. U+1F600 begins with the unit D83D,
    // which is below FFFD, and a decomposed "é" begins with "e", which is below "f". The canonical
    // form is used just for ordering: the key comes back in its original decomposed spelling.
    void sortsByScalarValue_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QStringList>("keys");

        // The empty key comes first, capitals precede small letters (B is 0x42, a is 0x61), and a
        // prefix precedes the longer key.
        QTest::newRow("ascii") << json("{'b':'1','B':'2','a':'3','':'4','aa':'5'}")
                               << QStringList{"", "B", "a", "aa", "b"};
        QTest::newRow("equal keys keep their order")
            << json("{'k':'first','a':'x','k':'second'}") << QStringList{"a", "k", "k"};
        // U+FFFD sorts before U+1F600, although its UTF-16 unit is the larger one.
        QTest::newRow("beyond the basic plane")
            << QByteArray("{\"\xF0\x9F\x98\x80\":\"1\",\"\xEF\xBF\xBD\":\"2\"}")
            << QStringList{QString::fromUtf16(u"\uFFFD"), QString::fromUtf16(u"\U0001F600")};
        // Decomposed "é" compares as its NFC form U+00E9, after "f".
        QTest::newRow("canonical form") << QByteArray("{\"e\xCC\x81\":\"1\",\"f\":\"2\"}")
                                        << QStringList{"f", QString::fromUtf16(u"e\u0301")};
    }

    void sortsByScalarValue()
    {
        QFETCH(QByteArray, object);
        QFETCH(QStringList, keys);
        const ForcedSortedOrder sorted;
        QStringList got;
        for (const OrderedStringMap::Pair& pair : read(object))
            got << pair.key;
        QCOMPARE(got, keys);
        // The key list cannot tell two equal keys apart, so the value shows that the sort is
        // stable: 'second' must still follow 'first'.
        if (keys.contains("k"))
            QCOMPARE(read(object).last().value, "second");
    }

    // Values are raw JSON, so each number reaches the decoder exactly as spelled. The rows
    // surround the points where the text form changes: whole numbers of up to 15 digits are
    // written plainly, while larger ones take an exponent.
    void turnsValuesIntoText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("integer") << QByteArray("42") << "42";
        QTest::newRow("negative") << QByteArray("-7") << "-7";
        QTest::newRow("whole real") << QByteArray("5.0") << "5";
        // Zero loses its sign, in both the integer and the real spelling.
        QTest::newRow("negative zero") << QByteArray("-0") << "0";
        QTest::newRow("negative zero real") << QByteArray("-0.0") << "0";
        QTest::newRow("half") << QByteArray("2.5") << "2.5";
        QTest::newRow("negative half") << QByteArray("-2.5") << "-2.5";
        QTest::newRow("three quarters") << QByteArray("0.75") << "0.75";
        QTest::newRow("pi") << QByteArray("3.14") << "3.14";
        QTest::newRow("one thousandth") << QByteArray("0.001") << "0.001";
        QTest::newRow("below one thousandth") << QByteArray("0.0005") << "0.0005";
        QTest::newRow("largest integer path") << QByteArray("999999999999999") << "999999999999999";
        QTest::newRow("fraction near the limit") << QByteArray("123456789012345.6") << "123456789012345.6";
        QTest::newRow("ten to the fifteen") << QByteArray("1000000000000000") << "1e+15";
        // 2^53 + 1 has no exact double, so the text shows the neighbour it rounds to, ending in
        // 992.
        QTest::newRow("above 2^53") << QByteArray("9007199254740993") << "9.007199254740992e+15";
        QTest::newRow("twenty digits") << QByteArray("12345678901234567000") << "1.2345678901234567e+19";
        QTest::newRow("beyond 64 bits")
            << QByteArray("123456789012345678901234567890") << "1.2345678901234568e+29";
        QTest::newRow("beyond 64 bits, negative")
            << QByteArray("-123456789012345678901") << "-1.2345678901234568e+20";
        // One below the smallest signed 64-bit integer; 2^64 in the next row is one above the
        // largest unsigned one. Both must read as reals instead of wrapping or failing.
        QTest::newRow("-2^63 - 1") << QByteArray("-9223372036854775809") << "-9.223372036854776e+18";
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << "1.8446744073709552e+19";
        // Small values switch to an exponent too, padded to two digits, whereas 0.0005 above is
        // still written out.
        QTest::newRow("small") << QByteArray("0.00001") << "1e-05";
        QTest::newRow("small negative") << QByteArray("-2.5e-7") << "-2.5e-07";
        QTest::newRow("huge") << QByteArray("1e300") << "1e+300";
        QTest::newRow("true") << QByteArray("true") << "true";
        QTest::newRow("false") << QByteArray("false") << "false";
        // A text passes through unchanged, so after reading it is the same as the number 42.
        QTest::newRow("number as text") << QByteArray("\"42\"") << "42";
        QTest::newRow("empty text") << QByteArray("\"\"") << "";
    }

    void turnsValuesIntoText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        // Comparing the whole list also shows that the pair was kept, which matters for the empty
        // text.
        QCOMPARE(read("{\"k\":" + value + "}"), Pairs({{"k", text}}));
    }

    void readsOnlyObjects()
    {
        const Decoded<OrderedStringMap> empty = APIJSON::decode<OrderedStringMap>("{}");
        // An empty object is a successful read with no pairs, unlike a list or a text, which fail.
        QVERIFY(empty && empty->pairs.isEmpty());
        QVERIFY(!APIJSON::decode<OrderedStringMap>("[]"));
        QVERIFY(!APIJSON::decode<OrderedStringMap>("\"a\""));
    }

    void comparesInOrder()
    {
        const OrderedStringMap a{pairs({{"a", "1"}, {"b", "2"}})};
        const OrderedStringMap b{pairs({{"b", "2"}, {"a", "1"}})};
        QVERIFY(!(a == b));
        QVERIFY(a == OrderedStringMap{pairs({{"a", "1"}, {"b", "2"}})});
        QCOMPARE(a.pairs.first().id(), "a");
    }

    void writesAndReadsPairs()
    {
        const OrderedStringMap map{pairs({{"plan", "pro"}, {"seats", "5"}})};
        // The 5 is written as a text, since the map holds no other type.
        QCOMPARE(parsed(APIJSON::encode(map).value()), parsed(json("{'plan':'pro','seats':'5'}")));
        // Written as they stand: neither sorted nor merged.
        const OrderedStringMap repeated{pairs({{"seats", "5"}, {"plan", "pro"}, {"seats", "6"}})};
        // The bytes are compared directly because a parsed object could hide the order and the
        // repeated key.
        QCOMPARE(APIJSON::encode(repeated).value(), R"({"seats":"5","plan":"pro","seats":"6"})");
        const OrderedStringMap::Pair pair{"plan", "pro"};
        QCOMPARE(parsed(APIJSON::encode(pair).value()), parsed(json("{'key':'plan','value':'pro'}")));
        QVERIFY(APIJSON::decode<OrderedStringMap::Pair>(json("{'key':'plan','value':'pro'}")).value() ==
                pair);
        // A pair read by itself is a strict record: the number 5 fails here, although the map
        // would turn it into text.
        QVERIFY(!APIJSON::decode<OrderedStringMap::Pair>(json("{'key':'plan','value':5}")));
    }

    void recognisesTheProbeOrder_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("inOrder");
        // This must be the exact sequence the probe expects. It is deliberately unsorted, so a
        // reader that sorts keys cannot reproduce it.
        const QStringList probe{"m", "b", "z", "a", "q", "c", "y", "d", "x", "e", "p", "f"};
        QStringList sorted = probe;
        sorted.sort();
        QTest::newRow("document order") << probe << true;
        QTest::newRow("sorted") << sorted << false;
        // Dropping the leading "m" leaves the rest in order, so a matching tail is not enough; nor
        // is a matching start in the next row.
        QTest::newRow("one missing") << probe.mid(1) << false;
        QTest::newRow("one extra") << (probe + QStringList{"g"}) << false;
    }

    void recognisesTheProbeOrder()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, inOrder);
        QCOMPARE(KeyOrderProbe::isProbeOrder(keys), inOrder);
    }

    // Eight threads make 400 reads between them, yet the count must be 1. It covers the whole
    // process, so reads by earlier tests share that single run.
    void probesOnce()
    {
        std::vector<std::thread> readers;
        for (int i = 0; i < 8; ++i)
            readers.emplace_back([] {
                for (int round = 0; round < 50; ++round)
                    (void)APIJSON::decode<OrderedStringMap>("{\"a\":1,\"b\":2}");
            });
        // The threads must be joined before the count is read, and before the vector is destroyed,
        // since destroying a joinable std::thread ends the program.
        for (std::thread& reader : readers)
            reader.join();
        QCOMPARE(KeyOrderProbe::runCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCustomData)
#include "tst_customdata.moc"
