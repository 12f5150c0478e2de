#pragma once

#include "admin/RecordListModel.h"
#include "model/CannedResponse.h"

#include <QPointer>
#include <QStyledItemDelegate>

class Session;

// A canned-response row: the shortcut with its product tag, then the body cut to two lines.
class CannedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CannedRowDelegate(const RecordListModel<CannedResponse>* model, Session* session,
                      QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString productLabel(const CannedResponse& canned) const;

    const RecordListModel<CannedResponse>* m_model;
    QPointer<Session> m_session;
};
