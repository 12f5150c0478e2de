#pragma once

#include "admin/AdminSheet.h"

class QLineEdit;

// "New Product": a name and a slug, both required and sent as typed.
class CreateProductSheet : public AdminSheet {
    Q_OBJECT
public:
    CreateProductSheet(Session* session, OnDone onDone, QWidget* parent = nullptr);

protected:
    bool confirmBlocked() const override;
    Request request() const override;

private:
    QLineEdit* m_name;
    QLineEdit* m_slug;
};
