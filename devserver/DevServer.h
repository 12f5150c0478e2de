#pragma once

// An in-process stand-in for the hosted chat service: the REST interface under /v1/agent and
// /v1/admin, the realtime socket at /ws, in-memory data, and hooks that let a test script
// replies, inspect what the client sent and drive the socket. Listens on 127.0.0.1 only.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

using DevHeaders = QList<QPair<QByteArray, QByteArray>>;

// One agent account as the server keeps it (the password never leaves the server).
struct DevAgent {
    QString id;
    QString name;
    QString email;
    QString password;
    QString role = QStringLiteral("agent"); // "admin" or "agent"
    std::optional<QStringList> productIds;
    std::optional<QString> notifyMode; // "all", "mine", "mentions"
    std::optional<QStringList> mutedConversationIds;

    bool isAdmin() const { return role == QLatin1String("admin"); }
    QJsonObject toJson() const; // the wire record: "_id", no password
};

// A canned answer for every request that matches a scripted route. Takes precedence over the
// real handler and over authentication.
struct ScriptedReply {
    int status = 200;
    QByteArray body;                             // sent as it is: may be empty, HTML, {"error":""} ...
    QByteArray contentType = "application/json"; // empty: no Content-Type header
    DevHeaders headers;                          // extra response headers
    int delayMs = 0;                             // answer (or hang up) after this long
    // Close the connection instead of answering. A plain Qt client resends a request whose
    // connection closed before any answer once; a hang-up of one use shows whether it did.
    bool hangUp = false;
    // Send the body in chunked transfer coding, so the client learns its size only as it arrives.
    bool chunked = false;
    int times = -1; // requests it answers before it is spent; -1: until cleared
};

// One request as it arrived.
struct RecordedRequest {
    QByteArray method;  // "GET", "POST", "PATCH", "DELETE" ...
    QByteArray rawPath; // as received, percent-encoding kept, without the query
    QString path;       // percent-decoded
    bool hasQuery = false;
    QByteArray rawQuery; // after "?", as received
    DevHeaders query;    // name/value pairs in order, as received (not decoded)
    DevHeaders headers;  // in order, names as received
    QByteArray body;
    QString agentId; // the agent whose bearer token it carried; empty when none matched

    bool hasHeader(const QByteArray& name) const;                 // case-insensitive name
    QByteArray header(const QByteArray& name) const;              // first value; empty when absent
    QStringList pathSegments() const;                             // split on "/" in rawPath, each decoded
    QList<QPair<QString, QString>> decodedQuery() const;          // percent-decoded; "+" stays "+"
    std::optional<QString> queryValue(const QString& name) const; // first, decoded
    QJsonValue json() const; // the body parsed; undefined when it is not JSON
};

Q_DECLARE_METATYPE(RecordedRequest)

class DevServerPrivate;

class DevServer : public QObject {
    Q_OBJECT
public:
    explicit DevServer(QObject* parent = nullptr);
    ~DevServer() override;

    // 0 picks any free port. Binds 127.0.0.1 only.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;                       // http://127.0.0.1:<port>
    QUrl socketUrl(const QString& token) const; // ws://127.0.0.1:<port>/ws?token=<token>

    // --- data (replace by id when the id is known) ---
    void addAgent(const DevAgent& agent);
    std::optional<DevAgent> agent(const QString& id) const;
    QList<DevAgent> agents() const;
    // Records are kept as QJsonObject, so replies list members in key order; a test that needs
    // another member order (custom data) scripts the reply body.
    void addProduct(const QJsonObject& product); // a wire record with "_id"
    QList<QJsonObject> products() const;
    void addConversation(const QJsonObject& conversation); // a wire record with "_id"
    std::optional<QJsonObject> conversation(const QString& id) const;
    QList<QJsonObject> conversations() const;
    // Appends to its conversation's messages (fills "_id" and "createdAt" when missing) and
    // returns the stored record. Updates the conversation's last-message time and preview.
    QJsonObject addMessage(const QJsonObject& message);
    QList<QJsonObject> messages(const QString& conversationId) const;
    void addCanned(const QJsonObject& canned);
    QList<QJsonObject> canned() const;
    QList<QJsonObject> devices() const; // {"agentId","platform","apnsToken"} in arrival order
    void clearData();

    // What the service does when something happens on the visitor's side or elsewhere:
    // a visitor message is stored (the agents' unread count goes up) and pushed as a "message"
    // event; a changed conversation is stored and pushed as a "conversation" event.
    QJsonObject postVisitorMessage(const QString& conversationId, const QString& body);
    void changeConversation(const QJsonObject& conversation);

    // A bearer token for the agent (the same one on every call); login issues the same token.
    QString tokenFor(const QString& agentId);
    void setToken(const QString& token, const QString& agentId); // a token of the test's choosing
    void revokeTokens(const QString& agentId);

    // Two products, an admin and an agent with known passwords, and a handful of conversations
    // (open, closed, snoozed, assigned, unassigned) with messages. See fixture ids below.
    void seedFixture();
    // A small realistic data set for the demo. Passwords are listed by demoLogins().
    void seedDemo();
    QList<QPair<QString, QString>> demoLogins() const; // e-mail, password

    // --- scripting ---
    // method: "GET", ... or "*" for any. pathPattern matches the raw path (without query):
    // "*" stands for exactly one segment, a trailing "**" for any rest (also none).
    // The newest matching script wins.
    void script(const QByteArray& method, const QString& pathPattern, const ScriptedReply& reply);
    void clearScripts();
    // Delays every real (unscripted) reply; 0 turns it off.
    void setReplyDelay(int ms);

    // --- recording ---
    // Every request in arrival order, socket handshakes included (path "/ws").
    QList<RecordedRequest> requests() const;
    std::optional<RecordedRequest> lastRequest() const;
    void clearRequests();

    // --- realtime socket ---
    void pushFrame(const QByteArray& text); // a text frame to every connected socket
    void pushBinaryFrame(const QByteArray& data);
    void pushEvent(const QJsonObject& event); // compact JSON text frame
    void dropSockets();                       // abort every socket connection, no close frame
    void closeSockets();                      // close every socket with a normal close frame
    // false: new upgrades are refused with 503 (an unknown token gets 401, another path 404);
    // a script for "/ws" answers the handshake with its status instead, or hangs up.
    void setAcceptSockets(bool accept);
    int socketCount() const;
    int socketConnectionsTotal() const;       // upgrades accepted since start
    QList<QByteArray> receivedFrames() const; // texts (and binary payloads) clients sent, in order
    void clearReceivedFrames();
    // The close code and reason of each socket that has gone, in order; a connection lost without
    // a close frame gives 1006 and no reason.
    QList<QPair<int, QString>> socketCloses() const;
    // Pings are answered by the socket layer itself. While stalled, the server reads nothing
    // from its sockets: pings go unanswered and client frames wait; releasing the stall reads
    // what queued up (so the pong arrives late).
    void setSocketsStalled(bool stalled);
    // Off by default, so tests see only the frames they push. When on, the clients' signal
    // frames are answered as the service would: "viewing" pushes "viewers" to everyone,
    // "typing" is passed on to the other agents, "read" marks the conversation read for the
    // agents and passes a "read" event on.
    void setRelaySignals(bool relay);

    // Fixture ids, valid after seedFixture().
    static constexpr const char* fixtureAdminId = "agent-admin";
    static constexpr const char* fixtureAdminEmail = "ada@example.com";
    static constexpr const char* fixtureAdminPassword = "admin-pass";
    static constexpr const char* fixtureAgentId = "agent-bo";
    static constexpr const char* fixtureAgentEmail = "bo@example.com";
    static constexpr const char* fixtureAgentPassword = "agent-pass";
    static constexpr const char* fixtureProductA = "prod-a";
    static constexpr const char* fixtureProductB = "prod-b";
    // open, unassigned, product A, visitor carla@example.com with pages and custom data
    static constexpr const char* fixtureConvOpen = "conv-open";
    // open, assigned to the agent, product A
    static constexpr const char* fixtureConvMine = "conv-mine";
    // closed, assigned to the admin, product B, rated
    static constexpr const char* fixtureConvClosed = "conv-closed";
    // open, snoozed until 2099, product A
    static constexpr const char* fixtureConvSnoozed = "conv-snoozed";
    // open, assigned to the agent, product B, the same visitor as fixtureConvOpen
    static constexpr const char* fixtureConvOther = "conv-other";

signals:
    void requestReceived(const RecordedRequest& request);
    void socketConnected(const QString& agentId);
    void socketDisconnected();
    void frameReceived(const QByteArray& frame);

private:
    std::unique_ptr<DevServerPrivate> d;
};
