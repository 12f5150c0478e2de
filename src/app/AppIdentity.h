#pragma once

#include <QString>

// The application's fixed names: its id (the desktop file's name, the single-instance service and
// the credential store's service), its organisation and the name of its information file.
namespace AppIdentity {

inline QString applicationId()
{
    return QStringLiteral("app.tellwick.Tellwick");
}
inline QString applicationName()
{
    return QStringLiteral("tellwick");
}
inline QString displayName()
{
    return QStringLiteral("Tellwick");
}
inline QString organisationName()
{
    return QStringLiteral("Tellwick");
}
inline QString organisationDomain()
{
    return QStringLiteral("tellwick.app");
}
// Beside the executable, the counterpart of a bundle's configuration dictionary.
inline QString informationFileName()
{
    return QStringLiteral("tellwick-info.json");
}

} // namespace AppIdentity
