#pragma once

#include <QString>

// Conversation ids that arrive from outside (links, notification payloads) are taken only when
// they could be one: not empty, printable, no "/", at most 128 characters.
bool isPlausibleConversationId(const QString& id);
