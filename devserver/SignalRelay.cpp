/*
 * Turns frames arriving through the SocketHub into JSON events pushed back out to connected
 * agents. A frame either changes which conversation its agent is viewing or is relayed as a typing
 * or read event, and a read also updates the Store. m_viewing holds at most one conversation per
 * agent; when an entry changes, the viewer lists of the conversation left and the one entered are
 * sent again. While the relay is disabled, frames and disconnects leave all of this untouched.
 */
#include "devserver/SignalRelay.h"

#include "devserver/Json.h"
#include "devserver/SocketHub.h"
#include "devserver/Store.h"

#include <QJsonDocument>

using namespace devjson;

SignalRelay::SignalRelay(Store& store, SocketHub& hub) : m_store(store), m_hub(hub)
{
    connect(&hub, &SocketHub::frameReceived, this, &SignalRelay::onFrame);
    connect(&hub, &SocketHub::disconnected, this, &SignalRelay::onGone);
}

void SignalRelay::push(const QJsonObject& event, const QString& exceptAgentId)
{
    m_hub.pushText(QJsonDocument(event).toJson(QJsonDocument::Compact), exceptAgentId);
}

void SignalRelay::onFrame(const QByteArray& frame, const QString& agentId)
{
    if (!m_enabled)
        return;
    // Bytes that don't parse as a JSON object give an empty object here, not an error.
    const QJsonObject signal = QJsonDocument::fromJson(frame).object();
    const QString type = text(signal, "type");
    const QString conversationId = text(signal, "conversationId");
    // Handled before the empty-id check because an empty conversation id is meaningful here: the
    // agent has stopped viewing.
    if (type == QLatin1String("viewing")) {
        setViewing(agentId, conversationId);
        return;
    }
    if (conversationId.isEmpty())
        return;
    const DevAgent* agent = m_store.findAgent(agentId);
    if (type == QLatin1String("typing")) {
        push({{QStringLiteral("type"), QStringLiteral("typing")},
              {QStringLiteral("conversationId"), conversationId},
              {QStringLiteral("from"), QStringLiteral("agent")},
              {QStringLiteral("agentId"), agentId},
              {QStringLiteral("agentName"), agent ? agent->name : QString()},
              {QStringLiteral("preview"), text(signal, "preview")}},
             agentId);
    } else if (type == QLatin1String("read")) {
        // Taken once so the stored time and the broadcast one are identical. An unknown
        // conversation skips the store update but the event still goes out.
        const QString now = isoNow();
        if (QJsonObject* conversation = m_store.findConversation(conversationId)) {
            conversation->insert(QStringLiteral("agentUnread"), 0);
            conversation->insert(QStringLiteral("agentLastReadAt"), now);
        }
        push({{QStringLiteral("type"), QStringLiteral("read")},
              {QStringLiteral("conversationId"), conversationId},
              {QStringLiteral("by"), agentId},
              {QStringLiteral("at"), now}},
             agentId);
    }
}

void SignalRelay::onGone(const QString& agentId)
{
    // The hub removes the closed socket before it signals, so hasAgent sees only the remaining
    // ones. An agent with a second socket open keeps its viewing entry.
    if (m_enabled && !m_hub.hasAgent(agentId))
        setViewing(agentId, {});
}

void SignalRelay::setViewing(const QString& agentId, const QString& conversationId)
{
    const QString previous = m_viewing.value(agentId);
    if (previous == conversationId)
        return;
    if (conversationId.isEmpty())
        m_viewing.remove(agentId);
    else
        m_viewing.insert(agentId, conversationId);
    // The map must already be updated here, since pushViewers rebuilds each list from it. If an
    // agent moves from c1 to c2, c1 gets a list without that agent, then c2 gets one with it.
    if (!previous.isEmpty())
        pushViewers(previous);
    if (!conversationId.isEmpty())
        pushViewers(conversationId);
}

void SignalRelay::pushViewers(const QString& conversationId)
{
    QJsonArray agents;
    for (auto it = m_viewing.cbegin(); it != m_viewing.cend(); ++it) {
        if (it.value() != conversationId)
            continue;
        const DevAgent* agent = m_store.findAgent(it.key());
        agents.append(QJsonObject{{QStringLiteral("id"), it.key()},
                                  {QStringLiteral("name"), agent ? agent->name : QString()}});
    }
    // No agent is excepted, so the one whose change caused this gets the list too. When the last
    // viewer leaves, the array is empty.
    push({{QStringLiteral("type"), QStringLiteral("viewers")},
          {QStringLiteral("conversationId"), conversationId},
          {QStringLiteral("agents"), agents}});
}
