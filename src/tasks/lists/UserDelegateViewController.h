#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Delegated: open tasks under their delegate, those without one last.
class UserDelegateViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    using TabTaskViewController::TabTaskViewController;
    int type() const override { return 5; }
    bool hasTopBar() const override { return false; }
    void reloadData() override;
};
