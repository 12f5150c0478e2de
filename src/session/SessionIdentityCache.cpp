/*
 * Keeps the signed-in agent and the product list in the preferences as one encoded value, so that
 * a later run can show them before the server answers. The reader and writer specialisations must
 * use the same keys, because both are required on reading and a mismatch makes the whole cache
 * unreadable.
 */
#include "session/Session.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "session/SessionKeys.h"

#include <QSettings>
#include <QVariant>

namespace {

// The agent and their products as kept in the preferences. Products read strictly: the store
// writes only records it has read, so its own cache reads back whole.
struct CachedIdentity {
    Agent agent;
    QList<Product> products;
};

} // namespace

template <> struct JsonReader<CachedIdentity> {
    static Decoded<CachedIdentity> read(const simdjson::dom::element& value)
    {
        JsonObjectReader r(value);
        CachedIdentity identity{.agent = r.required<Agent>("agent"),
                                .products = r.required<QList<Product>>("products")};
        return r.finish(std::move(identity));
    }
};

template <> struct JsonWriter<CachedIdentity> {
    static QJsonValue write(const CachedIdentity& identity)
    {
        return JsonObjectWriter().add(u"agent", identity.agent).add(u"products", identity.products).object();
    }
};

bool Session::isAdmin() const
{
    return m_agent && m_agent->role == AgentRole::Admin;
}

void Session::cacheIdentity()
{
    if (!m_agent)
        return;
    const auto bytes = APIJSON::encode(CachedIdentity{*m_agent, m_products});
    // When encoding fails, the value stored earlier stays in place.
    if (bytes)
        m_defaults->setValue(SessionKeys::cachedIdentity, *bytes);
}

void Session::restoreIdentity()
{
    // A cached identity is of use only with a token, so without one the members stay as they are.
    if (!m_token)
        return;
    const QVariant stored = m_defaults->value(SessionKeys::cachedIdentity);
    if (stored.typeId() != QMetaType::QByteArray)
        return;
    // Both parts are decoded before either is written, so a damaged cache never leaves an agent
    // without the matching products.
    Decoded<CachedIdentity> identity = APIJSON::decode<CachedIdentity>(stored.toByteArray());
    if (!identity)
        return;
    write(m_agent, std::move(identity->agent), &Session::agentChanged);
    write(m_products, std::move(identity->products), &Session::productsChanged);
}
