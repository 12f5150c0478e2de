#pragma once

#include <chrono>

#include "server/SecretBackend.h"

// Secret items in the Secret Service (over D-Bus), through libsecret's synchronous calls.
// Every call, an unlock prompt included, gives up after `timeout`, so a stalled service or a
// prompt nobody answers cannot hang the caller.
class SecretServiceBackend final : public SecretBackend {
public:
    explicit SecretServiceBackend(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    Lookup find(const SecretQuery& query) override;
    SecretStatus remove(const SecretQuery& query) override;
    SecretStatus add(const SecretQuery& query, const QByteArray& data) override;

private:
    std::chrono::milliseconds m_timeout;
};
