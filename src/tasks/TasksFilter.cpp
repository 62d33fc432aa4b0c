#include "tasks/TasksFilter.h"

#include "tasks/TaskFilterController.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace
{
QStringList identifiersOf(const QList<QVariant> &records)
{
    QStringList ids;
    for (const QVariant &r : records)
        ids << r.toString();
    return ids;
}

QList<QVariant> recordsOf(const QStringList &identifiers)
{
    QList<QVariant> records;
    for (const QString &id : identifiers)
        records << QVariant(id);
    return records;
}
} // namespace

TasksFilter::TasksFilter(QWidget *parent) : PeriodFilterButton(parent) {}

TasksFilter::~TasksFilter() = default;

void TasksFilter::showPopover()
{
    m_editor = std::make_unique<TaskFilterEditor>(m_tasksType);
    m_editor->reloadBlock = [this](const QVariantMap &record) {
        if (reloadBlock)
            reloadBlock(record);
    };
    Popover *popover = newPopover(QStringLiteral("taskFilterPopover"));
    m_controller = new TaskFilterController;
    popover->setContentWidget(m_controller);
    popover->setContentSize(QSize(TaskFilterController::kWidth, m_controller->height()));
    actions();
    setInitialDataPopUpButtons();
    rowsReload();
    popover->showRelativeToRect(rect(), this, PopoverEdge::Below);
}

void TasksFilter::popoverWillClose()
{
    if (m_controller) {
        m_controller->popUpContacts->closePopover();
        m_controller->popUpCompany->closePopover();
    }
    m_controller = nullptr;
}

void TasksFilter::actions()
{
    TaskFilterController *c = m_controller;
    connect(c->textFieldTitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_editor)
            m_editor->changeTitle(text);
    });
    const std::pair<QMPopUpButton *, TaskFilterEditor::PopUp> popUps[] = {
        {c->popUpButtonType, TaskFilterEditor::Type},
        {c->popUpButtonCategory, TaskFilterEditor::Category},
        {c->popUpButtonStatus, TaskFilterEditor::Status},
        {c->popUpButtonPriority, TaskFilterEditor::Priority},
        {c->popUpButtonLocation, TaskFilterEditor::Location},
        {c->popUpButtonProject, TaskFilterEditor::Project},
    };
    for (const auto &[box, which] : popUps) {
        box->setActionSelectedIndex([this, box = box, which = which](int index) {
            box->updateGeometry();
            if (m_editor)
                m_editor->changePopUp(which, index);
        });
    }
    wirePeriod();
    c->popUpContacts->setDelegatePopUp(this);
    c->popUpCompany->setDelegatePopUp(this);
}

void TasksFilter::setInitialDataPopUpButtons()
{
    m_editor->fillItems();
    TaskFilterController *c = m_controller;
    QMPopUpButton *boxes[] = {c->popUpButtonType,     c->popUpButtonCategory, c->popUpButtonStatus,
                              c->popUpButtonPriority, c->popUpButtonLocation, c->popUpButtonProject};
    for (int p = TaskFilterEditor::Type; p <= TaskFilterEditor::Project; ++p)
        fillPopUp(boxes[p], m_editor->items(TaskFilterEditor::PopUp(p)));
}

void TasksFilter::rowsReload()
{
    setStartData();
    m_controller->enabledRows.clear();
    const QStringList present = m_editor->enabledRowKeys();
    for (const QString &key : TaskFilterEditor::rowKeys()) {
        RowItemView *row = m_controller->rowFromTag(key);
        if (row && present.contains(key)) {
            m_controller->enabledRows.append(row);
            if (row->heightConstraint())
                row->heightConstraint()->setConstant(TaskFilterController::kRowHeight);
        }
    }
}

void TasksFilter::setStartData()
{
    const TaskFilterEditor::Shown shown = m_editor->load();
    TaskFilterController *c = m_controller;
    c->textFieldTitle->setText(shown.title);
    QMPopUpButton *boxes[] = {c->popUpButtonType,     c->popUpButtonCategory, c->popUpButtonStatus,
                              c->popUpButtonPriority, c->popUpButtonLocation, c->popUpButtonProject};
    for (int p = TaskFilterEditor::Type; p <= TaskFilterEditor::Project; ++p) {
        boxes[p]->setSelectIndex(shown.popUps[p]);
        boxes[p]->updateGeometry();
    }
    c->popUpContacts->setSelectedAll(shown.selectedAll[TaskFilterEditor::Delegate]);
    c->popUpCompany->setSelectedAll(shown.selectedAll[TaskFilterEditor::Company]);
    retitle(c->popUpContacts, TaskFilterEditor::Delegate);
    retitle(c->popUpCompany, TaskFilterEditor::Company);
    setDataPeriod();
}

void TasksFilter::setDataPeriod()
{
    if (!m_editor)
        return;
    showPeriod(m_editor->shown().from, m_editor->shown().to);
}

void TasksFilter::periodFromChanged(const QDateTime &date)
{
    if (m_editor)
        m_editor->changeFrom(date);
}

void TasksFilter::periodToChanged(const QDateTime &date)
{
    if (m_editor)
        m_editor->changeTo(date);
}

void TasksFilter::clearStoredPeriod()
{
    if (!m_editor)
        return;
    m_editor->clearPeriod();
    setDataPeriod();
}

void TasksFilter::toPopUpMouseDown(QMPopUp *popUp)
{
    if (!m_controller || !m_editor)
        return;
    const auto list =
        popUp == m_controller->popUpContacts ? TaskFilterEditor::Delegate : TaskFilterEditor::Company;
    popUp->setSelectedItems(recordsOf(m_editor->shown().chosen[list]));
}

void TasksFilter::toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
{
    if (!m_controller || !m_editor)
        return;
    popUp->closePopover();
    const auto list =
        popUp == m_controller->popUpContacts ? TaskFilterEditor::Delegate : TaskFilterEditor::Company;
    m_editor->pickListDone(list, identifiersOf(selected), popUp->selectedAll());
    retitle(popUp, list);
}

void TasksFilter::retitle(QMPopUp *popUp, TaskFilterEditor::PickList list)
{
    const TaskFilterEditor::Shown &shown = m_editor->shown();
    titlePickList(popUp, TaskFilterEditor::pickListTitle(shown.selectedAll[list], int(shown.chosen[list].size())),
                  TaskFilterController::kPopUpMaxWidth);
}
