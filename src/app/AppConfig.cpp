/*
 * Reads a small JSON file once and derives two settings from it, the server's base URL and the
 * ephemeral flag. Both go through the same cached text and the same member lookup, and whatever is
 * absent, malformed or of the wrong type ends in a default instead of an error. The functions that
 * take the raw text hold the rules, while those without arguments apply them to this process's
 * file.
 */
#include "app/AppConfig.h"

#include "app/AppIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QUrl lower-cases schemes, so the scheme is compared on the text as written.
bool hasWebScheme(const QString& text)
{
    return text.startsWith(QLatin1String("https:")) || text.startsWith(QLatin1String("http:"));
}

// A missing file, broken JSON, a top level that is not an object and a missing key all come out as
// Undefined, so callers need only check the type.
QJsonValue member(const std::optional<QByteArray>& informationFile, QLatin1StringView key)
{
    if (!informationFile)
        return QJsonValue::Undefined;
    return QJsonDocument::fromJson(*informationFile).object().value(key);
}

// The file's text, read once per process; absent when there is no file.
const std::optional<QByteArray>& informationFile()
{
    // A failed open is remembered too: a file created or changed after the first read has no
    // effect until the next start.
    static const std::optional<QByteArray> text = []() -> std::optional<QByteArray> {
        QFile file(AppConfig::informationFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }();
    return text;
}

std::optional<QUrl> usableURL(const std::optional<QByteArray>& informationFile)
{
    const QJsonValue value = member(informationFile, QLatin1String("APIBaseURL"));
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty() || text.startsWith(QLatin1String("$(")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !hasWebScheme(text))
        return std::nullopt;
    // Without a host every request would fail; such a value is as unusable as any other.
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QUrl AppConfig::fallback()
{
    static const QUrl url(QStringLiteral(TELLWICK_FALLBACK_URL), QUrl::StrictMode);
    return url;
}

QUrl AppConfig::resolve(const std::optional<QByteArray>& informationFile)
{
    return usableURL(informationFile).value_or(fallback());
}

QString AppConfig::informationFilePath()
{
    // applicationDirPath() needs the application object, so neither setting may be read before
    // that exists.
    return QDir(QCoreApplication::applicationDirPath()).filePath(AppIdentity::informationFileName());
}

QUrl AppConfig::apiBaseURL()
{
    static const QUrl url = resolve(informationFile());
    return url;
}

bool AppConfig::isEphemeral(const std::optional<QByteArray>& informationFile)
{
    // Only a JSON true counts; the string "true" or the number 1 gives false.
    return member(informationFile, QLatin1String("Ephemeral")).toBool(false);
}

bool AppConfig::ephemeral()
{
    return isEphemeral(informationFile());
}
