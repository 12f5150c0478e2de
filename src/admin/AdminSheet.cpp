/*
 * Builds the dialog frame and runs its confirm flow. A derived constructor adds rows through
 * addSection() and addRow(), which also record them in m_sections and m_fields; the first show
 * uses those lists to align labels and set the tab order. Confirming takes a request from the
 * derived class and hands it to the static coroutine run(), which holds only guarded pointers to
 * the sheet and the session. m_isWorking and confirmBlocked() together decide whether the confirm
 * button is enabled.
 */
#include "admin/AdminSheet.h"

#include "server/Detached.h"
#include "session/Session.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

AdminSheet::AdminSheet(Session* session, const QString& title, const QString& confirmLabel, QSize minimumSize,
                       OnDone onDone, QWidget* parent)
    : QDialog(parent), m_session(session), m_onDone(std::move(onDone)), m_form(new QVBoxLayout),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_confirm(new QPushButton(confirmLabel, this))
{
    setWindowTitle(title);
    setMinimumSize(minimumSize);
    // Accepting and rejecting both end in finished, so either way the sheet deletes itself.
    // Deletion waits for the event loop, which lets code already running in the sheet return
    // first.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignHCenter);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);

    // Push buttons in a dialog are auto-default, so a focused "Cancel" would otherwise take the
    // Enter key from the confirm button.
    m_cancel->setAutoDefault(false);
    m_confirm->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &AdminSheet::confirm);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(m_form);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

QFormLayout* AdminSheet::addSection(const QString& header)
{
    auto* group = new QGroupBox(header, this);
    auto* section = new QFormLayout(group);
    section->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->addWidget(group);
    m_sections.append(section);
    return section;
}

void AdminSheet::addRow(QFormLayout* section, const QString& label, QWidget* field)
{
    field->setAccessibleName(label);
    section->addRow(label, field);
    m_fields.append(field);
}

void AdminSheet::addRow(QFormLayout* section, QWidget* field)
{
    section->addRow(field);
    m_fields.append(field);
}

void AdminSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; acting on them would pull the focus back to the first field.
    if (event->spontaneous())
        return;
    alignLabelColumns();
    orderFocus();
}

// The groups' labels share one column, so every group's fields start at the same x.
void AdminSheet::alignLabelColumns()
{
    // Two passes are needed because the widest label is known only after all sections are read.
    // With label hints of 60 and 110, both labels get a minimum width of 110.
    QList<QWidget*> labels;
    int widest = 0;
    for (QFormLayout* section : std::as_const(m_sections)) {
        for (int row = 0; row < section->rowCount(); ++row) {
            QLayoutItem* item = section->itemAt(row, QFormLayout::LabelRole);
            if (!item || !item->widget())
                continue;
            labels.append(item->widget());
            widest = qMax(widest, item->widget()->sizeHint().width());
        }
    }
    for (QWidget* label : std::as_const(labels))
        label->setMinimumWidth(widest);
}

// Tab goes through the fields in the form's order, then "Cancel" and the confirm button; the
// sheet opens on its first field, so typing starts there.
void AdminSheet::orderFocus()
{
    QWidget* previous = nullptr;
    for (QWidget* field : std::as_const(m_fields)) {
        if (field->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, field);
        previous = field;
    }
    if (previous)
        setTabOrder(previous, m_cancel);
    setTabOrder(m_cancel, m_confirm);
    for (QWidget* field : std::as_const(m_fields)) {
        if (field->isEnabled() && field->focusPolicy() != Qt::NoFocus) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

Session* AdminSheet::session() const
{
    return m_session;
}

void AdminSheet::updateConfirm()
{
    m_confirm->setEnabled(!m_isWorking && !confirmBlocked());
}

void AdminSheet::setWorking(bool working)
{
    m_isWorking = working;
    updateConfirm();
}

void AdminSheet::confirm()
{
    // The button state alone is not relied on: the conditions are checked again here, and run()
    // needs a live session to start.
    if (m_isWorking || confirmBlocked() || !m_session)
        return;
    // This comes before the request is sent, so a second click can't send it twice.
    setWorking(true);
    detached(run(this, m_session, request(), m_onDone));
}

// The parameters are taken by value so that they live in the coroutine's frame, independent of the
// sheet, which may be deleted during either wait.
QCoro::Task<> AdminSheet::run(QPointer<AdminSheet> sheet, QPointer<Session> session, Request request,
                              OnDone onDone)
{
    APITask<void> sent = request(session->api());
    const APIResult<void> result = co_await sent;
    if (!session)
        co_return;
    if (!result) {
        session->showBanner(result.error().description());
        if (sheet)
            sheet->setWorking(false);
        co_return;
    }
    // The sheet stays open and working until the list has reloaded, so the new data is already
    // there when it closes.
    QCoro::Task<> reload = onDone();
    co_await reload;
    if (!sheet)
        co_return;
    // A sheet closed during the wait can still exist until its deferred deletion. It is hidden by
    // then, and accepting it would emit finished a second time.
    if (sheet->isVisible())
        sheet->accept();
    sheet->setWorking(false);
}
