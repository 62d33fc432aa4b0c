#include "projects/FilterProject.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "tasks/TaskFilterEditor.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/style/ImageAdditions.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

FilterProject::FilterProject(QWidget *parent) : FilterButton(parent) {}

FilterProject::~FilterProject() = default;

void FilterProject::showPopover()
{
    m_editor = std::make_unique<ProjectFilterEditor>();
    m_editor->changeDataFilterProjects = [this](const QVariantMap &filter) {
        if (changeDataFilterProjects)
            changeDataFilterProjects(filter);
    };
    Popover *popover = newPopover(QStringLiteral("projectFilterPopover"));
    m_controller = new FilterProjectController;
    popover->setContentWidget(m_controller);
    popover->setContentSize(QSize(FilterProjectController::kWidth, m_controller->height()));
    actions();
    setInitialDataPopUpsButton();
    setStartData();
    popover->showRelativeToRect(rect(), this, PopoverEdge::Below);
}

void FilterProject::popoverWillClose()
{
    if (m_controller)
        m_controller->popUpContact->closePopover();
    m_controller = nullptr;
}

void FilterProject::actions()
{
    FilterProjectController *c = m_controller;
    connect(c->textFieldTitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_editor)
            m_editor->changeTitle(text);
    });
    const std::pair<QMPopUpButton *, ProjectFilterEditor::PopUp> popUps[] = {
        {c->popUpButtonCategory, ProjectFilterEditor::Category},
        {c->popUpButtonStatus, ProjectFilterEditor::Status},
        {c->popUpButtonPriority, ProjectFilterEditor::Priority},
    };
    for (const auto &[box, which] : popUps)
        box->setActionSelectedIndex([this, box = box, which = which](int index) {
            box->updateGeometry();
            if (m_editor)
                m_editor->changePopUp(which, index);
        });
    c->datePickerFrom->setDelegatePicker(this);
    c->datePickerTo->setDelegatePicker(this);
    connect(c->datePickerFrom, &DatePicker::dateValueEdited, this, &FilterProject::setDateFrom);
    connect(c->datePickerTo, &DatePicker::dateValueEdited, this, &FilterProject::setDateTo);
    connect(c->buttonClearPeriod, &QToolButton::clicked, this, [this] {
        if (!m_editor)
            return;
        m_editor->clearPeriod();
        setDataPeriod();
    });
    c->popUpContact->setDelegatePopUp(this);
}

void FilterProject::setInitialDataPopUpsButton()
{
    m_editor->fillItems();
    FilterProjectController *c = m_controller;
    QMPopUpButton *boxes[] = {c->popUpButtonCategory, c->popUpButtonStatus, c->popUpButtonPriority};
    for (int p = ProjectFilterEditor::Category; p <= ProjectFilterEditor::Priority; ++p) {
        QMPopUpButton *box = boxes[p];
        const QList<TaskFilterItem> &items = m_editor->items(ProjectFilterEditor::PopUp(p));
        QStringList titles;
        for (const TaskFilterItem &item : items)
            titles << item.title;
        box->setItems(titles);
        const QList<QAction *> actions = box->buttonMenu()->actions();
        for (int i = 0; i < items.size() && i < actions.size(); ++i)
            if (items[i].dot)
                actions[i]->setIcon(QIcon(ImageAdditions::drawImageCircle(QSizeF(10, 10), *items[i].dot)));
        box->updateGeometry();
    }
}

void FilterProject::setStartData()
{
    const ProjectFilterEditor::Shown shown = m_editor->load();
    FilterProjectController *c = m_controller;
    c->textFieldTitle->setText(shown.title);
    QMPopUpButton *boxes[] = {c->popUpButtonCategory, c->popUpButtonStatus, c->popUpButtonPriority};
    for (int p = ProjectFilterEditor::Category; p <= ProjectFilterEditor::Priority; ++p) {
        boxes[p]->setSelectIndex(shown.popUps[p]);
        boxes[p]->updateGeometry();
    }
    c->popUpContact->setSelectedAll(shown.selectedAll);
    setDataPeriod();
    popUpContactTitle();
}

void FilterProject::setDataPeriod()
{
    if (!m_controller || !m_editor)
        return;
    const ProjectFilterEditor::Shown &shown = m_editor->shown();
    DatePicker *from = m_controller->datePickerFrom;
    DatePicker *to = m_controller->datePickerTo;
    // Loading shows the dates without storing them.
    m_allowSetDate = false;
    from->setMinDate({});
    from->setMaxDate({});
    to->setMinDate({});
    to->setMaxDate({});
    from->setDateValue(shown.from);
    to->setDateValue(shown.to);
    to->setMinDate(from->dateValue());
    from->setMaxDate(to->dateValue());
    m_allowSetDate = true;
}

void FilterProject::setDateFrom(const QDateTime &date)
{
    if (!m_allowSetDate || !m_editor || !m_controller)
        return;
    m_controller->datePickerTo->setMinDate(date);
    m_editor->changeFrom(date);
}

void FilterProject::setDateTo(const QDateTime &date)
{
    if (!m_allowSetDate || !m_editor || !m_controller)
        return;
    m_controller->datePickerFrom->setMaxDate(date);
    m_editor->changeTo(date);
}

void FilterProject::datePickerClickButtonDone(DatePicker *field, const QDateTime &, const QDateTime &newDate, int)
{
    QDateTime date = newDate;
    if (field->minDate().isValid() && date < field->minDate())
        date = field->minDate();
    if (field->maxDate().isValid() && date > field->maxDate())
        date = field->maxDate();
    field->setDateValue(date);
    field->hiddenDatePickerPopover();
    if (m_controller && field == m_controller->datePickerFrom)
        setDateFrom(date);
    else
        setDateTo(date);
}

void FilterProject::datePickerClickButtonClose(DatePicker *field)
{
    field->hiddenDatePickerPopover();
}

void FilterProject::toPopUpMouseDown(QMPopUp *popUp)
{
    if (!m_editor)
        return;
    QList<QVariant> records;
    for (const QString &id : m_editor->shown().chosen)
        records << QVariant(id);
    popUp->setSelectedItems(records);
}

void FilterProject::toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected)
{
    if (!m_editor)
        return;
    popUp->closePopover();
    QStringList ids;
    for (const QVariant &r : selected)
        ids << r.toString();
    m_editor->pickListDone(ids, popUp->selectedAll());
    popUpContactTitle();
}

void FilterProject::popUpContactTitle()
{
    if (!m_controller || !m_editor)
        return;
    const ProjectFilterEditor::Shown &shown = m_editor->shown();
    PopUpContact *popUp = m_controller->popUpContact;
    popUp->setTitle(TaskFilterEditor::pickListTitle(shown.selectedAll, int(shown.chosen.size())));
    popUp->setMinimumWidth(0);
    popUp->setMaximumWidth(QWIDGETSIZE_MAX);
    popUp->sizeToFitMax(FilterProjectController::kContactMaxWidth);
    popUp->setFixedWidth(popUp->width());
    popUp->update();
}
