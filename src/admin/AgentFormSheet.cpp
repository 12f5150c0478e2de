/*
 * Builds one form for both creating and editing an agent, with m_mode.agent present only when
 * editing. The constructor first copies the agent's values into the members, then builds rows from
 * them; signals keep the name, email and product selection current, while password and role are
 * read from their widgets. On confirming, request() packs these values into a create or an update
 * call for the base class to send.
 */
#include "admin/AgentFormSheet.h"

#include "session/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// These must match the order in which the constructor adds the role items, since the role is set
// and read by index alone.
constexpr int agentRow = 0;
constexpr int adminRow = 1;

// A check box treats a single "&" as a shortcut marker. Doubling it makes "R&D" into "R&&D", which
// is displayed as "R&D".
QString buttonText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// A label keeps its text as its accessible name; the row's label goes in the description.
void addReadOnlyRow(QFormLayout* section, const QString& label, const QString& text)
{
    auto* value = new QLabel(text, section->parentWidget());
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleDescription(label);
    // The row is added directly to the layout and not through addRow(), so it stays out of
    // m_fields and an edit sheet opens with the focus on the password field.
    section->addRow(label, value);
}

} // namespace

// The session must not be null, because the product toggles read it during construction. The base
// class is initialised before m_mode, so the title and button label are chosen before mode is
// moved from.
AgentFormSheet::AgentFormSheet(Session* session, Mode mode, OnDone onDone, QWidget* parent)
    : AdminSheet(session, mode.agent ? QStringLiteral("Edit Agent") : QStringLiteral("New Agent"),
                 mode.agent ? QStringLiteral("Save") : QStringLiteral("Create"), QSize(420, 380),
                 std::move(onDone), parent),
      m_mode(std::move(mode)), m_password(new QLineEdit(this)), m_role(new QComboBox(this))
{
    // Must run before the rows are built: the read-only rows show m_name and m_email, and the
    // toggles take their initial state from m_selectedProductIds.
    populate();
    QFormLayout* account = addSection();
    addNameRows(account);
    m_password->setEchoMode(QLineEdit::Password);
    addRow(account, m_mode.agent ? QStringLiteral("New password (optional)") : QStringLiteral("Password"),
           m_password);
    m_role->addItem(QStringLiteral("Agent"));
    m_role->addItem(QStringLiteral("Admin"));
    m_role->setCurrentIndex(m_mode.agent && m_mode.agent->role == AgentRole::Admin ? adminRow : agentRow);
    addRow(account, QStringLiteral("Role"), m_role);

    addProductToggles();

    connect(m_password, &QLineEdit::textChanged, this, &AgentFormSheet::updateConfirm);
    connect(this, &QDialog::finished, m_password, &QLineEdit::clear);
    // Sets the initial button state, as no field has emitted a change yet. The call belongs in
    // this constructor because confirmBlocked() is pure virtual while the base constructor runs.
    updateConfirm();
}

void AgentFormSheet::populate()
{
    if (!m_mode.agent)
        return;
    m_name = m_mode.agent->name;
    m_email = m_mode.agent->email;
    // An agent without a product list starts with nothing selected, the same as one with an empty
    // list.
    for (const QString& id : m_mode.agent->productIds.value_or(QList<QString>()))
        setProductSelected(id, true);
}

void AgentFormSheet::addNameRows(QFormLayout* identity)
{
    if (m_mode.agent) {
        addReadOnlyRow(identity, QStringLiteral("Name"), m_name);
        addReadOnlyRow(identity, QStringLiteral("Email"), m_email);
        return;
    }
    auto* name = new QLineEdit(this);
    auto* email = new QLineEdit(this);
    addRow(identity, QStringLiteral("Name"), name);
    addRow(identity, QStringLiteral("Email"), email);
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_name = text;
        updateConfirm();
    });
    connect(email, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_email = text;
        updateConfirm();
    });
}

void AgentFormSheet::addProductToggles()
{
    QFormLayout* products = addSection(QStringLiteral("Products"));
    for (const Product& product : session()->products()) {
        auto* toggle = new QCheckBox(buttonText(product.name), this);
        toggle->setAccessibleName(product.name);
        // The state is set before the signal is connected, so filling in the form doesn't call
        // setProductSelected().
        toggle->setChecked(m_selectedProductIds.contains(product.id));
        connect(toggle, &QCheckBox::toggled, this,
                [this, id = product.id](bool on) { setProductSelected(id, on); });
        addRow(products, toggle);
    }
}

// Selecting an id twice has no effect, and a reselected id moves to the end: from [a, b],
// switching a off and on gives [b, a].
void AgentFormSheet::setProductSelected(const QString& productId, bool selected)
{
    if (!selected)
        m_selectedProductIds.removeAll(productId);
    else if (!m_selectedProductIds.contains(productId))
        m_selectedProductIds.append(productId);
}

// Editing is never held back by the fields, since an empty password then means that no new one is
// sent.
bool AgentFormSheet::confirmBlocked() const
{
    return !m_mode.agent && (m_name.isEmpty() || m_email.isEmpty() || m_password->text().isEmpty());
}

// The returned functions capture copies and not the sheet, so later edits or the sheet's deletion
// can't change what is sent.
AdminSheet::Request AgentFormSheet::request() const
{
    const QList<QString> productIds = m_selectedProductIds;
    const AgentRole role = m_role->currentIndex() == adminRow ? AgentRole::Admin : AgentRole::Agent;
    const QString password = m_password->text();
    if (!m_mode.agent) {
        return [name = m_name, email = m_email, password, role, productIds](const APIClient& api) {
            return api.adminCreateAgent(name, email, password, role, productIds);
        };
    }
    const std::optional<QString> newPassword =
        password.isEmpty() ? std::nullopt : std::optional<QString>(password);
    return [id = m_mode.agent->id, productIds, role, newPassword](const APIClient& api) {
        return api.adminUpdateAgent(id, productIds, role, newPassword);
    };
}
