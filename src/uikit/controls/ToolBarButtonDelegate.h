#pragma once

#include <QtGlobal>

class ToolBarButton;

// The screen that takes a toolbar add button's own command. The default
// does nothing, as a screen that has no use for the command.
class ToolBarButtonDelegate
{
public:
    virtual ~ToolBarButtonDelegate() = default;
    virtual void buttonAdd(ToolBarButton *button, qint64 addObjectType) { (void)button, (void)addObjectType; }
};
