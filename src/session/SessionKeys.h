#pragma once

#include <QString>

// Where the store keeps what outlasts a run: the token in the credential store, the identity
// cache in the preferences.
namespace SessionKeys {
inline const QString token = QStringLiteral("agentToken");
inline const QString cachedIdentity = QStringLiteral("cachedIdentity");
} // namespace SessionKeys
