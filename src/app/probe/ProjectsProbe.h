#pragma once

#include <QJsonValue>
#include <QString>

class MainWindowController;

// The probe's view of the projects screens and the editors' controls:
//   choose:@NAME=ITEM      choose the item titled ITEM in the visible pop-up button NAME
//   date:@NAME=YYYY-MM-DD  pick the day in the visible date field NAME ("Done" in its popover)
//   project:TITLE          push the project's panel (type 1) on the detail stack
//   row:TITLE, dblclick:TITLE, filter:KEY=VALUE on the shown projects list (KEY: Title,
//                          Category, Status, Priority, Delegate, From, To, Period=clear, close)
namespace ProjectsProbe
{
// Whether the step is one of these (row:, dblclick: and filter: only while
// the projects list is shown).
bool handles(MainWindowController *main, const QString &verb);
// Runs it; false when it could not.
bool step(MainWindowController *main, const QString &verb, const QString &arg);
// State "newProject": the visible new-project window (rows, the copy, Save).
QJsonValue newProjectState();
// State "projects": the shown projects list (rows, filter bar, stored filter).
QJsonValue projectsState(MainWindowController *main);
// State "projectPanel": the project panel on top of the stack, else the
// projects list's embedded one.
QJsonValue projectPanelState(MainWindowController *main);
} // namespace ProjectsProbe
