#pragma once

#include "notes_search/SearchQuery.h"

#include <QAbstractTableModel>
#include <vector>

// The rows of the results table: for each group its header, then its
// records. One column; the text is plain.
class SearchResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1, // bool
        IdentifierRole,                  // a record's identifier; none for a header
    };

    explicit SearchResultsModel(QObject *parent = nullptr);

    void setGroups(std::vector<SearchGroup> groups);
    const std::vector<SearchGroup> &groups() const { return m_groups; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    bool isHeader(int row) const;
    // The record's identifier of a record row; empty for a header or no row.
    QString identifier(int row) const;
    // The row's text: a header's or a record's display text.
    QString text(int row) const;
    // The header rows, in order.
    std::vector<int> headerRows() const;

private:
    // Group and position in it of a row (-1: the header); false outside.
    bool locate(int row, size_t *group, qsizetype *hit) const;

    std::vector<SearchGroup> m_groups;
    std::vector<int> m_firstRow; // each group's header row
    int m_rows = 0;
};
