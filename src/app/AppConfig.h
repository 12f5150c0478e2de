#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Which server this process talks to, decided once from the information file beside the executable.
namespace AppConfig {

// The hosted service's base URL, an absolute https URL set by the build.
QUrl fallback();

// The base URL of this process: resolved on first read from the information file, then constant.
QUrl apiBaseURL();

// The rules on the file's raw text: the "APIBaseURL" text when it is usable, otherwise the fallback.
// An absent file is passed as nullopt.
QUrl resolve(const std::optional<QByteArray>& informationFile);

// Whether this copy keeps nothing across runs: "Ephemeral" true in the information file (the
// demo's copy), so its sign-in and preferences never reach the desktop's keyring or settings.
bool ephemeral();
bool isEphemeral(const std::optional<QByteArray>& informationFile);

// Where apiBaseURL() and ephemeral() read the information file.
QString informationFilePath();

} // namespace AppConfig
