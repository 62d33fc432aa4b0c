#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"
#include "store/TaskValues.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityCategory;
class EntityCompany;
class EntityContacts;
class EntityLocation;
class EntityProject;
class EntityTags;
struct UserNotification;

// One task.
class EntityTask : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Task;
    struct Attr {
        enum : int {
            title,
            details,
            type,
            status,
            priority,
            startDate,
            dueDate,
            dueSomeDay,
            alert,
            secondAlert,
            repeat,
            repeatInfoUser,
            endRepeat,
            expirationDate,
            creationDate,
            lastModificationDate,
            position,
            rowIndex,
            remindID,
            calendarID,
            typeCalendarID,
            calendarTitle,
            colorCalendarR,
            colorCalendarG,
            colorCalendarB,
            colorCalendarA,
            allowsContentModifications,
            wasCreatedOffCalendar,
            eventFile,
        };
    };
    struct Rel {
        enum : int {
            category,
            project,
            delegateToUser,
            company,
            location,
            tags,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    QString details() const { return text(Attr::details); }
    void setDetails(const QString &v) { setText(Attr::details, v); }
    TaskType type() const { return taskTypeFromNumber(integer(Attr::type)); }
    void setType(TaskType v) { setInteger(Attr::type, storedNumber(v)); }
    TaskStatus status() const { return taskStatusFromNumber(integer(Attr::status)); }
    void setStatus(TaskStatus v) { setInteger(Attr::status, storedNumber(v)); }
    TaskPriority priority() const { return taskPriorityFromNumber(integer(Attr::priority)); }
    void setPriority(TaskPriority v) { setInteger(Attr::priority, storedNumber(v)); }
    QDateTime startDate() const { return date(Attr::startDate); }
    void setStartDate(const QDateTime &v) { setDate(Attr::startDate, v); }
    QDateTime dueDate() const { return date(Attr::dueDate); }
    void setDueDate(const QDateTime &v) { setDate(Attr::dueDate, v); }
    bool dueSomeDay() const { return boolean(Attr::dueSomeDay); }
    void setDueSomeDay(bool v) { setBoolean(Attr::dueSomeDay, v); }
    QDateTime alert() const { return date(Attr::alert); }
    void setAlert(const QDateTime &v) { setDate(Attr::alert, v); }
    QDateTime secondAlert() const { return date(Attr::secondAlert); }
    void setSecondAlert(const QDateTime &v) { setDate(Attr::secondAlert, v); }
    QString repeat() const { return text(Attr::repeat); }
    void setRepeat(const QString &v) { setText(Attr::repeat, v); }
    QString repeatInfoUser() const { return text(Attr::repeatInfoUser); }
    void setRepeatInfoUser(const QString &v) { setText(Attr::repeatInfoUser, v); }
    QDateTime endRepeat() const { return date(Attr::endRepeat); }
    void setEndRepeat(const QDateTime &v) { setDate(Attr::endRepeat, v); }
    QDateTime expirationDate() const { return date(Attr::expirationDate); }
    void setExpirationDate(const QDateTime &v) { setDate(Attr::expirationDate, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    QDateTime lastModificationDate() const { return date(Attr::lastModificationDate); }
    void setLastModificationDate(const QDateTime &v) { setDate(Attr::lastModificationDate, v); }
    int position() const { return int(integer(Attr::position)); }
    void setPosition(int v) { setInteger(Attr::position, v); }
    int rowIndex() const { return int(integer(Attr::rowIndex)); }
    void setRowIndex(int v) { setInteger(Attr::rowIndex, v); }
    QString remindID() const { return text(Attr::remindID); }
    void setRemindID(const QString &v) { setText(Attr::remindID, v); }
    QString calendarID() const { return text(Attr::calendarID); }
    void setCalendarID(const QString &v) { setText(Attr::calendarID, v); }
    QString typeCalendarID() const { return text(Attr::typeCalendarID); }
    void setTypeCalendarID(const QString &v) { setText(Attr::typeCalendarID, v); }
    QString calendarTitle() const { return text(Attr::calendarTitle); }
    void setCalendarTitle(const QString &v) { setText(Attr::calendarTitle, v); }
    double colorCalendarR() const { return decimal(Attr::colorCalendarR); }
    void setColorCalendarR(double v) { setDecimal(Attr::colorCalendarR, v); }
    double colorCalendarG() const { return decimal(Attr::colorCalendarG); }
    void setColorCalendarG(double v) { setDecimal(Attr::colorCalendarG, v); }
    double colorCalendarB() const { return decimal(Attr::colorCalendarB); }
    void setColorCalendarB(double v) { setDecimal(Attr::colorCalendarB, v); }
    double colorCalendarA() const { return decimal(Attr::colorCalendarA); }
    void setColorCalendarA(double v) { setDecimal(Attr::colorCalendarA, v); }
    // Read-only only when the flag is explicitly false: a task made without
    // calendar access has no flag and can be changed. Every reader asks this.
    bool isReadOnly() const
    {
        return !isNull(Attr::allowsContentModifications) && !boolean(Attr::allowsContentModifications);
    }
    bool allowsContentModifications() const { return !isReadOnly(); }
    void setAllowsContentModifications(bool v) { setBoolean(Attr::allowsContentModifications, v); }
    // The flag as stored, unset included: what a copy onto another task takes
    // (an unset flag copied as false would make that task read-only).
    std::optional<bool> allowsContentModificationsFlag() const
    {
        return optionalBoolean(Attr::allowsContentModifications);
    }
    void setAllowsContentModificationsFlag(std::optional<bool> v)
    {
        setOptionalBoolean(Attr::allowsContentModifications, v);
    }
    bool wasCreatedOffCalendar() const { return boolean(Attr::wasCreatedOffCalendar); }
    void setWasCreatedOffCalendar(bool v) { setBoolean(Attr::wasCreatedOffCalendar, v); }
    // The name of the calendar file its event was read from (or written to)
    // inside its calendar's folder: one UID may stand in several files (an
    // invitation kept in two calendars, a sync tool's conflict copy).
    // Empty where not known (a task read before it was kept).
    QString eventFile() const { return text(Attr::eventFile); }
    void setEventFile(const QString &v) { setText(Attr::eventFile, v); }
    EntityCategory *category() const;
    void setCategory(EntityCategory *v);
    EntityProject *project() const;
    void setProject(EntityProject *v);
    EntityContacts *delegateToUser() const;
    void setDelegateToUser(EntityContacts *v);
    EntityCompany *company() const;
    void setCompany(EntityCompany *v);
    EntityLocation *location() const;
    void setLocation(EntityLocation *v);
    RecordSet<EntityTags> tags() const { return RecordSet<EntityTags>(toMany(Rel::tags)); }
    void addTagsObject(EntityTags *v);
    void removeTagsObject(EntityTags *v);

    // --- local notifications of the alerts (EntityTaskNotifications.cpp)
    // One notification per alert at or after now, first alert first; not yet
    // scheduled. Build them after the save: they name the task by identifier.
    std::vector<UserNotification> newLocalNotification() const;
    // Takes this task's notifications off the default centre's schedule.
    void removeNotifications() const;
};
