#pragma once

#include "model/Message.h"

#include <QLocale>
#include <QString>

#include <optional>

// What assistive technology reads for one message row: the kind of message, who wrote it and
// when, then what it says ("Reply from Bo Chen, 3:08 PM: On its way"). The body is read as it
// stands; a message with only an attachment is read by the attachment's name.
struct MessageRowName {
    QString visitorName;                 // as shown, its fallback included
    std::optional<QString> authorName;   // the agent who wrote a reply or note, when known
    bool mentionsMe = false;
    QLocale locale;

    QString operator()(const Message& message) const;
};
