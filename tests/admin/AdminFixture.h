#pragma once

// What the admin screen tests stand on: the local server with its fixture data, a store signed in
// as the fixture admin (a stored token and cached identity, no sign-in flow), a host window with
// a header and a stack like the settings sheet's, and a watch on every store signal but the
// banner's, since admin actions must leave the store alone.

#include "admin/AdminListScreen.h"
#include "support/LocalStore.h"
#include "support/Look.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <type_traits>

using namespace std::chrono_literals;

inline QJsonValue json(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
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
        // No smaller than the settings sheet it stands for.
        setMinimumSize(460, 420);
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

struct AdminFixture : LocalStore {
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
        storeSignIn(agentId);
        SessionTimings timings;
        timings.bannerDismiss = 60s; // the banner stays while a test reads it
        session = newSession(timings);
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

    // The screen pushed onto the host, its model under the tester, once its first load has ended.
    template <class Screen> Screen* pushScreen()
    {
        auto* screen = new Screen(session.get());
        using Model = std::remove_cvref_t<decltype(screen->model())>;
        new QAbstractItemModelTester(const_cast<Model*>(&screen->model()),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, screen);
        QSignalSpy reloaded(screen, &AdminListScreen::reloaded);
        host->push(screen);
        if (!reloaded.wait(5000))
            qWarning("first load did not end");
        return screen;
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
};

// Each admin test runs on a fresh fixture and ends with the store as it found it.
class AdminTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installTestSymbols(); }
    void init() { f = std::make_unique<AdminFixture>(); }
    void cleanup()
    {
        QVERIFY(f->storeUntouched());
        f.reset();
    }

protected:
    std::unique_ptr<AdminFixture> f;
};

// Where the screen shows the record's row, when it lists it.
template <class Screen> std::optional<QRect> rowRect(Screen* screen, const QString& id)
{
    for (int row = 0; row < screen->model().rowCount(); ++row) {
        if (screen->model().at(row).id == id) {
            QListView* list = screen->listView();
            return list->visualRect(list->model()->index(row, 0));
        }
    }
    return std::nullopt;
}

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

// What Tab visits from `from` on, `count` stops, each named by its accessible name or text.
inline QStringList tabStops(QWidget* from, int count)
{
    QStringList stops;
    for (QWidget* w = from; stops.size() < count; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        const auto* b = qobject_cast<QAbstractButton*>(w);
        stops.append(!w->accessibleName().isEmpty() ? w->accessibleName() : b ? b->text() : QString());
        if (w->nextInFocusChain() == from)
            break;
    }
    return stops;
}

// Waits for the screen's next reload to end.
inline bool waitReloaded(AdminListScreen* screen, int count = 1)
{
    QSignalSpy spy(screen, &AdminListScreen::reloaded);
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 5000);
}
