#include "shell/main_window/PanelFactories.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/TabsViewController.h"

DetailPanel *PanelFactories::showPanel(DetailPanelStack *stack, EntityTask *task, EntityProject *project,
                                       ShellController *asking, QObject *delegate)
{
    if (!stack || (!task && !project))
        return nullptr;
    const std::vector<DetailPanel *> panels = stack->detailViewControllersArray();
    for (size_t i = 0; i < panels.size(); ++i) {
        DetailPanel *p = panels[i];
        if (task ? p->shownTask() != task : p->shownProject() != project)
            continue;
        if (i + 1 != panels.size())
            stack->showDetail(p, asking);
        return nullptr;
    }
    DetailPanel *panel = nullptr;
    if (task && taskPanel)
        panel = taskPanel(task);
    else if (!task && projectPanel)
        panel = projectPanel(project);
    if (!panel)
        return nullptr;
    if (task)
        panel->delegate = delegate ? delegate : asking; // the opener hears when the panel goes
    stack->showDetail(panel, asking);
    return panel;
}

QWidget *PanelFactories::openNewTaskWindow(QPointer<QWidget> &kept, const NewTaskPresets &presets)
{
    if (kept && kept->isVisible()) {
        kept->raise();
        kept->activateWindow();
        return kept;
    }
    if (!newTaskWindow)
        return nullptr;
    QWidget *window = newTaskWindow(presets);
    if (!window)
        return nullptr;
    // The hidden window it replaces is released.
    if (kept)
        kept->deleteLater();
    kept = window;
    MainWindowController::registerRecordWindow(window);
    window->show();
    // In front of the window that asked for it, and the one typed into.
    window->raise();
    window->activateWindow();
    return window;
}
