/*
 * Tests the JSON layer from below: timestamps, strict numbers and scalars, enumeration texts,
 * error messages and paths, and the writer's refusals. Results come back as values that hold
 * either the decoded data or an error, and the tests check both sides. Two small records defined
 * here have readers of their own, so that the tests can run code in the middle of a decode. The
 * last tests stress what decodes might share: repeated texts, reused buffers, several threads, and
 * a decode started inside another.
 */
#include "TestJson.h"

#include "model/APIJSON.h"
#include "model/Agent.h"
#include "model/Enums.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <QTest>

#include <thread>

namespace {

// The expected instants are built in UTC, so the machine's time zone cannot influence a row.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// A record whose reader decodes a second document on the same thread while the first is still open.
struct Nested {
    QString outer;
    QString inner;
};

// A record whose reader turns bytes of its own short-lived buffers into text.
struct Scratch {
    QStringList texts;
};

} // namespace

// The specialization has to stand before the first decode<Scratch>, because the compiler would
// otherwise already have used the general template. The reader ignores its element, so any valid
// document will start it.
template <> struct JsonReader<Scratch> {
    static Decoded<Scratch> read(const simdjson::dom::element&)
    {
        Scratch scratch;
        // Each round makes its own 11-byte buffer and frees it at the end, and the next one may
        // land at the same address. The text returned must therefore own its characters, and a
        // lookup may not go by address alone.
        for (int i = 0; i < 3; ++i) {
            const QByteArray buffer = QByteArray("shared text");
            scratch.texts << JsonRead::text(std::string_view(buffer.constData(), std::size_t(buffer.size())));
        }
        return scratch;
    }
};

template <> struct JsonReader<Nested> {
    static Decoded<Nested> read(const simdjson::dom::element& value)
    {
        // The order is the point of this reader: the object is opened, a second document is
        // decoded, and only then is a member of the first one read. A simdjson element points into
        // its parser's memory, so reusing that parser for the inner text would invalidate the
        // outer one.
        JsonObjectReader r(value);
        // A failed inner decode leaves an empty text, which the test then reports as a mismatch.
        const QString inner = APIJSON::decode<QString>("\"inner text\"").value_or(QString());
        Nested nested{.outer = r.required<QString>("outer"), .inner = inner};
        return r.finish(std::move(nested));
    }
};

class TestAPIJSON : public QObject {
    Q_OBJECT

private slots:
    void readsTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");

        QTest::newRow("fraction") << "2024-05-01T10:20:30.123Z" << utc(2024, 5, 1, 10, 20, 30, 123);
        QTest::newRow("whole seconds") << "2024-05-01T10:20:30Z" << utc(2024, 5, 1, 10, 20, 30);
        // The offset is subtracted to reach UTC: 12:20:30 minus 2:00 is 10:20:30. In the next row,
        // 08:50:30 minus -1:30 gives the same instant.
        QTest::newRow("positive offset") << "2024-05-01T12:20:30+02:00" << utc(2024, 5, 1, 10, 20, 30);
        QTest::newRow("negative offset") << "2024-05-01T08:50:30-01:30" << utc(2024, 5, 1, 10, 20, 30);
        QTest::newRow("offset crosses midnight")
            << "2024-05-01T00:30:00+01:00" << utc(2024, 4, 30, 23, 30, 0);
        // Digits after the point are a fraction and not a count of milliseconds: .5 is 500 ms, not
        // 5.
        QTest::newRow("one fraction digit") << "2024-05-01T10:20:30.5Z" << utc(2024, 5, 1, 10, 20, 30, 500);
        // Thirteen digits are accepted and the first three kept. Rounding .1239 would have given
        // 124.
        QTest::newRow("nanoseconds and beyond are cut")
            << "2024-05-01T10:20:30.1239876543210Z" << utc(2024, 5, 1, 10, 20, 30, 123);
        QTest::newRow("micro seconds are cut")
            << "2024-05-01T10:20:30.123999Z" << utc(2024, 5, 1, 10, 20, 30, 123);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << utc(2024, 2, 29, 0, 0, 0);
        // This instant lies 750 ms before the epoch, so the fraction must be added to a negative
        // second count and not subtracted from it.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.250Z" << utc(1969, 12, 31, 23, 59, 59, 250);

        // From here on an invalid QDateTime stands for a text that must be refused.
        QTest::newRow("date alone") << "2024-05-01" << QDateTime();
        QTest::newRow("no zone") << "2024-05-01T10:20:30" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // The rows are put in quotes before they reach the JSON reader, so this is a text made of
        // digits and fails as an unrecognized date.
        QTest::newRow("seconds as text") << "1714558830" << QDateTime();
        QTest::newRow("point without digits") << "2024-05-01T10:20:30.Z" << QDateTime();
        QTest::newRow("space for T") << "2024-05-01 10:20:30Z" << QDateTime();
        QTest::newRow("lower-case designators") << "2024-05-01t10:20:30z" << QDateTime();
        QTest::newRow("offset without colon") << "2024-05-01T10:20:30+0200" << QDateTime();
        QTest::newRow("month 13") << "2024-13-01T10:20:30Z" << QDateTime();
        QTest::newRow("no 29 February in 2023") << "2023-02-29T10:20:30Z" << QDateTime();
        // Refused, not carried over to midnight of the next day.
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << QDateTime();
        QTest::newRow("trailing space") << "2024-05-01T10:20:30Z " << QDateTime();
    }

    void readsTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);

        const std::optional<QDateTime> read = APIJSON::readTimestamp(text);
        QCOMPARE(read.has_value(), expected.isValid());
        if (read) {
            QCOMPARE(*read, expected);
            // QDateTime compares instants, so a result still holding its +02:00 offset would pass
            // the comparison above. This check insists that the value was converted to UTC.
            QCOMPARE(read->timeSpec(), Qt::UTC);
        }

        // The JSON reader takes the same forms and names the text it refused.
        const Decoded<QDateTime> decoded = APIJSON::decode<QDateTime>(u'"' + text.toUtf8() + u'"');
        QCOMPARE(decoded.has_value(), expected.isValid());
        if (decoded)
            QCOMPARE(*decoded, expected);
        else
            QCOMPARE(decoded.error().message, "Unrecognized date: " + text);
    }

    void refusesNonTextTimestamps_data()
    {
        QTest::addColumn<QByteArray>("value");
        // The same digits as in the earlier row, now without quotes. The failure is about the type
        // this time, so the message differs.
        QTest::newRow("epoch seconds") << QByteArray("1714558830");
        QTest::newRow("boolean") << QByteArray("true");
        QTest::newRow("object") << QByteArray("{}");
    }

    void refusesNonTextTimestamps()
    {
        QFETCH(QByteArray, value);
        const Decoded<QDateTime> decoded = APIJSON::decode<QDateTime>(value);
        QVERIFY(!decoded);
        // The type is checked before any attempt to read a date, and numbers are never taken as
        // epoch seconds.
        QVERIFY2(decoded.error().message.startsWith("Expected text"), qPrintable(decoded.error().message));
    }

    void writesTimestamps_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::newRow("fraction is cut, not rounded")
            << utc(2024, 5, 1, 10, 20, 30, 999) << std::optional<QString>("2024-05-01T10:20:30Z");
        // 7200 seconds is an offset of +02:00, so 12:20:30 is written as 10:20:30Z.
        QTest::newRow("offset is not kept")
            << QDateTime(QDate(2024, 5, 1), QTime(12, 20, 30), Qt::OffsetFromUTC, 7200)
            << std::optional<QString>("2024-05-01T10:20:30Z");
        // The time is -500 ms from the epoch. Cutting must go down to second -1, which is
        // 23:59:59; dropping the fraction towards zero would give second 0 and print 1970-01-01.
        QTest::newRow("cut back before 1970")
            << utc(1969, 12, 31, 23, 59, 59, 500) << std::optional<QString>("1969-12-31T23:59:59Z");
        QTest::newRow("leap day") << utc(2000, 2, 29, 0, 0, 0)
                                  << std::optional<QString>("2000-02-29T00:00:00Z");
        // QDate has no year 0: the wire's year 0000 is its year -1.
        QTest::newRow("first of year 0000")
            << utc(-1, 1, 1, 0, 0, 0) << std::optional<QString>("0000-01-01T00:00:00Z");
        // Rounding the 999 ms up would carry this into year 10000, which has no wire form.
        QTest::newRow("last of year 9999")
            << utc(9999, 12, 31, 23, 59, 59, 999) << std::optional<QString>("9999-12-31T23:59:59Z");
        QTest::newRow("year 10000") << utc(10000, 1, 1, 0, 0, 0) << std::optional<QString>();
        // One second before the earliest time that can be written.
        QTest::newRow("before year 0000") << utc(-2, 12, 31, 23, 59, 59) << std::optional<QString>();
        QTest::newRow("invalid") << QDateTime() << std::optional<QString>();
    }

    void writesTimestamps()
    {
        QFETCH(QDateTime, time);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(APIJSON::writeTimestamp(time), expected);
        if (expected) {
            // The expected instant is worked out separately by rounding down, so that it holds for
            // negative values as well: -500 / 1000 is -0.5, and its floor is -1. A plain integer
            // division would yield 0.
            const QDateTime whole = QDateTime::fromSecsSinceEpoch(
                qint64(std::floor(double(time.toMSecsSinceEpoch()) / 1000.0)), Qt::UTC);
            QCOMPARE(APIJSON::readTimestamp(*expected), whole);
        }
    }

    void failsToWriteATimestampWithoutAWireForm_data()
    {
        QTest::addColumn<QDateTime>("until");
        QTest::addColumn<QString>("message");
        QTest::newRow("year 10000") << utc(10000, 1, 1, 0, 0, 0)
                                    << "Timestamp outside the years 0000 to 9999 at snooze.until";
        QTest::newRow("invalid") << QDateTime() << "Invalid timestamp at snooze.until";
    }

    void failsToWriteATimestampWithoutAWireForm()
    {
        QFETCH(QDateTime, until);
        QFETCH(QString, message);
        // add() has no way to report a failure, and its result is stored in an ordinary object.
        // The error therefore surfaces only in encode(), which is also where the full path through
        // both objects is known.
        const QJsonObject body{{"snooze", JsonObjectWriter().add(u"until", until).object()}};
        const std::expected<QByteArray, EncodeError> written = APIJSON::encode(body);
        QVERIFY(!written);
        QCOMPARE(written.error().message, message);
    }

    void readsStrictIntegers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<qint64>>("expected");

        QTest::newRow("integer") << QByteArray("42") << std::optional<qint64>(42);
        QTest::newRow("negative") << QByteArray("-7") << std::optional<qint64>(-7);
        // What counts is the value and not the spelling: 5.0 and 1e2 are whole numbers and are
        // accepted.
        QTest::newRow("whole with point") << QByteArray("5.0") << std::optional<qint64>(5);
        QTest::newRow("whole in exponent form") << QByteArray("1e2") << std::optional<qint64>(100);
        // A double cannot hold this number exactly and would round it to 2^63. Getting INT64_MAX
        // back proves that integers do not pass through a double.
        QTest::newRow("largest") << QByteArray("9223372036854775807") << std::optional<qint64>(INT64_MAX);
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << std::optional<qint64>(INT64_MIN);
        QTest::newRow("fraction") << QByteArray("2.5") << std::optional<qint64>();
        // Exactly 2^63, one more than the largest value. It fits an unsigned 64-bit integer, so a
        // reader that cast from one would return a negative number.
        QTest::newRow("just past 64 bits") << QByteArray("9223372036854775808") << std::optional<qint64>();
        QTest::newRow("-2^63 - 1") << QByteArray("-9223372036854775809") << std::optional<qint64>();
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << std::optional<qint64>();
        // Whole, but above 2^63, which is about 9.22e18. Numbers written as reals need the range
        // check too.
        QTest::newRow("2^63 as a real") << QByteArray("9.3e18") << std::optional<qint64>();
        QTest::newRow("text") << QByteArray("\"42\"") << std::optional<qint64>();
        QTest::newRow("boolean") << QByteArray("true") << std::optional<qint64>();
    }

    void readsStrictIntegers()
    {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<qint64>, expected);
        const Decoded<qint64> decoded = APIJSON::decode<qint64>(value);
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*decoded, *expected);
    }

    void readsStrictScalars_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("asBoolean");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<bool>("asRole");

        QTest::newRow("true") << QByteArray("true") << true << false << false;
        QTest::newRow("zero is no boolean") << QByteArray("0") << false << false << false;
        QTest::newRow("one is no boolean") << QByteArray("1") << false << false << false;
        QTest::newRow("number is no text") << QByteArray("42") << false << false << false;
        // Null is no value for a bare scalar. It is accepted only where a record treats a member
        // as optional.
        QTest::newRow("null") << QByteArray("null") << false << false << false;
        // The same text decodes as a role too, while the next row is still a text but no longer a
        // role.
        QTest::newRow("wire text") << QByteArray("\"agent\"") << false << true << true;
        QTest::newRow("other letter case") << QByteArray("\"Agent\"") << false << true << false;
        QTest::newRow("empty text") << QByteArray("\"\"") << false << true << false;
    }

    void readsStrictScalars()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, asBoolean);
        QFETCH(bool, asText);
        QFETCH(bool, asRole);
        QCOMPARE(APIJSON::decode<bool>(value).has_value(), asBoolean);
        QCOMPARE(APIJSON::decode<QString>(value).has_value(), asText);
        QCOMPARE(APIJSON::decode<AgentRole>(value).has_value(), asRole);
    }

    void convertsEnumerationTexts()
    {
        QCOMPARE(fromRawValue<NotifyMode>(u"mentions"), NotifyMode::Mentions);
        QCOMPARE(fromRawValue<NotifyMode>(u"Mentions"), std::nullopt);
        // Surrounding spaces are not trimmed.
        QCOMPARE(fromRawValue<NotifyMode>(u" mentions"), std::nullopt);
        // Pins both the members and the order of the list of cases.
        QCOMPARE(QList<NotifyMode>(notifyModeAllCases.begin(), notifyModeAllCases.end()),
                 QList<NotifyMode>({NotifyMode::All, NotifyMode::Mine, NotifyMode::Mentions}));
        QCOMPARE(rawValue(MessageSender::Note), "note");
        QCOMPARE(rawValue(AttachmentKind::Image), "image");
        // Writing and reading must be inverses. If the two directions disagreed on one text, a
        // value written here could not be read back.
        for (const auto sender :
             {MessageSender::Visitor, MessageSender::Agent, MessageSender::System, MessageSender::Note})
            QCOMPARE(fromRawValue<MessageSender>(rawValue(sender)), sender);
    }

    void reportsInvalidJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        // An empty body is an error in its own right and does not count as null.
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("cut short") << json("{'_id':");
        QTest::newRow("trailing comma") << json("{'_id':'a',}");
        // Built without json(), which would turn the single quotes into double ones and make the
        // text valid.
        QTest::newRow("single quotes") << QByteArray("{'_id':'a'}");
        // Anything after the first complete document makes the input invalid, even when it is
        // itself valid JSON.
        QTest::newRow("two documents") << json("{} {}");
    }

    void reportsInvalidJson()
    {
        QFETCH(QByteArray, text);
        const Decoded<Agent> decoded = APIJSON::decode<Agent>(text);
        QVERIFY(!decoded);
        // The syntax error has to be reported as such, before the agent's reader can complain
        // about a member.
        QVERIFY2(decoded.error().message.startsWith("Invalid JSON"), qPrintable(decoded.error().message));
    }

    void namesThePathOfAFailure_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("path");

        // A failure at the top level has an empty path.
        QTest::newRow("root") << json("[]") << "";
        QTest::newRow("missing member") << json("{'_id':'a','role':'agent'}") << "name";
        // List positions count from 0, so the 3 after 'p' is element 1.
        QTest::newRow("inside a list")
            << json("{'_id':'a','name':'n','role':'agent','productIds':['p',3]}") << "productIds[1]";
    }

    void namesThePathOfAFailure()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, path);
        const Decoded<Agent> decoded = APIJSON::decode<Agent>(text);
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().path, path);
    }

    void namesNestedListPaths()
    {
        const QByteArray list =
            json("[{'_id':'a','name':'n','role':'agent'},{'_id':'b','name':5,'role':'agent'}]");
        const Decoded<QList<Agent>> decoded = APIJSON::decode<QList<Agent>>(list);
        QVERIFY(!decoded);
        // The path starts with the index, without a dot before it. The first agent is valid, so
        // the index really shows where reading stopped.
        QCOMPARE(decoded.error().path, "[1].name");
        QCOMPARE(decoded.error().message, "Expected text but found number");
    }

    void writesCompactJson()
    {
        const Agent agent{.id = "a1", .name = "Ann", .email = "", .role = AgentRole::Admin};
        // Compared as bytes, unlike most writer checks, so spacing and order count. QJsonObject
        // keeps its keys sorted, which puts email before name. Product ids and notify mode are
        // absent and leave no member behind.
        QCOMPARE(APIJSON::encode(agent).value(), json("{'_id':'a1','email':'','name':'Ann','role':'admin'}"));
        // A bare text or number can be encoded without an object or list around it.
        QCOMPARE(APIJSON::encode(QString("plain")).value(), json("'plain'"));
        QCOMPARE(APIJSON::encode(qint64(-3)).value(), QByteArray("-3"));
    }

    void refusesToWriteUnpairedSurrogates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writes");
        // U+1F600 takes two UTF-16 units, D83D followed by DE00. The other rows use the same
        // halves alone or in the wrong order.
        QTest::newRow("pair") << QString::fromUtf16(u"smile \U0001F600") << true;
        QTest::newRow("lone high surrogate") << (QString("cut ") + QChar(0xD83D)) << false;
        QTest::newRow("lone low surrogate") << (QChar(0xDE00) + QString(" cut")) << false;
        QTest::newRow("reversed pair") << (QString(QChar(0xDE00)) + QChar(0xD83D)) << false;
    }

    void refusesToWriteUnpairedSurrogates()
    {
        QFETCH(QString, name);
        QFETCH(bool, writes);
        // The text goes in twice, as the name and as a list element, so the pair row also proves
        // that list elements survive the round trip.
        const Agent agent{.id = "a1",
                          .name = name,
                          .email = "",
                          .role = AgentRole::Agent,
                          .productIds = QList<QString>{"p1", name}};
        // UTF-8 has no form for half a pair, and Qt's own conversion would put a replacement
        // character in its place. Refusing keeps a damaged text from being sent as if it were what
        // the user wrote.
        const auto encoded = APIJSON::encode(agent);
        QCOMPARE(encoded.has_value(), writes);
        if (writes)
            QCOMPARE(APIJSON::decode<Agent>(*encoded).value(), agent);
        else
            QVERIFY2(encoded.error().message.contains("name"), qPrintable(encoded.error().message));
    }

    void writesExplicitNullsOnlyWhenAsked()
    {
        const std::optional<QString> absent;
        // Both calls get the same absent value: addOrNull writes null, which tells the receiver to
        // clear the field, and addIfPresent leaves the member out.
        const QJsonObject body = JsonObjectWriter()
                                     .addOrNull(u"agentId", absent)
                                     .addIfPresent(u"note", absent)
                                     .add(u"body", QString("hi"))
                                     .object();
        QCOMPARE(APIJSON::encode(body).value(), json("{'agentId':null,'body':'hi'}"));
    }

    void keepsManyDistinctAndRepeatedTexts()
    {
        // More distinct texts than any sharing table holds, interleaved with repeated ones.
        QStringList expected;
        // Every third entry is one of 7 repeated texts, 2000 in all, and the other 4000 are
        // distinct. The é brings non-ASCII text into the mix. A table that returned the wrong
        // entry when full would break the comparison.
        for (int i = 0; i < 6000; ++i)
            expected << (i % 3 == 0 ? QString("repeated %1").arg(i % 7) : QString("unique %1 é").arg(i));
        // The texts contain no quotes or backslashes, so joining them gives valid JSON without
        // escaping.
        const QByteArray text = "[\"" + expected.join("\",\"").toUtf8() + "\"]";
        QCOMPARE(APIJSON::decode<QList<QString>>(text).value(), expected);
    }

    void sharesTextsFromAnyBuffer()
    {
        QCOMPARE(APIJSON::decode<Scratch>("{}").value().texts,
                 QStringList({"shared text", "shared text", "shared text"}));
    }

    void decodesOnManyThreadsAtOnce()
    {
        QByteArray list = "[";
        // Every entry ends with a comma, and the last one is then overwritten by the closing
        // bracket. Both %1 marks in an entry are replaced by the same number.
        for (int i = 0; i < 300; ++i)
            list += json("{'_id':'a%1','name':'Agent %1','role':'agent','productIds':['p1','p2']},")
                        .replace("%1", QByteArray::number(i));
        list.back() = ']';
        const QList<Agent> expected = APIJSON::decode<QList<Agent>>(list).value();

        // One counter for each thread. No two threads write to the same element, so no lock is
        // needed, and the vector is never resized while they run.
        std::vector<int> matches(8, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The list and the expected result are only read. The thread number is captured by
            // value, because the loop changes it while earlier threads are still running.
            threads.emplace_back([&list, &expected, &matches, t] {
                // A failed decode becomes an empty list, which differs from the 300 agents and
                // adds 0. The threads only count; the test macro runs later, on the main thread.
                for (int round = 0; round < 20; ++round)
                    matches[t] += APIJSON::decode<QList<Agent>>(list).value_or(QList<Agent>()) == expected;
            });
        }
        // Joining comes before the counters are read, and before the locals the threads refer to
        // go out of scope.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(matches, std::vector<int>(8, 20));
    }

    void decodesWhileAnotherDecodeIsOpen()
    {
        // The reader takes "outer" only after its inner decode has finished, so a correct outer
        // text shows that the first document survived the second.
        const Decoded<Nested> decoded = APIJSON::decode<Nested>(json("{'outer':'outer text'}"));
        QCOMPARE(decoded->outer, "outer text");
        QCOMPARE(decoded->inner, "inner text");
    }
};

QTEST_GUILESS_MAIN(TestAPIJSON)
#include "tst_apijson.moc"
