#pragma once

#include "calendar_sync/CalendarEvent.h"
#include "store/TaskValues.h"
#include "task_editor/TaskRow.h"
#include "uikit/controls/PopUpContent.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class EntityCategory;
class EntityCompany;
class EntityContacts;
class EntityProject;
class QMTask;
class RepeatPickerModel;

// Which editor the pop-ups serve; they differ where the kinds are named.
enum class TaskEditorKind { NewTask, Panel };

// The pop-ups of both task editors (calendar, type, category, status,
// priority, delegate, company, project and repeat) without widgets. Each
// filler rebuilds its pop-up's content from the store and selects the copy's
// value; each change handler takes the chosen position, writes the copy
// and, where the editor says so, fills again. For the detail panel the
// fillers also give the preview texts and images and the heights of the
// field rows, as plain values the panel applies. The editor shows the
// contents after every call (see `changed`).
class TaskFieldPopups
{
public:
    // What the detail panel knows before its fillers run.
    struct PanelState {
        bool editing = false;
        bool allowsModifyEvent = true;
        bool hasAttendees = false;
        EntityContacts *organizerContact = nullptr;
        QString organizerName;
    };

    // The detail panel's preview values.
    struct Preview {
        QString calendar;
        QColor categoryColor;
        QString category;
        QString type;
        QString status;
        QString priority;
        TaskPriority priorityImage = TaskPriority::None;
        QString repeat;
        QString contactTitle; // the row's title: "Delegate to user" or "Invitation from"
        QString contact;
        // nullopt: no image; "": the no-photo icon; else the photo's name in
        // the images folder (read through PhotoReader).
        std::optional<QString> contactPhoto;
        bool contactButtonEnabled = false;
        double contactButtonAlpha = 0;
        QString company;
        std::optional<QString> companyPhoto;
        QString project;
    };

    // The repeat picker's model classifies and makes the rules; the editor
    // owns the picker and outlives these pop-ups.
    TaskFieldPopups(TaskEditorKind kind, QMTask &task, RepeatPickerModel &picker);

    TaskEditorKind kind() const { return m_kind; }
    PanelState &panelState() { return m_panel; }

    // --- fillers
    void fillCalendar();
    void fillCategory();
    void fillType();
    void fillStatus();
    void fillPriority();
    void fillDelegate();
    // The panel's Delegate pop-up is about to open: it lists every contact
    // (until then, filled, it holds the delegate alone).
    void prepareDelegate();
    // The same for the Company and Project pop-ups (companies, projects).
    void prepareCompany();
    void prepareProject();
    void fillCompany();
    void fillProject();
    void fillRepeat();
    // Every pop-up in the editor's order.
    void fillAll();
    // The chosen calendars changed: the Calendar pop-up offers the new
    // ones. The new-task window keeps the copy's calendar where it is still
    // offered, else takes the default calendar (or none when that is not
    // chosen).
    void refillCalendar();

    // --- change handlers (the chosen position)
    void changeCalendar(int index);
    void changeType(int index);
    void changeCategory(int index);
    void changeStatus(int index);
    void changePriority(int index);
    // The position is of the whole list (the panel lists it first).
    void changeDelegate(int index);
    void changeCompany(int index);
    void changeProject(int index);
    void changeRepeat(int index);
    // The change handler of the row's pop-up; nothing for a row without one.
    void change(TaskRow row, int index);

    // --- other editors' changes to a pop-up
    // The category of the copy is the default one again (the delete button).
    void resetCategory();
    // Selects the item titled like the company (the delegate rule).
    void selectCompanyTitled(const QString &title);
    void select(TaskRow row, int index);
    // Selects the value's item of the status or priority pop-up.
    void selectStatus(TaskStatus status);
    void selectPriority(TaskPriority priority);

    // --- the repeat rule
    // The copy's rule as the picker reads it: "" without a rule, the rule
    // itself when it has "RRULE:", else its RRULE part (maybe "").
    QString pickerText() const;
    // The item of the copy's rule: 0 without a rule or when the text yields
    // none, else 1..6 for the ready-made rules, 8 for a custom one.
    int classifyRepeat();
    // The picker is about to open for the custom item: loads the copy's rule
    // and sets the picker's callbacks (OK writes the rule, Cancel shows the
    // copy's item again).
    void prepareCustomRepeat();
    static constexpr int kCustomRepeatItem = 8;

    // --- contents
    const PopUpContent &content(TaskRow row) const;
    const Preview &preview() const { return m_preview; }
    // Row heights the last fills set (panel only).
    const std::map<TaskRow, double> &rowHeights() const { return m_heights; }
    // New-task window: whether the start field shows after a type change.
    bool startPickerVisible() const { return m_startPickerVisible; }
    // Done box after a status choice or fill.
    bool checkBoxDone() const { return m_checkBoxDone; }

    const std::vector<CalendarListEntry> &arrayCalendar() const { return m_arrayCalendar; }
    const std::vector<EntityCategory *> &arrayCategory() const { return m_arrayCategory; }
    const std::vector<EntityContacts *> &arrayContacts() const { return m_arrayContacts; }
    const std::vector<EntityCompany *> &arrayCompany() const { return m_arrayCompany; }
    const std::vector<EntityProject *> &arrayProject() const { return m_arrayProject; }

    // After every filler and handler: the editor shows the contents.
    std::function<void()> changed;
    // The custom repeat item was chosen with an occurrence date: the editor
    // opens the picker in its child window (after prepareCustomRepeat).
    std::function<void()> openRepeatPicker;
    // Panel: after a repeat choice, the End Repeat row is filled again.
    std::function<void()> repeatChosen;

    // The shown titles of the enumerations, localised, in item order.
    static QStringList typeTitles();
    static QStringList statusTitles();
    static QStringList priorityTitles();
    static QStringList repeatTitles(TaskEditorKind kind);
    // A text of the repeat picker's table in the user's language.
    static QString localizedPicker(const QString &key);

private:
    bool isPanel() const { return m_kind == TaskEditorKind::Panel; }
    void setHeight(TaskRow row, double height) { m_heights[row] = height; }
    void notify();
    QDateTime occurrenceDate() const;
    // Every contact, or the delegate alone.
    void fillDelegateList(bool whole);
    // Every company or project, or the copy's own alone.
    void fillCompanyList(bool whole);
    void fillProjectList(bool whole);

    TaskEditorKind m_kind;
    QMTask &m_task;
    RepeatPickerModel &m_picker;
    PanelState m_panel;
    Preview m_preview;
    std::map<TaskRow, PopUpContent> m_contents;
    std::map<TaskRow, double> m_heights;
    bool m_startPickerVisible = true;
    bool m_checkBoxDone = false;
    bool m_delegateListed = false; // the Delegate pop-up lists every contact
    bool m_companyListed = false;
    bool m_projectListed = false;

    std::vector<CalendarListEntry> m_arrayCalendar;
    std::vector<EntityCategory *> m_arrayCategory;
    std::vector<EntityContacts *> m_arrayContacts;
    std::vector<EntityCompany *> m_arrayCompany;
    std::vector<EntityProject *> m_arrayProject;
};
