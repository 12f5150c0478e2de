#pragma once

#include <memory>

#include "server/SecretBackend.h"
#include "server/TokenStore.h"

// The token store over the system's secret store. Each text is one item identified by
// (service, account = key), looked for in the default keyring first and the login keyring second.
// A copy shares the backend; the token is never written anywhere else.
class Keychain final : public TokenStore {
public:
    // Uses the Secret Service.
    explicit Keychain(QString service);
    Keychain(QString service, std::shared_ptr<SecretBackend> backend);

    const QString& service() const { return m_service; }

    std::optional<QString> string(const QString& key) override;
    bool set(const std::optional<QString>& value, const QString& key) override;

private:
    SecretQuery baseQuery(SecretKeyring keyring, const QString& key) const;

    QString m_service;
    std::shared_ptr<SecretBackend> m_backend;
};
