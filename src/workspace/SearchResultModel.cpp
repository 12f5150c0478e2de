/*
 * Presents the session's search results as a flat list. The results stay in the session; the model
 * keeps only their count and builds a SearchResultRow on each request. New results reset the
 * model, while a changed search text or product list leaves the rows in place and only announces
 * new data.
 */
#include "workspace/SearchResultModel.h"

#include "session/Session.h"
#include "session/SessionText.h"
#include "workspace/SearchResultRow.h"

SearchResultModel::SearchResultModel(Session* session, QObject* parent)
    : QAbstractListModel(parent), m_session(session), m_count(session->searchResults().size())
{
    connect(session, &Session::searchResultsChanged, this, [this] {
        beginResetModel();
        // The count is held here so that rowCount keeps its old value until the reset has begun,
        // whatever the session holds by then.
        m_count = m_session->searchResults().size();
        endResetModel();
    });
    connect(session, &Session::searchTextChanged, this, &SearchResultModel::everyRowChanged);
    connect(session, &Session::productsChanged, this, &SearchResultModel::everyRowChanged);
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchResult& result = m_session->searchResults().at(index.row());
    SearchResultRow row{result, trimmedText(m_session->searchText()), std::nullopt};
    switch (role) {
    case Qt::DisplayRole:
        return row.visitorName();
    case Qt::AccessibleTextRole:
        return QStringList{row.visitorName(), result.snippet}.join(QStringLiteral(", "));
    case IdRole:
        return result.id();
    case RowRole:
        // The product is looked up for this role alone; if none is found, the name stays unset and
        // the row is painted without a tag.
        if (const auto product = m_session->product(result.conversation.productId))
            row.productName = product->name;
        return QVariant::fromValue(row);
    default:
        return {};
    }
}

void SearchResultModel::everyRowChanged()
{
    // With no rows the last row would be -1, which gives no valid index.
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count) - 1));
}
