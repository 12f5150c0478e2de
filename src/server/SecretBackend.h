#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The two keyrings a secret is looked for in: the Secret Service's default collection first,
// then the "login" collection, where an older installation or a changed default may have left it.
enum class SecretKeyring { Default, Login };

// How a backend call ended, in the terms the keychain's two passes steer by.
enum class SecretStatus {
    Success,
    ParameterRejected, // the keyring refused the request as malformed
    NotAvailable,      // no Secret Service, or no such keyring
    AccessDenied,      // this process may not use the keyring
    ItemNotFound,
    Failed, // anything else: locked and not unlocked, timed out, refused
};

// Identifies one item: its service and account attributes in one keyring.
struct SecretQuery {
    SecretKeyring keyring;
    QString service;
    QString account;
};

class SecretBackend {
public:
    struct Lookup {
        SecretStatus status;
        std::optional<QByteArray> data; // the secret, when the item was found and could be read
    };

    virtual ~SecretBackend() = default;

    // The first item matching `query`.
    virtual Lookup find(const SecretQuery& query) = 0;
    // Deletes every item matching `query`; ItemNotFound when there was none.
    virtual SecretStatus remove(const SecretQuery& query) = 0;
    // Adds one item holding `data`; an existing item is not replaced.
    virtual SecretStatus add(const SecretQuery& query, const QByteArray& data) = 0;
};
