/*
 * Extends the shared block table to rows that hold projects as well as tasks: double click and
 * deletion treat projects here and leave the rest to the base class, while selection and reload
 * notices go to the owner's delegate if one is set.
 */
#include "shell/home/WeekEventsTableView.h"

#include "platform/Alert.h"
#include "uikit/style/QMAlert.h"

WeekEventsTableView::WeekEventsTableView(QWidget *parent)
    : HomeBlockTableView(HomeRowDelegate::Table::Week, parent)
{
    setObjectName(QStringLiteral("weekEventsTableView"));
}

HomeCellLayout::WeekCell WeekEventsTableView::cellOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    return rowDelegate()->weekCell(data()[size_t(row)], cellRectOfRow(row).size());
}

void WeekEventsTableView::tableViewDoubleAction()
{
    const int row = selectedRow();
    if (row < 0 || row >= numberOfRows())
        return;
    const Row &entry = data()[size_t(row)];
    if (HomeRows::task(entry)) {
        HomeBlockTableView::tableViewDoubleAction();
        return;
    }
    EntityProject *project = HomeRows::project(entry);
    // A row that is neither task nor project, such as a day header, opens nothing.
    if (!project)
        return;
    // The kind is judged by the row selected last, so two selected rows ending on a project give
    // this alert and no panel.
    if (selectedRowIndexes().size() > 1) {
        Alert::run(QMAlert::alertSelectOneProject());
        return;
    }
    showPanelFor(nullptr, project);
}

bool WeekEventsTableView::collectsForDeletion(const Row &row) const
{
    return HomeRows::project(row) || HomeBlockTableView::collectsForDeletion(row);
}

void WeekEventsTableView::tellDidSelect()
{
    if (m_delegate)
        m_delegate->tableWeekEventsDidSelected();
}

void WeekEventsTableView::tellReload()
{
    if (m_delegate)
        m_delegate->taskTableWeekEventsReloadMe(this);
}
