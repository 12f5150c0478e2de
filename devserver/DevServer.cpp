#include "devserver/DevServer.h"

#include <QJsonDocument>

class DevServerPrivate {
public:
    quint16 port = 0;
};

QJsonObject DevAgent::toJson() const
{
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray&) const
{
    return false;
}
QByteArray RecordedRequest::header(const QByteArray&) const
{
    return {};
}
QStringList RecordedRequest::pathSegments() const
{
    return {};
}
QList<QPair<QString, QString>> RecordedRequest::decodedQuery() const
{
    return {};
}
std::optional<QString> RecordedRequest::queryValue(const QString&) const
{
    return {};
}
QJsonValue RecordedRequest::json() const
{
    return {};
}

DevServer::DevServer(QObject* parent) : QObject(parent), d(std::make_unique<DevServerPrivate>()) {}
DevServer::~DevServer() = default;
bool DevServer::listen(quint16)
{
    return false;
}
quint16 DevServer::port() const
{
    return d->port;
}
QUrl DevServer::baseUrl() const
{
    return {};
}
QUrl DevServer::socketUrl(const QString&) const
{
    return {};
}
void DevServer::addAgent(const DevAgent&) {}
std::optional<DevAgent> DevServer::agent(const QString&) const
{
    return {};
}
QList<DevAgent> DevServer::agents() const
{
    return {};
}
void DevServer::addProduct(const QJsonObject&) {}
QList<QJsonObject> DevServer::products() const
{
    return {};
}
void DevServer::addConversation(const QJsonObject&) {}
std::optional<QJsonObject> DevServer::conversation(const QString&) const
{
    return {};
}
QList<QJsonObject> DevServer::conversations() const
{
    return {};
}
QJsonObject DevServer::addMessage(const QJsonObject& m)
{
    return m;
}
QList<QJsonObject> DevServer::messages(const QString&) const
{
    return {};
}
void DevServer::addCanned(const QJsonObject&) {}
QList<QJsonObject> DevServer::canned() const
{
    return {};
}
QList<QJsonObject> DevServer::devices() const
{
    return {};
}
void DevServer::clearData() {}
QString DevServer::tokenFor(const QString&)
{
    return {};
}
void DevServer::revokeTokens(const QString&) {}
void DevServer::seedFixture() {}
void DevServer::seedDemo() {}
QList<QPair<QString, QString>> DevServer::demoLogins() const
{
    return {};
}
void DevServer::script(const QByteArray&, const QString&, const ScriptedReply&) {}
void DevServer::clearScripts() {}
void DevServer::setReplyDelay(int) {}
QList<RecordedRequest> DevServer::requests() const
{
    return {};
}
std::optional<RecordedRequest> DevServer::lastRequest() const
{
    return {};
}
void DevServer::clearRequests() {}
void DevServer::pushFrame(const QByteArray&) {}
void DevServer::pushBinaryFrame(const QByteArray&) {}
void DevServer::pushEvent(const QJsonObject&) {}
void DevServer::dropSockets() {}
void DevServer::closeSockets() {}
void DevServer::setAcceptSockets(bool) {}
int DevServer::socketCount() const
{
    return 0;
}
int DevServer::socketConnectionsTotal() const
{
    return 0;
}
QList<QByteArray> DevServer::receivedFrames() const
{
    return {};
}
void DevServer::clearReceivedFrames() {}
void DevServer::setSocketsStalled(bool) {}
