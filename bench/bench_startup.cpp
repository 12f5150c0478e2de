// Start-up and memory of the client against the local demo server: the time from starting the
// process with a cached identity to the first paint of its main window (median of several runs),
// and its resident memory once the demo session's lists have loaded.
#include "devserver/DevServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

struct Demo {
    DevServer server;
    QTemporaryDir dir;
    // Declared after dir because its initialiser calls dir.filePath(), and members are built in
    // declaration order.
    QString settingsPath = dir.filePath(QStringLiteral("prefs.ini"));
    QString token;

    Demo()
    {
        // Seeding comes first: the token and the agent record below are looked up by an id that
        // has to exist, and the result of agent() is dereferenced without a test.
        server.seedDemo();
        server.listen();
        const QString adminId = QStringLiteral("demo-maya");
        token = server.tokenFor(adminId);
        QJsonArray products;
        for (const QJsonObject& product : server.products())
            products.append(product);
        const QJsonObject identity{{QStringLiteral("agent"), server.agent(adminId)->toJson()},
                                   {QStringLiteral("products"), products}};
        // This object writes its changes to disk when it is destroyed at the end of the
        // constructor, so the file is complete before run() starts a probe that reads it.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("cachedIdentity"),
                          QJsonDocument(identity).toJson(QJsonDocument::Compact));
    }

    // Runs the probe until it prints a line; returns the line and the time to it in milliseconds.
    std::pair<QByteArray, double> run(const char* mode)
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(env);
        QEventLoop loop;
        QByteArray line;
        // A read may deliver only part of a line, so output is gathered until a newline has
        // arrived.
        QObject::connect(&probe, &QProcess::readyReadStandardOutput, &loop, [&] {
            line += probe.readAllStandardOutput();
            if (line.contains('\n'))
                loop.quit();
        });
        // A probe that exits without printing ends the wait too; the line is then empty or partial
        // and the caller's check on it fails.
        QObject::connect(&probe, &QProcess::finished, &loop, &QEventLoop::quit);
        // Caps the wait at 30 seconds. With the loop as context, the timer dies with it and cannot
        // fire into a later run.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        // Started before the process, so the cost of creating it is part of the result.
        clock.start();
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/startup_probe"),
                    {QString::fromLatin1(mode), settingsPath, token, server.baseUrl().toString()});
        loop.exec();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        // The time is already taken, so the probe's shutdown is not measured. Destroying a
        // QProcess that is still running would kill it.
        probe.waitForFinished(5000);
        return {line.trimmed(), elapsed};
    }
};

Demo* demo = nullptr;

void StartupToFirstPaint(benchmark::State& state)
{
    std::vector<double> runs;
    for (auto _ : state) {
        const auto [line, ms] = demo->run("startup");
        if (line != "painted") {
            state.SkipWithError("the probe did not paint");
            return;
        }
        runs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // With nine runs the median is index 9 / 2 = 4, the fifth smallest.
    std::ranges::sort(runs);
    state.counters["median_ms"] = runs[runs.size() / 2];
}
BENCHMARK(StartupToFirstPaint)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void ResidentMemoryAfterLists(benchmark::State& state)
{
    for (auto _ : state) {
        const auto [line, ms] = demo->run("memory");
        if (!line.startsWith("rss_kb ")) {
            state.SkipWithError("the probe did not load the lists");
            return;
        }
        // Skips the 7 characters of "rss_kb "; 204800 gives 200 MB. Each iteration overwrites the
        // counter, so the last one is reported.
        state.counters["rss_MB"] = line.mid(7).toDouble() / 1024.0;
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(ResidentMemoryAfterLists)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Demo instance;
    demo = &instance;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
