#pragma once

// What the admin screen tests stand on: the local server with its fixture data, a store signed in
// as the fixture admin (a stored token and cached identity, no sign-in flow), a host window with
// a header and a stack like the settings sheet's, and a watch on every store signal but the
// banner's, since admin actions must leave the store alone.

#include "admin/AdminListScreen.h"
#include "app/Symbols.h"
#include "app/Theme.h"
#include "devserver/DevServer.h"
#include "server/InMemoryTokenStore.h"
#include "session/Session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

// The offscreen platform knows no icon folders of its own, so the system one is added for the
// symbols to show in screenshots.
inline void installTestSymbols()
{
    installSymbolTheme();
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral("/usr/share/icons")))
        QIcon::setThemeSearchPaths(paths << QStringLiteral("/usr/share/icons"));
}

inline QJsonValue json(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

inline ScriptedReply failing(int status, const QString& error, int delayMs = 0)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
    reply.delayMs = delayMs;
    return reply;
}

// A window like the settings sheet: the pushed screen's title above a navigation stack whose
// first page stands for the sheet's form.
class HostWindow : public QWidget {
public:
    HostWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(header);
        layout->addWidget(stack, 1);
        stack->addWidget(form);
        resize(480, 440);
    }

    void push(AdminListScreen* screen)
    {
        header->setText(screen->title());
        stack->addWidget(screen);
        stack->setCurrentWidget(screen);
    }
    void back() { stack->setCurrentWidget(form); }
    void forward(AdminListScreen* screen) { stack->setCurrentWidget(screen); }

    QLabel* header = new QLabel(this);
    QStackedWidget* stack = new QStackedWidget(this);
    QWidget* form = new QWidget;
};

struct AdminFixture {
    DevServer server;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    InMemoryTokenStore tokens;
    QNetworkAccessManager network;
    std::unique_ptr<Session> session;
    std::unique_ptr<HostWindow> host;
    QList<std::shared_ptr<QSignalSpy>> storeSignals;
    QList<Product> productsAtStart;
    std::optional<Agent> agentAtStart;

    AdminFixture()
    {
        server.listen();
        server.seedFixture();
        signIn(QString::fromLatin1(DevServer::fixtureAdminId));
    }

    void signIn(const QString& agentId)
    {
        tokens.values.insert(QStringLiteral("agentToken"), server.tokenFor(agentId));
        QJsonArray products;
        for (const QJsonObject& product : server.products())
            products.append(product);
        const QJsonObject identity{{QStringLiteral("agent"), server.agent(agentId)->toJson()},
                                   {QStringLiteral("products"), products}};
        defaults.setValue(QStringLiteral("cachedIdentity"),
                          QJsonDocument(identity).toJson(QJsonDocument::Compact));
        SessionTimings timings;
        timings.bannerDismiss = 60s; // the banner stays while a test reads it
        session = std::make_unique<Session>(&defaults, &tokens, &network, timings, server.baseUrl());
        productsAtStart = session->products();
        agentAtStart = session->agent();
        const QMetaObject* meta = session->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.name() != "bannerChanged")
                storeSignals.append(std::make_shared<QSignalSpy>(session.get(), method));
        }
        host = std::make_unique<HostWindow>();
        host->show();
    }

    // Nothing but the banner moved in the store.
    bool storeUntouched() const
    {
        for (const auto& spy : storeSignals) {
            if (!spy->isEmpty()) {
                qWarning() << "store signal fired:" << spy->signal();
                return false;
            }
        }
        return session->products() == productsAtStart && session->agent() == agentAtStart;
    }

    QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> matching;
        for (const RecordedRequest& r : server.requests()) {
            if (r.method == method && r.path == path)
                matching.append(r);
        }
        return matching;
    }
};

// A control found by its accessible name, the way UI automation would find it.
template <class W> W* control(QWidget* root, const QString& name)
{
    for (W* w : root->findChildren<W*>()) {
        if (w->accessibleName() == name)
            return w;
    }
    return nullptr;
}

inline QAbstractButton* button(QWidget* root, const QString& text)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (b->text() == text || b->accessibleName() == text)
            return b;
    }
    return nullptr;
}

// Waits for the screen's next reload to end.
inline bool waitReloaded(AdminListScreen* screen, int count = 1)
{
    QSignalSpy spy(screen, &AdminListScreen::reloaded);
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 5000);
}

inline QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 30, 30));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(22, 22, 22));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(45, 45, 45));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Mid, QColor(70, 70, 70));
    p.setColor(QPalette::Dark, QColor(15, 15, 15));
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    return Theme::tinted(p);
}

// Saves `widget` as <name>-light.png and <name>-dark.png under screenshots/ in the build folder.
inline void screenshots(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : Theme::tinted(light));
        QApplication::processEvents();
        widget->grab().save(QStringLiteral("screenshots/%1-%2.png")
                                .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    QApplication::setPalette(light);
}
