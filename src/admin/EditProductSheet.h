#pragma once

#include "admin/AdminSheet.h"
#include "model/Product.h"

class GrowingTextEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;

// "Edit Product": the name, the widget's title, accent colour and position, and its greeting,
// filled from the product as it was when its row was chosen. Saving always sends the name and a
// whole widget; empty optional texts are left out of it.
class EditProductSheet : public AdminSheet {
    Q_OBJECT
public:
    EditProductSheet(Session* session, Product product, OnDone onDone, QWidget* parent = nullptr);

protected:
    bool confirmBlocked() const override;
    Request request() const override;

private:
    void populate();
    // The widget settings the fields hold now, as they are sent.
    WidgetConfig widgetConfig() const;
    void updateGreetingFields();

    const Product m_product;
    QLineEdit* m_name;
    QLineEdit* m_widgetTitle;
    QLineEdit* m_accentHex;
    QComboBox* m_positionPicker;
    // The position as held: a stored value other than the picker's two stays until one is chosen.
    QString m_position = QStringLiteral("right");
    QCheckBox* m_greetingEnabled;
    QLineEdit* m_greetingDelay;
    GrowingTextEdit* m_greetingText;
};
