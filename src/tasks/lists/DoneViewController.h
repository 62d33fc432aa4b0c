#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Done: done tasks under their day of completion, oldest day first.
class DoneViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    using TabTaskViewController::TabTaskViewController;
    int type() const override { return 7; }
    bool hasTopBar() const override { return false; }
    void reloadData() override;
};
