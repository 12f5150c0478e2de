#include "admin/AdminSheet.h"

#include "session/Session.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AdminSheet::AdminSheet(Session* session, const QString& title, const QString& confirmLabel, QSize minimumSize,
                       OnDone onDone, QWidget* parent)
    : QDialog(parent), m_session(session), m_onDone(std::move(onDone)), m_form(new QVBoxLayout),
      m_confirm(new QPushButton(confirmLabel, this))
{
    setWindowTitle(title);
    setMinimumSize(minimumSize);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignHCenter);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    m_confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &AdminSheet::confirm);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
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
    return section;
}

void AdminSheet::addRow(QFormLayout* section, const QString& label, QWidget* field)
{
    field->setAccessibleName(label);
    section->addRow(label, field);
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
    if (m_isWorking || confirmBlocked() || !m_session)
        return;
    setWorking(true);
    run(this, m_session, request(), m_onDone);
}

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
    QCoro::Task<> reload = onDone();
    co_await reload;
    if (!sheet)
        co_return;
    if (sheet->isVisible())
        sheet->accept();
    sheet->setWorking(false);
}
