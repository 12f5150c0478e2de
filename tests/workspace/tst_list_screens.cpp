// Screenshots of the list column with the demo data, light and dark: the inbox and the search hits.

#include "ListHarness.h"
#include "ui/Theme.h"
#include "workspace/ConversationListProxy.h"
#include "workspace/ConversationListView.h"
#include "workspace/SearchResultModel.h"

#include <QVBoxLayout>

#include <QtTest>
#include <algorithm>

// Each data row builds its own harness and window, so the two runs share no widgets, and the
// picture names end in light or dark so that one run does not overwrite the other's files.
class TestListScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installSymbolTheme(); }

    void column_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void column()
    {
        QFETCH(bool, dark);
        // The palette belongs to the whole application, so the one in force is kept and put back
        // after the last check.
        const QPalette before = QApplication::palette();
        // This has to come before any widget exists: the tint below starts from window.palette(),
        // which must already hold the dark colours.
        if (dark)
            QApplication::setPalette(darkPalette());
        ListHarness h(true);
        QVERIFY(h.signIn(QStringLiteral("demo-maya"), SignedIn::Start::Live));
        // Set before the wait, because a snoozed conversation is looked for in the session's list
        // further down.
        h.session->setShowSnoozed(true);
        QTRY_VERIFY_WITH_TIMEOUT(!h.session->isLoadingList(), 10000);

        QWidget window;
        window.setPalette(Theme::tinted(window.palette()));
        auto* view = new ConversationListView(h.session.get(), &window);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the list reaches the edges of the grabbed picture.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(340, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(view->conversations()->rowCount() > 2);

        // A live row: the visitor typing, a teammate looking, one selected.
        const QString typing = view->conversations()->index(1, 0).data(Qt::UserRole + 1).toString();
        // Both events name the same conversation, so one row shows the typing preview and the
        // viewer together.
        QVERIFY(h.push({{{"type", "typing"},
                         {"conversationId", typing},
                         {"from", "visitor"},
                         {"preview", "Actually, one more question about"}},
                        {{"type", "viewers"},
                         {"conversationId", typing},
                         {"agents", QJsonArray{QJsonObject{{"id", "demo-leo"}, {"name", "Leo Martin"}}}}}}));
        // And one snoozed until tomorrow.
        const QString snoozed = view->conversations()->index(3, 0).data(Qt::UserRole + 1).toString();
        // The whole stored object is copied and sent back with one member replaced, which leaves
        // its other members as they were.
        QJsonObject changed = h.server.conversation(snoozed).value();
        changed.insert(QStringLiteral("snoozedUntil"),
                       QDateTime::currentDateTimeUtc().addSecs(26 * 3600).toString(Qt::ISODateWithMs));
        h.server.changeConversation(changed);
        // The change reaches the session through the event loop, so the test polls until
        // snoozedUntil is set there.
        QTRY_VERIFY_WITH_TIMEOUT(
            h.session->conversations().size() > 0 &&
                std::ranges::any_of(h.session->conversations(),
                                    [&](const Conversation& c) { return c.id == snoozed && c.snoozedUntil; }),
            10000);
        h.session->setSelectedConversationId(
            view->conversations()->index(2, 0).data(Qt::UserRole + 1).toString());
        // Runs the event loop briefly so that pending updates and repaints are done before the
        // grab.
        QTest::qWait(50);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QImage inbox = window.grab().toImage();
        QVERIFY(inbox.save(screenshotPath(QStringLiteral("inbox-%1.png").arg(suffix))));
        // Judges the picture itself, so a widget that ignored the palette can fail here.
        QCOMPARE(drawnDark(inbox), dark);

        h.session->setSearchText(QStringLiteral("order"));
        // Hits arrive later than the text is set; grabbing at once could still picture the inbox.
        QTRY_VERIFY_WITH_TIMEOUT(view->searchResults()->rowCount() > 0, 10000);
        QTest::qWait(50);
        const QImage search = window.grab().toImage();
        QVERIFY(search.save(screenshotPath(QStringLiteral("search-%1.png").arg(suffix))));
        QCOMPARE(drawnDark(search), dark);
        QVERIFY(search != inbox); // the hits replace the inbox
        QApplication::setPalette(before);
    }
};

QTEST_MAIN(TestListScreens)
#include "tst_list_screens.moc"
