#pragma once

#include "model/CannedResponse.h"
#include "model/Conversation.h"
#include "model/ViewerAgent.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class BoundedLabel;
class QFrame;
class Session;
class MessageListModel;
class MessageListView;

// The detail column for one conversation: header, presence line, the message area and the
// composer. Built fresh for every selected id, so nothing of it outlives a change of selection.
class ConversationDetailView : public QWidget {
    Q_OBJECT
public:
    ConversationDetailView(Session* session, QString conversationId, QWidget* parent = nullptr);

    const QString& conversationId() const { return m_conversationId; }
    // The visitor's name, or "Conversation" while the conversation is not loaded.
    QString title() const;
    // The visitor's e-mail, or "".
    QString subtitle() const;
    // The canned responses of the conversation's product, as the loading task got them.
    const QList<CannedResponse>& canned() const { return m_canned; }
    MessageListView* messageList() const { return m_list; }
    MessageListModel* messageModel() const { return m_model; }

    static std::optional<QString> presenceLine(const QList<ViewerAgent>& viewers);

signals:
    void titleChanged();
    // The loading task has run to its end (loaded or not).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeComposer();
    std::optional<Conversation> conversation() const;
    void refreshTitle();
    void refreshPresence();
    void stylePresence();
    void cannedLoaded(QList<CannedResponse> canned);
    static QCoro::Task<> load(QPointer<ConversationDetailView> self);

    Session* const m_session;
    const QString m_conversationId;
    QList<CannedResponse> m_canned;
    MessageListModel* m_model = nullptr;
    MessageListView* m_list = nullptr;
    BoundedLabel* m_presence = nullptr;
    QFrame* m_presenceDivider = nullptr;
    QString m_title;
    QString m_subtitle;
    bool m_started = false;
};
