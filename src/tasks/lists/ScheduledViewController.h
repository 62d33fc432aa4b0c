#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Scheduled: open tasks starting (or due) after today.
class ScheduledViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    using TabTaskViewController::TabTaskViewController;
    int type() const override { return 2; }
    int groupedType() const override { return 1; }
    void reloadData() override;
    NewTaskPresets newTaskPresets() const override;
};
