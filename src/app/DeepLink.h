#pragma once

#include <QString>

#include <optional>

class Session;

// Links of the form tellwick://conversation/<id>, given on the command line or handed over by a
// second launch.
namespace DeepLink {

// The conversation id a link names, or nullopt when the link is not one of ours. Scheme and host
// are compared exactly as written; the id is the last path segment after percent-decoding, taken
// only when it is a plausible id.
std::optional<QString> conversationId(const QString& link);

// Selects the conversation a link names; anything else is dropped silently.
void open(Session& session, const QString& link);

} // namespace DeepLink
