#pragma once

#include "admin/AdminSheet.h"
#include "server/APIClient.h"
#include "session/Session.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QAction;
class QHBoxLayout;
class QListView;
class QToolButton;

// What the three admin list screens share: the plus item, the list, a reload each time the screen
// is shown, and the sheets presented over it. The list is the screen's own, loaded from the
// server; nothing here writes into the Session except the banner.
class AdminListScreen : public QWidget {
    Q_OBJECT
public:
    QString title() const { return m_title; }
    QListView* listView() const { return m_list; }
    QToolButton* plusButton() const { return m_plus; }
    // The sheet shown over the screen, if any.
    AdminSheet* sheet() const { return m_sheet; }

    // Loads the list; a failure goes to the banner and leaves the list as it was. Never fails.
    virtual QCoro::Task<> reload() = 0;

signals:
    // A reload ended, with the new list or with the banner.
    void reloaded();

protected:
    AdminListScreen(Session* session, const QString& title, const QString& plusTooltip, QWidget* parent);

    Session* session() const { return m_session; }
    virtual void showCreateSheet() = 0;
    // Shows `sheet` window-modal over the screen; it is deleted when it closes.
    void present(AdminSheet* sheet);
    // The onDone of this screen's sheets: its reload, while the screen exists.
    AdminSheet::OnDone reloadAction();
    // A toolbar button for `action`, before the plus item; it shows the action's symbol and
    // follows its enabled state.
    QToolButton* addToolbarAction(QAction* action);

    // The load request on a fresh client; its reply goes to `show` unless the screen or the store
    // is gone by then, in which case nothing is written.
    template <class Screen, class Response>
    static QCoro::Task<> load(Screen* screen,
                              APITask<Response> (APIClient::*request)(CancellationToken) const,
                              void (Screen::*show)(const Response&))
    {
        QPointer<Screen> self(screen);
        QPointer<Session> session(screen->m_session);
        if (!session)
            co_return;
        const APIClient api = session->api();
        APITask<Response> task = (api.*request)({});
        const APIResult<Response> reply = co_await task;
        if (!self || !session)
            co_return;
        if (reply)
            (self->*show)(*reply);
        else
            session->showBanner(reply.error().description());
        emit self->reloaded();
    }

    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> reloadIfAlive(QPointer<AdminListScreen> screen);

    QPointer<Session> m_session;
    QString m_title;
    QHBoxLayout* m_toolbar;
    QToolButton* m_plus;
    QListView* m_list;
    QPointer<AdminSheet> m_sheet;
};
