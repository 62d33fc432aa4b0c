#include "shell/home/OverdueTableView.h"

#include "model/QMDate.h"
#include "model/QMTask.h"
#include "shell/DataConteiner.h"
#include "shell/home/HeaderCell.h"
#include "shell/home/OverdueCell.h"
#include "shell/home/OverdueCheckBox.h"
#include "shell/home/OverdueRow.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

OverdueTableView::OverdueTableView(QWidget *parent) : HomeTableView(parent)
{
    setObjectName(QStringLiteral("overdueTableView"));
}

int OverdueTableView::heightOfRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? HomeRows::overdueRowHeight(data()[size_t(row)]) : 0;
}

int OverdueTableView::cellInset(int row) const
{
    // A task's check box sits left; the "No events" text lines up with the
    // column's title.
    return HomeRows::task(data()[size_t(row)]) ? 6 : 20;
}

QWidget *OverdueTableView::makeCell(int row)
{
    const Row &entry = data()[size_t(row)];
    if (EntityTask *task = HomeRows::task(entry)) {
        auto *cell = new OverdueCell;
        cell->setEvent(task);
        OverdueCheckBox *box = cell->checkBoxStatus();
        box->setImage(DataConteiner::shared().iconOverdue());
        box->setAlternateImage(DataConteiner::shared().iconOverdueDone());
        if (HomeRows::allowsContentModifications(task)) {
            box->setChecked(task->status() == TaskStatusDone);
            box->setVisible(true);
            connect(box, &QAbstractButton::clicked, this, [this, box] { clickCheckBox(box); });
        } else {
            box->setVisible(false);
        }
        if (!task->title().isEmpty())
            cell->setTitle(task->title());
        cell->setDate(HomeRows::overdueDateParts(task, QMDate::date()));
        cell->labelTitleProject()->setText(task->project() ? task->project()->title() : QString());
        return cell;
    }
    if (const auto *text = std::get_if<QString>(&entry)) {
        auto *cell = new HeaderCell;
        cell->labelTitle()->setText(*text);
        cell->labelTitle()->setFont(QMFont::SFUIDisplayMedium12());
        cell->labelTitle()->setTextColor(QMColor::standartTextGrayColor());
        return cell;
    }
    return new QWidget;
}

void OverdueTableView::clickCheckBox(OverdueCheckBox *checkBox)
{
    // The box sits in a cell, the cell in a row of this table.
    auto *rowView = checkBox && checkBox->parentWidget()
                        ? qobject_cast<OverdueRow *>(checkBox->parentWidget()->parentWidget())
                        : nullptr;
    if (!rowView)
        return;
    const int row = rowOfView(rowView);
    EntityTask *task = row >= 0 ? HomeRows::task(data()[size_t(row)]) : nullptr;
    if (!task)
        return;
    const bool on = checkBox->isChecked();
    selectRowIndexes({row}, false);
    QMTask copy(task);
    copy.changeStatusType(on ? TaskStatusDone : TaskStatusOpen, true);
    reloadAndReselect(task, 1.0);
}

void OverdueTableView::didEditTask(EntityTask *task, double delaySeconds)
{
    const int row = rowOfRecord(task);
    if (auto *cell = qobject_cast<OverdueCell *>(cellView(row)))
        cell->checkBoxStatus()->setChecked(task->status() == TaskStatusDone);
    HomeTableView::didEditTask(task, delaySeconds);
}

void OverdueTableView::tellDidSelect()
{
    if (m_delegate)
        m_delegate->tableOverdueDidSelected();
}

void OverdueTableView::tellReload()
{
    if (m_delegate)
        m_delegate->taskTableReloadMe(this);
}
