/*
 * Builds the whole view in its constructor and holds no filter logic. Rows are added and stacked
 * first, then each gets its label and control, and the height is set last from the number of rows.
 * The control pointers are public so that the filter button can fill and wire them.
 */
#include "projects/FilterProjectController.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "platform/Localization.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

FilterProjectController::FilterProjectController(QWidget *parent) : FilterRowsView(kPopUpMaxWidth, parent)
{
    setObjectName(QStringLiteral("filterProjectController"));
    // The light look whatever the desktop's.
    QPalette light = palette();
    // Child widgets inherit these roles unless they set their own, so one palette on the parent
    // serves the rows too.
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, QMColor::standartTextColor());
    light.setColor(QPalette::WindowText, QMColor::standartTextColor());
    setPalette(light);

    // The rows are numbered from top to bottom.
    rowTitle = addRow(1, "Title");
    rowCategory = addRow(2, "Category");
    rowStatus = addRow(3, "Status");
    rowPriority = addRow(4, "Priority");
    rowPeriod = addRow(5, "Period");
    rowContacts = addRow(6, "Delegate");
    rowContacts->setObjectName(QStringLiteral("rowContacts"));
    stackRows();

    titleField(rowTitle, QMLocalized("Type project title"), QMColor::standartTextColor());

    labelCategory = rowLabel("Category");
    labelStatus = rowLabel("Status");
    labelPriority = rowLabel("Priority");
    labelPeriod = rowLabel("Period");
    labelDelegate = rowLabel("Delegate");

    popUpButtonCategory = popUpButton("popUpButtonCategory");
    popUpButtonStatus = popUpButton("popUpButtonStatus");
    popUpButtonPriority = popUpButton("popUpButtonPriority");
    addLabelAndView(rowCategory, labelCategory, popUpButtonCategory);
    addLabelAndView(rowStatus, labelStatus, popUpButtonStatus);
    addLabelAndView(rowPriority, labelPriority, popUpButtonPriority);

    periodRow(rowPeriod, labelPeriod, QMColor::standartTextColor());

    popUpContact = new PopUpContact;
    popUpContact->setObjectName(QStringLiteral("popUpContacts"));
    addLabelAndPickList(rowContacts, labelDelegate, popUpContact, kContactMaxWidth);
    // Six rows of 45 give 270. The filter button reads height() right after construction to size
    // the popover, so the height must be settled here.
    setFixedHeight(kRowHeight * int(rows().size()));
}
