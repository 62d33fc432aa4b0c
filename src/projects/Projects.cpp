/*
 * Installs the projects list and the new-project window, each through the static install() of its
 * own class.
 */
#include "projects/Projects.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "projects/ProjectsViewController.h"
#include "projects/WindowNewProjects.h"

void Projects::install()
{
    ProjectsViewController::install();
    WindowNewProjects::install();
}
