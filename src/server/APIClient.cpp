#include "server/APIClient.h"
#include "server/Logging.h"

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

// The codes Qt derives from an HTTP status of 400 or more; any other code means the transfer failed.
bool derivedFromStatus(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError:    // 400, 418
    case QNetworkReply::ProxyAuthenticationRequiredError: // 407
        return true;
    default:
        return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
               (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    }
}

// A plain GET goes through get() so that a base URL of another scheme gets that scheme's reply
// (which has no HTTP status) rather than a refusal of the method.
QNetworkReply* start(QNetworkAccessManager* manager, const QNetworkRequest& request, const QByteArray& method,
                     const std::optional<QByteArray>& body)
{
    if (body)
        return manager->sendCustomRequest(request, method, *body);
    if (method == "GET")
        return manager->get(request);
    return manager->sendCustomRequest(request, method);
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
    // Qt would carry the bearer token along a redirect to any other host; only same-origin ones are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    if (client.token)
        request.setRawHeader("Authorization", "Bearer " + client.token->toUtf8());
    if (bodyData)
        request.setRawHeader("Content-Type", contentType.toUtf8());

    ReplyGuard guard{start(client.urlSession, request, method, bodyData)};
    QNetworkReply* reply = guard.reply;
    QObject::connect(cancel.signal(), &CancellationSignal::cancelled, reply, &QNetworkReply::abort);
    if (cancel.isCancelled())
        reply->abort();
    co_await reply;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    qCDebug(lcApi) << method << url->path() << "status" << status.toInt() << "error" << error;
    if (error != QNetworkReply::NoError && !(status.isValid() && derivedFromStatus(error))) {
        // Qt reports its own transfer timeout as a cancellation; only the token cancels on purpose.
        const bool timedOut = error == QNetworkReply::OperationCanceledError && !cancel.isCancelled();
        const QString reason = timedOut ? QStringLiteral("The request timed out") : reply->errorString();
        co_return std::unexpected(APIError{QStringLiteral("Network error: ") + reason, std::nullopt});
    }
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
