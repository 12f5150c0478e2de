/*
 * Finds the message for the read mark by comparing creation times with the visitor's read time.
 */
#include "workspace/ReadReceipt.h"

#include <ranges>

std::optional<QString> ReadReceipt::seenMessageId(const QList<Message>& messages,
                                                  const std::optional<QDateTime>& visitorLastReadAt)
{
    if (!visitorLastReadAt)
        return std::nullopt;
    // From the end, so the first match is the last in list order; a message without a creation
    // time is passed over.
    for (const Message& message : std::views::reverse(messages)) {
        if (message.sender == MessageSender::Agent && message.createdAt &&
            *message.createdAt <= *visitorLastReadAt)
            return message.id;
    }
    return std::nullopt;
}
