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
// notes). The task panel and the new-task window are set once by the app's
// wiring; a record kind whose screens are not built has no panel maker, and
// showPanel opens nothing for it.
class PanelFactories
{
public:
    // A new task panel for the task.
    static inline UpwardSlot<DetailPanel *(EntityTask *task)> taskPanel{"PanelFactories::taskPanel"};
    // A new, not yet shown new-task window with the presets.
    static inline UpwardSlot<QWidget *(const NewTaskPresets &presets)> newTaskWindow{
        "PanelFactories::newTaskWindow"};
    // A new panel with a back button for a project, contact, company or note,
    // set by the install() of the subsystem that owns it; unset until then.
    static inline std::function<DetailPanel *(EntityProject *project)> projectPanel;
    static inline std::function<DetailPanel *(EntityContacts *contact)> contactPanel;
    static inline std::function<DetailPanel *(EntityCompany *company)> companyPanel;
    static inline std::function<DetailPanel *(EntityNote *note)> notePanel;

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
