#pragma once

// What the REST client tests share: a stand-in server on loopback, a client for it, and a way to wait
// for one operation's outcome.

#include "devserver/DevServer.h"
#include "server/APIClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <functional>

// An operation's outcome with its record dropped: absent on success.
using Failure = std::optional<APIError>;

namespace QTest {
template <> inline char* toString(const Failure& failure)
{
    if (!failure)
        return qstrdup("success");
    const QString status = failure->status ? QString::number(*failure->status) : QStringLiteral("none");
    return qstrdup(qPrintable(QStringLiteral("\"%1\", status %2").arg(failure->message, status)));
}
} // namespace QTest

template <class T> QCoro::Task<Failure> failureOf(APITask<T> task)
{
    APIResult<T> result = co_await task;
    if (result)
        co_return std::nullopt;
    co_return result.error();
}

// One operation started on a client; used as a column of test tables.
using Call = std::function<QCoro::Task<Failure>(const APIClient&)>;
Q_DECLARE_METATYPE(Call)

using QueryPairs = QList<QPair<QString, QString>>;

struct ApiFixture {
    DevServer server;
    QNetworkAccessManager nam;

    ApiFixture()
    {
        server.listen();
        server.seedFixture();
    }

    APIClient client(std::optional<QString> token)
    {
        return APIClient{.baseURL = server.baseUrl(), .token = std::move(token), .urlSession = &nam};
    }
    APIClient agentClient() { return client(server.tokenFor(DevServer::fixtureAgentId)); }
    APIClient adminClient() { return client(server.tokenFor(DevServer::fixtureAdminId)); }
};

inline QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

inline ScriptedReply reply(int status, QByteArray body)
{
    ScriptedReply scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    return scripted;
}

// Checks method, raw path, query items in order, body and "Content-Type" of the one request recorded.
inline void verifyShape(const DevServer& server, const QByteArray& method, const QByteArray& rawPath,
                        const QueryPairs& query, const QJsonValue& body)
{
    const QList<RecordedRequest> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    const RecordedRequest& request = requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.rawPath, rawPath);
    QCOMPARE(request.hasQuery, !query.isEmpty());
    QCOMPARE(request.decodedQuery(), query);
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    if (body.isUndefined()) {
        QVERIFY(request.body.isEmpty());
        QVERIFY(!request.hasHeader("Content-Type"));
    } else {
        QCOMPARE(request.json(), body);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }
}
