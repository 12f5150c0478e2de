/*
 * Lets the user name a new product: each edit of either field re-evaluates whether the confirm
 * action is blocked, and request() turns the two texts into a call that is run later with an API
 * client.
 */
#include "admin/CreateProductSheet.h"

#include <QFormLayout>
#include <QLineEdit>

CreateProductSheet::CreateProductSheet(Session* session, OnDone onDone, QWidget* parent)
    : AdminSheet(session, QStringLiteral("New Product"), QStringLiteral("Create"), QSize(380, 220),
                 std::move(onDone), parent),
      m_name(new QLineEdit(this)), m_slug(new QLineEdit(this))
{
    QFormLayout* form = addSection();
    addRow(form, QStringLiteral("Name"), m_name);
    addRow(form, QStringLiteral("Slug"), m_slug);
    for (QLineEdit* field : {m_name, m_slug})
        connect(field, &QLineEdit::textChanged, this, &CreateProductSheet::updateConfirm);
    // No textChanged has fired yet, so the starting state, two empty fields, has to be applied by
    // hand.
    updateConfirm();
}

bool CreateProductSheet::confirmBlocked() const
{
    return m_name->text().isEmpty() || m_slug->text().isEmpty();
}

AdminSheet::Request CreateProductSheet::request() const
{
    // The texts are copied in, so the closure reads neither the sheet nor its fields when it runs.
    return [name = m_name->text(), slug = m_slug->text()](const APIClient& api) {
        return api.adminCreateProduct(name, slug);
    };
}
