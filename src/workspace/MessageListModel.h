#pragma once

#include "model/Conversation.h"
#include "model/Message.h"
#include "session/Session.h"

#include <QAbstractListModel>
#include <QPointer>

#include <optional>

// The rows of one conversation's message area: one per message of Session.messages at the id, in
// list order, then the live blocks (rating, typing, teammate draft) while they are shown. Fed by
// the session's fine signals: an arriving message is an inserted row, a block coming or going is
// an inserted or removed row; the model keeps its own mirror of what it has announced.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { Message, Rating, TypingIndicator, TypingPreview, AgentPreview };
    // Besides the display and accessible texts. The message rows' roles are empty on block rows.
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole,
        MessageRole,         // const Message*, valid until the session next changes
        TimeDividerRole,     // bool: a time divider stands above the message
        TimeDividerTextRole, // QString
        TopSpacingRole,      // int: the gap above the bubble
        EmailCaptionRole,    // bool
        SeenCaptionRole,     // bool
        MentionsMeRole,      // bool: a note that mentions the signed-in agent
        NoteCaptionRole,     // QString: a note's header
        AttachmentURLRole,   // QUrl the attachment opens, empty when it opens nothing
        AttachmentFormRole,  // AttachmentView::Form as int
        RatingRole,          // Rating, on the rating block
        DraftNameRole,       // QString: the teammate's name on the draft block, "" when none
    };

    // What one row draws. Pointers stay valid until the session next changes.
    struct Row {
        RowKind kind = RowKind::Message;
        const Message* message = nullptr;
        const Message* previous = nullptr;
        const Message* next = nullptr;
        bool seen = false;
        std::optional<Rating> rating;
        QString text;      // typing preview or draft text
        QString draftName; // the teammate's name, "" when the draft named nobody
    };

    MessageListModel(Session* session, QString conversationId, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Row row(int row) const;
    int messageCount() const { return m_count; }
    const std::optional<QString>& seenMessageId() const { return m_seenId; }
    // The row the automatic scroll aligns with the bottom: the draft, else the typing block,
    // else the last message; -1 when there is none.
    int scrollTargetRow() const;
    std::optional<Conversation> conversation() const;

signals:
    // The number of messages or the typing or draft state changed: the scroll triggers.
    void liveContentChanged();

private:
    // Which live blocks are shown, in row order after the messages.
    struct Blocks {
        std::optional<Rating> rating;
        bool typing = false;
        std::optional<QString> preview;
        std::optional<Session::AgentDraft> draft;

        bool typingShown() const { return preview.has_value() || typing; }
        friend bool operator==(const Blocks&, const Blocks&) = default;
    };

    const QList<Message>& messages() const;
    QVariant messageData(const Row& row, int role) const;
    QUrl baseURL() const;
    Blocks currentBlocks() const;
    void messagesAboutToBeInserted(const QString& conversationId, qsizetype first, qsizetype last);
    void messagesInserted(const QString& conversationId, qsizetype first, qsizetype last);
    void messagesReplaced(const QString& conversationId);
    void messagesCleared();
    void conversationChanged();
    void presenceChanged(const QString& conversationId);
    void syncBlocks();
    void syncSeen();
    void changed(int row);
    int messageRow(const QString& id) const;

    QPointer<Session> m_session;
    const QString m_conversationId;
    int m_count = 0;
    int m_inserting = 0; // rows announced by messagesAboutToBeInserted, not yet counted
    Blocks m_blocks;
    std::optional<QString> m_seenId;
};
