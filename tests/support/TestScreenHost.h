#pragma once

#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ScreenHost.h"

#include <QWidget>

// The list area of a window without the rest of it: screens shown inside it
// open their panels in `stack`. Header only: only tests that link the shell
// include it.
class TestScreenHost : public QWidget, public ScreenHost
{
public:
    DetailPanelStack *panelStack() override { return stack; }
    void addToolBar(QWidget *) override {}
    void newTask(bool, const QVariantList &) override {}
    void removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks) override
    {
        if (stack)
            stack->removeAllDetailFromTasks(tasks);
    }

    DetailPanelStack *stack = nullptr;
};
