#pragma once

// For benchmarks that run in-process: a store without a server, on preferences of its own, and
// the offscreen main.

#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

struct LocalSession {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager nam;
    Session session{&settings, &tokens, &nam, SessionTimings{}, QUrl(QStringLiteral("https://chat.example.com/"))};
};

inline int runOffscreen(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
