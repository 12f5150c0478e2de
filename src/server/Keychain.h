#pragma once

#include <QThreadPool>

#include <memory>

#include "server/SecretBackend.h"
#include "server/TokenStore.h"

// The token store over the system's secret store. Each text is one item identified by
// (service, account = key), looked for in the default keyring first and the login keyring second.
// The secret store is another process that may keep a call waiting (an unlock prompt, a busy
// service), so every call runs on a worker thread of its own, one after the other in the order
// made. The token is never written anywhere else.
class Keychain final : public TokenStore {
public:
    // Uses the Secret Service.
    explicit Keychain(QString service);
    Keychain(QString service, std::shared_ptr<SecretBackend> backend);
    // Waits for the calls still queued: a sign-out's delete must reach the store.
    ~Keychain() override;

    const QString& service() const { return m_service; }

    QCoro::Task<std::optional<QString>> string(QString key) override;
    QCoro::Task<bool> set(std::optional<QString> value, QString key) override;

private:
    SecretQuery baseQuery(SecretKeyring keyring, const QString& key) const;
    // The two passes, on the worker.
    std::optional<QString> read(const QString& key) const;
    bool write(const std::optional<QString>& value, const QString& key) const;

    QString m_service;
    std::shared_ptr<SecretBackend> m_backend;
    QThreadPool m_worker;
};
