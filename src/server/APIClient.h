#pragma once

#include "model/Envelopes.h"
#include "server/APIError.h"
#include "server/APIPath.h"
#include "server/Cancellation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <optional>

class QNetworkAccessManager;

// False for a token that cannot be sent as it is: one with a carriage return, line feed or NUL.
bool isUsableToken(QStringView token);

template <class T> using APIResult = std::expected<T, APIError>;
template <class T> using APITask = QCoro::Task<APIResult<T>>;

// The REST client: a plain value made afresh for each request. Every operation is one request through
// `perform`; the caller resumes on its own thread with the reply record or an APIError. A cancelled
// token aborts the transfer, which then fails as a network error.
//
// Operations copy what they need before their first suspension, so a temporary client
// (`co_await session.api().me()`) is safe.
struct APIClient {
    QUrl baseURL;
    std::optional<QString> token;
    QNetworkAccessManager* urlSession = nullptr; // required; lives on the caller's thread
    // A transfer that makes no progress for this long fails.
    std::chrono::milliseconds transferTimeout{std::chrono::seconds(60)};
    // A reply body past this size is aborted and fails, so a runaway server cannot fill memory.
    // Far above any real reply: a list of 10,000 conversations is about 12 MB.
    static constexpr qint64 maxReplySize = 64 * 1024 * 1024;
    qint64 replySizeLimit = maxReplySize;

    // Agent endpoints.
    APITask<LoginResponse> login(QString email, QString password, CancellationToken cancel = {}) const;
    APITask<MeResponse> me(CancellationToken cancel = {}) const;
    APITask<QList<Conversation>> conversations(std::optional<QString> productId,
                                               std::optional<ConversationStatus> status,
                                               std::optional<QString> assignee, bool includeSnoozed,
                                               CancellationToken cancel = {}) const;
    APITask<ConversationDetailResponse> conversationDetail(QString id, CancellationToken cancel = {}) const;
    APITask<QList<CannedResponse>> canned(std::optional<QString> productId,
                                          CancellationToken cancel = {}) const;
    APITask<Conversation> closeConversation(QString id, CancellationToken cancel = {}) const;
    APITask<Conversation> openConversation(QString id, CancellationToken cancel = {}) const;
    APITask<Conversation> assign(QString conversationId, std::optional<QString> agentId,
                                 CancellationToken cancel = {}) const;
    APITask<Conversation> snooze(QString conversationId, std::optional<QDateTime> until,
                                 CancellationToken cancel = {}) const;
    APITask<void> setMuted(QString conversationId, bool muted, CancellationToken cancel = {}) const;
    APITask<Message> sendMessage(QString conversationId, QString body, bool note, QList<QString> mentions,
                                 CancellationToken cancel = {}) const;
    APITask<Agent> updatePreferences(NotifyMode notifyMode, CancellationToken cancel = {}) const;
    APITask<QList<SearchResult>> search(QString query, qint64 limit, CancellationToken cancel = {}) const;
    APITask<QList<Conversation>> visitorConversations(QString email, CancellationToken cancel = {}) const;
    // Strict: one teammate that does not read fails the whole list.
    APITask<QList<Agent>> teammates(CancellationToken cancel = {}) const;
    APITask<void> registerDevice(QString platform, QString apnsToken, CancellationToken cancel = {}) const;
    // A file as a reply attachment, or a note attachment, in a multipart body; defined in
    // server/APIClientUpload.cpp.
    APITask<Message> uploadAttachment(QString conversationId, QString fileName, QString mimeType,
                                      QByteArray fileBytes, bool note, CancellationToken cancel = {}) const;

    // Admin endpoints; the server decides whether the token may use them.
    APITask<ProductsResponse> adminProducts(CancellationToken cancel = {}) const;
    APITask<void> adminCreateProduct(QString name, QString slug, CancellationToken cancel = {}) const;
    APITask<void> adminUpdateProduct(QString id, std::optional<QString> name,
                                     std::optional<WidgetConfig> widget, CancellationToken cancel = {}) const;
    APITask<AgentsResponse> adminAgents(CancellationToken cancel = {}) const;
    APITask<void> adminCreateAgent(QString name, QString email, QString password, AgentRole role,
                                   QList<QString> productIds, CancellationToken cancel = {}) const;
    APITask<void> adminUpdateAgent(QString id, std::optional<QList<QString>> productIds,
                                   std::optional<AgentRole> role, std::optional<QString> password,
                                   CancellationToken cancel = {}) const;
    APITask<CannedResponsesResponse> adminCanned(CancellationToken cancel = {}) const;
    APITask<void> adminCreateCanned(QString shortcut, QString body, std::optional<QString> productId,
                                    CancellationToken cancel = {}) const;
    APITask<void> adminDeleteCanned(QString id, CancellationToken cancel = {}) const;

    // The request core. Endpoints are the way in; the one direct caller outside them is the attachment
    // upload with its multipart body. Defined in server/APIClientPerform.h.
    // Without body bytes no body and no "Content-Type" are sent, whatever `contentType` says.
    template <class R>
    APITask<R> perform(QByteArray method, APIPath path, QList<QueryItem> query = {},
                       std::optional<QByteArray> bodyData = std::nullopt,
                       QString contentType = QStringLiteral("application/json"),
                       CancellationToken cancel = {}) const;

private:
    struct Response;
    friend struct JsonReader<Response>;

    // A complete HTTP reply: its status and whole body.
    struct RawReply {
        int status = 0;
        QByteArray body;
    };

    // `perform` without body bytes.
    template <class R>
    APITask<R> request(QByteArray method, APIPath path, QList<QueryItem> query,
                       CancellationToken cancel) const;
    // Writes `body` as JSON and performs the request with it. A body that cannot be written fails with
    // the writer's message and no status, before anything is sent.
    template <class R, class B>
    APITask<R> send(QByteArray method, APIPath path, const B& body, CancellationToken cancel) const;
    template <class R> static APITask<R> failure(APIError error);

    static QCoro::Task<APIResult<RawReply>> transfer(APIClient client, QByteArray method, APIPath path,
                                                     QList<QueryItem> query,
                                                     std::optional<QByteArray> bodyData, QString contentType,
                                                     CancellationToken cancel);
    template <class R> static APIResult<R> readReply(RawReply reply);
    static APIError statusError(const RawReply& reply);
};
