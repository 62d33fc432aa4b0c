/*
 * Fills the static hooks of the delete flow and the home tables with small lambdas. They capture
 * nothing and look up the main window and the shared selection on each call, so install() may run
 * before a main window exists. Running it again only assigns the same hooks anew.
 */
#include "shell/app/TaskTableWiring.h"

#include "shell/app/AppDelegate.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/MainWindowController.h"
#include "store/EntityTask.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"

#include <QPointer>

void TaskTableWiring::install()
{
    TaskDeleteFlow::closePanels = [](const std::vector<EntityTask *> &tasks) {
        AppDelegate *app = AppDelegate::shared();
        // Without an application delegate or a main window there is no panel stack, and the call
        // does nothing.
        if (MainWindowController *main = app ? app->mainWindow() : nullptr)
            main->removeAllDetailFromTasks(tasks);
    };
    TaskDeleteFlow::calendarTitle = [](const QString &calendarID) {
        // The other hook is read at call time, so the order of assignment does not matter.
        return HomeTableHooks::calendarTitle ? HomeTableHooks::calendarTitle(calendarID) : QString();
    };
    HomeTableHooks::addSelectedTask = [](EntityTask *task) {
        SelectedTaskController::sharedCenter().addTask(task);
    };
    HomeTableHooks::removeSelectedTask = [](EntityTask *task) {
        SelectedTaskController::sharedCenter().removeTask(task);
    };
    HomeTableHooks::taskMenu = [](EntityTask *task, QWidget *cell, const QPoint &globalPos,
                                  HomeTableHooks::DidEditTask didEdit) {
        // didEdit is captured by copy, so it stays usable after this lambda has returned.
        auto *menu = new TaskContextMenu(task, cell ? cell->window() : nullptr);
        QObject::connect(menu, &TaskContextMenu::didEditTask, menu,
                         [didEdit](EntityTask *edited, double delay) {
                             if (didEdit)
                                 didEdit(edited, delay);
                         });
        menu->popupAt(globalPos);
    };
}
