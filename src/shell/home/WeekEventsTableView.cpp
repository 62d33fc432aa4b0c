#include "shell/home/WeekEventsTableView.h"

#include "model/QMDate.h"
#include "platform/Alert.h"
#include "shell/home/HeaderCell.h"
#include "shell/home/WeekEventsCell.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

WeekEventsTableView::WeekEventsTableView(QWidget *parent) : HomeTableView(parent)
{
    setObjectName(QStringLiteral("weekEventsTableView"));
}

int WeekEventsTableView::heightOfRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? HomeRows::weekRowHeight(data()[size_t(row)]) : 0;
}

int WeekEventsTableView::cellInset(int) const
{
    return 20;
}

QWidget *WeekEventsTableView::makeCell(int row)
{
    const Row &entry = data()[size_t(row)];
    if (HomeRows::isRecord(entry)) {
        auto *cell = new WeekEventsCell;
        cell->setEvent(entry, QMDate::date());
        return cell;
    }
    QString text;
    if (const auto *day = std::get_if<QDateTime>(&entry))
        text = HomeRows::weekHeaderText(*day, QMDate::date());
    else if (const auto *t = std::get_if<QString>(&entry))
        text = *t;
    else
        return new QWidget;
    auto *cell = new HeaderCell;
    cell->labelTitle()->setText(text);
    cell->labelTitle()->setFont(QMFont::SFUIDisplayMedium12());
    cell->labelTitle()->setTextColor(QMColor::standartTextGrayColor());
    return cell;
}

void WeekEventsTableView::tableViewDoubleAction()
{
    const int row = selectedRow();
    if (row < 0 || row >= numberOfRows())
        return;
    const Row &entry = data()[size_t(row)];
    if (HomeRows::task(entry)) {
        HomeTableView::tableViewDoubleAction();
        return;
    }
    EntityProject *project = HomeRows::project(entry);
    if (!project)
        return;
    if (selectedRowIndexes().size() > 1) {
        Alert::run(QMAlert::alertSelectOneProject());
        return;
    }
    showPanelFor(nullptr, project);
}

bool WeekEventsTableView::collectsForDeletion(const Row &row) const
{
    return HomeRows::project(row) || HomeTableView::collectsForDeletion(row);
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
