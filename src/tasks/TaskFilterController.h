#pragma once

#include "uikit/rows/FilterRowsView.h"

#include <QList>

class Label;
class PopUpCompany;
class PopUpContact;
class QMPopUpButton;
class RowItemView;

// The content of the task filter popover: ten 45-point rows, one per filter
// key but "Tags" (rowFromTag finds none for it), built in code, 563 points
// wide and 450 high. It holds the controls only; the filter button fills,
// loads and wires them. A new one is made for every opening.
class TaskFilterController : public FilterRowsView
{
    Q_OBJECT
public:
    static constexpr int kPopUpMaxWidth = 231;

    explicit TaskFilterController(QWidget *parent = nullptr);

    // The rows whose key has an entry in the loaded record (set by the button).
    QList<RowItemView *> enabledRows;

    RowItemView *rowTitle, *rowType, *rowCategory, *rowStatus, *rowPriority, *rowPeriod, *rowLocation,
        *rowContacts, *rowCompany, *rowProject;
    Label *labelType, *labelCategory, *labelStatus, *labelPriority, *labelPeriod, *labelLocation, *labelDelegate,
        *labelCompany, *labelProject;
    QMPopUpButton *popUpButtonType, *popUpButtonCategory, *popUpButtonStatus, *popUpButtonPriority,
        *popUpButtonLocation, *popUpButtonProject;
    PopUpContact *popUpContacts;
    PopUpCompany *popUpCompany;
};
