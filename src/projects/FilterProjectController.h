#pragma once

#include "uikit/rows/FilterRowsView.h"

class Label;
class PopUpContact;
class QMPopUpButton;
class RowItemView;

// The content of the project filter popover: six 45-point rows (title,
// category, status, priority, period, contacts), 563 by 270, built in code
// in the light look. It holds the controls only; the filter button fills,
// loads and wires them. A new one is made for every opening.
class FilterProjectController : public FilterRowsView
{
    Q_OBJECT
public:
    static constexpr int kPopUpMaxWidth = 260;
    static constexpr int kContactMaxWidth = 231;

    explicit FilterProjectController(QWidget *parent = nullptr);

    RowItemView *rowTitle, *rowCategory, *rowStatus, *rowPriority, *rowPeriod, *rowContacts;
    Label *labelCategory, *labelStatus, *labelPriority, *labelPeriod, *labelDelegate;
    QMPopUpButton *popUpButtonCategory, *popUpButtonStatus, *popUpButtonPriority;
    PopUpContact *popUpContact;
};
