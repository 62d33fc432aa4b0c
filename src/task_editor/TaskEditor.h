#pragma once

// The task editor's part of the app's wiring: the new-task window for the
// lists, the menu, the calendar and the toolbar, and the task panel for the
// openers of task panels.
class TaskEditor
{
public:
    static void install();
};
