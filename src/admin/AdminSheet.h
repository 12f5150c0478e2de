#pragma once

#include "server/APIClient.h"

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QFormLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;

// The frame every admin sheet shares: a title, a grouped form, "Cancel" and the confirm button,
// and the confirm flow. A sheet supplies its fields, its rule for holding the confirm button
// back, and its request built from the fields at the moment of confirming.
//
// Confirming sets isWorking, sends the request on a fresh client and, on success, awaits onDone
// (the presenting list's reload) and closes; on failure the banner shows the error and the sheet
// stays open with its input. The request runs to its end even when the sheet is closed meanwhile.
class AdminSheet : public QDialog {
    Q_OBJECT
public:
    using OnDone = std::function<QCoro::Task<>()>;

    bool isWorking() const { return m_isWorking; }
    QPushButton* confirmButton() const { return m_confirm; }

protected:
    AdminSheet(Session* session, const QString& title, const QString& confirmLabel, QSize minimumSize,
               OnDone onDone, QWidget* parent);

    // A group of the form, with a header when `header` is not empty.
    QFormLayout* addSection(const QString& header = {});
    // A form row whose label names the field, which also becomes the field's accessible name.
    void addRow(QFormLayout* section, const QString& label, QWidget* field);
    // A row that is its own label (a toggle).
    void addRow(QFormLayout* section, QWidget* field);

    using Request = std::function<APITask<void>(const APIClient&)>;
    // The sheet's own rule (beside isWorking) that disables the confirm button.
    virtual bool confirmBlocked() const = 0;
    // The request with everything it needs taken from the fields now.
    virtual Request request() const = 0;

    // Call whenever a field the rule reads has changed.
    void updateConfirm();
    Session* session() const;

    void showEvent(QShowEvent* event) override;

private:
    void alignLabelColumns();
    void orderFocus();

    void confirm();
    void setWorking(bool working);
    static QCoro::Task<> run(QPointer<AdminSheet> sheet, QPointer<Session> session, Request request,
                             OnDone onDone);

    QPointer<Session> m_session;
    OnDone m_onDone;
    QVBoxLayout* m_form;
    QList<QFormLayout*> m_sections;
    QList<QWidget*> m_fields; // in the form's order
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    bool m_isWorking = false;
};
