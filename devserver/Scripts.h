#pragma once

#include "devserver/DevServer.h"

// Scripted replies by route, newest first; a spent script stops matching.
class Scripts {
public:
    void add(const QByteArray& method, const QString& pattern, const ScriptedReply& reply);
    void clear() { m_entries.clear(); }
    // The reply for this request, counting it against the script's uses.
    std::optional<ScriptedReply> take(const QByteArray& method, const QByteArray& rawPath);

    static bool matches(const QString& pattern, const QByteArray& rawPath);

private:
    struct Entry {
        QByteArray method;
        QString pattern;
        ScriptedReply reply;
    };
    QList<Entry> m_entries;
};
