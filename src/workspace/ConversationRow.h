#pragma once

#include "model/Conversation.h"
#include "model/ViewerAgent.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// What one inbox row shows: the conversation and what the list adds to it. Plain data, so the
// rules below can be tried without a view; ConversationRowDelegate draws it.
struct ConversationRow {
    Conversation conversation;
    std::optional<QString> productName;
    std::optional<QString> typingPreview;
    QList<ViewerAgent> viewers;

    // "Ana viewing" for one named viewer, "3 viewing" for several; absent when none has a name.
    std::optional<QString> viewingCaption() const;
    bool showsUnreadDot() const;
    // The visitor's typing, else the last message's preview (also when empty), else absent.
    std::optional<QString> preview() const;
    bool previewIsTyping() const;
    // The country code in upper case; absent when missing or empty.
    std::optional<QString> countryCode() const;
    // The snooze line shows only while the snooze ends after `now`.
    bool showsSnoozeLine(const QDateTime& now) const;
    std::optional<QString> ratingText() const;
};

Q_DECLARE_METATYPE(ConversationRow)
