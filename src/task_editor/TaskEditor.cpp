#include "task_editor/TaskEditor.h"

#include "task_editor/TaskDetailViewController.h"
#include "task_editor/WindowNewTask.h"

void TaskEditor::install()
{
    WindowNewTask::install();
    TaskDetailViewController::install();
}
