#pragma once

#include "admin/AdminSheet.h"
#include "model/Agent.h"

#include <QList>

class QComboBox;
class QFormLayout;
class QLineEdit;

// "New Agent" and "Edit Agent": name, e-mail, password, role and products. Editing changes only
// the role, the products and, when one is typed, the password; name and e-mail are shown read-only.
//
// The password lives only in its field and in the request; the field is cleared when the sheet
// closes.
class AgentFormSheet : public AdminSheet {
    Q_OBJECT
public:
    // Create, or edit a copy of the agent taken when its row was clicked.
    struct Mode {
        static Mode create() { return {}; }
        static Mode edit(Agent agent) { return {std::move(agent)}; }
        std::optional<Agent> agent;
    };

    AgentFormSheet(Session* session, Mode mode, OnDone onDone, QWidget* parent = nullptr);

protected:
    bool confirmBlocked() const override;
    Request request() const override;

private:
    void addNameRows(QFormLayout* identity);
    void addProductToggles();
    void populate();
    void setProductSelected(const QString& productId, bool selected);

    const Mode m_mode;
    QString m_name;
    QString m_email;
    QLineEdit* m_password;
    QComboBox* m_role;
    // Each id once, in the order they came in; ids the session does not know are kept.
    QList<QString> m_selectedProductIds;
};
