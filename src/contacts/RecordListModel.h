#pragma once

#include "uikit/views/CellCategoyTitleDetail.h"

#include <QAbstractListModel>
#include <functional>
#include <vector>

class Record;

// The rows of a record list tab (people, companies, notes): one record per
// row, named through the record role, its cell content given by the tab.
// The display role is the cell's title.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using ContentOf = std::function<CellCategoyTitleDetail::Content(const Record *)>;

    explicit RecordListModel(ContentOf contentOf, QObject *parent = nullptr);

    // One model reset.
    void setRecords(std::vector<Record *> records);
    const std::vector<Record *> &records() const { return m_records; }
    // None for a row out of range.
    Record *recordAt(int row) const;
    // -1 when not listed.
    int rowOf(const Record *record) const;
    CellCategoyTitleDetail::Content contentAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ContentOf m_contentOf;
    std::vector<Record *> m_records;
};
