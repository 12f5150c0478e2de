#pragma once

#include "devserver/DevServer.h"

#include <QDateTime>
#include <QHash>

// A file received by the attachment upload.
struct StoredFile {
    QString name;
    QByteArray mime;
    QByteArray data;
};

// The server's in-memory data. Records are kept in wire form (QJsonObject with "_id"),
// except agents, whose passwords stay here.
class Store {
public:
    QList<DevAgent> agents;
    QList<QJsonObject> products;
    QList<QJsonObject> conversations;
    QHash<QString, QList<QJsonObject>> messages; // by conversation id, in order
    QList<QJsonObject> canned;
    QList<QJsonObject> devices;
    QHash<QString, StoredFile> files; // by file id

    DevAgent* findAgent(const QString& id);
    DevAgent* findAgentByEmail(const QString& email);
    QJsonObject* findProduct(const QString& id);
    QJsonObject* findConversation(const QString& id);

    void putAgent(const DevAgent& agent);
    void putProduct(const QJsonObject& product);
    void putConversation(const QJsonObject& conversation);
    void putCanned(const QJsonObject& canned);
    // Stores the message at the end of its conversation; fills "_id" and "createdAt" when
    // missing and moves the conversation's last-message time and preview (notes excepted).
    QJsonObject appendMessage(QJsonObject message);

    QString tokenFor(const QString& agentId);
    void setToken(const QString& token, const QString& agentId) { m_tokens.insert(token, agentId); }
    void revokeTokens(const QString& agentId);
    QString agentIdForToken(const QString& token) const;

    QString newId(const QString& prefix);
    void clear();

private:
    QHash<QString, QString> m_tokens; // token -> agent id
    QHash<QString, QString> m_issued; // agent id -> the token login hands out
    quint64 m_nextId = 1;
};

// Wire form of a time: ISO 8601 in UTC with milliseconds.
QString isoTime(const QDateTime& time);
QString isoNow();
