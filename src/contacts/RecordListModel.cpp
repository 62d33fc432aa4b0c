/*
 * Holds non-owning record pointers in row order and builds a row's content on demand through the
 * tab's callback. Nothing is cached, so a read reflects the record as it is then, and the pointers
 * must stay valid until setRecords replaces them.
 */
#include "contacts/RecordListModel.h"

#include "uikit/views/RecordRoles.h"

#include <algorithm>

RecordListModel::RecordListModel(ContentOf contentOf, QObject *parent)
    : QAbstractListModel(parent), m_contentOf(std::move(contentOf))
{
}

void RecordListModel::setRecords(std::vector<Record *> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

Record *RecordListModel::recordAt(int row) const
{
    return row >= 0 && row < int(m_records.size()) ? m_records[size_t(row)] : nullptr;
}

int RecordListModel::rowOf(const Record *record) const
{
    if (!record)
        return -1;
    // A linear search by pointer identity, not by the record's contents.
    const auto it = std::find(m_records.begin(), m_records.end(), record);
    return it == m_records.end() ? -1 : int(it - m_records.begin());
}

CellCategoyTitleDetail::Content RecordListModel::contentAt(int row) const
{
    Record *record = recordAt(row);
    return record && m_contentOf ? m_contentOf(record) : CellCategoyTitleDetail::content();
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    Record *record = recordAt(index.row());
    if (!record || index.column() != 0)
        return {};
    if (role == RecordRoles::Record)
        return RecordRoles::value(record);
    if (role == Qt::DisplayRole)
        return contentAt(index.row()).title;
    return {};
}
