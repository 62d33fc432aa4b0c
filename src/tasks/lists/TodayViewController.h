#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Today: open tasks due or starting by the end of today.
class TodayViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    using TabTaskViewController::TabTaskViewController;
    int type() const override { return 1; }
    int groupedType() const override { return 0; }
    void reloadData() override;
    NewTaskPresets newTaskPresets() const override;
};
