/*
 * Drives the real composer with key presses and clicks inside a shown window and checks both what
 * it displays and what the server receives. Most tests sign a harness in, put a composer into a
 * Host on the fixture's open conversation and then type. A Return goes to an open suggestion list
 * first and sends only when there is none, so many steps depend on which list the text before them
 * has opened. Requests, socket frames and messages arrive later, so the tests wait for a condition
 * before they compare.
 */
#include "ComposerHarness.h"

#include "ui/Theme.h"
#include "workspace/MessageComposer.h"
#include "workspace/MessageComposerButtons.h"
#include "workspace/MessageComposerField.h"
#include "workspace/SuggestionList.h"

#include "server/SocketClient.h"
#include "session/SessionText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

const QString convOpen = QString::fromLatin1(DevServer::fixtureConvOpen);
// Has to name the same conversation as convOpen, since recorded requests are picked out by this
// path.
const QString messagesPath = QStringLiteral("/v1/agent/conversations/conv-open/messages");

// Teammates of product A besides the fixture's: two whose names share "ann", one without a name.
void addTeammates(DevServer& server)
{
    // Callers add these teammates before signIn(), so that they exist when the session loads its
    // list.
    const QStringList productA{QString::fromLatin1(DevServer::fixtureProductA)};
    server.addAgent({QStringLiteral("agent-ann"), QStringLiteral("Ann Lee"),
                     QStringLiteral("ann@example.com"), QStringLiteral("pw-ann"), QStringLiteral("agent"),
                     productA, std::nullopt, std::nullopt});
    server.addAgent({QStringLiteral("agent-jo"), QStringLiteral("Joanne"), QString(), QStringLiteral("pw-jo"),
                     QStringLiteral("agent"), productA, std::nullopt, std::nullopt});
    // Has an address but no name, so when this teammate is missing from a list, it is the empty
    // name that kept it out.
    server.addAgent({QStringLiteral("agent-blank"), QString(), QStringLiteral("blank@example.com"),
                     QStringLiteral("pw-blank"), QStringLiteral("agent"), productA, std::nullopt,
                     std::nullopt});
}

CannedResponse canned(const QString& id, const QString& shortcut, const QString& body)
{
    CannedResponse c;
    c.id = id;
    c.shortcut = shortcut;
    c.body = body;
    return c;
}

// Reads the rows in their order in the list, with the "@" or "/" that each one shows.
QStringList rowTexts(const SuggestionList* list)
{
    QStringList texts;
    for (const SuggestionRow* row : list->rows())
        texts.append(row->firstText());
    return texts;
}

// Lets pending layout happen, then saves the window; gives the picture saved.
QImage shot(QWidget& window, const QString& name)
{
    QTest::qWait(30);
    const QImage picture = window.grab().toImage();
    picture.save(screenshotPath(name + ".png"));
    return picture;
}

// Delivers the event straight to the widget, so it has been handled when this returns. Building it
// by hand also allows the auto-repeat flag to be set; no key release follows.
void pressReturn(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers, QStringLiteral("\r"), autoRepeat);
    QApplication::sendEvent(target, &press);
}

// A host window as the conversation view gives the composer: its width, the composer at the bottom.
struct Host {
    QWidget window;
    // Owned by the window, its parent, and deleted with it. A Host is declared after its harness,
    // so the composer is gone before the session is.
    MessageComposer* composer;

    Host(Session* session, const QString& id)
    {
        window.resize(520, 320);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Takes up the spare height, so the composer keeps the height it asks for; without it
        // lineGrowth() would measure a field stretched by the window.
        layout->addStretch(1);
        composer = new MessageComposer(session, id, &window);
        layout->addWidget(composer);
        // isVisible() is true only when the parents are shown as well, and the tests ask it of the
        // suggestion lists.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        composer->editor()->setFocus();
    }
};

} // namespace

class ComposerWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // The light appearance holds for the whole run; screenshots() changes it and sets it back.
    void initTestCase() { useAppearance(false); }

    // Two kinds of line break are told apart by the cursor. In "ab" with the cursor at 1, a plain
    // Return that cannot send breaks at the cursor and gives "a\nb", while Shift or Ctrl appends
    // at the end and gives "ab\n".
    void returnKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("sends");

        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        // The text stays "ab": the editor just signals the wish to send and leaves clearing to its
        // user.
        QTest::newRow("Return sends") << "ab" << 1 << none << true << false << "ab" << true;
        QTest::newRow("Return with Alt sends")
            << "ab" << 1 << int(Qt::AltModifier) << true << false << "ab" << true;
        QTest::newRow("Return that cannot send breaks the line")
            << "ab" << 1 << none << false << false << "a\nb" << false;
        QTest::newRow("Shift+Return appends at the end") << "ab" << 1 << shift << true << false << "ab\n"
                                                         << false;
        QTest::newRow("Ctrl+Return appends at the end") << "ab" << 0 << ctrl << true << false << "ab\n"
                                                        << false;
        QTest::newRow("Ctrl+Shift+Return appends") << "ab" << 2 << (ctrl | shift) << true << false << "ab\n"
                                                   << false;
        // A Return with Shift does not depend on being able to send, so the result is the same as
        // when sending is possible.
        QTest::newRow("Shift+Return while sending") << "ab" << 1 << shift << false << false << "ab\n"
                                                    << false;
        // Sending is possible here, yet nothing is sent: a key held down adds lines but does not
        // fire one message after another.
        QTest::newRow("auto-repeat is left to the editor") << "ab" << 2 << none << true << true << "ab\n"
                                                           << false;
    }
    void returnKey()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, modifiers);
        QFETCH(bool, canSend);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, expected);
        QFETCH(bool, sends);

        ComposerTextEdit edit;
        // Captures the row's value by reference, which works because the editor and the variable
        // both end with this slot.
        edit.setCanSend([&] { return canSend; });
        edit.setText(text);
        QTextCursor at = edit.textCursor();
        at.setPosition(cursor);
        // textCursor() returns a copy, so the moved cursor has no effect until it is handed back.
        edit.setTextCursor(at);
        QSignalSpy sendRequested(&edit, &ComposerTextEdit::sendRequested);
        pressReturn(&edit, Qt::KeyboardModifiers(modifiers), autoRepeat);
        QCOMPARE(edit.text(), expected);
        // The count matters as well as the signal: one press must not ask for two sends.
        QCOMPARE(sendRequested.size(), sends ? 1 : 0);
    }

    void lineGrowth()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        Host host(h.session.get(), convOpen);
        ComposerTextEdit* edit = host.composer->editor();
        QCOMPARE(edit->visibleLines(), 1);
        // Kept to show at the end that an emptied field returns to exactly this height.
        const int oneLine = edit->height();
        QVERIFY(edit->parentWidget()->height() >= 36);
        int previous = oneLine;
        // The field grows with each line up to six. Lines seven and eight leave visibleLines() at
        // 6 and the height where it was, which is why the previous height is compared for equality
        // from there on.
        for (int lines = 2; lines <= 8; ++lines) {
            QStringList text;
            for (int i = 0; i < lines; ++i)
                text.append(QStringLiteral("line %1").arg(i));
            host.composer->setText(text.join(u'\n'));
            QCOMPARE(edit->visibleLines(), qMin(lines, 6));
            if (lines <= 6)
                QVERIFY(edit->height() > previous);
            else
                QCOMPARE(edit->height(), previous);
            previous = edit->height();
        }
        // A long line wraps and grows the field too; emptying it shrinks it back to one line.
        host.composer->setText(QString(300, u'w').replace(u'w', QStringLiteral("word ")));
        // The text is "word " 300 times, 1500 characters without a single line break, so more than
        // one visible line can come only from wrapping.
        QVERIFY(edit->visibleLines() > 1);
        host.composer->setText(QString());
        QCOMPARE(edit->visibleLines(), 1);
        QCOMPARE(edit->height(), oneLine);
    }

    void modes()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        Host host(h.session.get(), convOpen);
        // The buttons are found by object name, so renaming one in the composer makes this lookup
        // return null.
        auto* send = host.composer->findChild<ComposerSendButton*>(QStringLiteral("sendButton"));
        auto* toggle = host.composer->findChild<QAbstractButton*>(QStringLiteral("noteToggle"));
        ComposerTextEdit* edit = host.composer->editor();

        QCOMPARE(edit->placeholderText(), QStringLiteral("Message"));
        QCOMPARE(send->toolTip(), QStringLiteral("Send"));
        QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to internal note"));
        QCOMPARE(send->fill(), Theme::accentFlame());
        QVERIFY(!send->isEnabled());
        host.composer->setText(QStringLiteral(" \n\t "));
        // A draft of nothing but spaces, tabs and line breaks counts as empty.
        QVERIFY(!send->isEnabled());
        host.composer->setText(QStringLiteral("hi"));
        QVERIFY(send->isEnabled());

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(host.composer->isNote());
        // Switching the mode keeps the draft; what changes is how it is labelled, coloured and
        // sent.
        QCOMPARE(host.composer->text(), QStringLiteral("hi"));
        QCOMPARE(edit->placeholderText(), QStringLiteral("Internal note"));
        QCOMPARE(send->toolTip(), QStringLiteral("Add note"));
        QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to reply"));
        QCOMPARE(send->fill(), Theme::noteAccent());
        QCOMPARE(edit->accessibleName(), QStringLiteral("Internal note"));
    }

    // The composer reports every change; the session's throttle decides what reaches the server.
    void typingAsTheServerSeesIt()
    {
        ComposerHarness h;
        // Typing is reported over the socket, so this test needs the live start and not just a
        // signed-in session.
        QVERIFY(h.signIn(SignedIn::Start::Live));
        Host host(h.session.get(), convOpen);
        int flushes = 0;
        const auto typingFrames = [&] {
            // Every earlier frame has arrived once a marker sent after them has.
            const QString marker = QStringLiteral("flush-%1").arg(++flushes);
            // The marker travels in the conversation id of a read frame on the same socket. Frames
            // arrive in order, so once it is seen, a missing typing frame was really not sent and
            // is not merely late.
            h.session->socket().sendRead(marker);
            QStringList previews;
            const bool arrived = waitUntil([&] {
                // The server returns the frames from the start on each call, so the list is
                // rebuilt on each poll. For the same reason the expected lists below grow and
                // repeat the earlier previews.
                previews.clear();
                bool seen = false;
                for (const QByteArray& frame : h.server.receivedFrames()) {
                    const QJsonObject object = QJsonDocument::fromJson(frame).object();
                    if (object.value(QLatin1String("type")).toString() == u"typing" &&
                        object.value(QLatin1String("conversationId")).toString() == convOpen)
                        previews.append(object.value(QLatin1String("preview")).toString());
                    seen = seen || object.value(QLatin1String("conversationId")).toString() == marker;
                }
                return seen;
            });
            // A value that no preview can be mistaken for makes the comparison fail visibly if the
            // marker never arrives.
            return arrived ? previews : QStringList{QStringLiteral("<frames missing>")};
        };

        QTest::keyClicks(host.composer->editor(), QStringLiteral("hel"));
        // Three keystrokes at one instant of the fixture's clock: "h" goes out at once, while "he"
        // and "hel" fall within the throttle's interval.
        QCOMPARE(typingFrames(), QStringList({"h"}));
        // The clock moves only when the test moves it, so the throttle opens here without any real
        // waiting.
        h.clock = h.clock.addSecs(2);
        QTest::keyClicks(host.composer->editor(), QStringLiteral("p"));
        QCOMPARE(typingFrames(), QStringList({"h", "help"}));
        // Note mode reports "": the stop signal goes once, later keystrokes send nothing.
        host.composer->setNote(true);
        QTest::keyClicks(host.composer->editor(), QStringLiteral("!!"));
        // The clock has not moved since "help", so the empty preview that signals the stop is not
        // held back by the throttle.
        QCOMPARE(typingFrames(), QStringList({"h", "help", ""}));
        // Back in reply mode the whole text is the preview again.
        h.clock = h.clock.addSecs(2);
        // Changing the mode reports the text by itself; no key is pressed before the preview
        // "help!!" goes out.
        host.composer->setNote(false);
        QCOMPARE(typingFrames(), QStringList({"h", "help", "", "help!!"}));
    }

    void mentionsGoWithTheNote()
    {
        ComposerHarness h;
        addTeammates(h.server);
        QVERIFY(h.signIn());
        Host host(h.session.get(), convOpen);
        MessageComposer* composer = host.composer;
        // Mentions are offered in note mode only; in a reply the "@" below would open nothing.
        composer->setNote(true);

        QTest::keyClicks(composer->editor(), QStringLiteral("@"));
        // Neither the signed-in agent nor the teammate without a name is offered.
        QVERIFY(composer->mentionList()->isVisible());
        QCOMPARE(rowTexts(composer->mentionList()), QStringList({"@Ada Park", "@Ann Lee", "@Joanne"}));
        QCOMPARE(composer->mentionList()->rows().at(1)->secondText(), QStringLiteral("ann@example.com"));

        QTest::keyClicks(composer->editor(), QStringLiteral("ann"));
        // The key matches anywhere in a name and in any case, so "ann" also finds Joanne.
        QCOMPARE(rowTexts(composer->mentionList()), QStringList({"@Ann Lee", "@Joanne"}));
        // With the list open, Return takes its first row instead of sending, which the empty list
        // of requests below confirms.
        pressReturn(composer->editor());
        QCOMPARE(composer->text(), QStringLiteral("@Ann Lee "));
        // The mention just made stays: "Ann Lee " holds no query that offers Joanne for it.
        QVERIFY(!composer->mentionList()->isVisible());
        QVERIFY(h.requestsTo("POST", messagesPath).isEmpty());

        // A click anywhere on a row, also right of its texts, takes it.
        QTest::keyClicks(composer->editor(), QStringLiteral("and @jo"));
        QCOMPARE(rowTexts(composer->mentionList()), QStringList({"@Joanne"}));
        SuggestionRow* row = composer->mentionList()->rows().first();
        // Three pixels from the right edge, well away from where the short texts begin.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, row->height() / 2));
        QCOMPARE(composer->text(), QStringLiteral("@Ann Lee and @Joanne "));
        QCOMPARE(composer->pickedMentions().size(), 2);

        QTest::keyClicks(composer->editor(), QStringLiteral("please check"));
        pressReturn(composer->editor());
        QVERIFY(waitUntil([&] { return !composer->isSending(); }));
        const QList<RecordedRequest> sent = h.requestsTo("POST", messagesPath);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json().toObject();
        QCOMPARE(body.value("body").toString(), QStringLiteral("@Ann Lee and @Joanne please check"));
        QCOMPARE(body.value("note").toBool(), true);
        // The ids stand in the order of the picks and are sent beside the body, which holds the
        // plain names.
        QCOMPARE(body.value("mentions").toArray(), QJsonArray({"agent-ann", "agent-jo"}));
        QCOMPARE(composer->text(), QString());
        // After a sent note the composer stays in note mode, but text and picks are cleared, so
        // the next note does not inherit a mention.
        QVERIFY(composer->isNote());
        QVERIFY(composer->pickedMentions().isEmpty());

        // A picked teammate whose mention was edited away is not sent; a reply carries no mentions.
        QTest::keyClicks(composer->editor(), QStringLiteral("@Ann"));
        pressReturn(composer->editor());
        // Ann was picked, but in "@Annie" a letter follows her name, so she no longer counts as
        // mentioned. The two spaces after the sign also leave no open query, so the Return below
        // sends instead of picking.
        composer->setText(QStringLiteral("@Annie, never mind"));
        pressReturn(composer->editor());
        QVERIFY(waitUntil([&] { return !composer->isSending(); }));
        QTest::keyClicks(composer->editor(), QStringLiteral("@Jo"));
        pressReturn(composer->editor());
        // The pick of Joanne is still held when the mode changes; it is the reply that leaves it
        // out.
        composer->setNote(false);
        pressReturn(composer->editor());
        QVERIFY(waitUntil([&] { return h.requestsTo("POST", messagesPath).size() == 3; }));
        const QJsonObject edited = h.requestsTo("POST", messagesPath).at(1).json().toObject();
        QCOMPARE(edited.value("body").toString(), QStringLiteral("@Annie, never mind"));
        // With nobody to mention the field is absent, not an empty array.
        QVERIFY(!edited.contains("mentions"));
        const QJsonObject reply = h.requestsTo("POST", messagesPath).at(2).json().toObject();
        // The pick left "@Joanne " with a space at its end; the body is sent trimmed.
        QCOMPARE(reply.value("body").toString(), QStringLiteral("@Joanne"));
        QVERIFY(!reply.contains("mentions"));
        QVERIFY(!reply.contains("note"));
    }

    void cannedResponses()
    {
        ComposerHarness h;
        addTeammates(h.server);
        QVERIFY(h.signIn());
        Host host(h.session.get(), convOpen);
        MessageComposer* composer = host.composer;

        // "/" with no canned responses offers nothing and is sent as it is.
        QTest::keyClicks(composer->editor(), QStringLiteral("/"));
        QVERIFY(!composer->cannedList()->isVisible());
        pressReturn(composer->editor());
        QVERIFY(waitUntil([&] { return !composer->isSending(); }));
        QCOMPARE(h.requestsTo("POST", messagesPath).size(), 1);

        composer->setCanned({canned("c1", "thanks", "Thanks for reaching out!\nBest, the team"),
                             canned("c2", "ship", "Orders ship within two days."),
                             canned("c3", "x @anzio", "Not a mention")});
        // The body of "ship" contains "th" in "within" and is still not offered: a key has to
        // stand at the start of a shortcut or body, not somewhere inside.
        QTest::keyClicks(composer->editor(), QStringLiteral("/TH"));
        QVERIFY(composer->cannedList()->isVisible());
        QCOMPARE(rowTexts(composer->cannedList()), QStringList({"/thanks"}));
        // Only the start of the body's first line is shown.
        QCOMPARE(composer->cannedList()->rows().first()->secondText(),
                 QStringLiteral("Thanks for reaching out!"));
        pressReturn(composer->editor());
        // The row shows one line, but taking it puts the complete body into the field in place of
        // the typed key.
        QCOMPARE(composer->text(), QStringLiteral("Thanks for reaching out!\nBest, the team"));
        QVERIFY(!composer->cannedList()->isVisible());
        QCOMPARE(h.requestsTo("POST", messagesPath).size(), 1);
        // The text no longer starts with a slash and the list is closed, so the same key now
        // sends.
        pressReturn(composer->editor());
        QVERIFY(waitUntil([&] { return h.requestsTo("POST", messagesPath).size() == 2; }));
        QCOMPARE(h.requestsTo("POST", messagesPath).last().json().toObject().value("body").toString(),
                 QStringLiteral("Thanks for reaching out!\nBest, the team"));
        QVERIFY(waitUntil([&] { return !composer->isSending(); }));

        // A click takes a row; the picked teammates stay picked.
        composer->setNote(true);
        QTest::keyClicks(composer->editor(), QStringLiteral("@Jo"));
        pressReturn(composer->editor());
        // Replaces the text that held Joanne's mention. Her pick is kept until something is sent,
        // as the count after the click shows.
        composer->setText(QStringLiteral("/"));
        QCOMPARE(rowTexts(composer->cannedList()), QStringList({"/thanks", "/ship", "/x @anzio"}));
        // Dividers between the rows, none under the last.
        const QList<QFrame*> dividers = composer->cannedList()->findChildren<QFrame*>();
        // Three rows need two dividers. isVisibleTo() asks about the lines relative to the list,
        // whether or not the window itself is on screen.
        QCOMPARE(std::count_if(dividers.cbegin(), dividers.cend(),
                               [&](QFrame* line) { return line->isVisibleTo(composer->cannedList()); }),
                 2);
        QTest::mouseClick(composer->cannedList()->rows().at(1), Qt::LeftButton);
        QCOMPARE(composer->text(), QStringLiteral("Orders ship within two days."));
        QCOMPARE(composer->pickedMentions().size(), 1);

        // Never two lists: a mention query wins over a canned match.
        composer->setText(QStringLiteral("/x @an"));
        // Both lists would have something to show: "/x @an" begins the shortcut "x @anzio", and
        // "an" is found in Ann Lee and Joanne.
        QVERIFY(composer->mentionList()->isVisible());
        QVERIFY(!composer->cannedList()->isVisible());
        // No teammate's name contains "anz", so the mention query is left without matches and the
        // canned list may appear.
        composer->setText(QStringLiteral("/x @anz"));
        QVERIFY(!composer->mentionList()->isVisible());
        QCOMPARE(rowTexts(composer->cannedList()), QStringList({"/x @anzio"}));
    }

    void failedSendKeepsTheText()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        h.server.script("POST", QStringLiteral("/v1/agent/conversations/*/messages"),
                        failing(503, QStringLiteral("Server is down")));
        Host host(h.session.get(), convOpen);
        QTest::keyClicks(host.composer->editor(), QStringLiteral("hello there"));
        pressReturn(host.composer->editor());
        QVERIFY(host.composer->isSending());
        // The field is emptied as soon as the send starts, not when the reply comes in.
        QCOMPARE(host.composer->text(), QString());
        // A second send while the first is in flight does nothing.
        host.composer->setText(QStringLiteral("again"));
        // Ignored without an error: the text "again" stays, and the server has recorded one
        // request in the end.
        host.composer->send();
        QVERIFY(waitUntil([&] { return !host.composer->isSending(); }));
        QCOMPARE(h.session->banner(), std::optional<QString>(QStringLiteral("Server is down")));
        QCOMPARE(h.requestsTo("POST", messagesPath).size(), 1);
        // The text typed since is kept rather than overwritten.
        QCOMPARE(host.composer->text(), QStringLiteral("again"));

        host.composer->setText(QString());
        host.composer->setText(QStringLiteral("hello there"));
        pressReturn(host.composer->editor());
        QVERIFY(waitUntil([&] { return !host.composer->isSending(); }));
        // This time the field was still empty when the send failed, so the text is put back for
        // another try. Above, "again" had been typed meanwhile and took precedence.
        QCOMPARE(host.composer->text(), QStringLiteral("hello there"));

        // Once the server answers, the message lands and the composer stays empty.
        h.server.clearScripts();
        // Sends the text that the failure gave back, without retyping it.
        pressReturn(host.composer->editor());
        QVERIFY(waitUntil([&] { return !host.composer->isSending(); }));
        QCOMPARE(host.composer->text(), QString());
        QCOMPARE(h.session->messages().value(convOpen).last().body, QStringLiteral("hello there"));
    }

    void cutOffSendThatLandedIsDone_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("editedSince");
        QTest::newRow("reply") << false << false;
        QTest::newRow("note with a mention") << true << false;
        QTest::newRow("text edited since") << false << true;
    }

    // The connection closes after the request went out, but the server stored the message: when
    // its copy arrives over the socket, the text given back goes, as after a send that succeeded.
    void cutOffSendThatLandedIsDone()
    {
        // The two flags vary separate things: "note" adds a picked mention to what was sent, and
        // "editedSince" changes the text after the failure has given it back.
        QFETCH(bool, note);
        QFETCH(bool, editedSince);
        ComposerHarness h;
        addTeammates(h.server);
        // The message's copy arrives over the socket, so the live start is required.
        QVERIFY(h.signIn(SignedIn::Start::Live));
        ScriptedReply cutOff;
        // The server drops the connection instead of replying, so the composer cannot tell from
        // the request whether its message was stored.
        cutOff.hangUp = true;
        h.server.script("POST", QStringLiteral("/v1/agent/conversations/*/messages"), cutOff);
        Host host(h.session.get(), convOpen);
        MessageComposer* composer = host.composer;
        composer->setNote(note);
        QTest::keyClicks(composer->editor(), note ? QStringLiteral("@Ann") : QStringLiteral("on its way"));
        if (note) {
            // Takes Ann Lee from the open list; the words typed next follow the completed mention.
            pressReturn(composer->editor());
            QTest::keyClicks(composer->editor(), QStringLiteral("on its way"));
            QCOMPARE(composer->pickedMentions().size(), 1);
        }
        const QString typed = composer->text();
        pressReturn(composer->editor());
        QVERIFY(waitUntil([&] { return !composer->isSending(); }));
        QCOMPARE(h.session->banner(),
                 std::optional<QString>(QStringLiteral("Network error: Connection closed")));
        QCOMPARE(composer->text(), typed);
        // A failed send gives back the picks along with the text, so that a retry would still
        // mention the same teammates.
        QCOMPARE(composer->pickedMentions().size(), note ? 1 : 0);
        if (editedSince)
            QTest::keyClicks(composer->editor(), QStringLiteral("!"));
        // What has to survive the pushes that do not match: the text as typed, or with the "!"
        // added.
        const QString shown = composer->text();

        // Another's message with the body, and the agent's own with another, are not it.
        const auto stored = [&](const QString& sender, const QString& agent, const QString& body) {
            // Puts a message into the server's conversation and returns it, so that the frame
            // pushed below carries a complete message.
            return h.server.addMessage(
                {{"conversationId", convOpen}, {"sender", sender}, {"agentId", agent}, {"body", body}});
        };
        const QString self = QString::fromLatin1(DevServer::fixtureAgentId);
        const QString kind = note ? QStringLiteral("note") : QStringLiteral("agent");
        // Two near misses in one push: the right body from another agent, and another body from
        // the signed-in agent. Matching on just one of the two would clear the draft here.
        QVERIFY(h.push({{{"type", "message"},
                         {"message", stored(kind, QStringLiteral("agent-ann"), trimmedText(typed))}},
                        {{"type", "message"}, {"message", stored(kind, self, QStringLiteral("else"))}}}));
        QCOMPARE(composer->text(), shown);
        // The body is trimmed because that is how the composer sends it; the untrimmed draft would
        // not equal what the server stores.
        QVERIFY(h.push({{{"type", "message"}, {"message", stored(kind, self, trimmedText(typed))}}}));
        // An edited draft is new text that was never sent, so it is kept even though the earlier
        // version has landed.
        QCOMPARE(composer->text(), editedSince ? shown : QString());
        // In the note row this is where the pick goes away: it belonged to the message that has
        // now arrived.
        QVERIFY(composer->pickedMentions().isEmpty());
    }

    void sendOutlivesTheComposer()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Keeps the reply pending for 100 ms, so the composer is destroyed in the middle of the
        // send.
        h.server.setReplyDelay(100);
        auto composer = std::make_unique<MessageComposer>(h.session.get(), convOpen);
        composer->setText(QStringLiteral("bye"));
        composer->send();
        composer.reset();
        // The session takes in the reply on its own, so the wait asks it for the message.
        QVERIFY(waitUntil([&] {
            const QList<Message> messages = h.session->messages().value(convOpen);
            return !messages.isEmpty() && messages.last().body == u"bye";
        }));
    }

    void uploadingState()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        // Long enough for the checks below to run while the upload is still under way. It delays
        // the reply to the message as well, so both requests overlap.
        h.server.setReplyDelay(300);
        Host host(h.session.get(), convOpen);
        auto* attach = host.composer->findChild<ComposerSymbolButton*>(QStringLiteral("attachButton"));
        const QString path = h.dir.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        host.composer->upload(path);
        QVERIFY(attach->isBusy());
        QVERIFY(!attach->isEnabled());
        // A disabled button swallows the click, so no second upload can be started from here while
        // one is running.
        QTest::mouseClick(attach, Qt::LeftButton);
        QVERIFY(!host.composer->findChild<QFileDialog*>());
        // Typing and sending go on meanwhile.
        QTest::keyClicks(host.composer->editor(), QStringLiteral("still here"));
        pressReturn(host.composer->editor());
        QVERIFY(waitUntil([&] { return !host.composer->isUploading(); }));
        QVERIFY(!attach->isBusy());
        QVERIFY(attach->isEnabled());
        // The upload and the message end independently, each with its own state, so each is waited
        // for.
        QVERIFY(waitUntil([&] { return !host.composer->isSending(); }));
        QCOMPARE(h.requestsTo("POST", messagesPath).size(), 1);

        // The picker is the non-native one, window-modal.
        QTest::mouseClick(attach, Qt::LeftButton);
        auto* picker = host.window.findChild<QFileDialog*>(QStringLiteral("attachmentPicker"));
        QVERIFY(picker);
        QVERIFY(picker->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(picker->windowModality(), Qt::WindowModal);
        // Closes the dialog without a file, so no upload starts as the test ends.
        picker->reject();
    }

    void pickerOpensAtHomeThenTheLastFolder()
    {
        ComposerHarness h;
        QVERIFY(h.signIn());
        Host host(h.session.get(), convOpen);
        auto* attach = host.composer->findChild<ComposerSymbolButton*>(QStringLiteral("attachButton"));
        // Looks for a visible dialog, since an earlier one may still be among the children while
        // it waits to be deleted. The QPointer turns null once the dialog is gone, which a plain
        // pointer would not show.
        const auto openPicker = [&] {
            QTest::mouseClick(attach, Qt::LeftButton);
            for (QFileDialog* picker : host.window.findChildren<QFileDialog*>())
                if (picker->isVisible())
                    return QPointer(picker);
            return QPointer<QFileDialog>();
        };
        QPointer<QFileDialog> picker = openPicker();
        QVERIFY(picker);
        // Not the folder the program was started from.
        QCOMPARE(picker->directory().absolutePath(), QDir::homePath());
        QVERIFY(QDir(h.dir.path()).mkpath(QStringLiteral("picked")));
        const QString path = h.dir.filePath(QStringLiteral("picked/a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        picker->selectFile(path);
        // QFileDialog declares accept() as protected, so it is called by name through the
        // meta-object system.
        QMetaObject::invokeMethod(picker, "accept");
        // The dialog is deleted some time after it is accepted, so the event loop has to run until
        // the pointer is cleared.
        QTRY_VERIFY(!picker);
        // Accepting the dialog started an upload, and the attach button is disabled until it ends;
        // a click before that would open no picker.
        QVERIFY(waitUntil([&] { return !host.composer->isUploading(); }));
        picker = openPicker();
        QVERIFY(picker);
        // The folder of the file just uploaded, no longer the home folder.
        QCOMPARE(picker->directory().absolutePath(), QFileInfo(path).absolutePath());
        picker->reject();
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        // Set before the window is built, so that its widgets are created in the appearance to be
        // pictured.
        useAppearance(dark);
        ComposerHarness h;
        addTeammates(h.server);
        QVERIFY(h.signIn());
        Host host(h.session.get(), convOpen);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // The second body has two lines and the third is empty, so the picture shows how a row
        // looks in both cases.
        host.composer->setCanned(
            {canned("c1", "thanks", "Thanks for reaching out! We will get back to you shortly."),
             canned("c2", "shipping", "Orders ship within two business days.\nTracking follows."),
             canned("c3", "refund", "")});
        // Besides saving the picture, each step checks that it really came out dark or light, as
        // the row asked.
        QCOMPARE(drawnDark(shot(host.window, "composer-reply-empty" + suffix)), dark);
        QTest::keyClicks(host.composer->editor(), QStringLiteral("/"));
        QCOMPARE(drawnDark(shot(host.window, "composer-reply-canned" + suffix)), dark);
        QVERIFY(host.composer->cannedList()->isVisible());
        QCOMPARE(rowTexts(host.composer->cannedList()).size(), 3);
        host.composer->setNote(true);
        // The line break before the sign lets it open a query, so the list appears under a draft
        // that already has text.
        host.composer->setText(QStringLiteral("Can someone check this?\n@"));
        QCOMPARE(drawnDark(shot(host.window, "composer-note-mentions" + suffix)), dark);
        QVERIFY(host.composer->mentionList()->isVisible());
        QVERIFY(rowTexts(host.composer->mentionList()).contains(QStringLiteral("@Ann Lee")));
        // Canned responses are offered in notes as well. The "thanks" body contains "shortly", but
        // not at its start, so a single row is left.
        host.composer->setText(QStringLiteral("/sh"));
        QCOMPARE(drawnDark(shot(host.window, "composer-note-canned" + suffix)), dark);
        QCOMPARE(rowTexts(host.composer->cannedList()), QStringList{"/shipping"});
        host.composer->setNote(false);
        // Seven lines, one more than the field shows, so the picture has the field at its full
        // height.
        host.composer->setText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven"));
        QCOMPARE(drawnDark(shot(host.window, "composer-reply-six-lines" + suffix)), dark);
        useAppearance(false);
    }
};

// Widgets, focus and window grabs need the QApplication this sets up.
QTEST_MAIN(ComposerWidgetsTest)
#include "tst_composer_widgets.moc"
