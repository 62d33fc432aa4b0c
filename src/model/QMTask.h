#pragma once

#include "store/TaskValues.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EntityTask;
class EntityCategory;
class EntityCompany;
class EntityContacts;
class EntityLocation;
class EntityProject;
class EntityTags;
class TaskDateField;

// The editable copy of one task record, or of a task not stored yet. Editors
// change the copy; TaskManager validates it and save() writes it back.
// Absent values: a null QString, an invalid QDateTime, an empty optional.
class QMTask
{
public:
    // The observable fields, named like their setters.
    enum class Field {
        Alert,
        AllowsContentModifications,
        CalendarID,
        CalendarTitle,
        Category,
        ColorCalendarA,
        ColorCalendarB,
        ColorCalendarG,
        ColorCalendarR,
        Company,
        CreationDate,
        DelegateToUser,
        Details,
        DueDate,
        DueSomeDay,
        EndRepeat,
        ExpirationDate,
        LastModificationDate,
        Location,
        Position,
        Priority,
        Project,
        RemindID,
        Repeat,
        RepeatInfoUser,
        SecondAlert,
        StartDate,
        Status,
        Tags,
        Title,
        Type,
        TypeCalendarID,
        WasCreatedOffCalendar
    };
    using Observer = std::function<void(Field)>;

    // Removes its observer when destroyed (or reset); outliving the copy is
    // harmless. Movable, not copyable.
    class ObserverHandle
    {
    public:
        ObserverHandle() = default;
        ObserverHandle(ObserverHandle &&other) noexcept = default;
        ObserverHandle &operator=(ObserverHandle &&other) noexcept
        {
            if (this != &other) {
                reset();
                m_entry = std::move(other.m_entry);
            }
            return *this;
        }
        ObserverHandle(const ObserverHandle &) = delete;
        ObserverHandle &operator=(const ObserverHandle &) = delete;
        ~ObserverHandle() { reset(); }
        void reset();

    private:
        friend class QMTask;
        struct Entry;
        std::weak_ptr<Entry> m_entry;
    };

    QMTask();
    // A copy bound to the record with every field taken from it.
    explicit QMTask(EntityTask *task);

    // Binds the copy and fills its empty fields from the record; with none
    // it only drops the binding (the next save creates a new record).
    void setTask(EntityTask *task);
    EntityTask *task() const { return m_task; }

    // Writes the fields into the bound record, creating it when there is
    // none. Does not save the store.
    QMTask &save();
    // Reloads every mirrored field from the record (all absent without one).
    void setTaskValues();
    void rollback() { setTaskValues(); }
    // Brings the copy up to its record while an editor holds it: each field
    // the copy still holds as `base` does (the record's values when the copy
    // last took them) takes the record's value now; a field the editor
    // changed keeps its value, so its save writes that and nothing stale.
    // `base` then holds the record's values. Notifies the fields it changes.
    void takeRecordChanges(QMTask &base);
    // Which fields differ from `base`: what an editor changed since then.
    std::vector<Field> changedFields(const QMTask &base) const;
    // Saves a status change at once through the task services.
    [[nodiscard]] bool saveStatus();

    bool isNewTask() const { return m_isNew; }
    // The same record and values (observers are no part of a task's value).
    bool operator==(const QMTask &other) const = default;
    bool isChangedTask() const;
    // Whether saving the copy would change its record: as isChangedTask, but
    // a number absent on both sides is the same (a task made without calendar
    // access has no calendar colour). Editors' Done asks this.
    bool hasEditsToSave() const;
    bool isToDo() const { return m_type.value_or(TaskType::ToDo) == TaskType::ToDo; }
    bool isAppointment() const { return m_type.value_or(TaskType::ToDo) == TaskType::Appointment; }
    bool isEmailCall() const { return m_type.value_or(TaskType::ToDo) == TaskType::EmailCall; }
    QString priorityString() const;
    QString statusString() const;
    // The "mailto:" link that sends the task to its delegate.
    QString htmlBody() const;
    bool isProgramRuleString() const;
    QString ruleForICalendar() const;

    // Offset in seconds of an alert from its reference moment (the due date
    // of an Email/Call, else the start date); 0 without alert or reference.
    static double timeIntervalAlertOfTask(const QMTask &task);
    static double timeIntervalSecondAlertOfTask(const QMTask &task);
    static double timeIntervalAlertOfTask(const EntityTask *task);
    static double timeIntervalSecondAlertOfTask(const EntityTask *task);

    // Every setter stores its value, then calls the observers at once, in
    // the order they were added, also when the value did not change. A call
    // may set fields and add or remove observers; a removed observer is not
    // called again. Copies of the task carry the values, never the observers.
    [[nodiscard]] ObserverHandle addObserver(Observer observer);

    // --- status, type and priority from the editors' pop-up texts
    void changeStatus(const QString &statusText, bool autoSaved);
    void changeStatusType(TaskStatus status, bool autoSaved);
    void changeType(const QString &typeText);
    void changePriority(const QString &priorityText);

    // --- the editors' date fields
    void datePickerMouseDown(TaskDateField *field, bool editing);
    void datePickerWillShowPopover(TaskDateField *field);
    void datePickerClickButtonDone(TaskDateField *field, const QDateTime &newDate);
    void datePickerClickButtonClose(TaskDateField *field);
    void datePickerChangeStateCheck(TaskDateField *field);

    // --- fields
    QString title() const { return m_title; }
    void setTitle(const QString &v)
    {
        m_title = v;
        notify(Field::Title);
    }
    QString details() const { return m_details; }
    void setDetails(const QString &v)
    {
        m_details = v;
        notify(Field::Details);
    }
    std::optional<TaskType> type() const { return m_type; }
    void setType(std::optional<TaskType> v)
    {
        m_type = v;
        notify(Field::Type);
    }
    std::optional<TaskStatus> status() const { return m_status; }
    void setStatus(std::optional<TaskStatus> v)
    {
        m_status = v;
        notify(Field::Status);
    }
    std::optional<TaskPriority> priority() const { return m_priority; }
    void setPriority(std::optional<TaskPriority> v)
    {
        m_priority = v;
        notify(Field::Priority);
    }
    QDateTime startDate() const { return m_startDate; }
    void setStartDate(const QDateTime &v)
    {
        m_startDate = v;
        notify(Field::StartDate);
    }
    QDateTime dueDate() const { return m_dueDate; }
    void setDueDate(const QDateTime &v)
    {
        m_dueDate = v;
        notify(Field::DueDate);
    }
    std::optional<bool> dueSomeDay() const { return m_dueSomeDay; }
    void setDueSomeDay(std::optional<bool> v)
    {
        m_dueSomeDay = v;
        notify(Field::DueSomeDay);
    }
    bool isDueSomeDay() const { return m_dueSomeDay.value_or(false); }
    QDateTime alert() const { return m_alert; }
    void setAlert(const QDateTime &v)
    {
        m_alert = v;
        notify(Field::Alert);
    }
    QDateTime secondAlert() const { return m_secondAlert; }
    void setSecondAlert(const QDateTime &v)
    {
        m_secondAlert = v;
        notify(Field::SecondAlert);
    }
    QString repeat() const { return m_repeat; }
    void setRepeat(const QString &v)
    {
        m_repeat = v;
        notify(Field::Repeat);
    }
    QDateTime endRepeat() const { return m_endRepeat; }
    void setEndRepeat(const QDateTime &v)
    {
        m_endRepeat = v;
        notify(Field::EndRepeat);
    }
    QDateTime expirationDate() const { return m_expirationDate; }
    void setExpirationDate(const QDateTime &v)
    {
        m_expirationDate = v;
        notify(Field::ExpirationDate);
    }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &v)
    {
        m_creationDate = v;
        notify(Field::CreationDate);
    }
    QDateTime lastModificationDate() const { return m_lastModificationDate; }
    void setLastModificationDate(const QDateTime &v)
    {
        m_lastModificationDate = v;
        notify(Field::LastModificationDate);
    }
    std::optional<qint64> position() const { return m_position; }
    void setPosition(std::optional<qint64> v)
    {
        m_position = v;
        notify(Field::Position);
    }
    QString remindID() const { return m_remindID; }
    void setRemindID(const QString &v)
    {
        m_remindID = v;
        notify(Field::RemindID);
    }
    QString repeatInfoUser() const { return m_repeatInfoUser; }
    void setRepeatInfoUser(const QString &v)
    {
        m_repeatInfoUser = v;
        notify(Field::RepeatInfoUser);
    }
    QString calendarID() const { return m_calendarID; }
    void setCalendarID(const QString &v)
    {
        m_calendarID = v;
        notify(Field::CalendarID);
    }
    QString typeCalendarID() const { return m_typeCalendarID; }
    void setTypeCalendarID(const QString &v)
    {
        m_typeCalendarID = v;
        notify(Field::TypeCalendarID);
    }
    QString calendarTitle() const { return m_calendarTitle; }
    void setCalendarTitle(const QString &v)
    {
        m_calendarTitle = v;
        notify(Field::CalendarTitle);
    }
    std::optional<double> colorCalendarR() const { return m_colorCalendarR; }
    void setColorCalendarR(std::optional<double> v)
    {
        m_colorCalendarR = v;
        notify(Field::ColorCalendarR);
    }
    std::optional<double> colorCalendarG() const { return m_colorCalendarG; }
    void setColorCalendarG(std::optional<double> v)
    {
        m_colorCalendarG = v;
        notify(Field::ColorCalendarG);
    }
    std::optional<double> colorCalendarB() const { return m_colorCalendarB; }
    void setColorCalendarB(std::optional<double> v)
    {
        m_colorCalendarB = v;
        notify(Field::ColorCalendarB);
    }
    std::optional<double> colorCalendarA() const { return m_colorCalendarA; }
    void setColorCalendarA(std::optional<double> v)
    {
        m_colorCalendarA = v;
        notify(Field::ColorCalendarA);
    }
    std::optional<bool> allowsContentModifications() const { return m_allowsContentModifications; }
    void setAllowsContentModifications(std::optional<bool> v)
    {
        m_allowsContentModifications = v;
        notify(Field::AllowsContentModifications);
    }
    std::optional<bool> wasCreatedOffCalendar() const { return m_wasCreatedOffCalendar; }
    void setWasCreatedOffCalendar(std::optional<bool> v)
    {
        m_wasCreatedOffCalendar = v;
        notify(Field::WasCreatedOffCalendar);
    }
    EntityCategory *category() const { return m_category; }
    void setCategory(EntityCategory *v)
    {
        m_category = v;
        notify(Field::Category);
    }
    EntityCompany *company() const { return m_company; }
    void setCompany(EntityCompany *v)
    {
        m_company = v;
        notify(Field::Company);
    }
    EntityContacts *delegateToUser() const { return m_delegateToUser; }
    void setDelegateToUser(EntityContacts *v)
    {
        m_delegateToUser = v;
        notify(Field::DelegateToUser);
    }
    EntityLocation *location() const { return m_location; }
    void setLocation(EntityLocation *v)
    {
        m_location = v;
        notify(Field::Location);
    }
    EntityProject *project() const { return m_project; }
    void setProject(EntityProject *v)
    {
        m_project = v;
        notify(Field::Project);
    }
    // The tags set; none (nullopt) differs from an empty set.
    std::optional<std::vector<EntityTags *>> tags() const { return m_tags; }
    void setTags(std::optional<std::vector<EntityTags *>> v)
    {
        m_tags = std::move(v);
        notify(Field::Tags);
    }

private:
    bool differsFromRecord(bool absentNumbersDiffer) const;
    // Calls visit(member, field) for every mirrored field.
    template <class Visit> static void forEachField(Visit &&visit);
    void notify(Field field);
    void applyStatus(bool autoSaved);

    // The observer list: a copy of a task starts without observers and an
    // assignment keeps the target's own.
    struct Observers {
        Observers() = default;
        Observers(const Observers &) {}
        Observers &operator=(const Observers &) { return *this; }
        bool operator==(const Observers &) const { return true; }
        std::vector<std::shared_ptr<ObserverHandle::Entry>> list;
    };
    // The reference moment of the alerts: the due date of an Email/Call,
    // else the start date.
    QDateTime alertReference() const { return isEmailCall() ? m_dueDate : m_startDate; }

    EntityTask *m_task = nullptr;
    bool m_isNew = false;

    QString m_title, m_details, m_repeat, m_remindID, m_repeatInfoUser, m_calendarID, m_typeCalendarID,
        m_calendarTitle;
    std::optional<TaskType> m_type;
    std::optional<TaskStatus> m_status;
    std::optional<TaskPriority> m_priority;
    QDateTime m_startDate, m_dueDate, m_alert, m_secondAlert, m_endRepeat, m_expirationDate, m_creationDate,
        m_lastModificationDate;
    std::optional<bool> m_dueSomeDay, m_allowsContentModifications, m_wasCreatedOffCalendar;
    std::optional<qint64> m_position;
    std::optional<double> m_colorCalendarR, m_colorCalendarG, m_colorCalendarB, m_colorCalendarA;
    EntityCategory *m_category = nullptr;
    EntityCompany *m_company = nullptr;
    EntityContacts *m_delegateToUser = nullptr;
    EntityLocation *m_location = nullptr;
    EntityProject *m_project = nullptr;
    std::optional<std::vector<EntityTags *>> m_tags;
    Observers m_observers;
};
