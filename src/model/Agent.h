#pragma once

#include "model/APIJSON.h"
#include "model/Enums.h"

#include <QList>
#include <QString>

#include <optional>

// An agent account: the signed-in agent, a teammate, or an account an admin manages.
struct Agent {
    QString id{};
    QString name{};
    QString email{}; // absent or null on the wire reads as the empty text
    AgentRole role = AgentRole::Agent;
    std::optional<QList<QString>> productIds{};
    std::optional<NotifyMode> notifyMode{}; // lenient: anything unreadable is absent
    std::optional<QList<QString>> mutedConversationIds{};
};

bool operator==(const Agent& a, const Agent& b);
size_t qHash(const Agent& agent, size_t seed = 0);

template <> struct JsonReader<Agent> {
    static Decoded<Agent> read(const simdjson::dom::element& value);
};
template <> struct JsonWriter<Agent> {
    static QJsonValue write(const Agent& agent);
};
