#pragma once

#include "admin/AdminListScreen.h"
#include "admin/RecordListModel.h"
#include "model/CannedResponse.h"

class ContentUnavailableView;
class QAction;
class QToolButton;

// "Canned Responses": every saved reply with its product; the plus item opens the create sheet.
// Selected rows are deleted with the toolbar's delete button, the Delete key or the context menu's
// "Delete": they leave the list at once, their deletes go out one after another in on-screen order, and a
// reload follows.
class AdminCannedView : public AdminListScreen {
    Q_OBJECT
public:
    explicit AdminCannedView(Session* session, QWidget* parent = nullptr);

    const RecordListModel<CannedResponse>& model() const { return m_model; }
    QAction* deleteAction() const { return m_delete; }
    QToolButton* deleteButton() const { return m_deleteButton; }
    QCoro::Task<> reload() override;

protected:
    void showCreateSheet() override;

private:
    void showReply(const CannedResponsesResponse& reply);
    void deleteSelected();
    void deleteRows(QList<int> positions);
    void showContextMenu(const QPoint& position);
    void updatePlaceholder();
    void updateDeleteAction();
    static QCoro::Task<> deleteInOrder(QPointer<Session> session, QList<QString> ids,
                                       AdminSheet::OnDone reload);

    RecordListModel<CannedResponse> m_model;
    ContentUnavailableView* m_placeholder;
    QAction* m_delete;
    QToolButton* m_deleteButton;
};
