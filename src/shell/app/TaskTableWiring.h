#pragma once

// Connects the task-table component to the shell: the shared delete flow
// closes panels in the main window's stack, the home tables get the task
// context menu and the shared task selection.
class TaskTableWiring
{
public:
    static void install();
};
