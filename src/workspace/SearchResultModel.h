#pragma once

#include <QAbstractListModel>

class Session;

// The session's search hits in the order received. The session replaces the hits whole, so a
// new answer resets the model; a change of the query only redraws the highlights.
class SearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, RowRole /* a SearchResultRow */ };

    explicit SearchResultModel(Session* session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void everyRowChanged();

    Session* const m_session;
    qsizetype m_count = 0; // the number of hits as last reported
};
