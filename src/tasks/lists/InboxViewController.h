#pragma once

#include "tasks/lists/TabTaskViewController.h"

// Inbox: the open ToDos without a start date and not "Someday", in their own
// order, which the user changes by dragging rows; always ends in a separator.
class InboxViewController : public TabTaskViewController
{
    Q_OBJECT
public:
    explicit InboxViewController(QWidget *parent = nullptr);
    int type() const override { return 0; }
    void reloadData() override;
    // The dropped rows move before the target row's task (the whole Inbox is
    // renumbered, hidden tasks keep their places); the moved block is selected.
    void dropRows(const QList<int> &dragged, int targetRow);
};
