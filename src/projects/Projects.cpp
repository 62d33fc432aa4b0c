#include "projects/Projects.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "projects/ProjectDetailViewController.h"
#include "projects/ProjectsViewController.h"
#include "shell/main_window/PanelFactories.h"
#include "projects/WindowNewProjects.h"

void Projects::install()
{
    ProjectsViewController::install();
    // Every opener's pushed panel of a project.
    PanelFactories::projectPanel = [](EntityProject *project) -> DetailPanel * {
        return project ? new ProjectDetailViewController(project, 1) : nullptr;
    };
    WindowNewProjects::install();
}
