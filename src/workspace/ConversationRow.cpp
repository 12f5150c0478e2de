/*
 * Works out the captions and flags of an inbox row from its plain data. Nothing is stored or
 * changed, and an empty optional tells the caller to draw nothing there.
 */
#include "workspace/ConversationRow.h"

std::optional<QString> ConversationRow::viewingCaption() const
{
    QStringList names;
    for (const ViewerAgent& viewer : viewers) {
        if (!viewer.name.isEmpty())
            names.append(viewer.name);
    }
    if (names.isEmpty())
        return std::nullopt;
    if (names.size() == 1)
        return names.first() + QStringLiteral(" viewing");
    // Counts named viewers only: "Ana", "Ben" and one without a name give "2 viewing".
    return QStringLiteral("%1 viewing").arg(names.size());
}

bool ConversationRow::showsUnreadDot() const
{
    // A missing count is taken as zero, so no dot.
    return conversation.agentUnread.value_or(0) >= 1;
}

std::optional<QString> ConversationRow::preview() const
{
    if (previewIsTyping())
        return typingPreview;
    return conversation.lastMessagePreview;
}

bool ConversationRow::previewIsTyping() const
{
    return typingPreview && !typingPreview->isEmpty();
}

std::optional<QString> ConversationRow::countryCode() const
{
    const auto& meta = conversation.visitor.meta;
    // Each level may be absent and is tested before the next is read.
    if (!meta || !meta->geo || !meta->geo->countryCode || meta->geo->countryCode->isEmpty())
        return std::nullopt;
    return meta->geo->countryCode->toUpper();
}

bool ConversationRow::showsSnoozeLine(const QDateTime& now) const
{
    return conversation.snoozedUntil && *conversation.snoozedUntil > now;
}

std::optional<QString> ConversationRow::ratingText() const
{
    if (!conversation.rating)
        return std::nullopt;
    return QStringLiteral("%1/5").arg(conversation.rating->score);
}
