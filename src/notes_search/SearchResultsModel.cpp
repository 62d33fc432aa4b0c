/*
 * Flattens grouped hits into one column by remembering the row where each group starts. setGroups
 * rebuilds those starts and the total together; locate turns a row back into group and place for
 * the lookups that data serves by role.
 */
#include "notes_search/SearchResultsModel.h"

SearchResultsModel::SearchResultsModel(QObject *parent) : QAbstractTableModel(parent) {}

void SearchResultsModel::setGroups(std::vector<SearchGroup> groups)
{
    beginResetModel();
    m_groups = std::move(groups);
    m_firstRow.clear();
    m_rows = 0;
    for (const SearchGroup &g : m_groups) {
        m_firstRow.push_back(m_rows);
        // The 1 is the header: groups of 2 and 3 hits start at rows 0 and 3, 7 rows in all.
        m_rows += 1 + int(g.hits.size());
    }
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SearchResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool SearchResultsModel::locate(int row, size_t *group, qsizetype *hit) const
{
    // Without groups m_rows is 0, so this also keeps size() - 1 below from wrapping.
    if (row < 0 || row >= m_rows)
        return false;
    // At most five groups: a linear walk.
    size_t g = m_groups.size() - 1;
    // Ends at group 0 at the latest, whose first row is 0. With starts 0 and 3, row 5 gives group
    // 1, hit 1.
    while (m_firstRow[g] > row)
        --g;
    *group = g;
    *hit = row - m_firstRow[g] - 1;
    return true;
}

bool SearchResultsModel::isHeader(int row) const
{
    size_t g;
    qsizetype hit;
    return locate(row, &g, &hit) && hit < 0;
}

QString SearchResultsModel::identifier(int row) const
{
    size_t g;
    qsizetype hit;
    // A header's -1 must not reach the size_t cast below.
    if (!locate(row, &g, &hit) || hit < 0)
        return {};
    return m_groups[g].hits[size_t(hit)].identifier;
}

QString SearchResultsModel::text(int row) const
{
    size_t g;
    qsizetype hit;
    if (!locate(row, &g, &hit))
        return {};
    return hit < 0 ? m_groups[g].header : m_groups[g].hits[size_t(hit)].display;
}

std::vector<int> SearchResultsModel::headerRows() const
{
    return m_firstRow;
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row());
    case IsHeaderRole:
        return isHeader(index.row());
    case IdentifierRole:
        return identifier(index.row());
    default:
        return {};
    }
}
