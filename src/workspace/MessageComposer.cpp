/*
 * Builds the conversation's input row and decides what each edit, click and session signal does to
 * it. An edit runs textEdited, which reports typing and calls refresh; refresh derives labels,
 * colours, enabled states and suggestion lists from the text and the note, sending and uploading
 * flags. send() moves the text and picked mentions into a GivenBack snapshot, clears the field and
 * starts a detached coroutine that ends in sendFinished. A failed send may put the snapshot back
 * into the field, and messagesArrived drops it again once the session holds a matching message.
 */
#include "workspace/MessageComposer.h"

#include "server/Detached.h"
#include "session/Session.h"
#include "session/SessionText.h"
#include "ui/Theme.h"
#include "workspace/AttachmentUpload.h"
#include "workspace/CannedMatching.h"
#include "workspace/MentionComposer.h"
#include "workspace/MessageComposerButtons.h"
#include "workspace/MessageComposerField.h"
#include "workspace/SuggestionList.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Awaits the session's send, then ends the composer's sending mark if the composer still exists.
// A failure is shown in the banner by the session.
QCoro::Task<> sendInBackground(QPointer<Session> session, QPointer<MessageComposer> composer,
                               std::function<void(bool sent)> finished, QString conversationId, QString body,
                               bool note, QList<QString> mentions)
{
    // Stays false when the session is already gone, so the composer sees a failed send and its
    // sending mark still ends.
    bool sent = false;
    if (session) {
        QCoro::Task<bool> sending = session->sendMessage(conversationId, body, note, mentions);
        sent = co_await sending;
    }
    // `finished` holds a bare pointer to the composer, which can be deleted while the coroutine is
    // suspended. The guarded pointer must therefore be tested after the await, not before it.
    if (composer)
        finished(sent);
}

// Where the file picker opens: the user's home, then the folder of the last file picked.
QString& pickerFolder()
{
    // One folder shared by all composers until the program ends. It is returned by reference so
    // that attach() can assign to it.
    static QString folder = QDir::homePath();
    return folder;
}

} // namespace

// The closing refresh() writes to the field, the buttons and both suggestion lists, so it has to
// stay after their creation.
MessageComposer::MessageComposer(Session* session, QString conversationId, QWidget* parent)
    : QWidget(parent), m_session(session), m_conversationId(std::move(conversationId))
{
    setObjectName(QStringLiteral("messageComposer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_mentionList = new MentionSuggestionList(this);
    m_cannedList = new CannedSuggestionList(this);
    m_mentionList->hide();
    m_cannedList->hide();
    connect(m_mentionList, &MentionSuggestionList::selected, this, &MessageComposer::insertMention);
    // A canned response replaces the whole text, whereas a picked mention is worked into the text
    // already there.
    connect(m_cannedList, &CannedSuggestionList::selected, this,
            [this](const CannedResponse& response) { setText(response.body); });
    column->addWidget(m_mentionList);
    column->addWidget(m_cannedList);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    column->addLayout(row);

    m_attach = new ComposerSymbolButton(QStringLiteral("paperclip"), QSize(24, 30), this);
    m_attach->setObjectName(QStringLiteral("attachButton"));
    m_attach->setToolTip(QStringLiteral("Attach a file"));
    m_attach->setAccessibleName(QStringLiteral("Attach a file"));
    connect(m_attach, &QAbstractButton::clicked, this, &MessageComposer::attach);

    m_noteToggle = new ComposerSymbolButton(QStringLiteral("pencil.and.list.clipboard"), QSize(24, 30), this);
    m_noteToggle->setObjectName(QStringLiteral("noteToggle"));
    connect(m_noteToggle, &QAbstractButton::clicked, this, [this] { setNote(!m_isNote); });

    m_field = new MessageComposerField(this);
    // The editor asks this on a plain Return. With blank text or a send under way the answer is
    // no, and Return then breaks the line instead of reaching send().
    m_field->editor()->setCanSend([this] { return canSend(); });
    connect(m_field->editor(), &ComposerTextEdit::sendRequested, this, &MessageComposer::send);
    connect(m_field->editor(), &QTextEdit::textChanged, this, &MessageComposer::textEdited);

    m_send = new ComposerSendButton(this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    connect(m_send, &QAbstractButton::clicked, this, &MessageComposer::send);

    row->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addWidget(m_noteToggle, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);

    // The mention pool is the product's team, and who the signed-in agent is.
    connect(session, &Session::conversationsChanged, this, &MessageComposer::refreshSuggestions);
    connect(session, &Session::assignableAgentsChanged, this, &MessageComposer::refreshSuggestions);
    connect(session, &Session::agentChanged, this, &MessageComposer::refreshSuggestions);
    // A message that arrives, or comes with a reload, may be the server's copy of a failed send.
    connect(session, &Session::messagesInserted, this, &MessageComposer::messagesArrived);
    connect(session, &Session::messagesReplaced, this, &MessageComposer::messagesArrived);
    refresh();
}

ComposerTextEdit* MessageComposer::editor() const
{
    return m_field->editor();
}

void MessageComposer::setCanned(QList<CannedResponse> canned)
{
    m_canned = std::move(canned);
    refreshSuggestions();
}

QString MessageComposer::text() const
{
    return m_field->editor()->text();
}

void MessageComposer::setText(const QString& text)
{
    m_field->editor()->setText(text);
}

void MessageComposer::setNote(bool note)
{
    if (note == m_isNote)
        return;
    m_isNote = note;
    // The text itself has not changed, so textEdited will not run. The switch has to report on its
    // own because the mode decides what reportTyping sends.
    reportTyping();
    refresh();
}

// An upload under way does not block sending; only a running send or a text that is empty once
// trimmed does.
bool MessageComposer::canSend() const
{
    return !m_isSending && !trimmedText(text()).isEmpty();
}

std::optional<QString> MessageComposer::productId() const
{
    if (!m_session)
        return std::nullopt;
    if (const Conversation* conversation = m_session->conversation(m_conversationId))
        return conversation->productId;
    return std::nullopt;
}

QList<Agent> MessageComposer::mentionMatches() const
{
    const std::optional<QString> product = productId();
    if (!product)
        return {};
    // A product id is found only through a live session, so m_session needs no second test here.
    const std::optional<Agent>& agent = m_session->agent();
    return MentionComposer::matches(m_session->agents(*product),
                                    agent ? std::optional<QString>(agent->id) : std::nullopt, text(),
                                    m_isNote, m_picked);
}

QList<CannedResponse> MessageComposer::cannedMatches() const
{
    return CannedMatching::matches(text(), m_canned, CannedMatching::suggestionLimit);
}

void MessageComposer::insertMention(const Agent& agent)
{
    // Compared by id, so picking the same teammate twice keeps one entry in m_picked.
    const bool picked =
        std::any_of(m_picked.cbegin(), m_picked.cend(), [&](const Agent& a) { return a.id == agent.id; });
    if (!picked)
        m_picked.append(agent);
    // Comes after the append because a changed text refreshes the suggestions at once, and the
    // matching takes m_picked into account.
    setText(MentionComposer::inserting(agent, text()));
    // Needed when the insertion leaves the text as it was: the editor then signals no change, yet
    // m_picked may have grown.
    refreshSuggestions();
}

// Suggestions come before sending, in the order refreshSuggestions shows them, so what is taken is
// the first entry of the visible list. Taking one ends the call; the text goes out only on a later
// call that finds no match.
void MessageComposer::send()
{
    if (const QList<Agent> mentions = mentionMatches(); !mentions.isEmpty()) {
        insertMention(mentions.first());
        return;
    }
    if (const QList<CannedResponse> canned = cannedMatches(); !canned.isEmpty()) {
        setText(canned.first().body);
        return;
    }
    const QString body = text();
    if (trimmedText(body).isEmpty() || m_isSending || !m_session)
        return;
    const bool note = m_isNote;
    // Only a note carries mentions. The ids must be worked out before the exchange below empties
    // m_picked.
    const QList<QString> mentionIds = note ? MentionComposer::sendableIds(m_picked, body) : QList<QString>();
    // The ids held now are the baseline for storedSince: a message whose id is not among them
    // counts as having arrived after this send began.
    GivenBack send{body, std::exchange(m_picked, {}), note, heldMessageIds()};
    // A new send replaces an earlier one that was given back. If the old one were kept, a late
    // arrival could clear a new draft that happens to equal its text.
    m_givenBack.reset();
    // Clearing the field runs textEdited, so an empty text is reported as typing before the send
    // starts.
    setText(QString());
    // Set before the coroutine starts. Were it to finish at once, sendFinished would clear the
    // mark first and this line would leave it set for good.
    setSending(true);
    const auto finished = [this, send](bool sent) { sendFinished(sent, send); };
    detached(sendInBackground(m_session, this, finished, m_conversationId, body, note, mentionIds));
}

void MessageComposer::sendFinished(bool sent, GivenBack send)
{
    // A failed reply is given back to a composer that is still empty, so it is not lost; unless
    // the server's copy has already arrived.
    if (!sent && text().isEmpty() && !storedSince(send)) {
        setText(send.text);
        // The setText above refreshed the suggestions without these mentions; setSending(false)
        // below refreshes them again with the picks in place.
        m_picked = send.picked;
        m_givenBack = std::move(send);
    }
    setSending(false);
}

void MessageComposer::messagesArrived(const QString& conversationId)
{
    if (!m_givenBack || conversationId != m_conversationId || !storedSince(*m_givenBack))
        return;
    // Read before the reset, which destroys the text compared with. If "hello" was given back and
    // is now "hello there", the snapshot is dropped but the draft stays, and later arrivals no
    // longer touch it.
    const bool untouched = text() == m_givenBack->text;
    m_givenBack.reset();
    if (!untouched)
        return;
    m_picked.clear();
    setText(QString());
}

// Empty when the session is gone or holds no messages for this conversation; each id that turns up
// later then counts as new.
QSet<QString> MessageComposer::heldMessageIds() const
{
    QSet<QString> ids;
    if (m_session) {
        for (const Message& message : m_session->messages().value(m_conversationId))
            ids.insert(message.id);
    }
    return ids;
}

// A match needs the same kind of sender, the signed-in agent's id, an id not held when the send
// started, and an equal body. The id test keeps an older "ok" from passing for the "ok" just sent.
// Without a signed-in agent nothing matches.
bool MessageComposer::storedSince(const GivenBack& send) const
{
    if (!m_session || !m_session->agent())
        return false;
    const QString& self = m_session->agent()->id;
    const MessageSender sender = send.note ? MessageSender::Note : MessageSender::Agent;
    // The snapshot keeps the text as typed, so it is trimmed here for the comparison only.
    const QString body = trimmedText(send.text);
    const QList<Message> messages = m_session->messages().value(m_conversationId);
    return std::ranges::any_of(messages, [&](const Message& message) {
        return message.sender == sender && message.agentId == self && !send.heldAtSend.contains(message.id) &&
               ModelEquality::equal(message.body, body);
    });
}

// Does nothing while an upload runs or a picker is open. The picker is opened without blocking,
// and its result comes through fileSelected.
void MessageComposer::attach()
{
    if (m_isUploading || m_picker)
        return;
    m_picker = new QFileDialog(this, QStringLiteral("Attach a file"));
    m_picker->setObjectName(QStringLiteral("attachmentPicker"));
    // Closing deletes the dialog, which also nulls the guarded m_picker and so lets attach() open
    // a new one.
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker->setOption(QFileDialog::DontUseNativeDialog);
    m_picker->setFileMode(QFileDialog::ExistingFile);
    m_picker->setWindowModality(Qt::WindowModal);
    m_picker->setDirectory(pickerFolder());
    connect(m_picker, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (path.isEmpty())
            return;
        // Stored before the upload starts, so the folder is remembered whatever becomes of the
        // upload.
        pickerFolder() = QFileInfo(path).absolutePath();
        upload(path);
    });
    m_picker->open();
}

void MessageComposer::upload(const QString& path)
{
    if (!m_session)
        return;
    // While this is set, the attach button is disabled and attach() returns early; the callback
    // clears it.
    setUploading(true);
    detached(AttachmentUpload::upload(m_session, m_conversationId, path, m_isNote, this,
                                      [this] { setUploading(false); }));
}

// The editor's change signal also fires for formatting, so the text is compared with the last one
// seen before anything is reported.
void MessageComposer::textEdited()
{
    const QString current = text();
    if (current == m_lastText)
        return;
    m_lastText = current;
    reportTyping();
    refresh();
}

// In note mode an empty text is sent, so the wording of an internal note does not leave by this
// route.
void MessageComposer::reportTyping()
{
    if (m_session)
        m_session->sendTyping(m_conversationId, m_isNote ? QString() : text());
}

void MessageComposer::setSending(bool sending)
{
    m_isSending = sending;
    refresh();
}

void MessageComposer::setUploading(bool uploading)
{
    m_isUploading = uploading;
    refresh();
}

// Recomputes everything from the current state and changes no text, so it can be called after any
// change and does not lead back into textEdited.
void MessageComposer::refresh()
{
    const QString placeholder = m_isNote ? QStringLiteral("Internal note") : QStringLiteral("Message");
    m_field->editor()->setPlaceholderText(placeholder);
    m_field->editor()->setAccessibleName(placeholder);
    m_field->setNoteMode(m_isNote);

    const QString toggleTip =
        m_isNote ? QStringLiteral("Switch to reply") : QStringLiteral("Switch to internal note");
    m_noteToggle->setToolTip(toggleTip);
    m_noteToggle->setAccessibleName(toggleTip);
    m_noteToggle->setSymbolColour(m_isNote ? std::optional<QColor>(Theme::noteMark(palette()))
                                           : std::nullopt);

    const QString sendTip = m_isNote ? QStringLiteral("Add note") : QStringLiteral("Send");
    m_send->setToolTip(sendTip);
    m_send->setAccessibleName(sendTip);
    m_send->setNoteMode(m_isNote);
    m_send->setEnabled(canSend());

    m_attach->setEnabled(!m_isUploading);
    m_attach->setBusy(m_isUploading);
    refreshSuggestions();
}

void MessageComposer::refreshSuggestions()
{
    // Never two lists at once: mentions first, then canned responses.
    const QList<Agent> mentions = mentionMatches();
    // Canned matches are looked up only when no mention matches, the same precedence that send()
    // applies.
    const QList<CannedResponse> canned = mentions.isEmpty() ? cannedMatches() : QList<CannedResponse>();
    m_mentionList->setMatches(mentions);
    m_mentionList->setVisible(!mentions.isEmpty());
    m_cannedList->setMatches(canned);
    m_cannedList->setVisible(!canned.isEmpty());
}
