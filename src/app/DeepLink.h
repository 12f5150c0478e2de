#pragma once

#include <QString>

#include <optional>

class Session;

// Links of the form tellwick://conversation/<id>, given on the command line or handed over by a
// second launch.
namespace DeepLink {

// The conversation id a link names, or nullopt when the link is not one of ours. Scheme and host
// are compared exactly as written; the id is the last path segment after percent-decoding.
std::optional<QString> conversationId(const QString& link);

// A conversation id from outside (a link or a notification) is used only when it could be one:
// not empty, printable, no "/", at most 128 characters.
bool isPlausibleConversationId(const QString& id);

// Selects the conversation a link names; anything else is dropped silently.
void open(Session& session, const QString& link);

} // namespace DeepLink
