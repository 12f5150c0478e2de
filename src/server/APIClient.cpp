#include "server/APIClient.h"
#include "server/Logging.h"

#include "model/JsonRead.h"
#include "server/OneShotBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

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

// Every HTTP request carries a body that cannot be rewound, an empty one when there is none, so
// that Qt cannot send it a second time (see OneShotBody). A GET of another scheme goes through
// get(), so that it gets that scheme's reply (which has no HTTP status) rather than a refusal of
// the method.
QNetworkReply* start(QNetworkAccessManager* manager, QNetworkRequest request, const QByteArray& method,
                     const std::optional<QByteArray>& body)
{
    const QString scheme = request.url().scheme();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!http && !body && method == "GET")
        return manager->get(request);
    auto* device = new OneShotBody(body.value_or(QByteArray()));
    // Read straight from the device: a buffered copy could be rewound.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->bytesAvailable());
    QNetworkReply* reply = manager->sendCustomRequest(request, method, device);
    device->setParent(reply);
    return reply;
}

constexpr int maxRedirects = 20;

// Where a redirect answer points, when that is on the request's own scheme, host and port.
std::optional<QUrl> sameOriginRedirect(const QNetworkReply* reply, const QUrl& from)
{
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code != 301 && code != 302 && code != 303 && code != 307 && code != 308)
        return std::nullopt;
    const QVariant location = reply->header(QNetworkRequest::LocationHeader);
    if (!location.isValid())
        return std::nullopt;
    const QUrl target = from.resolved(location.toUrl());
    if (!target.isValid() || target.scheme() != from.scheme() || target.host() != from.host() ||
        target.port(from.scheme() == u"https" ? 443 : 80) != from.port(from.scheme() == u"https" ? 443 : 80))
        return std::nullopt;
    return target;
}

// Aborts the transfer once its body, declared or received so far, passes `limit`, and notes why.
void limitBody(QNetworkReply* reply, qint64 limit, const std::shared_ptr<bool>& tooLarge)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit, tooLarge](qint64 received, qint64 total) {
                         if (*tooLarge || (received <= limit && total <= limit))
                             return;
                         *tooLarge = true;
                         reply->abort();
                     });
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

    // A header value ends at a line break; such a token could add headers of its own.
    if (client.token && !isUsableToken(*client.token))
        co_return std::unexpected(APIError{QStringLiteral("Invalid sign-in token"), std::nullopt});

    QNetworkRequest request(*url);
    request.setTransferTimeout(int(client.transferTimeout.count()));
    // Redirects are followed here, one transfer per hop, and only within the origin: Qt would carry
    // the bearer token to another host, and its own following can send a hop twice.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    if (client.token)
        request.setRawHeader("Authorization", "Bearer " + client.token->toUtf8());
    if (bodyData)
        request.setRawHeader("Content-Type", contentType.toUtf8());

    ReplyGuard guard{start(client.urlSession, request, method, bodyData)};
    QNetworkReply* reply = guard.reply;
    const auto tooLarge = std::make_shared<bool>(false);
    for (int hop = 0;; ++hop) {
        limitBody(reply, client.replySizeLimit, tooLarge);
        QObject::connect(cancel.signal(), &CancellationSignal::cancelled, reply, &QNetworkReply::abort);
        if (cancel.isCancelled())
            reply->abort();
        co_await reply;
        const std::optional<QUrl> next = sameOriginRedirect(reply, request.url());
        if (!next || hop == maxRedirects)
            break;
        // A 307 or 308 repeats the request as it was; the others continue with a GET of the target.
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code != 307 && code != 308) {
            method = "GET";
            bodyData.reset();
            request.setRawHeader("Content-Type", QByteArray());
        }
        request.setUrl(*next);
        reply->deleteLater();
        guard.reply = start(client.urlSession, request, method, bodyData);
        reply = guard.reply;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    qCDebug(lcApi) << method << url->path() << "status" << status.toInt() << "error" << error;
    if (*tooLarge)
        co_return std::unexpected(APIError{QStringLiteral("Network error: The reply is too large"), std::nullopt});
    if (error != QNetworkReply::NoError && !(status.isValid() && derivedFromStatus(error))) {
        // Qt reports its own transfer timeout as a cancellation; only the token cancels on purpose.
        const bool timedOut = error == QNetworkReply::OperationCanceledError && !cancel.isCancelled();
        // A refused resend means the connection closed before any answer (see OneShotBody).
        const QString reason = timedOut ? QStringLiteral("The request timed out")
                               : error == QNetworkReply::ContentReSendError
                                   ? QStringLiteral("Connection closed")
                                   : reply->errorString();
        co_return std::unexpected(APIError{QStringLiteral("Network error: ") + reason, std::nullopt});
    }
    if (!status.isValid())
        co_return std::unexpected(APIError{QStringLiteral("Invalid server response"), std::nullopt});
    co_return RawReply{status.toInt(), reply->readAll()};
}

bool isUsableToken(QStringView token)
{
    return !token.contains(u'\r') && !token.contains(u'\n') && !token.contains(QChar(0));
}

APIError APIClient::statusError(const RawReply& reply)
{
    Decoded<ServerError> body = APIJSON::decode<ServerError>(reply.body);
    if (body)
        return APIError{body->error, reply.status};
    return APIError{QStringLiteral("Request failed (%1)").arg(reply.status), reply.status};
}
