#pragma once

#include "platform/UpwardSlot.h"
#include "store/TaskValues.h"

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
class EntityNote;
class EntityProject;
class EntityTask;
class Record;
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
    std::optional<TaskType> type; // a ToDo is all day; unset: the window's own
};

// The panels and windows the screens open, made by the subsystems that own
// them (the task editor, the projects, the people, the companies, the
// notes), which lie above the shell: each maker is set once by the app's
// wiring, and showPanel opens nothing for a kind without one.
class PanelFactories
{
public:
    // A new task panel for the task.
    static inline UpwardSlot<DetailPanel *(EntityTask *task)> taskPanel{"PanelFactories::taskPanel"};
    // A new, not yet shown new-task window with the presets.
    static inline UpwardSlot<QWidget *(const NewTaskPresets &presets)> newTaskWindow{
        "PanelFactories::newTaskWindow"};
    // A new panel for a project, contact, company or note, pushed with a
    // back button by every opener of one.
    static inline UpwardSlot<DetailPanel *(EntityProject *project)> projectPanel{"PanelFactories::projectPanel"};
    static inline UpwardSlot<DetailPanel *(EntityContacts *contact)> contactPanel{"PanelFactories::contactPanel"};
    static inline UpwardSlot<DetailPanel *(EntityCompany *company)> companyPanel{"PanelFactories::companyPanel"};
    static inline UpwardSlot<DetailPanel *(EntityNote *note)> notePanel{"PanelFactories::notePanel"};

    static void reset()
    {
        taskPanel = nullptr;
        projectPanel = nullptr;
        newTaskWindow = nullptr;
        contactPanel = nullptr;
        companyPanel = nullptr;
        notePanel = nullptr;
    }

    // Whether a panel can be made for the record (its kind has a maker).
    static bool canMakePanel(const Record *record);
    // The panel in the stack showing the record, or none.
    static DetailPanel *panelShowing(const DetailPanelStack *stack, const Record *record);
    // Opens the record's panel (a task, project, contact, company or note)
    // in the stack for `asking`: nothing when the record's first panel is on
    // top, that panel again when it lies lower, else a new one from its
    // kind's maker (given `delegate`, or else `asking`, as its delegate for a
    // task). Returns the new panel, or none.
    static DetailPanel *showPanel(DetailPanelStack *stack, Record *record, ShellController *asking,
                                  QObject *delegate = nullptr);

    // The opener's new-task window: a visible one is raised as it is (the
    // presets are not applied again); otherwise a new one replaces `kept`
    // and is shown. Returns the window shown, or none.
    static QWidget *openNewTaskWindow(QPointer<QWidget> &kept, const NewTaskPresets &presets);
};
