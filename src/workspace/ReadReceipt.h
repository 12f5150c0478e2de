#pragma once

#include "model/Message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Which agent message carries the read mark "Seen".
namespace ReadReceipt {

// The last agent message with a creation time at or before the visitor's read time.
std::optional<QString> seenMessageId(const QList<Message>& messages,
                                     const std::optional<QDateTime>& visitorLastReadAt);

} // namespace ReadReceipt
