#pragma once

#include "model/Message.h"

#include <QDateTime>

#include <optional>

// Messages for the row rules' tables: an id, a sender, minutes after t0 and the channel.
namespace MessageSamples {

inline const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

inline Message msg(const QString& id, MessageSender sender, std::optional<int> minutes = std::nullopt,
                   std::optional<MessageVia> via = std::nullopt)
{
    Message m;
    m.id = id;
    m.sender = sender;
    m.via = via;
    m.body = QStringLiteral("text");
    if (minutes)
        m.createdAt = t0.addSecs(*minutes * 60);
    return m;
}

} // namespace MessageSamples
