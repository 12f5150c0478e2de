#pragma once

// The signal frames the client sends over the realtime socket, each one JSON object per text frame.

#include <QString>
#include <optional>

#include "model/APIJSON.h"

// Which conversation the agent has open; none is sent as null.
struct Viewing {
    std::optional<QString> conversationId;
};

// The agent has seen a conversation's newest visitor message.
struct Read {
    QString type = QStringLiteral("read");
    QString conversationId;
};

// The agent's current draft; "" means they stopped typing.
struct Typing {
    QString type = QStringLiteral("typing");
    QString conversationId;
    QString preview;
};

template <> struct JsonWriter<Viewing> {
    static QJsonValue write(const Viewing& frame);
};

template <> struct JsonWriter<Read> {
    static QJsonValue write(const Read& frame);
};

template <> struct JsonWriter<Typing> {
    static QJsonValue write(const Typing& frame);
};

// The longest typing preview sent, in user-perceived characters (extended grapheme clusters).
inline constexpr qsizetype typingPreviewLimit = 500;

// The first `limit` grapheme clusters of `text`; never splits a character.
QString firstGraphemes(const QString& text, qsizetype limit);
