#pragma once

#include "model/Agent.h"
#include "model/CannedResponse.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class ComposerSendButton;
class ComposerSymbolButton;
class ComposerTextEdit;
class CannedSuggestionList;
class MentionSuggestionList;
class MessageComposerField;
class QFileDialog;
class Session;

// The bottom of the conversation view: the suggestion strip and the input row (attach, note
// toggle, the growing text field and the send button). It keeps the view-local state of one
// conversation (text, note mode, picked mentions, canned responses, the sending and uploading
// marks); sends and uploads go through the session and finish even after the composer is gone.
class MessageComposer : public QWidget {
    Q_OBJECT
public:
    MessageComposer(Session* session, QString conversationId, QWidget* parent = nullptr);

    // The canned responses of the conversation's product.
    void setCanned(QList<CannedResponse> canned);

    QString text() const;
    void setText(const QString& text);
    bool isNote() const { return m_isNote; }
    void setNote(bool note);
    bool isSending() const { return m_isSending; }
    bool isUploading() const { return m_isUploading; }
    bool canSend() const;
    const QList<Agent>& pickedMentions() const { return m_picked; }

    // The mention suggestions for the text (note mode only), at most six.
    QList<Agent> mentionMatches() const;
    // The canned suggestions for the text, at most six.
    QList<CannedResponse> cannedMatches() const;

    // Takes the first suggestion shown, or sends the text as a reply or a note.
    void send();
    // Puts the teammate's mention in place of the one being typed and remembers them as picked.
    void insertMention(const Agent& agent);
    // Uploads the file at `path` as a reply or, in note mode, a note attachment.
    void upload(const QString& path);
    // Opens the file picker; a picked file is uploaded.
    void attach();

    ComposerTextEdit* editor() const;
    MentionSuggestionList* mentionList() const { return m_mentionList; }
    CannedSuggestionList* cannedList() const { return m_cannedList; }

private:
    // A send whose failure gave the text back. The server may have stored it all the same (the
    // answer was cut off): when the agent's own message with that body shows up, the send counts
    // as done.
    struct GivenBack {
        QString text; // as given back to the composer
        QList<Agent> picked;
        bool note = false;
        QSet<QString> heldAtSend; // the conversation's message ids when the send started
    };

    std::optional<QString> productId() const;
    QSet<QString> heldMessageIds() const;
    // Whether the agent's own message with the body arrived after the send started.
    bool storedSince(const GivenBack& send) const;
    void sendFinished(bool sent, GivenBack send);
    void messagesArrived(const QString& conversationId);
    void textEdited();
    void setSending(bool sending);
    void setUploading(bool uploading);
    void refresh();
    void refreshSuggestions();
    void reportTyping();

    QPointer<Session> m_session;
    const QString m_conversationId;
    QList<CannedResponse> m_canned;
    QList<Agent> m_picked;
    std::optional<GivenBack> m_givenBack;
    QString m_lastText;
    bool m_isNote = false;
    bool m_isSending = false;
    bool m_isUploading = false;

    MentionSuggestionList* m_mentionList = nullptr;
    CannedSuggestionList* m_cannedList = nullptr;
    ComposerSymbolButton* m_attach = nullptr;
    ComposerSymbolButton* m_noteToggle = nullptr;
    MessageComposerField* m_field = nullptr;
    ComposerSendButton* m_send = nullptr;
    QPointer<QFileDialog> m_picker;
};
