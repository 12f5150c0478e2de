#pragma once

// The request core's templates, for the files that call `perform` or `send`.
//
// Every awaited task is a named local or a parameter, never a temporary of the awaiting expression:
// GCC 12 can destroy such temporaries twice when the expression suspends.

#include "server/APIClient.h"

#include "model/APIJSON.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

template <class R>
APITask<R> APIClient::perform(QByteArray method, APIPath path, QList<QueryItem> query,
                              std::optional<QByteArray> bodyData, QString contentType,
                              CancellationToken cancel) const
{
    // The client is copied into the transfer before the first suspension; nothing below reads `this`.
    QCoro::Task<APIResult<RawReply>> transferring =
        transfer(*this, std::move(method), std::move(path), std::move(query), std::move(bodyData),
                 std::move(contentType), std::move(cancel));
    APIResult<RawReply> reply = co_await transferring;
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    // Read away from the caller's thread; a large list must not stall the window.
    QFuture<APIResult<R>> reading = QtConcurrent::run(&APIClient::readReply<R>, std::move(*reply));
    co_return co_await reading;
}

template <class R>
APITask<R> APIClient::request(QByteArray method, APIPath path, QList<QueryItem> query,
                              CancellationToken cancel) const
{
    return perform<R>(std::move(method), std::move(path), std::move(query), std::nullopt,
                      QStringLiteral("application/json"), std::move(cancel));
}

template <class R, class B>
APITask<R> APIClient::send(QByteArray method, APIPath path, const B& body, CancellationToken cancel) const
{
    std::expected<QByteArray, EncodeError> bytes = APIJSON::encode(body);
    if (!bytes)
        return failure<R>(APIError{bytes.error().message, std::nullopt});
    return perform<R>(std::move(method), std::move(path), {}, std::move(*bytes),
                      QStringLiteral("application/json"), std::move(cancel));
}

template <class R> APITask<R> APIClient::failure(APIError error)
{
    co_return std::unexpected(std::move(error));
}

template <class R> APIResult<R> APIClient::readReply(RawReply reply)
{
    if (reply.status < 200 || reply.status > 299)
        return std::unexpected(statusError(reply));
    Decoded<R> record = APIJSON::decode<R>(reply.body);
    if (!record)
        return std::unexpected(APIError{QStringLiteral("Could not decode server response"), std::nullopt});
    return std::move(*record);
}

// The record an operation returns out of its reply envelope. Endpoints build their request in a plain
// function and hand the started task here.
template <class E, class M> APITask<M> replyMember(APITask<E> request, M E::*member)
{
    APIResult<E> reply = co_await request;
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    co_return std::move((*reply).*member);
}

// Nothing, once the reply has been read.
template <class E> APITask<void> replyRead(APITask<E> request)
{
    APIResult<E> reply = co_await request;
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    co_return {};
}
