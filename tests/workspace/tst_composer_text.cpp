/*
 * Checks the text rules behind the composer's suggestion lists without creating a widget: which
 * part of a draft is an open mention query, when a name counts as mentioned, who is offered, what
 * a pick writes into the text and which canned responses a slash finds. Each table-driven slot is
 * paired with a _data slot and fetches its columns by name and exact type, so a column has to
 * change in both. Result lists are reduced to ids before they are compared, which makes order as
 * well as membership part of what is expected.
 */
#include "workspace/CannedMatching.h"
#include "workspace/MentionComposer.h"

#include <QTest>

namespace {

Agent agent(const QString& id, const QString& name)
{
    Agent a;
    a.id = id;
    a.name = name;
    return a;
}

CannedResponse canned(const QString& id, const QString& shortcut, const QString& body)
{
    CannedResponse c;
    c.id = id;
    c.shortcut = shortcut;
    c.body = body;
    return c;
}

// Keeps the order of the list, so a comparison of ids also fails when the right entries come back
// in the wrong order.
QStringList ids(const QList<Agent>& agents)
{
    QStringList out;
    for (const Agent& a : agents)
        out.append(a.id);
    return out;
}

QStringList ids(const QList<CannedResponse>& responses)
{
    QStringList out;
    for (const CannedResponse& c : responses)
        out.append(c.id);
    return out;
}

} // namespace

class ComposerTextTest : public QObject {
    Q_OBJECT

private slots:
    // "present" keeps two outcomes apart that would both read as an empty text: no query at all,
    // and a query with nothing typed after the sign yet. For "@" the first is the result in reply
    // mode, the second in note mode.
    void query_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");

        QTest::newRow("reply mode") << "@" << false << false << "";
        QTest::newRow("bare sign") << "@" << true << true << "";
        QTest::newRow("after a word") << "hi @an" << true << true << "an";
        QTest::newRow("one space") << "@Ann Lee" << true << true << "Ann Lee";
        QTest::newRow("trailing space kept") << "@Ann " << true << true << "Ann ";
        // "Ann Lee x" holds two ordinary spaces, one more than a query may contain; "Ann Lee"
        // above, with one, still is a query.
        QTest::newRow("two spaces") << "@Ann Lee x" << true << false << "";
        QTest::newRow("tabs not counted") << "@Ann\tLee\tx" << true << true << "Ann\tLee\tx";
        QTest::newRow("no-break spaces not counted")
            << "@A\u00a0B\u00a0C" << true << true << "A\u00a0B\u00a0C";
        // A line break after the sign ends the query, while one before it, as in the "line break
        // before" row, is a boundary at which a query may start.
        QTest::newRow("line feed in tail") << "@Ann\n" << true << false << "";
        QTest::newRow("line separator in tail") << "@Ann\u2028" << true << false << "";
        QTest::newRow("line break before") << "hi\n@Ann" << true << true << "Ann";
        QTest::newRow("CR LF before") << "hi\r\n@Ann" << true << true << "Ann";
        QTest::newRow("no-break space before") << "hi\u00a0@Ann" << true << true << "Ann";
        // A sign opens a query at the start of the text or after white space; here "l" stands
        // before it, and in the next row another sign does.
        QTest::newRow("letter before") << "mail@example" << true << false << "";
        QTest::newRow("sign before") << "@@a" << true << false << "";
        QTest::newRow("last sign counts") << "@a @b" << true << true << "b";
        QTest::newRow("no sign") << "hello" << true << false << "";
        // "@" with a combining accent is one character that is not "@".
        QTest::newRow("accented sign") << "@a @\u0301b" << true << true << "a @\u0301b";
        QTest::newRow("only accented sign") << "@\u0301b" << true << false << "";
        QTest::newRow("emoji in tail") << "@Ann \U0001F44D" << true << true << "Ann \U0001F44D";
        // A space that an accent joins is not a space.
        QTest::newRow("accented space in tail") << "@Ann \u0301Lee x" << true << true << "Ann \u0301Lee x";
        // An accented space is not counted among the spaces of the tail, yet before the sign it
        // still lets a query begin.
        QTest::newRow("accented space before") << "hi \u0301@Ann" << true << true << "Ann";
        // U+0600 joins the character that follows it, so the text has no "@" standing as a
        // character of its own.
        QTest::newRow("prepended sign") << "\u0600@Ann" << true << false << "";
        // Two regional indicators make one flag. It is not white space, so the sign right after it
        // opens nothing; the next row puts a space between them.
        QTest::newRow("flag before") << "\U0001F1E9\U0001F1EA@a" << true << false << "";
        QTest::newRow("flag, space before") << "\U0001F1E9\U0001F1EA @a" << true << true << "a";
        QTest::newRow("emoji sequence, space before") << "\U0001F469\u200D\U0001F4BB @a" << true << true << "a";
        // Characters go by the script around them, as in the whole text.
        QTest::newRow("vowel sign in Latin text joins the sign") << "x @@\u093F" << true << true << "@\u093F";
        // After Devanagari letters the vowel sign is a character of its own, so the last "@" stays
        // plain and the query is the mark alone. In the Latin row the mark fuses with the second
        // "@", and the query starts at the first.
        QTest::newRow("vowel sign in Devanagari text stands apart")
            << "\u0928\u092E @\u093F" << true << true << "\u093F";
        QTest::newRow("end of a long note") << QString("word ").repeated(20000) + "@an" << true << true << "an";
        // Both spaces come more than 50000 characters after the sign, so a scan that gives up
        // early in the tail would wrongly report a query.
        QTest::newRow("two spaces late in a long tail")
            << "@an" + QString(50000, u'x') + " y z" << true << false << "";
    }
    void query()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNote);
        QFETCH(bool, present);
        QFETCH(QString, expected);
        const std::optional<QString> result = MentionComposer::query(text, isNote);
        QCOMPARE(result.has_value(), present);
        // An absent result must not be dereferenced, so the text is compared just for rows that
        // expect a query.
        if (present)
            QCOMPARE(*result, expected);
    }

    // What follows the name decides: a letter or digit means a longer word and no mention, while
    // the end of the text, punctuation, an underscore or an emoji lets it count.
    void mentions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");

        // The hit in "@Annabel" fails because "a" follows "Ann". The search has to go on to the
        // second sign, where the text ends.
        QTest::newRow("second hit ends the text") << "@Annabel @Ann"
                                                  << "Ann" << true;
        QTest::newRow("digit after") << "@Ann2"
                                     << "Ann" << false;
        QTest::newRow("underscore after") << "@Ann_"
                                          << "Ann" << true;
        QTest::newRow("comma after") << "@Ann,"
                                     << "Ann" << true;
        QTest::newRow("case-sensitive") << "@ann"
                                        << "Ann" << false;
        // Looser than query(), which refuses a sign after a letter: an existing mention counts
        // wherever its sign stands.
        QTest::newRow("letter before sign") << "x@Ann"
                                            << "Ann" << true;
        // An empty name would otherwise match behind any sign.
        QTest::newRow("empty name") << "@ hi"
                                    << "" << false;
        QTest::newRow("accented letter after") << "@Ann\u00e9"
                                               << "Ann" << false;
        // "e" with a combining accent and the single letter U+00E9 are canonically equal, so the
        // match in the text is one code unit longer than the name.
        QTest::newRow("composed against decomposed") << "@Jose\u0301 hi"
                                                     << "Jos\u00e9" << true;
        // The accent joins the last "n": the text's character differs from the name's.
        QTest::newRow("accent on the last letter") << "@Ann\u0301"
                                                   << "Ann" << false;
        QTest::newRow("arabic digit after") << "@Ann\u0663"
                                            << "Ann" << false;
        QTest::newRow("space inside name") << "see @Ann Lee."
                                           << "Ann Lee" << true;
        QTest::newRow("sign joined by an accent") << "@\u0301Ann"
                                                  << "Ann" << false;
        // The first hit is followed by "x"; the next sign, right behind that letter, still has to
        // be tried.
        QTest::newRow("after a hit followed by a letter") << "@Annx@Ann"
                                                          << "Ann" << true;
        QTest::newRow("emoji after") << "@Ann\U0001F600"
                                     << "Ann" << true;
        QTest::newRow("late in a long note") << QString(50000, u'x') + " mail@example.com @Jose\u0301."
                                             << "Jos\u00e9" << true;
        // 5000 hits in 45000 characters, each refused by the "a" after "Ann", so the search runs
        // through the whole note before it answers false.
        QTest::newRow("only longer names in a long note")
            << QString("@Annabel ").repeated(5000) << "Ann" << false;
    }
    void mentions()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(MentionComposer::mentions(text, name), expected);
    }

    void candidates()
    {
        const QList<Agent> pool{agent("me", "Me"), agent("ann", "Ann"), agent("anna", "Anna"),
                                agent("blank", "")};
        // The signed-in agent and a teammate without a name are never offered.
        QCOMPARE(ids(MentionComposer::candidates(pool, QString("me"), "@")), QStringList({"ann", "anna"}));
        // Without a known signed-in agent nobody is left out as oneself, so "me" is offered too;
        // the nameless teammate still is not.
        QCOMPARE(ids(MentionComposer::candidates(pool, std::nullopt, "@")),
                 QStringList({"me", "ann", "anna"}));
        // "@Anna " already mentions Anna, who drops out. Ann stays, because an "a" follows her
        // name in that text.
        QCOMPARE(ids(MentionComposer::candidates(pool, QString("me"), "@Anna ")), QStringList({"ann"}));
    }

    // The text from its last "@" to the end is replaced by the sign, the name and a space. Without
    // a sign it comes back unchanged, and in "@x @" the earlier "@x" is left alone.
    void inserting()
    {
        QCOMPARE(MentionComposer::inserting(agent("a", "Ann Lee"), "Thanks @an"),
                 QString("Thanks @Ann Lee "));
        QCOMPARE(MentionComposer::inserting(agent("a", "Ann Lee"), "no sign"), QString("no sign"));
        QCOMPARE(MentionComposer::inserting(agent("a", "Bo"), "@x @"), QString("@x @Bo "));
    }

    void sendableIds()
    {
        const QList<Agent> picked{agent("ann", "Ann"), agent("bob", "Bob")};
        QCOMPARE(MentionComposer::sendableIds(picked, "@Bob see above"), QStringList({"bob"}));
        // The ids follow the order in which teammates were picked, not the order of their names in
        // the text.
        QCOMPARE(MentionComposer::sendableIds(picked, "@Bob and @Ann"), QStringList({"ann", "bob"}));
        QCOMPARE(MentionComposer::sendableIds(picked, "@Annie"), QStringList());
    }

    void mentionMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("reply mode") << "@" << false << QStringList() << QStringList();
        // Seven teammates qualify once "me" and "blank" are dropped; the limit of six cuts off
        // "fay".
        QTest::newRow("bare sign: first six")
            << "@" << true << QStringList() << QStringList({"ann", "joanne", "bob", "cy", "dee", "eve"});
        QTest::newRow("substring, any case")
            << "@ann" << true << QStringList() << QStringList({"ann", "joanne"});
        QTest::newRow("key trimmed of spaces") << "@ Bo\t" << true << QStringList() << QStringList({"bob"});
        // Cy is mentioned already and drops out, which makes room for "fay" as the sixth.
        QTest::newRow("already mentioned") << "@Cy hi @" << true << QStringList()
                                           << QStringList({"ann", "joanne", "bob", "dee", "eve", "fay"});
        // The query "Ann " would still find Joanne, whose name contains "ann". Because Ann was
        // picked, the mention is finished and the list stays closed; the next row shows the same
        // text without the pick.
        QTest::newRow("picked mention stays") << "@Ann " << true << QStringList({"ann"}) << QStringList();
        QTest::newRow("typed, not picked") << "@Ann " << true << QStringList() << QStringList({"joanne"});
        QTest::newRow("matches nobody") << "@zed" << true << QStringList() << QStringList();
    }
    void mentionMatches()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNote);
        QFETCH(QStringList, picked);
        QFETCH(QStringList, expected);
        const QList<Agent> pool{agent("me", "Me"),   agent("ann", "Ann"), agent("joanne", "Joanne"),
                                agent("bob", "Bob"), agent("cy", "Cy"),   agent("dee", "Dee"),
                                agent("eve", "Eve"), agent("fay", "Fay"), agent("blank", "")};
        QList<Agent> pickedAgents;
        for (const Agent& a : pool)
            if (picked.contains(a.id))
                pickedAgents.append(a);
        QCOMPARE(ids(MentionComposer::matches(pool, QString("me"), text, isNote, pickedAgents)), expected);
    }

    void cannedMatches_data()
    {
        QTest::addColumn<QString>("text");
        // The rows wrap their limits in qsizetype because the type streamed into a column has to
        // be the type it was declared with; a plain 6 would be an int.
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no slash") << "hello" << qsizetype(6) << QStringList();
        QTest::newRow("slash later") << "a /thanks" << qsizetype(6) << QStringList();
        QTest::newRow("leading space") << " /thanks" << qsizetype(6) << QStringList();
        QTest::newRow("bare slash: first six")
            << "/" << qsizetype(6) << QStringList({"thanks", "wait", "c3", "c4", "c5", "c6"});
        // "THA" begins the shortcut "thanks", and the body "Thank you for waiting" of the entry
        // whose shortcut is "hold".
        QTest::newRow("shortcut or body, any case")
            << "/THA" << qsizetype(6) << QStringList({"thanks", "wait"});
        // Unlike a mention key, the key after the slash is not trimmed, and nothing here begins
        // with a space.
        QTest::newRow("space counts") << "/ thanks" << qsizetype(6) << QStringList();
        QTest::newRow("limit zero") << "/" << qsizetype(0) << QStringList();
        QTest::newRow("canonical prefix") << "/caf\u00e9" << qsizetype(6) << QStringList({"c3"});
        // The shortcut's last character is an "e" with its accent, so a plain "e" covers just part
        // of it and does not match.
        QTest::newRow("part of a character is no prefix") << "/cafe" << qsizetype(6) << QStringList();
        QTest::newRow("slash with accent") << "/\u0301" << qsizetype(6) << QStringList();
    }
    void cannedMatches()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QStringList, expected);
        // Seven entries, one more than the limit of six in most rows, so the bare slash shows that
        // "c7" is cut off.
        const QList<CannedResponse> all{canned("thanks", "thanks", "Thanks for reaching out"),
                                        canned("wait", "hold", "Thank you for waiting"),
                                        canned("c3", "cafe\u0301", "Coffee"),
                                        canned("c4", "x4", "four"),
                                        canned("c5", "x5", "five"),
                                        canned("c6", "x6", "six"),
                                        canned("c7", "x7", "seven")};
        QCOMPARE(ids(CannedMatching::matches(text, all, limit)), expected);
    }
};

// Sets up a QCoreApplication, so the test needs no display; a QWidget created in here would abort
// the program.
QTEST_GUILESS_MAIN(ComposerTextTest)
#include "tst_composer_text.moc"
