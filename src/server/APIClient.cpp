#include "server/APIClient.h"

#include "model/JsonRead.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

namespace {

// The server's error body; read only from replies outside 200 to 299.
struct ServerError {
    QString error;
};

// Codes that Qt derives from an HTTP status; every other failure code means the transfer itself failed.
bool isStatusCode(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Deletes the reply once the coroutine is done with it, unless its manager already has.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

template <> struct JsonReader<ServerError> {
    static Decoded<ServerError> read(const simdjson::dom::element& value)
    {
        JsonObjectReader r(value);
        ServerError error{.error = r.required<QString>("error")};
        return r.finish(std::move(error));
    }
};

QCoro::Task<APIResult<APIClient::RawReply>> APIClient::transfer(APIClient client, QByteArray method,
                                                                APIPath path, QList<QueryItem> query,
                                                                std::optional<QByteArray> bodyData,
                                                                QString contentType, CancellationToken cancel)
{
    const std::optional<QUrl> url = requestURL(client.baseURL, path, query);
    if (!url)
        co_return std::unexpected(APIError{QStringLiteral("Invalid server URL"), std::nullopt});

    QNetworkRequest request(*url);
    request.setTransferTimeout(int(client.transferTimeout.count()));
    request.setRawHeader("Accept", "application/json");
    if (client.token)
        request.setRawHeader("Authorization", "Bearer " + client.token->toUtf8());
    if (bodyData)
        request.setRawHeader("Content-Type", contentType.toUtf8());

    ReplyGuard guard{bodyData ? client.urlSession->sendCustomRequest(request, method, *bodyData)
                              : client.urlSession->sendCustomRequest(request, method)};
    QNetworkReply* reply = guard.reply;
    QObject::connect(cancel.signal(), &CancellationSignal::cancelled, reply, &QNetworkReply::abort);
    if (cancel.isCancelled())
        reply->abort();
    co_await reply;

    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !isStatusCode(error)) {
        // Qt reports its own transfer timeout as a cancellation; only the token cancels on purpose.
        const bool timedOut = error == QNetworkReply::OperationCanceledError && !cancel.isCancelled();
        const QString reason = timedOut ? QStringLiteral("The request timed out") : reply->errorString();
        co_return std::unexpected(APIError{QStringLiteral("Network error: ") + reason, std::nullopt});
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::unexpected(APIError{QStringLiteral("Invalid server response"), std::nullopt});
    co_return RawReply{status.toInt(), reply->readAll()};
}

APIError APIClient::statusError(const RawReply& reply)
{
    Decoded<ServerError> body = APIJSON::decode<ServerError>(reply.body);
    if (body)
        return APIError{body->error, reply.status};
    return APIError{QStringLiteral("Request failed (%1)").arg(reply.status), reply.status};
}
