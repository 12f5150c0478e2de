#include "server/Keychain.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "server/SecretServiceBackend.h"

namespace {

constexpr SecretKeyring passes[] = {SecretKeyring::Default, SecretKeyring::Login};

// Codes that say this keyring cannot serve the request, so the next one is asked.
bool triesNextKeyring(SecretStatus status)
{
    switch (status) {
    case SecretStatus::ParameterRejected:
    case SecretStatus::NotAvailable:
    case SecretStatus::AccessDenied:
        return true;
    case SecretStatus::Success:
    case SecretStatus::ItemNotFound:
    case SecretStatus::Failed:
        return false;
    }
    return false;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // Stateless so a cut-off sequence at the end counts as invalid; a leading BOM is kept as data.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

Keychain::Keychain(QString service) : Keychain(std::move(service), std::make_shared<SecretServiceBackend>())
{
}

Keychain::Keychain(QString service, std::shared_ptr<SecretBackend> backend)
    : m_service(std::move(service)), m_backend(std::move(backend))
{
    // One thread: the calls reach the store in the order they were made, so a sign-out's delete
    // never overtakes the sign-in's write.
    m_worker.setMaxThreadCount(1);
}

Keychain::~Keychain()
{
    m_worker.waitForDone();
}

QCoro::Task<std::optional<QString>> Keychain::string(QString key)
{
    QFuture<std::optional<QString>> reading = QtConcurrent::run(&m_worker, [this, key] { return read(key); });
    co_return co_await reading;
}

QCoro::Task<bool> Keychain::set(std::optional<QString> value, QString key)
{
    QFuture<bool> writing =
        QtConcurrent::run(&m_worker, [this, value = std::move(value), key] { return write(value, key); });
    co_return co_await writing;
}

SecretQuery Keychain::baseQuery(SecretKeyring keyring, const QString& key) const
{
    return {keyring, m_service, key};
}

std::optional<QString> Keychain::read(const QString& key) const
{
    for (SecretKeyring keyring : passes) {
        SecretBackend::Lookup found = m_backend->find(baseQuery(keyring, key));
        if (found.status == SecretStatus::Success)
            return found.data ? decodeUtf8(*found.data) : std::nullopt;
        if (found.status != SecretStatus::ItemNotFound && !triesNextKeyring(found.status))
            return std::nullopt;
    }
    return std::nullopt;
}

bool Keychain::write(const std::optional<QString>& value, const QString& key) const
{
    bool deleted = true;
    for (SecretKeyring keyring : passes) {
        const SecretQuery query = baseQuery(keyring, key);
        const SecretStatus removed = m_backend->remove(query);
        if (!value) {
            // A keyring that failed to delete may still hold the token: say so.
            deleted = deleted && removed != SecretStatus::Failed;
            continue;
        }
        const SecretStatus added = m_backend->add(query, value->toUtf8());
        if (added == SecretStatus::Success)
            return true;
        if (!triesNextKeyring(added))
            return false;
    }
    return value ? false : deleted;
}
