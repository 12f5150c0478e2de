#pragma once

#include "admin/AdminListScreen.h"
#include "admin/RecordListModel.h"
#include "model/Agent.h"

// "Agents": every agent account; a row opens the edit sheet, the plus item the create sheet.
// Agents are not deleted here.
class AdminAgentsView : public AdminListScreen {
    Q_OBJECT
public:
    explicit AdminAgentsView(Session* session, QWidget* parent = nullptr);

    const RecordListModel<Agent>& model() const { return m_model; }
    QCoro::Task<> reload() override;

protected:
    void showCreateSheet() override;

private:
    void showReply(const AgentsResponse& reply);

    RecordListModel<Agent> m_model;
};
