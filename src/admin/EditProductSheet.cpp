/*
 * Edits a copy of a product held by the sheet: populate() spreads it over the fields once, with
 * defaults for absent values, and widgetConfig() gathers the fields back into a complete
 * configuration when a request is built. The position is the exception, since it lives in
 * m_position and the picker only writes to it. Populating comes before the signals are connected,
 * so the dependent states are brought up to date by hand at the end of the constructor.
 */
#include "admin/EditProductSheet.h"

#include "admin/GreetingDelay.h"
#include "ui/GrowingTextEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

// Turns an empty field into an absent value. The text is not trimmed, so a single space still
// counts as a value.
std::optional<QString> unlessEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

EditProductSheet::EditProductSheet(Session* session, Product product, OnDone onDone, QWidget* parent)
    : AdminSheet(session, QStringLiteral("Edit Product"), QStringLiteral("Save"), QSize(420, 420),
                 std::move(onDone), parent),
      m_product(std::move(product)), m_name(new QLineEdit(this)), m_widgetTitle(new QLineEdit(this)),
      m_accentHex(new QLineEdit(this)), m_positionPicker(new QComboBox(this)),
      m_greetingEnabled(new QCheckBox(this)), m_greetingDelay(new QLineEdit(this)),
      m_greetingText(new GrowingTextEdit(1, 4, this))
{
    addRow(addSection(), QStringLiteral("Name"), m_name);

    QFormLayout* widget = addSection(QStringLiteral("Widget"));
    m_widgetTitle->setPlaceholderText(QStringLiteral("Chat"));
    m_accentHex->setPlaceholderText(QStringLiteral("#c2410c"));
    m_positionPicker->addItem(QStringLiteral("Right"), QStringLiteral("right"));
    m_positionPicker->addItem(QStringLiteral("Left"), QStringLiteral("left"));
    addRow(widget, QStringLiteral("Header title"), m_widgetTitle);
    addRow(widget, QStringLiteral("Accent color"), m_accentHex);
    addRow(widget, QStringLiteral("Position"), m_positionPicker);

    QFormLayout* greeting = addSection(QStringLiteral("Greeting"));
    addRow(greeting, QStringLiteral("Enabled"), m_greetingEnabled);
    addRow(greeting, QStringLiteral("Delay (seconds)"), m_greetingDelay);
    addRow(greeting, QStringLiteral("Text"), m_greetingText);

    populate();

    connect(m_name, &QLineEdit::textChanged, this, &EditProductSheet::updateConfirm);
    // activated fires for a user's choice only, not for setCurrentIndex(), so selecting an entry
    // from code leaves m_position alone.
    connect(m_positionPicker, &QComboBox::activated, this,
            [this](int index) { m_position = m_positionPicker->itemData(index).toString(); });
    connect(m_greetingEnabled, &QCheckBox::toggled, this, &EditProductSheet::updateGreetingFields);
    // toggled was not connected while populate() ticked the box, and would not fire for a box that
    // stays unticked, so the first enabling is done here.
    updateGreetingFields();
    updateConfirm();
}

void EditProductSheet::populate()
{
    const WidgetConfig widget = m_product.widget.value_or(WidgetConfig{});
    const WidgetGreeting greeting = widget.greeting.value_or(WidgetGreeting{});
    m_name->setText(m_product.name);
    m_widgetTitle->setText(widget.title.value_or(QString()));
    m_accentHex->setText(widget.accentColor.value_or(QString()));
    m_position = widget.position.value_or(QStringLiteral("right"));
    // findData() gives -1 for a stored position that is neither "right" nor "left". The picker
    // then shows no selection, while m_position keeps the stored text for the next save.
    m_positionPicker->setCurrentIndex(m_positionPicker->findData(m_position));
    m_greetingEnabled->setChecked(greeting.enabled.value_or(false));
    // An absent delay is shown as 0, and saving then sends that 0 explicitly.
    m_greetingDelay->setText(QString::number(greeting.delaySeconds.value_or(0)));
    m_greetingText->setPlainText(greeting.text.value_or(QString()));
}

void EditProductSheet::updateGreetingFields()
{
    m_greetingDelay->setEnabled(m_greetingEnabled->isChecked());
    m_greetingText->setEnabled(m_greetingEnabled->isChecked());
}

// Disabled greeting fields are read as well, so switching the greeting off keeps its delay and
// text in what is sent. A delay that does not parse, such as "2.5", goes out as 0.
WidgetConfig EditProductSheet::widgetConfig() const
{
    return WidgetConfig{
        .title = unlessEmpty(m_widgetTitle->text()),
        .accentColor = unlessEmpty(m_accentHex->text()),
        .position = m_position,
        .greeting = WidgetGreeting{.enabled = m_greetingEnabled->isChecked(),
                                   .delaySeconds = greetingDelayValue(m_greetingDelay->text()),
                                   .text = unlessEmpty(m_greetingText->toPlainText())},
    };
}

bool EditProductSheet::confirmBlocked() const
{
    return m_name->text().isEmpty();
}

AdminSheet::Request EditProductSheet::request() const
{
    // Everything is captured by value when the request is built; later edits do not change a
    // request already made.
    return [id = m_product.id, name = m_name->text(), widget = widgetConfig()](const APIClient& api) {
        return api.adminUpdateProduct(id, name, widget);
    };
}
