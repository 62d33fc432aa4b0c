#pragma once

#include "shell/home/HomeBlockTableView.h"

class WeekEventsTableView;

// What the week table tells its owner (the home dashboard).
class WeekEventsTableDelegate
{
public:
    virtual ~WeekEventsTableDelegate() = default;
    // Re-query this table's data and re-lay out the page.
    virtual void taskTableWeekEventsReloadMe(WeekEventsTableView *) {}
    // The user clicked in this table.
    virtual void tableWeekEventsDidSelected() {}
};

// The dashboard's third column: the seven days from today, each day with
// items under a header row, its projects and tasks below; or one grey
// "No events" row.
class WeekEventsTableView : public HomeBlockTableView
{
    Q_OBJECT
public:
    explicit WeekEventsTableView(QWidget *parent = nullptr);

    void setDelegateTable(WeekEventsTableDelegate *delegate) { m_delegate = delegate; }
    WeekEventsTableDelegate *delegateTable() const { return m_delegate; }

    // The cell of a task or project row as drawn at the table's width.
    HomeCellLayout::WeekCell cellOfRow(int row) const;
    // A task opens its task panel, a project its project panel.
    void tableViewDoubleAction() override;
    DetailPanel *projectDetailViewController() const { return m_projectDetailViewController; }

protected:
    bool collectsForDeletion(const Row &row) const override;
    void tellDidSelect() override;
    void tellReload() override;

private:
    WeekEventsTableDelegate *m_delegate = nullptr;
};
