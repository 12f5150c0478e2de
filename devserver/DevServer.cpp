/*
 * Joins the data store, the REST interface, the HTTP front and the socket hub into one test
 * server. A request is stamped with its agent, logged and announced, then answered by a matching
 * script or else by the Api. Socket handshakes take the same path first; if let through, the
 * connection is announced to the hub and the finished socket is adopted later. The public methods
 * mostly forward to these parts, so they all act on the same store, log and hub.
 */
#include "devserver/DevServer.h"

#include "devserver/Api.h"
#include "devserver/HttpFront.h"
#include "devserver/Scripts.h"
#include "devserver/Seed.h"
#include "devserver/SignalRelay.h"
#include "devserver/SocketHub.h"
#include "devserver/Store.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

// Member order matters: api takes the store and relay takes both the store and the hub, so those
// must be declared first.
class DevServerPrivate {
public:
    explicit DevServerPrivate(DevServer* q);

    void onRequest(RecordedRequest&& request, QTcpSocket* connection);
    bool onUpgrade(RecordedRequest& request, QTcpSocket* connection);
    void adoptSockets();
    void record(const RecordedRequest& request);
    // Goes through hub, which is built after api, so nothing may push an event while the
    // constructor is still running.
    void push(const QJsonObject& event)
    {
        hub->pushText(QJsonDocument(event).toJson(QJsonDocument::Compact));
    }

    DevServer* q;
    Store store;
    Scripts scripts;
    Api api;
    HttpFront* front;
    SocketHub* hub;
    SignalRelay relay;
    // Grows with each request and handshake until clearRequests() empties it.
    QList<RecordedRequest> log;
    int replyDelay = 0;
    // Looked at only while a socket is being set up; sockets already adopted stay open when it
    // turns false.
    bool acceptSockets = true;
};

namespace {

// Copies everything that shapes the answer. times is left out, as it counts the uses of the script
// and not a property of one reply.
HttpReply fromScript(const ScriptedReply& s)
{
    HttpReply reply = HttpReply::with(s.status, s.body, s.contentType);
    reply.headers = s.headers;
    reply.delayMs = s.delayMs;
    reply.hangUp = s.hangUp;
    reply.chunked = s.chunked;
    return reply;
}

} // namespace

DevServerPrivate::DevServerPrivate(DevServer* owner)
    : q(owner), api(store, [this](const QJsonObject& event) { push(event); }),
      front(new HttpFront([this](RecordedRequest&& r, QTcpSocket* c) { onRequest(std::move(r), c); },
                          [this](RecordedRequest& r, QTcpSocket* c) { return onUpgrade(r, c); }, owner)),
      hub(new SocketHub(owner)), relay(store, *hub)
{
}

// Logs before emitting, so a directly connected slot already finds the request in lastRequest().
// Both callers record before they look for a script, so such a slot can still add one that answers
// this very request.
void DevServerPrivate::record(const RecordedRequest& request)
{
    log.append(request);
    emit q->requestReceived(request);
}

void DevServerPrivate::onRequest(RecordedRequest&& request, QTcpSocket* connection)
{
    // Must come before record(), which stores a copy: an id set later would be missing from the
    // log.
    request.agentId = api.authenticate(request);
    record(request);
    // Scripts are asked before the Api, so a scripted route answers without a valid token. It uses
    // its own delayMs, not replyDelay.
    if (std::optional<ScriptedReply> scripted = scripts.take(request.method, request.rawPath)) {
        HttpFront::reply(connection, fromScript(*scripted));
        return;
    }
    HttpReply reply = api.handle(request);
    // Replaces any delay the Api put in the reply; with the default of 0 the answer is not held
    // back.
    reply.delayMs = replyDelay;
    HttpFront::reply(connection, reply);
}

// Decides on a handshake before the upgrade. True lets it go on; false means the connection has
// already been given a plain HTTP reply and will be closed after it. The token comes from the
// query, not from the Authorization header.
bool DevServerPrivate::onUpgrade(RecordedRequest& request, QTcpSocket* connection)
{
    request.agentId = store.agentIdForToken(request.queryValue(QStringLiteral("token")).value_or(QString()));
    record(request);
    if (std::optional<ScriptedReply> scripted = scripts.take(request.method, request.rawPath)) {
        HttpReply reply = fromScript(*scripted);
        reply.closeAfter = true;
        HttpFront::reply(connection, reply);
        return false;
    }
    // The order of the tests sets the status: a wrong path gives 404 even while sockets are
    // refused, and an unknown token gives 503 instead of 401 during that time.
    HttpReply refusal;
    if (request.rawPath != "/ws")
        refusal = errorReply(404, QStringLiteral("Not found"));
    else if (!acceptSockets)
        refusal = errorReply(503, QStringLiteral("Not accepting connections"));
    else if (request.agentId.isEmpty())
        refusal = errorReply(401, QStringLiteral("Unauthorized"));
    else {
        // The hub must get the TCP connection now, since adoptSockets() later has only the
        // QWebSocket to hand over.
        hub->expect(connection);
        return true;
    }
    refusal.closeAfter = true;
    HttpFront::reply(connection, refusal);
    return false;
}

void DevServerPrivate::adoptSockets()
{
    // Drains the whole queue, as more than one socket may be waiting when the signal arrives.
    while (front->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = front->nextPendingWebSocketConnection();
        const QUrl url = socket->requestUrl();
        // Looks the token up afresh instead of relying on the handshake, so one revoked in between
        // no longer counts. FullyDecoded undoes the encoding made by socketUrl().
        const QString agentId =
            store.agentIdForToken(QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
        // Only upgrades the tap let through get here; check again all the same.
        if (url.path() != QLatin1String("/ws") || agentId.isEmpty() || !acceptSockets) {
            socket->abort();
            continue;
        }
        // The hub owns the socket from here on.
        hub->adopt(std::move(socket), agentId);
    }
}

// The connections come last because they need front and hub, which DevServerPrivate creates.
DevServer::DevServer(QObject* parent) : QObject(parent), d(std::make_unique<DevServerPrivate>(this))
{
    connect(d->front, &QAbstractHttpServer::newWebSocketConnection, this, [this] { d->adoptSockets(); });
    connect(d->hub, &SocketHub::connected, this, &DevServer::socketConnected);
    connect(d->hub, &SocketHub::disconnected, this, [this] { emit socketDisconnected(); });
    connect(d->hub, &SocketHub::frameReceived, this,
            [this](const QByteArray& frame) { emit frameReceived(frame); });
}

DevServer::~DevServer()
{
    // Sockets first, while the data their handlers use still exists.
    delete d->hub;
    // Left to their QObject parent, front and hub would be deleted only after d was gone, while
    // the front's callbacks still point into it.
    delete d->front;
}

bool DevServer::listen(quint16 port)
{
    return d->front->listenLocal(port);
}

quint16 DevServer::port() const
{
    return d->front->port();
}

QUrl DevServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl DevServer::socketUrl(const QString& token) const
{
    QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port()));
    // Encodes the token first so that its own characters can't split the query: "a&b" becomes
    // token=a%26b. StrictMode then takes the text as already encoded.
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                 QUrl::StrictMode);
    return url;
}

void DevServer::addAgent(const DevAgent& agent)
{
    d->store.putAgent(agent);
}

// Returns a copy, so changing it does not alter the stored agent; pass it to addAgent() for that.
std::optional<DevAgent> DevServer::agent(const QString& id) const
{
    const DevAgent* found = d->store.findAgent(id);
    return found ? std::optional<DevAgent>(*found) : std::nullopt;
}

QList<DevAgent> DevServer::agents() const
{
    return d->store.agents;
}

void DevServer::addProduct(const QJsonObject& product)
{
    d->store.putProduct(product);
}

QList<QJsonObject> DevServer::products() const
{
    return d->store.products;
}

void DevServer::addConversation(const QJsonObject& conversation)
{
    d->store.putConversation(conversation);
}

std::optional<QJsonObject> DevServer::conversation(const QString& id) const
{
    const QJsonObject* found = d->store.findConversation(id);
    return found ? std::optional<QJsonObject>(*found) : std::nullopt;
}

QList<QJsonObject> DevServer::conversations() const
{
    return d->store.conversations;
}

QJsonObject DevServer::addMessage(const QJsonObject& message)
{
    return d->store.appendMessage(message);
}

// An id without messages gives an empty list.
QList<QJsonObject> DevServer::messages(const QString& conversationId) const
{
    return d->store.messages.value(conversationId);
}

void DevServer::addCanned(const QJsonObject& canned)
{
    d->store.putCanned(canned);
}

QList<QJsonObject> DevServer::canned() const
{
    return d->store.canned;
}

QList<QJsonObject> DevServer::devices() const
{
    return d->store.devices;
}

// Empties the store only: scripts, the request log and open sockets stay as they are.
void DevServer::clearData()
{
    d->store.clear();
}

// Stores the message, raises the unread count in place, then pushes the event, so a client that
// fetches on the event sees the new state. The event carries the stored record, including the
// fields the store filled in. It is pushed even if the conversation is not found.
QJsonObject DevServer::postVisitorMessage(const QString& conversationId, const QString& body)
{
    const QJsonObject message = d->store.appendMessage({{QStringLiteral("conversationId"), conversationId},
                                                        {QStringLiteral("sender"), QStringLiteral("visitor")},
                                                        {QStringLiteral("via"), QStringLiteral("chat")},
                                                        {QStringLiteral("body"), body}});
    if (QJsonObject* conversation = d->store.findConversation(conversationId)) {
        // A missing count reads as 0, so the first message makes it 1; a count of 2 becomes 3.
        const qint64 unread = conversation->value(QLatin1String("agentUnread")).toInteger();
        conversation->insert(QStringLiteral("agentUnread"), unread + 1);
    }
    d->push({{QStringLiteral("type"), QStringLiteral("message")},
             {QStringLiteral("conversationId"), conversationId},
             {QStringLiteral("message"), message}});
    return message;
}

// Stores first and pushes second, for the same reason as above. The event carries the object
// exactly as passed in, so give the whole record and not just the changed members.
void DevServer::changeConversation(const QJsonObject& conversation)
{
    d->store.putConversation(conversation);
    d->push({{QStringLiteral("type"), QStringLiteral("conversation")},
             {QStringLiteral("conversation"), conversation}});
}

QString DevServer::tokenFor(const QString& agentId)
{
    return d->store.tokenFor(agentId);
}

void DevServer::setToken(const QString& token, const QString& agentId)
{
    d->store.setToken(token, agentId);
}

void DevServer::revokeTokens(const QString& agentId)
{
    d->store.revokeTokens(agentId);
}

// The leading :: is needed here and in the next two methods: without it the name would find the
// member itself, not the free function.
void DevServer::seedFixture()
{
    ::seedFixture(d->store);
}

void DevServer::seedDemo()
{
    ::seedDemo(d->store);
}

QList<QPair<QString, QString>> DevServer::demoLogins() const
{
    return ::demoLogins();
}

void DevServer::script(const QByteArray& method, const QString& pathPattern, const ScriptedReply& reply)
{
    d->scripts.add(method, pathPattern, reply);
}

void DevServer::clearScripts()
{
    d->scripts.clear();
}

// Read when a reply is made, so answers already handed to the front keep their old delay.
void DevServer::setReplyDelay(int ms)
{
    d->replyDelay = ms;
}

QList<RecordedRequest> DevServer::requests() const
{
    return d->log;
}

// The empty case is tested first because QList::last() must not be called on an empty list.
std::optional<RecordedRequest> DevServer::lastRequest() const
{
    return d->log.isEmpty() ? std::nullopt : std::optional<RecordedRequest>(d->log.last());
}

void DevServer::clearRequests()
{
    d->log.clear();
}

// Sends the bytes without checking that they are JSON, so a test can push malformed frames.
void DevServer::pushFrame(const QByteArray& text)
{
    d->hub->pushText(text);
}

void DevServer::pushBinaryFrame(const QByteArray& data)
{
    d->hub->pushBinary(data);
}

// Only sends: unlike changeConversation(), it leaves the store untouched.
void DevServer::pushEvent(const QJsonObject& event)
{
    d->push(event);
}

void DevServer::dropSockets()
{
    d->hub->dropAll();
}

void DevServer::closeSockets()
{
    d->hub->closeAll();
}

// Affects new handshakes only; use dropSockets() or closeSockets() to end the open ones.
void DevServer::setAcceptSockets(bool accept)
{
    d->acceptSockets = accept;
}

int DevServer::socketCount() const
{
    return d->hub->count();
}

int DevServer::socketConnectionsTotal() const
{
    return d->hub->acceptedTotal();
}

QList<QByteArray> DevServer::receivedFrames() const
{
    return d->hub->frames();
}

QList<QPair<int, QString>> DevServer::socketCloses() const
{
    return d->hub->closes();
}

void DevServer::clearReceivedFrames()
{
    d->hub->clearFrames();
}

void DevServer::setSocketsStalled(bool stalled)
{
    d->hub->setStalled(stalled);
}

void DevServer::setRelaySignals(bool relay)
{
    d->relay.setEnabled(relay);
}
