/*
 * Collects a shortcut, a body and an optional product for a new canned response. The constructor
 * fills the product list from the session, which must not be null, and each text change
 * re-evaluates the confirm button. On confirming, the base class calls request(), which copies the
 * fields into a function that makes the API call.
 */
#include "admin/CreateCannedSheet.h"

#include "session/Session.h"
#include "ui/GrowingTextEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

CreateCannedSheet::CreateCannedSheet(Session* session, OnDone onDone, QWidget* parent)
    : AdminSheet(session, QStringLiteral("New Canned Response"), QStringLiteral("Create"), QSize(420, 300),
                 std::move(onDone), parent),
      m_shortcut(new QLineEdit(this)), m_body(new GrowingTextEdit(3, 8, this)), m_product(new QComboBox(this))
{
    // This entry carries no data, unlike the product entries, and request() relies on that to tell
    // "no product" from a chosen one.
    m_product->addItem(QStringLiteral("All products"));
    for (const Product& product : session->products())
        m_product->addItem(product.name, product.id);

    QFormLayout* form = addSection();
    addRow(form, QStringLiteral("Shortcut"), m_shortcut);
    addRow(form, QStringLiteral("Body"), m_body);
    addRow(form, QStringLiteral("Product"), m_product);

    connect(m_shortcut, &QLineEdit::textChanged, this, &CreateCannedSheet::updateConfirm);
    connect(m_body, &QPlainTextEdit::textChanged, this, &CreateCannedSheet::updateConfirm);
    // Both fields start empty and have emitted nothing yet, so this call disables the confirm
    // button at the start.
    updateConfirm();
}

bool CreateCannedSheet::confirmBlocked() const
{
    return m_shortcut->text().isEmpty() || m_body->toPlainText().isEmpty();
}

AdminSheet::Request CreateCannedSheet::request() const
{
    const QVariant chosen = m_product->currentData();
    // The first entry yields an invalid variant and so no product id, while a product's entry
    // yields the id stored with its name.
    const std::optional<QString> productId =
        chosen.isValid() ? std::optional(chosen.toString()) : std::nullopt;
    return [shortcut = m_shortcut->text(), body = m_body->toPlainText(), productId](const APIClient& api) {
        return api.adminCreateCanned(shortcut, body, productId);
    };
}
