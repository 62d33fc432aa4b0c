/*
 * Sets the task editors up by handing over to the new-task window's own install step.
 */
#include "task_editor/TaskEditor.h"

#include "task_editor/WindowNewTask.h"

void TaskEditor::install()
{
    WindowNewTask::install();
}
