/*
 * Holds the server's records in plain lists, searched from the front by id, and hands out the
 * tokens that stand for agents. A put replaces the record with the same id where it stands or
 * appends a new one, so lists keep insertion order. Lookups return pointers into those lists, to
 * be used before the list next grows. Tokens live in two maps: one resolves any token to its
 * agent, the other remembers the one login repeats, and revoking has to clear both.
 */
#include "devserver/Store.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace {

// Returns the first match or null. The pointer addresses the list's own element, so writing
// through it changes the stored record.
template <typename List, typename Pred> auto* findIn(List& list, Pred pred)
{
    for (auto& item : list) {
        if (pred(item))
            return &item;
    }
    // Both returns must have one type for auto* to be deduced, hence the cast.
    return static_cast<typename List::value_type*>(nullptr);
}

void putById(QList<QJsonObject>& list, const QJsonObject& record)
{
    // A missing "_id" reads as an empty string, so records without one count as the same record.
    const QString id = record.value(QLatin1String("_id")).toString();
    if (auto* existing = findIn(
            list, [&](const QJsonObject& o) { return o.value(QLatin1String("_id")).toString() == id; })) {
        *existing = record;
        return;
    }
    list.append(record);
}

// The body wins; an empty one falls back to the attachment's name. With neither, the missing JSON
// values read as empty and so does the preview.
QString previewOf(const QJsonObject& message)
{
    const QString body = message.value(QLatin1String("body")).toString();
    if (!body.isEmpty())
        return body;
    return message.value(QLatin1String("attachment")).toObject().value(QLatin1String("name")).toString();
}

} // namespace

QString isoTime(const QDateTime& time)
{
    // 14:00 at UTC+2 is written as 12:00:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString isoNow()
{
    return isoTime(QDateTime::currentDateTimeUtc());
}

QJsonObject DevAgent::toJson() const
{
    QJsonObject o{{QStringLiteral("_id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("email"), email},
                  {QStringLiteral("role"), role}};
    // Unset optional fields leave their key out, which a client can tell from a list that is set
    // but empty.
    if (productIds)
        o.insert(QStringLiteral("productIds"), QJsonArray::fromStringList(*productIds));
    if (notifyMode)
        o.insert(QStringLiteral("notifyMode"), *notifyMode);
    if (mutedConversationIds)
        o.insert(QStringLiteral("mutedConversationIds"), QJsonArray::fromStringList(*mutedConversationIds));
    return o;
}

DevAgent* Store::findAgent(const QString& id)
{
    return findIn(agents, [&](const DevAgent& a) { return a.id == id; });
}

DevAgent* Store::findAgentByEmail(const QString& email)
{
    return findIn(agents,
                  [&](const DevAgent& a) { return a.email.compare(email, Qt::CaseInsensitive) == 0; });
}

QJsonObject* Store::findProduct(const QString& id)
{
    return findIn(products,
                  [&](const QJsonObject& o) { return o.value(QLatin1String("_id")).toString() == id; });
}

QJsonObject* Store::findConversation(const QString& id)
{
    return findIn(conversations,
                  [&](const QJsonObject& o) { return o.value(QLatin1String("_id")).toString() == id; });
}

void Store::putAgent(const DevAgent& agent)
{
    if (DevAgent* existing = findAgent(agent.id)) {
        *existing = agent;
        return;
    }
    agents.append(agent);
}

void Store::putProduct(const QJsonObject& product)
{
    putById(products, product);
}

void Store::putConversation(const QJsonObject& conversation)
{
    putById(conversations, conversation);
}

void Store::putCanned(const QJsonObject& record)
{
    putById(canned, record);
}

QJsonObject Store::appendMessage(QJsonObject message)
{
    // Both fields are filled in before storing, so the stored message and the returned one are
    // equal.
    if (!message.contains(QLatin1String("_id")))
        message.insert(QStringLiteral("_id"), newId(QStringLiteral("msg")));
    if (!message.contains(QLatin1String("createdAt")))
        message.insert(QStringLiteral("createdAt"), isoNow());
    const QString conversationId = message.value(QLatin1String("conversationId")).toString();
    // The first message under an id creates its list, even when no such conversation is on record.
    messages[conversationId].append(message);
    QJsonObject* conversation = findConversation(conversationId);
    if (conversation && message.value(QLatin1String("sender")).toString() != QLatin1String("note")) {
        conversation->insert(QStringLiteral("lastMessageAt"), message.value(QLatin1String("createdAt")));
        conversation->insert(QStringLiteral("lastMessagePreview"), previewOf(message));
    }
    return message;
}

QString Store::tokenFor(const QString& agentId)
{
    // Repeated calls return the same token until revokeTokens() forgets it.
    if (const auto it = m_issued.constFind(agentId); it != m_issued.cend())
        return it.value();
    // 24 random bytes are filled as six 32-bit words and become 48 hex digits.
    QByteArray raw(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    const QString token = QString::fromLatin1(raw.toHex());
    m_tokens.insert(token, agentId);
    m_issued.insert(agentId, token);
    return token;
}

void Store::revokeTokens(const QString& agentId)
{
    // Searched by value, since setToken() can give an agent tokens that m_issued does not know.
    m_tokens.removeIf([&](const auto& entry) { return entry.value() == agentId; });
    m_issued.remove(agentId);
}

QString Store::agentIdForToken(const QString& token) const
{
    return m_tokens.value(token);
}

QString Store::newId(const QString& prefix)
{
    // One counter serves all prefixes: after "msg-1" the next id ends in 2, whatever its prefix.
    return prefix + QLatin1Char('-') + QString::number(m_nextId++);
}

// Also drops all tokens and restarts the id counter at 1; pointers from earlier lookups are no
// longer valid.
void Store::clear()
{
    *this = Store{};
}
