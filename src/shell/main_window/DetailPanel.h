#pragma once

#include "shell/main_window/ShellController.h"

#include <QPointer>

class EntityProject;
class EntityTask;
class TabsViewController;

// Base of the record panels that slide in over the list area.
class DetailPanel : public ShellController
{
    Q_OBJECT
public:
    using ShellController::ShellController;

    Kind kind() const override { return Kind::OtherPanel; }
    // The record a task or project panel shows (for closing the panels of
    // deleted records).
    virtual EntityTask *shownTask() const { return nullptr; }
    virtual EntityProject *shownProject() const { return nullptr; }

    // The list that opened a task panel; told when the panel goes.
    QPointer<TabsViewController> delegate;
};
