#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <algorithm>

// The rows of an admin list: the records as the last load delivered them. The row delegates read
// the records themselves; the display text is the row's summary for accessibility.
template <class Record> class RecordListModel : public QAbstractListModel {
public:
    using Describe = QString (*)(const Record&);

    explicit RecordListModel(Describe describe, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_describe(describe)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_describe(m_records.at(index.row()));
        return {};
    }

    const QList<Record>& records() const { return m_records; }
    const Record& at(int row) const { return m_records.at(row); }

    // A load's answer replaces the whole list.
    void replace(QList<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }

    // Removes the rows at `positions` (each once, any order).
    void removePositions(QList<int> positions)
    {
        std::sort(positions.begin(), positions.end(), std::greater<>());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (int row : positions) {
            if (row < 0 || row >= m_records.size())
                continue;
            beginRemoveRows({}, row, row);
            m_records.removeAt(row);
            endRemoveRows();
        }
    }

private:
    Describe m_describe;
    QList<Record> m_records;
};
