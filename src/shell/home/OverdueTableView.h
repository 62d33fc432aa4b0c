#pragma once

#include "shell/home/HomeBlockTableView.h"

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
class OverdueTableView : public HomeBlockTableView
{
    Q_OBJECT
public:
    explicit OverdueTableView(QWidget *parent = nullptr);

    void setDelegateTable(OverdueTableDelegate *delegate) { m_delegate = delegate; }
    OverdueTableDelegate *delegateTable() const { return m_delegate; }

    // The cell of a task row as drawn at the table's width.
    HomeCellLayout::OverdueCell cellOfRow(int row) const;
    // After the menu's change the row's check box shows the new status at
    // once; the table re-queries after the delay.
    void didEditTask(EntityTask *task, double delaySeconds) override;

protected:
    void tellDidSelect() override;
    void tellReload() override;

private:
    OverdueTableDelegate *m_delegate = nullptr;
};
