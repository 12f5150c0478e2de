#pragma once

// A store without a server, on preferences of its own, for benchmarks that fill it in-process.

#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

struct LocalSession {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager nam;
    Session session{&settings, &tokens, &nam, SessionTimings{}, QUrl(QStringLiteral("https://chat.example.com/"))};
};
