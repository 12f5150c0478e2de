/*
 * Turns each signal frame into its JSON object, and cuts a text to a number of user-perceived
 * characters without splitting one.
 */
#include "server/SocketClientFrames.h"

#include <QTextBoundaryFinder>

#include "model/JsonWrite.h"

QJsonValue JsonWriter<Viewing>::write(const Viewing& frame)
{
    // Viewing carries no type field, so its type is given here.
    return JsonObjectWriter()
        .add(u"type", QStringLiteral("viewing"))
        .addOrNull(u"conversationId", frame.conversationId)
        .object();
}

QJsonValue JsonWriter<Read>::write(const Read& frame)
{
    return JsonObjectWriter().add(u"type", frame.type).add(u"conversationId", frame.conversationId).object();
}

QJsonValue JsonWriter<Typing>::write(const Typing& frame)
{
    return JsonObjectWriter()
        .add(u"type", frame.type)
        .add(u"conversationId", frame.conversationId)
        .add(u"preview", frame.preview)
        .object();
}

QString firstGraphemes(const QString& text, qsizetype limit)
{
    // No cluster is shorter than one UTF-16 unit, so a text this short cannot be over the limit.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype counted = 0; counted < limit; ++counted) {
        // With limit 2, "e" plus a combining accent followed by "ab" gives boundaries 2 and 3, so
        // three units are kept; -1 means the text ran out first.
        end = boundaries.toNextBoundary();
        if (end < 0)
            return text;
    }
    return text.left(end);
}
