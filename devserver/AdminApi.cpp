/*
 * Handles the admin requests on products, agents and canned responses, working directly on
 * m_store. Handlers that take input check it completely before they change anything, so a refused
 * request leaves the store as it was. New records are built whole and handed to a put call, while
 * updates are written through the pointer that a find call returned. The agent handlers in
 * AgentApi.cpp read the same m_store, so a change made here counts from their next request on; no
 * handler here calls m_push to announce it.
 */
#include "devserver/Api.h"
#include "devserver/Json.h"

#include <QJsonArray>
#include <QRandomGenerator>

using namespace devjson;

namespace {

// Trimming is only for the test: text made of spaces fails, but callers store accepted text with
// its outer spaces intact.
bool nonEmptyText(const QJsonValue& value)
{
    return value.isString() && !value.toString().trimmed().isEmpty();
}

// A missing or non-text value equals neither name, so this also rejects a request without a role.
bool isRole(const QJsonValue& value)
{
    return value == QLatin1String("admin") || value == QLatin1String("agent");
}

// Copies the members of `patch` named in `allowed` with the JSON type given, or fails.
bool mergeTyped(QJsonObject& target, const QJsonObject& patch,
                const QList<QPair<const char*, QJsonValue::Type>>& allowed)
{
    // Walks the allowed list and not the patch, so members of the patch that are not listed are
    // ignored without an error. A null member is present with another type and fails.
    for (const auto& [key, type] : allowed) {
        const QJsonValue value = patch.value(QLatin1String(key));
        if (value.isUndefined())
            continue;
        if (value.type() != type)
            return false;
        // Numbers must be whole. toInteger() returns 0 for a value that is no exact integer, so
        // 2.5 is compared with 0 and refused, while 5.0 equals 5 and passes.
        if (type == QJsonValue::Double && value.toDouble() != double(value.toInteger()))
            return false;
        // Members merged before a later one fails stay in target, so callers pass a copy and drop
        // it on failure.
        target.insert(QLatin1String(key), value);
    }
    return true;
}

} // namespace

HttpReply Api::adminProducts(Call&)
{
    return jsonReply(200, {{QStringLiteral("products"), toArray(m_store.products)}});
}

HttpReply Api::adminCreateProduct(Call& call)
{
    const QJsonValue name = call.body.value(QLatin1String("name"));
    const QJsonValue slug = call.body.value(QLatin1String("slug"));
    if (!nonEmptyText(name) || !nonEmptyText(slug))
        return errorReply(400, QStringLiteral("Name and slug are required"));
    // The slug must be unique among all products. The comparison is exact, so slugs that differ
    // only in case count as different.
    for (const QJsonObject& p : m_store.products) {
        if (p.value(QLatin1String("slug")) == slug)
            return errorReply(409, QStringLiteral("Slug already in use"));
    }
    // The public key is "pk_" and a random 64-bit number as 16 hexadecimal digits, padded with
    // zeros: 255 would give pk_00000000000000ff. The widget starts with the product's name as its
    // title and with its greeting switched off.
    const QJsonObject product{
        {QStringLiteral("_id"), m_store.newId(QStringLiteral("prod"))},
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("publicKey"),
         QStringLiteral("pk_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))},
        {QStringLiteral("widget"),
         QJsonObject{{QStringLiteral("title"), name},
                     {QStringLiteral("accentColor"), QStringLiteral("#c2410c")},
                     {QStringLiteral("position"), QStringLiteral("right")},
                     {QStringLiteral("greeting"),
                      QJsonObject{{QStringLiteral("enabled"), false},
                                  {QStringLiteral("delaySeconds"), 5},
                                  {QStringLiteral("text"), QStringLiteral("Hi! How can we help?")}}}}},
        {QStringLiteral("createdAt"), isoNow()}};
    m_store.putProduct(product);
    return jsonReply(201, {{QStringLiteral("product"), product}});
}

// Applies a partial update: members left out of the request keep their values. Only name and
// widget are read, so the slug and the public key cannot be changed here.
HttpReply Api::adminUpdateProduct(Call& call)
{
    QJsonObject* product = m_store.findProduct(call.params.value(0));
    if (!product)
        return errorReply(404, QStringLiteral("Product not found"));
    // All edits go to this copy, which replaces the stored product only after the last check. A
    // bad greeting therefore also discards a valid new name sent with it.
    QJsonObject updated = *product;
    const QJsonValue name = call.body.value(QLatin1String("name"));
    if (!name.isUndefined()) {
        if (!nonEmptyText(name))
            return errorReply(400, QStringLiteral("name must be a non-empty text"));
        updated.insert(QStringLiteral("name"), name);
    }
    const QJsonValue widgetPatch = call.body.value(QLatin1String("widget"));
    if (!widgetPatch.isUndefined()) {
        if (!widgetPatch.isObject())
            return errorReply(400, QStringLiteral("widget must be an object"));
        QJsonObject widget = updated.value(QLatin1String("widget")).toObject();
        const QJsonObject patch = widgetPatch.toObject();
        // The greeting is not in this list because it is an object of its own, merged member by
        // member below. A patch with only a greeting text thus keeps the stored enabled and
        // delaySeconds.
        if (!mergeTyped(widget, patch,
                        {{"title", QJsonValue::String},
                         {"accentColor", QJsonValue::String},
                         {"position", QJsonValue::String}}))
            return errorReply(400, QStringLiteral("widget has a member of the wrong type"));
        const QJsonValue greetingPatch = patch.value(QLatin1String("greeting"));
        if (!greetingPatch.isUndefined()) {
            QJsonObject greeting = widget.value(QLatin1String("greeting")).toObject();
            if (!greetingPatch.isObject() || !mergeTyped(greeting, greetingPatch.toObject(),
                                                         {{"enabled", QJsonValue::Bool},
                                                          {"delaySeconds", QJsonValue::Double},
                                                          {"text", QJsonValue::String}}))
                return errorReply(400, QStringLiteral("greeting has a member of the wrong type"));
            widget.insert(QStringLiteral("greeting"), greeting);
        }
        updated.insert(QStringLiteral("widget"), widget);
    }
    *product = updated;
    return jsonReply(200, {{QStringLiteral("product"), updated}});
}

HttpReply Api::adminAgents(Call&)
{
    QJsonArray list;
    for (const DevAgent& agent : m_store.agents)
        list.append(agent.toJson());
    return jsonReply(200, {{QStringLiteral("agents"), list}});
}

HttpReply Api::adminCreateAgent(Call& call)
{
    const QJsonObject& b = call.body;
    // Empty when the member is missing or not accepted as a list, which the check below refuses. A
    // new agent therefore always has a product list; canSee() takes the absence of one as access
    // to every product.
    const std::optional<QStringList> productIds = stringList(b.value(QLatin1String("productIds")));
    if (!nonEmptyText(b.value(QLatin1String("name"))) || !nonEmptyText(b.value(QLatin1String("email"))) ||
        !nonEmptyText(b.value(QLatin1String("password"))) || !isRole(b.value(QLatin1String("role"))) ||
        !productIds)
        return errorReply(400, QStringLiteral("name, email, password, role and productIds are required"));
    if (m_store.findAgentByEmail(b.value(QLatin1String("email")).toString()))
        return errorReply(409, QStringLiteral("Email already in use"));
    // Runs before an id is drawn and the agent stored, so one unknown product refuses the whole
    // request.
    for (const QString& id : *productIds) {
        if (!m_store.findProduct(id))
            return errorReply(400, QStringLiteral("Unknown product: %1").arg(id));
    }
    DevAgent agent;
    agent.id = m_store.newId(QStringLiteral("agent"));
    agent.name = b.value(QLatin1String("name")).toString();
    agent.email = b.value(QLatin1String("email")).toString();
    agent.password = b.value(QLatin1String("password")).toString();
    agent.role = b.value(QLatin1String("role")).toString();
    agent.productIds = productIds;
    agent.notifyMode = QStringLiteral("all");
    agent.mutedConversationIds = QStringList();
    m_store.putAgent(agent);
    return jsonReply(201, {{QStringLiteral("agent"), agent.toJson()}});
}

// Changes productIds, role and password, each only if it was sent; other members of the body are
// ignored.
HttpReply Api::adminUpdateAgent(Call& call)
{
    DevAgent* agent = m_store.findAgent(call.params.value(0));
    if (!agent)
        return errorReply(404, QStringLiteral("Agent not found"));
    const QJsonValue productIds = call.body.value(QLatin1String("productIds"));
    const QJsonValue role = call.body.value(QLatin1String("role"));
    const QJsonValue password = call.body.value(QLatin1String("password"));
    // No value can mean that the member is absent or that it is malformed. The check below tells
    // the two apart with isUndefined(), and only the second is an error.
    const std::optional<QStringList> ids = productIds.isUndefined() ? std::nullopt : stringList(productIds);
    if ((!productIds.isUndefined() && !ids) || (!role.isUndefined() && !isRole(role)) ||
        (!password.isUndefined() && !nonEmptyText(password)))
        return errorReply(400, QStringLiteral("productIds, role or password has the wrong form"));
    for (const QString& id : ids.value_or(QStringList())) {
        if (!m_store.findProduct(id))
            return errorReply(400, QStringLiteral("Unknown product: %1").arg(id));
    }
    // From here on nothing can fail, so the stored agent is edited in place and is never left half
    // updated.
    if (ids)
        agent->productIds = ids;
    if (!role.isUndefined())
        agent->role = role.toString();
    if (!password.isUndefined())
        agent->password = password.toString();
    return jsonReply(200, {{QStringLiteral("agent"), agent->toJson()}});
}

HttpReply Api::adminCanned(Call&)
{
    return jsonReply(200, {{QStringLiteral("canned"), toArray(m_store.canned)}});
}

HttpReply Api::adminCreateCanned(Call& call)
{
    const QJsonValue shortcut = call.body.value(QLatin1String("shortcut"));
    const QJsonValue body = call.body.value(QLatin1String("body"));
    const QJsonValue productId = call.body.value(QLatin1String("productId"));
    if (!nonEmptyText(shortcut) || !nonEmptyText(body))
        return errorReply(400, QStringLiteral("shortcut and body are required"));
    // A missing productId and a null one both mean a response for all products; any other value
    // must be the id of a known product.
    if (!productId.isUndefined() && !productId.isNull() &&
        (!productId.isString() || !m_store.findProduct(productId.toString())))
        return errorReply(400, QStringLiteral("Unknown product"));
    QJsonObject canned{{QStringLiteral("_id"), m_store.newId(QStringLiteral("canned"))},
                       {QStringLiteral("shortcut"), shortcut},
                       {QStringLiteral("body"), body},
                       {QStringLiteral("createdAt"), isoNow()}};
    // Null is not stored: cannedList() recognises a response for all products by the absence of
    // this member.
    if (productId.isString())
        canned.insert(QStringLiteral("productId"), productId);
    m_store.putCanned(canned);
    return jsonReply(201, {{QStringLiteral("cannedResponse"), canned}});
}

HttpReply Api::adminDeleteCanned(Call& call)
{
    const QString id = call.params.value(0);
    // removeIf() returns how many entries it removed, so deleting the same id a second time
    // answers 404.
    const qsizetype removed = m_store.canned.removeIf(
        [&](const QJsonObject& c) { return c.value(QLatin1String("_id")).toString() == id; });
    if (removed == 0)
        return errorReply(404, QStringLiteral("Canned response not found"));
    return jsonReply(200, {{QStringLiteral("ok"), true}});
}
