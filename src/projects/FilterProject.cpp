/*
 * Runs each opening of the filter popover. showPopover makes an editor for the stored values and a
 * view for the controls, and the later steps tie the two together: actions() sends each control's
 * change to the editor, setInitialDataPopUpsButton fills the lists, setStartData shows the loaded
 * values. The lists must be filled before the load selects in them. Callbacks that may arrive with
 * no opening behind them test the editor or the view first.
 */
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

FilterProject::FilterProject(QWidget *parent) : PeriodFilterButton(parent) {}

FilterProject::~FilterProject() = default;

void FilterProject::showPopover()
{
    m_editor = std::make_unique<ProjectFilterEditor>();
    // changeDataFilterProjects is looked up at each change, so a handler set after the popover
    // opened is still called.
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
    // The pick list's own popover is closed while its control is still reachable. The editor is
    // kept until the next showPopover replaces it.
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
    // The array dies when this method returns, so each lambda takes its own copies of the button
    // pointer and of the enumerator.
    for (const auto &[box, which] : popUps)
        box->setActionSelectedIndex([this, box = box, which = which](int index) {
            // The chosen title may have another width, so the layout is asked to read the button's
            // size hint again.
            box->updateGeometry();
            if (m_editor)
                m_editor->changePopUp(which, index);
        });
    wirePeriod();
    c->popUpContact->setDelegatePopUp(this);
}

void FilterProject::setInitialDataPopUpsButton()
{
    m_editor->fillItems();
    FilterProjectController *c = m_controller;
    // The order must follow the PopUp enumerators, because the loop's value is also the index into
    // this array.
    QMPopUpButton *boxes[] = {c->popUpButtonCategory, c->popUpButtonStatus, c->popUpButtonPriority};
    for (int p = ProjectFilterEditor::Category; p <= ProjectFilterEditor::Priority; ++p)
        fillPopUp(boxes[p], m_editor->items(ProjectFilterEditor::PopUp(p)));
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
    // The title is built from the editor's state, so it has to come after load().
    popUpContactTitle();
}

void FilterProject::setDataPeriod()
{
    if (!m_editor)
        return;
    showPeriod(m_editor->shown().from, m_editor->shown().to);
}

void FilterProject::periodFromChanged(const QDateTime &date)
{
    if (m_editor)
        m_editor->changeFrom(date);
}

void FilterProject::periodToChanged(const QDateTime &date)
{
    if (m_editor)
        m_editor->changeTo(date);
}

void FilterProject::clearStoredPeriod()
{
    if (!m_editor)
        return;
    // The editor is cleared first; setDataPeriod then shows what it holds, so fields and stored
    // filter agree.
    m_editor->clearPeriod();
    setDataPeriod();
}

void FilterProject::toPopUpMouseDown(QMPopUp *popUp)
{
    if (!m_editor)
        return;
    QList<QVariant> records;
    // Ids travel as strings inside QVariant; toPopUpSelected turns them back with toString().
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
    // The editor takes the choice before the title is refreshed, since popUpContactTitle counts
    // the editor's chosen ids.
    m_editor->pickListDone(ids, popUp->selectedAll());
    popUpContactTitle();
}

void FilterProject::popUpContactTitle()
{
    if (!m_controller || !m_editor)
        return;
    const ProjectFilterEditor::Shown &shown = m_editor->shown();
    titlePickList(m_controller->popUpContact,
                  TaskFilterEditor::pickListTitle(shown.selectedAll, int(shown.chosen.size())),
                  FilterProjectController::kContactMaxWidth);
}
