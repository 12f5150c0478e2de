#pragma once

#include "model/Agent.h"
#include "model/Conversation.h"
#include "model/Message.h"

#include <QString>

#include <optional>

// Which realtime messages the agent is told about on the desktop, and what the notification says.
// Plain rules over the store's records, so they are tried without a bus or a window.
namespace NotificationRules {

// What the store knows when a message arrives.
struct Situation {
    std::optional<Agent> agent;               // the signed-in agent
    std::optional<Conversation> conversation; // the listed conversation the message belongs to
    bool muted = false;                       // the agent muted that conversation
    bool listsLoaded = false;                 // the lists of this sign-in have been fetched
};

// The agent's mode (absent counts as all) picks the visitor messages: every one, those in
// conversations assigned to the agent, or none. A note that mentions the agent notifies in every
// mode. Never the agent's own messages, never a muted conversation, nothing before the lists.
bool notifies(const Message& message, const Situation& situation);

// Whether the message could notify once its conversation is known, for a conversation outside
// the store's lists: it would, were the conversation assigned to the agent.
bool mayNotify(const Message& message, Situation situation);

// The visitor's name, "Visitor" when the conversation is not listed or the name is empty.
QString title(const std::optional<Conversation>& conversation);

// The message as plain text: its body, or a bare attachment's file name; cut to a length a
// notification bubble shows, at a character boundary, with an ellipsis.
QString body(const Message& message);

} // namespace NotificationRules
