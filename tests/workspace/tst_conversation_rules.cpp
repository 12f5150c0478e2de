/*
 * Checks the rules for texts, links, sizes and layout in the conversation view by calling them
 * directly with made-up messages, attachments and viewers, with no session or server. Where a test
 * has a table, its _data function fills named rows and the function of the same name runs once per
 * row, fetching the columns by name. The other tests hold their cases inline. The final pair goes
 * further and compares painted pixels. Tests share no objects, but the size test sets the default
 * locale for the whole process.
 */
#include "ui/DisplayText.h"
#include "MessageSamples.h"
#include "workspace/AttachmentView.h"
#include "workspace/ConversationDetailView.h"
#include "workspace/LiveBlocks.h"
#include "workspace/MessageBubble.h"
#include "workspace/MessageRowName.h"
#include "workspace/MessageStyle.h"
#include "workspace/ReadReceipt.h"
#include "workspace/TextLayoutCache.h"

#include <QImage>
#include <QPainter>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <limits>

namespace {

using namespace MessageSamples;

// Sets only what decides how an attachment is resolved and shown; name and size stay absent.
Attachment attachment(std::optional<QString> url, std::optional<AttachmentKind> kind)
{
    Attachment a;
    a.url = std::move(url);
    a.kind = kind;
    return a;
}

} // namespace

// Table columns and QFETCH pass their values through Qt's meta type system, and these lines make
// the types known there. They have to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(QList<Message>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(Attachment)
Q_DECLARE_METATYPE(Message)
Q_DECLARE_METATYPE(AttachmentView::Form)

class TestConversationRules : public QObject {
    Q_OBJECT
private slots:
    // QTest takes a slot ending in _data as the table for the slot named without it and doesn't
    // run it as a test of its own, so the two names of a pair must be changed together.
    void seenMessageId_data();
    void seenMessageId();
    void presenceLine_data();
    void presenceLine();
    void attachmentResolutionAndForm_data();
    void attachmentResolutionAndForm();
    void fileCardSizeLine_data();
    void fileCardSizeLine();
    void fileCardTexts();
    void liveBlockTexts();
    void bubbleRules();
    void lineBreaksKept();
    void noteHeaderKeepsTheMention_data();
    void noteHeaderKeepsTheMention();
    void messageRowNames_data();
    void messageRowNames();
    void overridesStayInTheirText_data();
    void overridesStayInTheirText();
};

// The seen message is the latest agent message sent no later than the read time. Everything else
// in the thread is passed over.
void TestConversationRules::seenMessageId_data()
{
    QTest::addColumn<QList<Message>>("messages");
    QTest::addColumn<std::optional<QDateTime>>("readAt");
    QTest::addColumn<std::optional<QString>>("seen");
    // The last argument of msg is minutes after t0: replies at 0 and 10 with a note at 5 between
    // them.
    const QList<Message> thread{msg("a10", MessageSender::Agent, 0), msg("n", MessageSender::Note, 5),
                                msg("a20", MessageSender::Agent, 10)};
    QTest::newRow("no read time") << thread << std::optional<QDateTime>() << std::optional<QString>();
    // Read at minute 7: a20 came at 10, too late, and the note at 5 is nearer but is no reply to
    // the visitor, so a10 is left.
    QTest::newRow("between: note passed over")
        << thread << std::optional(t0.addSecs(7 * 60)) << std::optional<QString>("a10");
    // The limit is inclusive: a message sent at the very moment of reading counts as seen.
    QTest::newRow("exactly at the last")
        << thread << std::optional(t0.addSecs(10 * 60)) << std::optional<QString>("a20");
    QTest::newRow("before every agent message")
        << thread << std::optional(t0.addSecs(-60)) << std::optional<QString>();
    // Read an hour later, so time rules nothing out. The reply without a time can't be placed and
    // the other two have the wrong sender, which leaves "a" although it comes first.
    QTest::newRow("agent without time, visitor and system skipped")
        << QList<Message>{msg("a", MessageSender::Agent, 0), msg("untimed", MessageSender::Agent),
                          msg("v", MessageSender::Visitor, 1), msg("s", MessageSender::System, 2)}
        << std::optional(t0.addSecs(3600)) << std::optional<QString>("a");
    QTest::newRow("empty list") << QList<Message>{} << std::optional(t0) << std::optional<QString>();
}

void TestConversationRules::seenMessageId()
{
    QFETCH(QList<Message>, messages);
    QFETCH(std::optional<QDateTime>, readAt);
    QFETCH(std::optional<QString>, seen);
    // Compared as optionals, so "no message seen" is not the same as an empty id.
    QCOMPARE(ReadReceipt::seenMessageId(messages, readAt), seen);
}

// One name takes the singular verb, two are joined by "and", and from three on the first is named
// and the others are counted.
void TestConversationRules::presenceLine_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<std::optional<QString>>("line");
    QTest::newRow("one") << QStringList{"Ann"} << std::optional<QString>("Ann is also viewing");
    QTest::newRow("two") << QStringList{"Ann", "Bob"}
                         << std::optional<QString>("Ann and Bob are also viewing");
    // Ann is named, so the count covers the remaining 3 - 1 = 2.
    QTest::newRow("three") << QStringList{"Ann", "Bob", "Cy"}
                           << std::optional<QString>("Ann and 2 others are also viewing");
    // Empty names go before anything is counted; otherwise Bob would be one of two and the verb
    // plural. If none is left there is no line at all.
    QTest::newRow("empty name dropped")
        << QStringList{"", "Bob"} << std::optional<QString>("Bob is also viewing");
    QTest::newRow("only empty names") << QStringList{"", ""} << std::optional<QString>();
    QTest::newRow("nobody") << QStringList{} << std::optional<QString>();
}

void TestConversationRules::presenceLine()
{
    QFETCH(QStringList, names);
    QFETCH(std::optional<QString>, line);
    QList<ViewerAgent> viewers;
    // The id is made from the name, so viewers with different names also have different ids.
    for (const QString& name : names)
        viewers.append({QStringLiteral("id-") + name, name});
    QCOMPARE(ConversationDetailView::presenceLine(viewers), line);
}

// Three results per attachment: the resolved address, whether it may be opened, and the form it is
// shown in. A thumbnail takes both an image kind and an openable address; any other mix gives a
// file card.
void TestConversationRules::attachmentResolutionAndForm_data()
{
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<Attachment>("attachment");
    QTest::addColumn<QString>("resolved"); // "" for none
    QTest::addColumn<bool>("openable");
    QTest::addColumn<AttachmentView::Form>("form");
    // The slash at the end matters: relative addresses replace what follows the last slash, so
    // "files/p.png" lands below /api/v1/. Without it, "v1" would be replaced.
    const QUrl base("https://h:8443/api/v1/");
    const auto Image = AttachmentKind::Image;
    const auto Thumb = AttachmentView::Form::Thumbnail;
    const auto Card = AttachmentView::Form::FileCard;
    QTest::newRow("absolute path keeps scheme, host, port")
        << base << attachment("/uploads/p.png", Image) << "https://h:8443/uploads/p.png" << true << Thumb;
    QTest::newRow("relative path resolves against the base path")
        << base << attachment("files/p.png", Image) << "https://h:8443/api/v1/files/p.png" << true << Thumb;
    // One step up from /api/v1/ is /api/, hence /api/x.png.
    QTest::newRow("dot segments") << base << attachment("../x.png", Image) << "https://h:8443/api/x.png"
                                  << true << Thumb;
    // A complete address ignores the base, and plain http opens even though the base is https.
    QTest::newRow("absolute on another host unchanged")
        << base << attachment("http://cdn.example/a.png", Image) << "http://cdn.example/a.png" << true
        << Thumb;
    QTest::newRow("image without url") << base << attachment(std::nullopt, Image) << "" << false << Card;
    // Without a kind the attachment isn't taken for an image, but its address still opens.
    QTest::newRow("no kind with url: card that opens")
        << base << attachment("/f.pdf", std::nullopt) << "https://h:8443/f.pdf" << true << Card;
    // A space in the host makes the address invalid, so there is nothing to resolve, unlike the
    // rows below, which resolve but don't open.
    QTest::newRow("unparsable") << base << attachment("http://exa mple.com/a", Image) << "" << false << Card;
    // Resolving and opening are separate decisions. These schemes come back from resolvedURL
    // unchanged, while openableURL turns them down, and an image that can't be opened falls back
    // to the card.
    QTest::newRow("javascript") << base << attachment("javascript:alert(1)", Image) << "javascript:alert(1)"
                                << false << Card;
    QTest::newRow("file") << base << attachment("file:///etc/passwd", Image) << "file:///etc/passwd" << false
                          << Card;
    QTest::newRow("data") << base << attachment("data:image/png;base64,AAAA", Image)
                          << "data:image/png;base64,AAAA" << false << Card;
    QTest::newRow("custom scheme") << base << attachment("tellwick://x/y", Image) << "tellwick://x/y" << false
                                   << Card;
    // It has a scheme, so it isn't completed from the base, and without a host there is nowhere to
    // fetch it from.
    QTest::newRow("http without host")
        << base << attachment("http:/p.png", Image) << "http:/p.png" << false << Card;
}

void TestConversationRules::attachmentResolutionAndForm()
{
    QFETCH(QUrl, base);
    QFETCH(Attachment, attachment);
    QFETCH(QString, resolved);
    QFETCH(bool, openable);
    QFETCH(AttachmentView::Form, form);
    const auto url = AttachmentView::resolvedURL(attachment, base);
    // No address and an empty one are folded together here, as the table writes both as "".
    QCOMPARE(url ? url->toString() : QString(), resolved);
    QCOMPARE(AttachmentView::openableURL(attachment, base).has_value(), openable);
    QCOMPARE(AttachmentView::form(attachment, base), form);
}

// Units are decimal, so 12000 bytes are 12.0 kB. Zero is a known size and gets its line; an absent
// or negative size gets none.
void TestConversationRules::fileCardSizeLine_data()
{
    QTest::addColumn<std::optional<qint64>>("size");
    QTest::addColumn<QString>("line"); // "" for no size line
    QTest::newRow("absent") << std::optional<qint64>() << "";
    QTest::newRow("zero") << std::optional<qint64>(0) << "0 bytes";
    QTest::newRow("kilobytes") << std::optional<qint64>(12000) << "12.0 kB";
    QTest::newRow("megabytes") << std::optional<qint64>(1'200'000) << "1.2 MB";
    // 9223372036854775807 bytes are about 9.22 times 10 to the 18th, shown as 9.2 EB, so the
    // scaling must not overflow.
    QTest::newRow("largest") << std::optional<qint64>(std::numeric_limits<qint64>::max()) << "9.2 EB";
    QTest::newRow("minus one") << std::optional<qint64>(-1) << "";
    QTest::newRow("minus five") << std::optional<qint64>(-5) << "";
    // This value has no positive counterpart in qint64, so the sign has to be tested before any
    // negation.
    QTest::newRow("smallest") << std::optional<qint64>(std::numeric_limits<qint64>::min()) << "";
}

void TestConversationRules::fileCardSizeLine()
{
    QFETCH(std::optional<qint64>, size);
    QFETCH(QString, line);
    // The expected texts need English digits and a decimal point. The setting outlives this test,
    // so tests that depend on a locale should pass their own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Attachment a;
    a.name = QStringLiteral("x.csv");
    a.size = size;
    QCOMPARE(AttachmentView::sizeLine(a).value_or(QString()), line);
    // Without a size line the card is as tall as one without a size.
    const MessageStyle::Fonts fonts = MessageStyle::Fonts::from(QFont());
    Attachment sizeless = a;
    sizeless.size.reset();
    // Height of the card at a width of 600, measured without painting it.
    const auto card = [&](const Attachment& x) {
        return AttachmentView::size(x, AttachmentView::Form::FileCard, QImage(), 600, fonts).height();
    };
    // Holds in both directions: "0 bytes" must make the card taller than one without a size, while
    // -1 must leave no empty line behind.
    QCOMPARE(card(a) == card(sizeless), line.isEmpty());
}

void TestConversationRules::fileCardTexts()
{
    // An empty name is still a name and is used as it is. Only an absent one brings in the word
    // for the form, "Image" or "Attachment".
    Attachment named;
    named.name = QString();
    QCOMPARE(AttachmentView::tooltip(named, AttachmentView::Form::Thumbnail), QString());
    QCOMPARE(AttachmentView::tooltip(Attachment{}, AttachmentView::Form::Thumbnail), QStringLiteral("Image"));
    QCOMPARE(AttachmentView::tooltip(Attachment{}, AttachmentView::Form::FileCard),
             QStringLiteral("Attachment"));
}

void TestConversationRules::liveBlockTexts()
{
    QCOMPARE(AgentPreviewBubble::caption(""), QStringLiteral("A teammate is typing"));
    QCOMPARE(AgentPreviewBubble::caption("Ada"), QStringLiteral("Ada is typing"));
    // Only the empty name is replaced. A blank counts as a name, so it is followed by the usual "
    // is typing" and two spaces result.
    QCOMPARE(AgentPreviewBubble::caption(" "), QStringLiteral("  is typing"));
    QCOMPARE(RatingBlock::line(4), QStringLiteral("Rated 4/5"));
    // Ratings outside 1 to 5 are shown as stored, not clamped, and 12345 gets no thousands
    // separator.
    QCOMPARE(RatingBlock::line(7), QStringLiteral("Rated 7/5"));
    QCOMPARE(RatingBlock::line(-1), QStringLiteral("Rated -1/5"));
    QCOMPARE(RatingBlock::line(12345), QStringLiteral("Rated 12345/5"));
    QCOMPARE(RatingBlock::comment(std::nullopt), QString());
    QCOMPARE(RatingBlock::comment(QString()), QString());
    // A blank is a comment and gets its curly quotes, whereas absent and empty ones give no text.
    QCOMPARE(RatingBlock::comment(QStringLiteral(" ")), QStringLiteral("\u201c \u201d"));
}

void TestConversationRules::bubbleRules()
{
    Agent me;
    me.id = QStringLiteral("me");
    // The note starts without a mention list, then gets one with "me" in second place, so the
    // whole list has to be searched.
    Message note = msg("n", MessageSender::Note);
    QVERIFY(!MessageBubble::mentionsMe(note, me)); // mentions absent
    note.mentions = QList<QString>{"other", "me"};
    QVERIFY(MessageBubble::mentionsMe(note, me));
    QVERIFY(!MessageBubble::mentionsMe(note, std::nullopt)); // nobody signed in
    note.mentions = QList<QString>{"Me"};
    QVERIFY(!MessageBubble::mentionsMe(note, me)); // case-sensitive

    // Fill and text must change over together: near white with near black text for true, near
    // black with white text for false. If only one of them changed, the text would vanish in its
    // bubble.
    QVERIFY(MessageBubble::agentColours(true).fill.lightnessF() > 0.9);
    QVERIFY(MessageBubble::agentColours(true).text.lightnessF() < 0.1);
    QCOMPARE(MessageBubble::agentColours(false).text, QColor(Qt::white));
    QVERIFY(MessageBubble::agentColours(false).fill.lightnessF() < 0.1);
}

void TestConversationRules::lineBreaksKept()
{
    // Each kind of line break becomes one line separator, U+2028, and the pair \r\n counts as one
    // break, not two. Markdown signs stay as typed.
    const QString shown = MessageStyle::displayText(QStringLiteral("a\r\nb\rc\nd\u2029e *f* [g](h)"));
    QCOMPARE(shown, QStringLiteral("a\u2028b\u2028c\u2028d\u2028e *f* [g](h)"));
    const QFont font;
    const QSizeF one = MessageStyle::measure(QStringLiteral("x"), font, 1000);
    // At a width of 1000 nothing wraps, so the height comes from the breaks alone. Three lines
    // must exceed 2.5 times one line; the slack allows for spacing between lines.
    const QSizeF three = MessageStyle::measure(MessageStyle::displayText("x\r\ny\nz"), font, 1000);
    QVERIFY(three.height() > 2.5 * one.height());
}

// The mention outranks the caption: as the card narrows, the caption is shortened and may go
// completely before the mention loses a letter. Only at 40 is the mention itself cut.
void TestConversationRules::noteHeaderKeepsTheMention_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::newRow("wide card") << 500 << true;
    QTest::newRow("narrow card: the caption gives way") << 150 << true;
    QTest::newRow("room for the mark alone") << 90 << true;
    QTest::newRow("too narrow for the mark") << 40 << false;
}

void TestConversationRules::noteHeaderKeepsTheMention()
{
    QFETCH(int, width);
    QFETCH(bool, whole);
    // Widths are measured with the same fonts that noteHeader receives, so the checks hold for
    // whatever application font is set.
    const MessageStyle::Fonts fonts = MessageStyle::Fonts::from(QApplication::font());
    const QFontMetrics mention(fonts.system10Medium);
    const QFontMetrics caption(fonts.system10);
    const QRect line(12, 10, width, caption.height());
    const MessageBubble::NoteHeader header = MessageBubble::noteHeader(
        QStringLiteral("Internal note \u00b7 Ada Park-Lindqvist"), true, line, fonts);
    // Whatever shows is whole or ends in an ellipsis, inside its own rectangle inside the line.
    QCOMPARE(header.mention == QStringLiteral("Mentioned you"), whole);
    if (!whole)
        QVERIFY(header.mention.endsWith(QChar(0x2026)));
    // Ink and advance are checked separately, because a glyph can reach beyond its advance and
    // would then be clipped. right() is the last pixel inside, so 1 is added to get a width.
    QVERIFY(mention.boundingRect(header.mention).right() + 1 <= header.mentionRect.width());
    QVERIFY(mention.horizontalAdvance(header.mention) <= header.mentionRect.width());
    QVERIFY(header.mentionRect.right() <= line.right());
    QVERIFY(caption.horizontalAdvance(header.caption) <= header.captionRect.width());
    QVERIFY(header.caption.isEmpty() ||
            header.caption == QStringLiteral("Internal note \u00b7 Ada Park-Lindqvist") ||
            header.caption.endsWith(QChar(0x2026)));
    // The end of the caption's text must lie before the mention, or the two would run into each
    // other. An empty caption has nothing to collide.
    if (!header.caption.isEmpty())
        QVERIFY(header.captionRect.left() + caption.horizontalAdvance(header.caption) <
                header.mentionRect.left());
    // Without a mention the caption has the whole line.
    const MessageBubble::NoteHeader plain =
        MessageBubble::noteHeader(QStringLiteral("Internal note"), false, line, fonts);
    QVERIFY(plain.mention.isEmpty());
    QCOMPARE(plain.captionRect.width(), width);
}

void TestConversationRules::messageRowNames_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("visitor");
    QTest::addColumn<std::optional<QString>>("author");
    QTest::addColumn<bool>("mentionsMe");
    QTest::addColumn<QString>("expected");
    // Built in local time from t0 plus one minute, matching the rows sent at minute 1, so the
    // expected names hold in every time zone.
    const QString at = QLocale(QLocale::English, QLocale::UnitedStates)
                           .toString(t0.addSecs(60).toLocalTime().time(), QLocale::ShortFormat);
    const std::optional<QString> bo = QStringLiteral("Bo Chen");
    const std::optional<QString> nobody;

    QTest::newRow("visitor") << msg("v", MessageSender::Visitor, 1) << "Carla Diaz" << nobody << false
                             << "Message from Carla Diaz, " + at + ": text";
    QTest::newRow("reply") << msg("a", MessageSender::Agent, 1) << "Carla" << bo << false
                           << "Reply from Bo Chen, " + at + ": text";
    QTest::newRow("reply by someone unknown")
        << msg("a", MessageSender::Agent, 1) << "Carla" << nobody << false << "Reply, " + at + ": text";
    QTest::newRow("note mentioning me") << msg("n", MessageSender::Note, 1) << "Carla" << bo << true
                                        << "Internal note from Bo Chen, mentioned you, " + at + ": text";
    QTest::newRow("system") << msg("s", MessageSender::System, 1) << "Carla" << nobody << false
                            << "System message, " + at + ": text";
    // The time goes together with its comma, so the name closes directly with the colon.
    QTest::newRow("no time") << msg("a", MessageSender::Agent) << "Carla" << bo << false
                             << "Reply from Bo Chen: text";
    Message file = msg("f", MessageSender::Visitor, 1);
    // With no body, the attachment's name takes the place of the text.
    file.body.clear();
    file.attachment = Attachment{.name = QStringLiteral("receipt.png")};
    QTest::newRow("attachment alone")
        << file << "Carla" << nobody << false << "Message from Carla, " + at + ": receipt.png";
    // The same message is changed and used again. The row above keeps its own copy, so it isn't
    // affected.
    file.body = QStringLiteral("Here");
    file.attachment->name.reset();
    QTest::newRow("body and an unnamed attachment")
        << file << "Carla" << nobody << false << "Message from Carla, " + at + ": Here, Attachment";
}

void TestConversationRules::messageRowNames()
{
    QFETCH(Message, message);
    QFETCH(QString, visitor);
    QFETCH(std::optional<QString>, author);
    QFETCH(bool, mentionsMe);
    QFETCH(QString, expected);
    // The visitor, author, mention and locale are set up first and the message is passed in the
    // call. The explicit locale keeps the result independent of the default one set elsewhere.
    const MessageRowName name{visitor, author, mentionsMe, QLocale(QLocale::English, QLocale::UnitedStates)};
    QCOMPARE(name(message), expected);
}

// A right-to-left override in a file name shows as a visible mark, so "photo\u202Egnp.exe" reads as
// stored; in a teammate's name it turns the name only, never the words after it. Each pair
// paints the same pixels.
void TestConversationRules::overridesStayInTheirText_data()
{
    // 0 paints the name on a file card, 1 as the teammate's name in the typing bubble.
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("meant");
    QTest::newRow("file name") << 0 << QStringLiteral("photo\u202Egnp.exe")
                               << QStringLiteral("photo\uFFFDgnp.exe");
    // Five embedding and override controls and four isolate controls, nine in all, each replaced
    // by one visible mark so that every letter keeps its place.
    QTest::newRow("file name, every control")
        << 0 << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i")
        << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg\uFFFDh\uFFFDi");
    // The override may turn "ab" into "ba", but the isolate around the name ends its effect there,
    // so the caption's words after it still read left to right.
    QTest::newRow("teammate's draft") << 1 << QStringLiteral("\u202Eab") << QStringLiteral("\u2068ba\u2069");
}

void TestConversationRules::overridesStayInTheirText()
{
    QFETCH(int, form);
    QFETCH(QString, hostile);
    QFETCH(QString, meant);
    const MessageStyle::Fonts fonts = MessageStyle::Fonts::from(QFont());
    const QPalette palette;
    const auto paint = [&](const QString& text) {
        // Both pictures start from the same white 400 by 80 image, so any difference between them
        // comes from the text.
        QImage image(400, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (form == 0) {
            Attachment file;
            file.name = text;
            AttachmentView::paint(&painter, QRect(0, 0, 400, 60), file, AttachmentView::Form::FileCard,
                                  QImage(), palette, fonts);
        } else {
            // A new cache for each painting, so the second text can't be drawn from a layout made
            // for the first.
            TextLayoutCache layouts;
            AgentPreviewBubble::paint(&painter, image.rect(), text, QStringLiteral("On it"), palette, fonts,
                                      layouts);
        }
        return image;
    };
    QCOMPARE(paint(hostile), paint(meant));
    // File names are also compared as text: withVisibleControls has to swap the controls for marks
    // and isolate the result. The draft has no such check, because its override stays in the name.
    if (form == 0)
        QCOMPARE(DisplayText::withVisibleControls(hostile), DisplayText::isolated(meant));
}

// Fonts and painting need the QApplication created here, and the moc output must follow the class,
// as it is declared in a .cpp file.
QTEST_MAIN(TestConversationRules)
#include "tst_conversation_rules.moc"
