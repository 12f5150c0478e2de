/*
 * Turns the admin operations on products, agents and canned responses into requests. The reads go
 * through `request` without a body and hand back the whole reply record. The creates and updates
 * fill a body struct, which its JsonWriter turns into JSON while `send` runs, and `replyRead` then
 * reduces the reply to success or an error. Each JsonWriter has to stand before the operation that
 * sends its struct, because a specialization must be declared before its first use.
 */
#include "server/APIClientPerform.h"
#include "server/JSONValueIgnored.h"

#include "model/JsonWrite.h"
#include "model/Product.h"

namespace {

const APIPath productsPath(u"/v1/admin/products");
const APIPath agentsPath(u"/v1/admin/agents");
const APIPath cannedPath(u"/v1/admin/canned");

struct CreateProductBody {
    QString name;
    QString slug;
};

// A member left unset is not sent, so the request names just what the caller set: a name of "Docs"
// and no widget gives {"name":"Docs"}.
struct UpdateProductBody {
    std::optional<QString> name;
    std::optional<WidgetConfig> widget;
};

struct CreateAgentBody {
    QString name;
    QString email;
    QString password;
    AgentRole role = AgentRole::Agent;
    QList<QString> productIds;
};

struct UpdateAgentBody {
    // Unset and empty differ: unset leaves the member out, while an empty list is a value and is
    // sent as an empty array.
    std::optional<QList<QString>> productIds;
    std::optional<AgentRole> role;
    std::optional<QString> password;
};

struct CreateCannedBody {
    QString shortcut;
    QString body;
    std::optional<QString> productId;
};

} // namespace

// The specializations stand outside the unnamed namespace because JsonWriter is a global template
// and cannot be specialized from inside another namespace.
template <> struct JsonWriter<CreateProductBody> {
    static QJsonValue write(const CreateProductBody& b)
    {
        return JsonObjectWriter().add(u"name", b.name).add(u"slug", b.slug).object();
    }
};

template <> struct JsonWriter<UpdateProductBody> {
    static QJsonValue write(const UpdateProductBody& b)
    {
        return JsonObjectWriter().addIfPresent(u"name", b.name).addIfPresent(u"widget", b.widget).object();
    }
};

template <> struct JsonWriter<CreateAgentBody> {
    static QJsonValue write(const CreateAgentBody& b)
    {
        return JsonObjectWriter()
            .add(u"name", b.name)
            .add(u"email", b.email)
            .add(u"password", b.password)
            .add(u"role", b.role)
            .add(u"productIds", b.productIds)
            .object();
    }
};

template <> struct JsonWriter<UpdateAgentBody> {
    static QJsonValue write(const UpdateAgentBody& b)
    {
        return JsonObjectWriter()
            .addIfPresent(u"productIds", b.productIds)
            .addIfPresent(u"role", b.role)
            .addIfPresent(u"password", b.password)
            .object();
    }
};

template <> struct JsonWriter<CreateCannedBody> {
    static QJsonValue write(const CreateCannedBody& b)
    {
        return JsonObjectWriter()
            .add(u"shortcut", b.shortcut)
            .add(u"body", b.body)
            .addIfPresent(u"productId", b.productId)
            .object();
    }
};

APITask<ProductsResponse> APIClient::adminProducts(CancellationToken cancel) const
{
    return request<ProductsResponse>("GET", productsPath, {}, cancel);
}

APITask<void> APIClient::adminCreateProduct(QString name, QString slug, CancellationToken cancel) const
{
    // The body struct is a temporary: `send` is no coroutine and encodes it before returning, so
    // nothing refers to it once the task is handed back. A 2xx reply must still decode as
    // JSONValueIgnored, or the call fails.
    return replyRead(send<JSONValueIgnored>("POST", productsPath, CreateProductBody{name, slug}, cancel));
}

APITask<void> APIClient::adminUpdateProduct(QString id, std::optional<QString> name,
                                            std::optional<WidgetConfig> widget,
                                            CancellationToken cancel) const
{
    return replyRead(
        send<JSONValueIgnored>("PATCH", productsPath / id, UpdateProductBody{name, widget}, cancel));
}

APITask<AgentsResponse> APIClient::adminAgents(CancellationToken cancel) const
{
    return request<AgentsResponse>("GET", agentsPath, {}, cancel);
}

APITask<void> APIClient::adminCreateAgent(QString name, QString email, QString password, AgentRole role,
                                          QList<QString> productIds, CancellationToken cancel) const
{
    // The first three members are all strings, so a swap in this list would compile and send
    // values under the wrong names; keep the order of the struct.
    return replyRead(send<JSONValueIgnored>(
        "POST", agentsPath, CreateAgentBody{name, email, password, role, productIds}, cancel));
}

APITask<void> APIClient::adminUpdateAgent(QString id, std::optional<QList<QString>> productIds,
                                          std::optional<AgentRole> role, std::optional<QString> password,
                                          CancellationToken cancel) const
{
    return replyRead(send<JSONValueIgnored>("PATCH", agentsPath / id,
                                            UpdateAgentBody{productIds, role, password}, cancel));
}

APITask<CannedResponsesResponse> APIClient::adminCanned(CancellationToken cancel) const
{
    return request<CannedResponsesResponse>("GET", cannedPath, {}, cancel);
}

APITask<void> APIClient::adminCreateCanned(QString shortcut, QString body, std::optional<QString> productId,
                                           CancellationToken cancel) const
{
    return replyRead(
        send<JSONValueIgnored>("POST", cannedPath, CreateCannedBody{shortcut, body, productId}, cancel));
}

APITask<void> APIClient::adminDeleteCanned(QString id, CancellationToken cancel) const
{
    // `request` passes no body bytes, so the DELETE goes out without a body and without a
    // "Content-Type".
    return replyRead(request<JSONValueIgnored>("DELETE", cannedPath / id, {}, cancel));
}
