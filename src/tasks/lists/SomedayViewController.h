#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Someday: open tasks marked "Someday", by title.
class SomedayViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    using TabTaskViewController::TabTaskViewController;
    int type() const override { return 3; }
    int groupedType() const override { return 2; }
    void reloadData() override;
};
