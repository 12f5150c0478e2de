#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class SocketHub;
class Store;

// Answers the clients' signal frames ("viewing", "typing", "read") the way the service does.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    SignalRelay(Store& store, SocketHub& hub);
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    void onFrame(const QByteArray& frame, const QString& agentId);
    void onGone(const QString& agentId);
    void setViewing(const QString& agentId, const QString& conversationId);
    void pushViewers(const QString& conversationId);
    void push(const QJsonObject& event, const QString& exceptAgentId = {});

    Store& m_store;
    SocketHub& m_hub;
    bool m_enabled = false;
    QHash<QString, QString> m_viewing; // agent id -> conversation id
};
