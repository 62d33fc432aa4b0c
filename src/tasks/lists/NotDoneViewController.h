/*
 * Declares the list of open tasks, with the numbers that key its stored filter (6) and grouping
 * (3).
 */
#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Not Done: every open task.
class NotDoneViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    using TabTaskViewController::TabTaskViewController;
    int type() const override { return 6; }
    int groupedType() const override { return 3; }
    void reloadData() override;
};
