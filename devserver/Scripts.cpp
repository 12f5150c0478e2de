/*
 * Picks the scripted reply for a request by walking the entries newest first, so a later script
 * hides an earlier one for the same route until its uses run out. A negative count never runs out.
 */
#include "devserver/Scripts.h"

void Scripts::add(const QByteArray& method, const QString& pattern, const ScriptedReply& reply)
{
    m_entries.prepend({method.toUpper(), pattern, reply});
}

std::optional<ScriptedReply> Scripts::take(const QByteArray& method, const QByteArray& rawPath)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->reply.times == 0 || (it->method != "*" && it->method != method) ||
            !matches(it->pattern, rawPath))
            continue;
        if (it->reply.times > 0)
            --it->reply.times;
        return it->reply;
    }
    return std::nullopt;
}

bool Scripts::matches(const QString& pattern, const QByteArray& rawPath)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = QString::fromUtf8(rawPath).split(QLatin1Char('/'));
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == QLatin1String("**") && i == want.size() - 1)
            return true;
        if (i >= have.size())
            return false;
        if (want[i] != QLatin1String("*") && want[i] != have[i])
            return false;
    }
    return want.size() == have.size();
}
