#pragma once

#include "shell/home/HomeTableView.h"

class OverdueCheckBox;
class OverdueTableView;

// What the overdue table tells its owner (the home dashboard).
class OverdueTableDelegate
{
public:
    virtual ~OverdueTableDelegate() = default;
    // Re-query this table's data and re-lay out the page.
    virtual void taskTableReloadMe(OverdueTableView *) {}
    // The user clicked in this table.
    virtual void tableOverdueDidSelected() {}
};

// The dashboard's second column: the open tasks due before today, each with
// a check box that marks it done, or one grey "No events" row.
class OverdueTableView : public HomeTableView
{
    Q_OBJECT
public:
    explicit OverdueTableView(QWidget *parent = nullptr);

    void setDelegateTable(OverdueTableDelegate *delegate) { m_delegate = delegate; }
    OverdueTableDelegate *delegateTable() const { return m_delegate; }

    int heightOfRow(int row) const override;
    // The check box of a row was clicked: the task is saved Done (or Open
    // again) and the table re-queried 1 s later.
    void clickCheckBox(OverdueCheckBox *checkBox);
    void didEditTask(EntityTask *task, double delaySeconds) override;

protected:
    QWidget *makeCell(int row) override;
    int cellInset(int row) const override;
    void tellDidSelect() override;
    void tellReload() override;

private:
    OverdueTableDelegate *m_delegate = nullptr;
};
