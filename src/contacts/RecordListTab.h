#pragma once

#include "shell/lists/ListTab.h"
#include "uikit/views/CellCategoyTitleDetail.h"

#include <vector>

class Record;
class RecordListCell;
class RecordListModel;

// The list tabs of plain record rows (people and groups, companies, notes):
// one cell per record, its title and detail given by the subclass with the
// records themselves.
class RecordListTab : public ListTab
{
    Q_OBJECT
public:
    explicit RecordListTab(QWidget *parent = nullptr);
    ~RecordListTab() override;

    RecordListModel *model() const { return m_model; }
    using ListTab::topView;

protected:
    // The listed records, in row order.
    virtual std::vector<Record *> fetchRecords() = 0;
    virtual CellCategoyTitleDetail::Content contentOf(const Record *record) const = 0;

    Record *listedRecord(int row) const override;
    int rowOfListed(const Record *record) const override;
    void loadRows() override;
    void clearRows() override;

private:
    RecordListModel *m_model = nullptr;
    RecordListCell *m_cell = nullptr;
};
