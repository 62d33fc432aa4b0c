/*
 * Builds the fixed set of rows and controls for the task filter popover, with no filter logic of
 * its own. The constructor first adds all rows, then makes the labels and pop-up buttons, and
 * lastly joins each pair inside its row. The helpers that do this come from FilterRowsView, and
 * the public pointers let the owner of the popover fill and wire the controls afterwards.
 */
#include "tasks/TaskFilterController.h"

#include "platform/Localization.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/Label.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The header gives the row, label and control pointers no initial values, so each is assigned here
// before it is used. A pointer added there needs its assignment here as well.
TaskFilterController::TaskFilterController(QWidget *parent) : FilterRowsView(kPopUpMaxWidth, parent)
{
    setObjectName(QStringLiteral("taskFilterController"));
    // The names match TaskFilterEditor::rowKeys() in spelling and order, so a change in one
    // belongs in the other. The row for contacts goes under the key "Delegate", not under its
    // member's name.
    rowTitle = addRow(1, "Title");
    rowType = addRow(2, "Type");
    rowCategory = addRow(3, "Category");
    rowStatus = addRow(4, "Status");
    rowPriority = addRow(5, "Priority");
    rowPeriod = addRow(6, "Period");
    rowLocation = addRow(7, "Location");
    rowContacts = addRow(8, "Delegate");
    rowCompany = addRow(9, "Company");
    rowProject = addRow(10, "Project");
    // Runs after the last addRow(), as it reaches only rows that already exist.
    for (RowItemView *row : rows())
        row->setDrawBackraund(false);
    stackRows()->addStretch(0);

    // The title row has a text field with a placeholder and no label beside it.
    titleField(rowTitle, QMLocalized("Type Task title"), QMColor::standartTextGrayColor());

    labelType = rowLabel("Type");
    labelCategory = rowLabel("Category");
    labelStatus = rowLabel("Status");
    labelPriority = rowLabel("Priority");
    labelPeriod = rowLabel("Period");
    labelLocation = rowLabel("Location");
    labelDelegate = rowLabel("Delegate");
    labelCompany = rowLabel("Company");
    labelProject = rowLabel("Project");

    // One button for each TaskFilterEditor::PopUp value; contacts and companies use pick lists
    // instead, since several records can be chosen there.
    popUpButtonType = popUpButton("popUpButtonType");
    popUpButtonCategory = popUpButton("popUpButtonCategory");
    popUpButtonStatus = popUpButton("popUpButtonStatus");
    popUpButtonPriority = popUpButton("popUpButtonPriority");
    popUpButtonLocation = popUpButton("popUpButtonLocation");
    popUpButtonProject = popUpButton("popUpButtonProject");
    addLabelAndView(rowType, labelType, popUpButtonType);
    addLabelAndView(rowCategory, labelCategory, popUpButtonCategory);
    addLabelAndView(rowStatus, labelStatus, popUpButtonStatus);
    addLabelAndView(rowPriority, labelPriority, popUpButtonPriority);
    addLabelAndView(rowLocation, labelLocation, popUpButtonLocation);
    addLabelAndView(rowProject, labelProject, popUpButtonProject);

    periodRow(rowPeriod, labelPeriod, QMColor::standartTextGrayColor());
    buttonClearPeriod->setToolTip(QMLocalized("Clear"));

    // The pick lists: 231 wide until their title sizes them, 25 high.
    popUpContacts = new PopUpContact;
    popUpContacts->setObjectName(QStringLiteral("popUpContacts"));
    popUpCompany = new PopUpCompany;
    popUpCompany->setObjectName(QStringLiteral("popUpCompany"));
    addLabelAndPickList(rowContacts, labelDelegate, popUpContacts, kPopUpMaxWidth);
    addLabelAndPickList(rowCompany, labelCompany, popUpCompany, kPopUpMaxWidth);
    // Taken from the number of rows, so an added row makes the content taller by one kRowHeight.
    setFixedHeight(kRowHeight * int(rows().size()));
}
