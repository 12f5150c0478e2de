#pragma once

#include "admin/AdminSheet.h"

class GrowingTextEdit;
class QComboBox;
class QLineEdit;

// "New Canned Response": a shortcut, a body and the product it belongs to ("All products" when
// none). Shortcut and body are sent exactly as typed, a leading "/" included.
class CreateCannedSheet : public AdminSheet {
    Q_OBJECT
public:
    CreateCannedSheet(Session* session, OnDone onDone, QWidget* parent = nullptr);

protected:
    bool confirmBlocked() const override;
    Request request() const override;

private:
    QLineEdit* m_shortcut;
    GrowingTextEdit* m_body;
    QComboBox* m_product;
};
