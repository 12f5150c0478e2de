/*
 * Decides from a message and a snapshot of the store whether to notify, and builds the
 * notification's texts. The gates that silence everything come first, then the sender, then the
 * agent's mode. mayNotify reuses the same path with a made-up conversation, so the two answers
 * follow one set of rules.
 */
#include "push/NotificationRules.h"

#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype bodyCharacters = 200;

bool mentions(const Message& message, const QString& agentId)
{
    return message.mentions && message.mentions->contains(agentId);
}

// The first `characters` user-perceived characters of `text`, with an ellipsis when cut.
QString cut(const QString& text, qsizetype characters)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype counted = 0;
    while (boundaries.toNextBoundary() != -1) {
        // Cuts only when text remains: 200 characters pass unchanged, 201 become 200 plus the
        // ellipsis. Grapheme boundaries keep an emoji or accented letter whole.
        if (++counted == characters && boundaries.position() < text.size())
            return text.left(boundaries.position()) + QChar(0x2026);
    }
    return text;
}

} // namespace

bool NotificationRules::notifies(const Message& message, const Situation& situation)
{
    if (!situation.listsLoaded || !situation.agent || situation.muted)
        return false;
    const Agent& agent = *situation.agent;
    switch (message.sender) {
    // Notes are settled here, before the mode is looked at, which is why Mentions can refuse every
    // visitor message below.
    case MessageSender::Note:
        return message.agentId != agent.id && mentions(message, agent.id);
    case MessageSender::Visitor:
        break;
    case MessageSender::Agent:
    case MessageSender::System:
        return false;
    }
    switch (agent.notifyMode.value_or(NotifyMode::All)) {
    case NotifyMode::All:
        return true;
    case NotifyMode::Mine:
        return situation.conversation && situation.conversation->assigneeId == agent.id;
    case NotifyMode::Mentions:
        return false;
    }
    return false;
}

bool NotificationRules::mayNotify(const Message& message, Situation situation)
{
    if (situation.agent && !situation.conversation) {
        situation.conversation = Conversation{};
        situation.conversation->assigneeId = situation.agent->id;
    }
    return notifies(message, situation);
}

QString NotificationRules::title(const std::optional<Conversation>& conversation)
{
    if (!conversation || conversation->visitor.name.isEmpty())
        return QStringLiteral("Visitor");
    return conversation->visitor.name;
}

QString NotificationRules::body(const Message& message)
{
    // An attachment without a name leaves the body empty.
    const bool bareAttachment = message.body.isEmpty() && message.attachment && message.attachment->name;
    return cut(bareAttachment ? *message.attachment->name : message.body, bodyCharacters);
}
