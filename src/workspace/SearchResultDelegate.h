#pragma once

#include <QDateTime>
#include <QStyledItemDelegate>

#include <functional>

struct SearchResultRow;

// Paints the search hits: the visitor and time, then the product tag and the snippet (at most two
// lines) with every occurrence of the query in the accent colour.
class SearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SearchResultDelegate(QObject* parent = nullptr);

    // The clock relative times are held against (the current time by default).
    void setClock(std::function<QDateTime()> now);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paintRow(QPainter* painter, const QRect& rect, const SearchResultRow& row, const QPalette& palette,
                  const QFont& base) const;
    int rowHeight(const SearchResultRow& row, const QFont& base, int width) const;

private:
    std::function<QDateTime()> m_now;
};
