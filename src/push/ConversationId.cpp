/*
 * Checks an id code point by code point, stopping at the first refused one.
 */
#include "push/ConversationId.h"

#include <QList>

bool isPlausibleConversationId(const QString& id)
{
    constexpr qsizetype maxLength = 128;
    // A character takes up to two UTF-16 units, so 128 may fill 256.
    if (id.isEmpty() || id.size() > 2 * maxLength)
        return false;
    qsizetype characters = 0;
    for (const char32_t c : id.toUcs4()) {
        if (c == U'/' || !QChar::isPrint(c))
            return false;
        ++characters;
    }
    return characters <= maxLength;
}
