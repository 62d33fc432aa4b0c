#pragma once

#include "platform/UpwardSlot.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class DetailPanel;
class DetailPanelStack;
class EntityCategory;
class EntityCompany;
class EntityContacts;
class EntityProject;
class EntityTask;
class ShellController;

// What a new-task window starts with.
struct NewTaskPresets {
    int typeTask = 0; // the list type of the opener (0 Inbox ... 7 Done, 9 a panel's table)
    EntityCategory *category = nullptr;
    EntityProject *project = nullptr;
    EntityContacts *contact = nullptr;
    EntityCompany *company = nullptr;
    QDateTime start;
    QDateTime due;
    std::optional<int> type; // 0 ToDo (all day), 1 Appointment, 2 Email/Call; unset: the window's own
};

// The panels and windows the screens open, made by the subsystems that own
// them (the task editor, the projects). Each is set once by the app's wiring;
// an unset one opens nothing.
class PanelFactories
{
public:
    // A new task panel for the task.
    static inline UpwardSlot<DetailPanel *(EntityTask *task)> taskPanel{"PanelFactories::taskPanel"};
    // A new project panel with a back button for the project.
    static inline UpwardSlot<DetailPanel *(EntityProject *project)> projectPanel{
        "PanelFactories::projectPanel"};
    // A new, not yet shown new-task window with the presets.
    static inline UpwardSlot<QWidget *(const NewTaskPresets &presets)> newTaskWindow{
        "PanelFactories::newTaskWindow"};
    // A new contact or company panel with a back button for the record.
    static inline UpwardSlot<DetailPanel *(EntityContacts *contact)> contactPanel{
        "PanelFactories::contactPanel"};
    static inline UpwardSlot<DetailPanel *(EntityCompany *company)> companyPanel{
        "PanelFactories::companyPanel"};

    static void reset()
    {
        taskPanel = nullptr;
        projectPanel = nullptr;
        newTaskWindow = nullptr;
        contactPanel = nullptr;
        companyPanel = nullptr;
    }

    // Opens the record's panel in the stack for `asking`: nothing when the
    // record's first panel is on top, that panel again when it lies lower,
    // else a new one (given `delegate`, or else `asking`, as its delegate for
    // a task). Returns the new panel, or none.
    static DetailPanel *showPanel(DetailPanelStack *stack, EntityTask *task, EntityProject *project,
                                  ShellController *asking, QObject *delegate = nullptr);

    // The opener's new-task window: a visible one is raised as it is (the
    // presets are not applied again); otherwise a new one replaces `kept`
    // and is shown. Returns the window shown, or none.
    static QWidget *openNewTaskWindow(QPointer<QWidget> &kept, const NewTaskPresets &presets);
};
