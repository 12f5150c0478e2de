/*
 * Presents one conversation as flat list rows: its messages in order, then up to three blocks for
 * the rating, the visitor's typing and an agent's draft. Message contents are read from the
 * session at each call, while m_count, m_blocks and m_seenId record what views have been told and
 * change along with the model signals. Insertions arrive from the session as a pair of signals,
 * before and after; other message changes arrive as a replacement or a clearing. Conversation and
 * presence changes go through syncSeen() and syncBlocks(), which compare the session with the
 * record and announce just the difference.
 */
#include "workspace/MessageListModel.h"

#include "workspace/AttachmentView.h"
#include "workspace/LiveBlocks.h"
#include "workspace/MessageBubble.h"
#include "workspace/MessageRowName.h"
#include "workspace/MessageRowRules.h"
#include "workspace/ReadReceipt.h"
#include "workspace/VisitorDescription.h"

#include <algorithm>

MessageListModel::MessageListModel(Session* session, QString conversationId, QObject* parent)
    : QAbstractListModel(parent), m_session(session), m_conversationId(std::move(conversationId))
{
    // The starting state is taken directly, without signals, since no view can be attached yet.
    m_count = int(messages().size());
    m_blocks = currentBlocks();
    m_seenId = ReadReceipt::seenMessageId(messages(),
                                          conversation() ? conversation()->visitorLastReadAt : std::nullopt);
    connect(session, &Session::messagesAboutToBeInserted, this, &MessageListModel::messagesAboutToBeInserted);
    connect(session, &Session::messagesInserted, this, &MessageListModel::messagesInserted);
    connect(session, &Session::messagesReplaced, this, &MessageListModel::messagesReplaced);
    connect(session, &Session::messagesCleared, this, &MessageListModel::messagesCleared);
    // Only this conversation's record matters: its rating and the visitor's read time.
    const auto ifThis = [this](qsizetype index) {
        if (m_session && index >= 0 && index < m_session->conversations().size() &&
            m_session->conversations()[index].id == m_conversationId)
            conversationChanged();
    };
    // An insertion matters too: until the record exists there is no rating or read time to show.
    connect(session, &Session::conversationInserted, this, ifThis);
    connect(session, &Session::conversationUpdated, this, ifThis);
    connect(session, &Session::conversationsReplaced, this, &MessageListModel::conversationChanged);
    connect(session, &Session::presenceChanged, this, &MessageListModel::presenceChanged);
}

// The static empty list lets a reference be returned even without a session or an entry for this
// conversation.
const QList<Message>& MessageListModel::messages() const
{
    static const QList<Message> none;
    if (!m_session)
        return none;
    const auto it = m_session->messages().constFind(m_conversationId);
    return it == m_session->messages().constEnd() ? none : *it;
}

std::optional<Conversation> MessageListModel::conversation() const
{
    if (!m_session)
        return std::nullopt;
    if (const Conversation* conversation = m_session->conversation(m_conversationId))
        return *conversation;
    return std::nullopt;
}

// Collects what the session wants shown now, without touching m_blocks. An empty preview or draft
// text counts as absent, so it never produces a blank row.
MessageListModel::Blocks MessageListModel::currentBlocks() const
{
    Blocks blocks;
    if (!m_session)
        return blocks;
    if (const auto c = conversation())
        blocks.rating = c->rating;
    blocks.typing = m_session->typingConversations().contains(m_conversationId);
    if (const auto it = m_session->typingPreviews().constFind(m_conversationId);
        it != m_session->typingPreviews().constEnd() && !it->isEmpty())
        blocks.preview = *it;
    if (const auto it = m_session->agentPreviews().constFind(m_conversationId);
        it != m_session->agentPreviews().constEnd() && !it->text.isEmpty())
        blocks.draft = *it;
    return blocks;
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Counts from the recorded state, not from the session, whose list may already have changed
    // while an insertion is still being announced.
    return m_count + (m_blocks.rating ? 1 : 0) + (m_blocks.typingShown() ? 1 : 0) + (m_blocks.draft ? 1 : 0);
}

// Needs an index from 0 to rowCount() - 1. The message pointers lead into the session's list, so a
// Row must not be kept across a change to it.
MessageListModel::Row MessageListModel::row(int index) const
{
    Row row;
    if (index < m_count) {
        const QList<Message>& list = messages();
        row.message = &list[index];
        row.previous = index > 0 ? &list[index - 1] : nullptr;
        row.next = index + 1 < m_count ? &list[index + 1] : nullptr;
        row.seen = m_seenId && *m_seenId == row.message->id;
        return row;
    }
    // Counts down through the blocks that are shown. With 10 messages, a rating and typing, index
    // 11 gives block 1: the rating test fails but lowers it to 0, and the typing test matches.
    // Without a rating the first test stops before the decrement, so index 10 is the typing row.
    int block = index - m_count;
    if (m_blocks.rating && block-- == 0) {
        row.kind = RowKind::Rating;
        row.rating = m_blocks.rating;
        return row;
    }
    if (m_blocks.typingShown() && block-- == 0) {
        row.kind = m_blocks.preview ? RowKind::TypingPreview : RowKind::TypingIndicator;
        row.text = m_blocks.preview.value_or(QString());
        return row;
    }
    // Neither earlier block matched, so a valid index can only mean the draft, which is then read
    // without a check.
    row.kind = RowKind::AgentPreview;
    row.text = m_blocks.draft->text;
    row.draftName = m_blocks.draft->agentName;
    return row;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    // row() does no range check of its own and relies on this one.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row r = row(index.row());
    switch (role) {
    case KindRole:
        return int(r.kind);
    case IdRole:
        switch (r.kind) {
        case RowKind::Message:
            return r.message->id;
        case RowKind::Rating:
            return QStringLiteral("rating");
        // Both forms share an id because they are one row: syncBlocks() refreshes it in place when
        // a preview appears or goes.
        case RowKind::TypingIndicator:
        case RowKind::TypingPreview:
            return QStringLiteral("typing");
        case RowKind::AgentPreview:
            return QStringLiteral("agentTyping");
        }
        return {};
    case Qt::DisplayRole:
        return r.kind == RowKind::Message ? r.message->body : r.text;
    case RatingRole:
        return r.rating ? QVariant::fromValue(*r.rating) : QVariant();
    case DraftNameRole:
        return r.draftName;
    case Qt::AccessibleTextRole:
        switch (r.kind) {
        case RowKind::Message: {
            const std::optional<Conversation> c = conversation();
            const MessageRowName name{VisitorDescription::visitorName(c ? c->visitor : Visitor{}),
                                      m_session->agentName(r.message->agentId),
                                      MessageBubble::mentionsMe(*r.message, m_session->agent()), QLocale()};
            return name(*r.message);
        }
        case RowKind::Rating:
            return RatingBlock::line(r.rating->score);
        case RowKind::TypingIndicator:
            return QStringLiteral("Visitor is typing\u2026");
        case RowKind::TypingPreview:
            return r.text;
        case RowKind::AgentPreview:
            return AgentPreviewBubble::caption(r.draftName) + QStringLiteral(": ") + r.text;
        }
        return {};
    default:
        return r.kind == RowKind::Message ? messageData(r, role) : QVariant();
    }
}

// Called for message rows only, so r.message is set. The divider and spacing depend on the
// previous message and the e-mail caption on the next, which is why an insertion also refreshes
// its neighbours.
QVariant MessageListModel::messageData(const Row& r, int role) const
{
    const Message& message = *r.message;
    switch (role) {
    case MessageRole:
        // The role carries the pointer itself, valid only until the session's list changes.
        return QVariant::fromValue(r.message);
    case TimeDividerRole:
        return MessageRowRules::showsTimeDivider(r.previous, message);
    case TimeDividerTextRole:
        return message.createdAt ? MessageRowRules::dividerText(*message.createdAt) : QString();
    case TopSpacingRole:
        return MessageRowRules::topSpacing(r.previous, message,
                                           MessageRowRules::showsTimeDivider(r.previous, message));
    case EmailCaptionRole:
        return MessageRowRules::showsEmailCaption(message, r.next);
    case SeenCaptionRole:
        return r.seen;
    case MentionsMeRole:
        return message.sender == MessageSender::Note && m_session &&
               MessageBubble::mentionsMe(message, m_session->agent());
    case NoteCaptionRole:
        return message.sender == MessageSender::Note && m_session ? MessageBubble::noteCaption(message, *m_session)
                                                                  : QString();
    case AttachmentURLRole:
        return message.attachment ? AttachmentView::openableURL(*message.attachment, baseURL()).value_or(QUrl())
                                  : QUrl();
    case AttachmentFormRole:
        return message.attachment ? int(AttachmentView::form(*message.attachment, baseURL())) : QVariant();
    default:
        return {};
    }
}

QUrl MessageListModel::baseURL() const
{
    return m_session ? m_session->baseURL() : QUrl();
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(IdRole, "rowId");
    return names;
}

// A rating is never the target by itself. With 10 messages and a rating the answer is 9, the last
// message; once typing shows it is 11, the row after the rating. With no rows at all it is -1.
int MessageListModel::scrollTargetRow() const
{
    const int rows = rowCount();
    if (m_blocks.draft)
        return rows - 1;
    if (m_blocks.typingShown())
        return m_count + (m_blocks.rating ? 1 : 0);
    return m_count - 1;
}

int MessageListModel::messageRow(const QString& id) const
{
    const QList<Message>& list = messages();
    for (int i = m_count - 1; i >= 0; --i) {
        if (list[i].id == id)
            return i;
    }
    // changed() ignores this value, so callers can pass the result straight on.
    return -1;
}

// Rows out of range are dropped silently, which lets callers name a neighbour that may not exist.
void MessageListModel::changed(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row), index(row));
}

void MessageListModel::messagesAboutToBeInserted(const QString& conversationId, qsizetype first,
                                                 qsizetype last)
{
    // An announcement that does not fit the recorded rows, or comes while another is open, is not
    // passed on. If none is open, m_inserting stays 0 and messagesInserted() falls back to a full
    // replacement.
    if (conversationId != m_conversationId || m_inserting || first < 0 || first > m_count || last < first)
        return;
    beginInsertRows({}, int(first), int(last));
    // Both ends are included: first 5 and last 7 make 3 rows. A nonzero value also marks the
    // insertion as open.
    m_inserting = int(last - first) + 1;
}

void MessageListModel::messagesInserted(const QString& conversationId, qsizetype first, qsizetype last)
{
    if (conversationId != m_conversationId)
        return;
    if (!m_inserting) { // announced while the mirror did not match: start again
        messagesReplaced(conversationId);
        return;
    }
    // The count must grow between the begin and end calls, and clearing m_inserting closes the
    // pair for the next announcement.
    m_count += std::exchange(m_inserting, 0);
    endInsertRows();
    // The announced range did not bring the record level with the session, so the rows are taken
    // afresh.
    if (m_count != messages().size()) {
        messagesReplaced(conversationId);
        return;
    }
    // The rows beside them gain new neighbours: an e-mail caption or a divider may change.
    changed(int(first) - 1);
    // After an insertion at the end, the next row is a block or nothing, and blocks do not depend
    // on neighbouring messages.
    if (last + 1 < m_count)
        changed(int(last) + 1);
    syncSeen();
    syncBlocks();
    emit liveContentChanged();
}

void MessageListModel::messagesReplaced(const QString& conversationId)
{
    if (conversationId != m_conversationId)
        return;
    const QList<Message>& list = messages();
    const int before = m_count;
    // Before the rows change, so that they are measured with their "Seen" caption.
    m_seenId =
        ReadReceipt::seenMessageId(list, conversation() ? conversation()->visitorLastReadAt : std::nullopt);
    // Filling an empty conversation is announced as an insertion, so block rows already shown are
    // kept and just move down.
    if (before == 0 && !list.isEmpty()) {
        beginInsertRows({}, 0, int(list.size()) - 1);
        m_count = int(list.size());
        endInsertRows();
    } else if (list.size() == before) {
        // With an equal count the rows stay in place, but any content may differ, so every message
        // row is refreshed.
        if (before > 0)
            emit dataChanged(index(0), index(before - 1));
    } else {
        // A reload with other rows, not a realtime event.
        beginResetModel();
        // m_blocks keeps its old value through the reset, so rowCount() still includes those
        // blocks until syncBlocks() announces their changes.
        m_count = int(list.size());
        endResetModel();
    }
    syncBlocks();
    if (m_count != before)
        emit liveContentChanged();
}

void MessageListModel::messagesCleared()
{
    if (m_count == 0)
        return;
    // Only the message rows go; blocks still shown move up to row 0.
    beginRemoveRows({}, 0, m_count - 1);
    m_count = 0;
    endRemoveRows();
    m_seenId.reset();
    emit liveContentChanged();
}

void MessageListModel::conversationChanged()
{
    syncSeen();
    syncBlocks();
}

void MessageListModel::presenceChanged(const QString& conversationId)
{
    if (conversationId == m_conversationId)
        syncBlocks();
}

void MessageListModel::syncSeen()
{
    const auto c = conversation();
    auto seen = ReadReceipt::seenMessageId(messages(), c ? c->visitorLastReadAt : std::nullopt);
    if (seen == m_seenId)
        return;
    // The new id is stored before either signal, because a view reading SeenCaptionRole in
    // response must find the caption already moved. Both the row losing it and the row gaining it
    // are refreshed.
    const std::optional<QString> before = std::exchange(m_seenId, std::move(seen));
    if (before)
        changed(messageRow(*before));
    if (m_seenId)
        changed(messageRow(*m_seenId));
}

void MessageListModel::syncBlocks()
{
    const Blocks wanted = currentBlocks();
    if (wanted == m_blocks)
        return;
    // Worked out before the steps below overwrite m_blocks. A rating change alone does not count
    // as live content.
    const bool liveChanged = wanted.typing != m_blocks.typing || wanted.preview != m_blocks.preview ||
                             wanted.draft != m_blocks.draft;
    // The steps must follow the block order used by row(). Say 10 messages with a rating and
    // typing lose the rating and gain a draft: row 10 is removed and the position stays 10, typing
    // is passed unchanged at 10, and the draft is inserted at 11.
    int at = m_count;
    // Each block in row order: insert, remove or refresh it, then step past it.
    const auto step = [&](bool had, bool has, bool same, auto assign) {
        if (!had && has) {
            beginInsertRows({}, at, at);
            // The assignment changes rowCount(), so it has to fall between the begin and end
            // calls.
            assign();
            endInsertRows();
        } else if (had && !has) {
            beginRemoveRows({}, at, at);
            assign();
            endRemoveRows();
        } else {
            // Stored before the refresh, so that views read the new content when the signal
            // reaches them.
            assign();
            if (has && !same)
                changed(at);
        }
        if (has)
            ++at;
    };
    step(m_blocks.rating.has_value(), wanted.rating.has_value(), m_blocks.rating == wanted.rating,
         [&] { m_blocks.rating = wanted.rating; });
    // The typing flag and the preview share one row, so they are compared and stored together.
    step(m_blocks.typingShown(), wanted.typingShown(),
         m_blocks.typing == wanted.typing && m_blocks.preview == wanted.preview, [&] {
             m_blocks.typing = wanted.typing;
             m_blocks.preview = wanted.preview;
         });
    step(m_blocks.draft.has_value(), wanted.draft.has_value(), m_blocks.draft == wanted.draft,
         [&] { m_blocks.draft = wanted.draft; });
    if (liveChanged)
        emit liveContentChanged();
}
