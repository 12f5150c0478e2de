#pragma once

#include "model/APIJSON.h"
#include "model/Conversation.h"
#include "model/Message.h"
#include "model/ViewerAgent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One realtime event as read from the socket; only read, never written or compared. Any member that is
// present but does not read fails the whole event.
struct SocketEvent {
    QString type{};
    std::optional<QString> conversationId{};
    std::optional<Message> message{};
    std::optional<Conversation> conversation{};
    std::optional<QString> from{};
    std::optional<QString> preview{};
    std::optional<QString> by{};
    std::optional<QDateTime> at{};
    std::optional<QString> agentId{};
    std::optional<QString> agentName{};
    std::optional<QList<ViewerAgent>> agents{};
};

template <> struct JsonReader<SocketEvent> {
    static Decoded<SocketEvent> read(const simdjson::dom::element& value);
};
