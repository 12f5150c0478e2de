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

std::optional<QUrl> usableURL(const std::optional<QByteArray>& informationFile)
{
    if (!informationFile)
        return std::nullopt;
    const QJsonValue value =
        QJsonDocument::fromJson(*informationFile).object().value(QLatin1String("APIBaseURL"));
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
    return QDir(QCoreApplication::applicationDirPath()).filePath(AppIdentity::informationFileName());
}

QUrl AppConfig::apiBaseURL()
{
    static const QUrl url = [] {
        QFile file(informationFilePath());
        std::optional<QByteArray> text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        return resolve(text);
    }();
    return url;
}
