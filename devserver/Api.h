/*
 * Turns one recorded HTTP request into one reply. handle() picks a Route, packs what the request
 * carries into a Call and passes that to the route's handler. The handlers share one Store, and an
 * event sink given at construction takes JSON events out of the class.
 */
#pragma once

#include "devserver/HttpFront.h"
#include "devserver/Store.h"

#include <QJsonObject>

#include <functional>

// The REST interface over the store: routing, authentication and one handler per endpoint.
class Api {
public:
    using EventSink = std::function<void(const QJsonObject&)>;

    // Keeps a reference to the store, which must outlive this object.
    Api(Store& store, EventSink pushEvent);

    // The agent whose bearer token the request carries, or empty.
    QString authenticate(const RecordedRequest& request) const;
    // Failures are answered in a fixed order: 401, then 404 or 405, then 403, then 400 for a bad
    // body.
    HttpReply handle(const RecordedRequest& request);

private:
    // Lives on the stack of handle() and refers to the caller's request, so a handler must not
    // keep it after returning.
    struct Call {
        const RecordedRequest& request;
        // May be null, but only on Public routes.
        DevAgent* agent;
        // In path order: files/:id/:name gives the id at 0 and the name at 1.
        QStringList params; // the ":id" segments of the route, decoded
        QJsonObject body;
    };
    // Agent admits any known agent, admins included; Admin also requires isAdmin().
    enum class Access { Public, Agent, Admin };
    using Handler = HttpReply (Api::*)(Call&);
    struct Route {
        QByteArray method;
        // A piece starting with ":" accepts any one segment; the others must be equal, case
        // included.
        QStringList pattern;
        Access access;
        // When true, handle() answers 400 itself unless the body is a JSON object.
        bool jsonBody;
        Handler handler;
    };
    static const QList<Route>& routes();

    bool canSee(const DevAgent& agent, const QJsonObject& conversation) const;
    QJsonArray visibleProducts(const DevAgent& agent) const;
    QJsonObject* conversationFor(Call& call);
    HttpReply conversationChanged(const QJsonObject& conversation);

    // agent endpoints
    HttpReply login(Call& call);
    HttpReply me(Call& call);
    HttpReply conversationList(Call& call);
    HttpReply conversationDetail(Call& call);
    HttpReply cannedList(Call& call);
    HttpReply closeConversation(Call& call);
    HttpReply openConversation(Call& call);
    HttpReply assign(Call& call);
    HttpReply snooze(Call& call);
    HttpReply mute(Call& call);
    HttpReply sendMessage(Call& call);
    HttpReply uploadAttachment(Call& call);
    HttpReply preferences(Call& call);
    HttpReply search(Call& call);
    HttpReply visitorConversations(Call& call);
    HttpReply teammates(Call& call);
    HttpReply registerDevice(Call& call);
    HttpReply file(Call& call);

    // admin endpoints
    HttpReply adminProducts(Call& call);
    HttpReply adminCreateProduct(Call& call);
    HttpReply adminUpdateProduct(Call& call);
    HttpReply adminAgents(Call& call);
    HttpReply adminCreateAgent(Call& call);
    HttpReply adminUpdateAgent(Call& call);
    HttpReply adminCanned(Call& call);
    HttpReply adminCreateCanned(Call& call);
    HttpReply adminDeleteCanned(Call& call);

    Store& m_store;
    EventSink m_push;
};

HttpReply jsonReply(int status, const QJsonObject& body);
HttpReply errorReply(int status, const QString& message);
