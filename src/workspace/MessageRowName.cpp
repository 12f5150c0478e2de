/*
 * Builds the spoken name of a message row in two lists, who and when first, then the content, and
 * joins them with a colon only if there is content.
 */
#include "workspace/MessageRowName.h"

#include <QStringList>

namespace {

QString from(const QString& kind, const std::optional<QString>& author)
{
    // A missing author and an empty one both leave the kind alone, without a dangling "from".
    return author && !author->isEmpty() ? kind + QStringLiteral(" from ") + *author : kind;
}

} // namespace

QString MessageRowName::operator()(const Message& message) const
{
    QStringList parts;
    switch (message.sender) {
    case MessageSender::Visitor:
        parts.append(from(QStringLiteral("Message"), visitorName));
        break;
    case MessageSender::Agent:
        parts.append(from(QStringLiteral("Reply"), authorName));
        break;
    case MessageSender::Note:
        parts.append(from(QStringLiteral("Internal note"), authorName));
        if (mentionsMe)
            parts.append(QStringLiteral("mentioned you"));
        break;
    case MessageSender::System:
        parts.append(QStringLiteral("System message"));
        break;
    }
    if (message.createdAt)
        parts.append(locale.toString(message.createdAt->toLocalTime().time(), QLocale::ShortFormat));

    QStringList content;
    if (!message.body.isEmpty())
        content.append(message.body);
    // The attachment follows the body when both are there; on a system message it is not read. The
    // fallback word stands in for a missing name, not for an empty one.
    if (message.attachment && message.sender != MessageSender::System)
        content.append(message.attachment->name.value_or(QStringLiteral("Attachment")));
    QString name = parts.join(QStringLiteral(", "));
    if (!content.isEmpty())
        name += QStringLiteral(": ") + content.join(QStringLiteral(", "));
    return name;
}
