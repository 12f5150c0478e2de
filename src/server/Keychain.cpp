#include "server/Keychain.h"

#include <QStringDecoder>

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
}

SecretQuery Keychain::baseQuery(SecretKeyring keyring, const QString& key) const
{
    return {keyring, m_service, key};
}

std::optional<QString> Keychain::string(const QString& key)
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

bool Keychain::set(const std::optional<QString>& value, const QString& key)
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
