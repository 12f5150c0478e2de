/*
 * Answers REST requests by looking them up in one fixed route table. handle() matches the path and
 * method, finds the agent behind the bearer token, applies the route's access level, parses the
 * body where the route wants JSON, and then calls the handler through a member pointer. A request
 * that fails a step gets a JSON error reply and goes no further, so handlers can rely on the
 * checks before them.
 */
#include "devserver/Api.h"

#include <QJsonArray>
#include <QJsonDocument>

HttpReply jsonReply(int status, const QJsonObject& body)
{
    return HttpReply::with(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Wraps the text in one "error" member, so a 404 for "Not found" carries the body {"error":"Not
// found"}.
HttpReply errorReply(int status, const QString& message)
{
    return jsonReply(status, {{QStringLiteral("error"), message}});
}

Api::Api(Store& store, EventSink pushEvent) : m_store(store), m_push(std::move(pushEvent)) {}

// The table is built on the first call and lives until the program ends, so handle() can keep a
// pointer to an entry.
const QList<Api::Route>& Api::routes()
{
    using A = Access;
    // Patterns are written without a leading slash: "v1/agent/me" splits into three pieces,
    // compared one by one with the request's segments.
    const auto p = [](const char* path) { return QString::fromLatin1(path).split(QLatin1Char('/')); };
    static const QList<Route> table{
        {"POST", p("v1/agent/login"), A::Public, true, &Api::login},
        {"GET", p("v1/agent/me"), A::Agent, false, &Api::me},
        {"PATCH", p("v1/agent/me/preferences"), A::Agent, true, &Api::preferences},
        {"GET", p("v1/agent/conversations"), A::Agent, false, &Api::conversationList},
        {"GET", p("v1/agent/conversations/:id"), A::Agent, false, &Api::conversationDetail},
        {"POST", p("v1/agent/conversations/:id/close"), A::Agent, false, &Api::closeConversation},
        {"POST", p("v1/agent/conversations/:id/open"), A::Agent, false, &Api::openConversation},
        {"POST", p("v1/agent/conversations/:id/assign"), A::Agent, true, &Api::assign},
        {"POST", p("v1/agent/conversations/:id/snooze"), A::Agent, true, &Api::snooze},
        {"POST", p("v1/agent/conversations/:id/mute"), A::Agent, true, &Api::mute},
        {"POST", p("v1/agent/conversations/:id/messages"), A::Agent, true, &Api::sendMessage},
        {"POST", p("v1/agent/conversations/:id/attachments"), A::Agent, false, &Api::uploadAttachment},
        {"GET", p("v1/agent/canned"), A::Agent, false, &Api::cannedList},
        {"GET", p("v1/agent/search"), A::Agent, false, &Api::search},
        {"GET", p("v1/agent/visitors/conversations"), A::Agent, false, &Api::visitorConversations},
        {"GET", p("v1/agent/teammates"), A::Agent, false, &Api::teammates},
        {"POST", p("v1/agent/devices"), A::Agent, true, &Api::registerDevice},
        {"GET", p("v1/admin/products"), A::Admin, false, &Api::adminProducts},
        {"POST", p("v1/admin/products"), A::Admin, true, &Api::adminCreateProduct},
        {"PATCH", p("v1/admin/products/:id"), A::Admin, true, &Api::adminUpdateProduct},
        {"GET", p("v1/admin/agents"), A::Admin, false, &Api::adminAgents},
        {"POST", p("v1/admin/agents"), A::Admin, true, &Api::adminCreateAgent},
        {"PATCH", p("v1/admin/agents/:id"), A::Admin, true, &Api::adminUpdateAgent},
        {"GET", p("v1/admin/canned"), A::Admin, false, &Api::adminCanned},
        {"POST", p("v1/admin/canned"), A::Admin, true, &Api::adminCreateCanned},
        {"DELETE", p("v1/admin/canned/:id"), A::Admin, false, &Api::adminDeleteCanned},
        {"GET", p("files/:id/:name"), A::Public, false, &Api::file},
    };
    return table;
}

// The scheme is matched without regard to case, and "bearer " is 7 characters long, so "Bearer
// abc" looks up the token "abc". Another scheme or a missing header gives an empty id.
QString Api::authenticate(const RecordedRequest& request) const
{
    const QByteArray value = request.header("Authorization");
    if (!request.hasHeader("Authorization") || value.size() < 7 || value.left(7).toLower() != "bearer ")
        return {};
    return m_store.agentIdForToken(QString::fromUtf8(value.mid(7)));
}

HttpReply Api::handle(const RecordedRequest& request)
{
    const QStringList segments = request.pathSegments();
    const Route* route = nullptr;
    bool pathKnown = false;
    QStringList params;
    for (const Route& candidate : routes()) {
        if (candidate.pattern.size() != segments.size())
            continue;
        // Captures are gathered per candidate, so a pattern that fails halfway leaves nothing
        // behind in params.
        QStringList captured;
        bool same = true;
        for (qsizetype i = 0; same && i < segments.size(); ++i) {
            if (candidate.pattern[i].startsWith(QLatin1Char(':')))
                captured.append(segments[i]);
            else
                same = candidate.pattern[i] == segments[i];
        }
        if (!same)
            continue;
        // Remembers that the path exists even if this entry has another method. DELETE on
        // v1/admin/products matches two entries by path and none by method, which ends in 405
        // instead of 404.
        pathKnown = true;
        if (candidate.method == request.method) {
            route = &candidate;
            params = captured;
            break;
        }
    }

    const bool underApi = segments.value(0) == QLatin1String("v1");
    DevAgent* agent = m_store.findAgent(authenticate(request));
    // Without a matching route, paths under v1 still demand a token. An anonymous call to an
    // unknown v1 path therefore gets 401, and one outside v1 gets 404.
    const bool isPublic = route ? route->access == Access::Public : !underApi;
    if (!isPublic && !agent)
        return errorReply(401, QStringLiteral("Unauthorized"));
    if (!route)
        return pathKnown ? errorReply(405, QStringLiteral("Method not allowed"))
                         : errorReply(404, QStringLiteral("Not found"));
    // agent is not null here: Admin routes are not public, so the 401 check above has already
    // turned away requests without an agent.
    if (route->access == Access::Admin && !agent->isAdmin())
        return errorReply(403, QStringLiteral("Admin access required"));

    Call call{request, agent, params, {}};
    if (route->jsonBody) {
        // An empty body, broken JSON or a top-level array all fail the object test and give 400.
        // Routes without jsonBody skip this, so an upload is not parsed and call.body stays empty.
        const QJsonValue body = request.json();
        if (!body.isObject())
            return errorReply(400, QStringLiteral("Invalid JSON body"));
        call.body = body.toObject();
    }
    return (this->*route->handler)(call);
}
