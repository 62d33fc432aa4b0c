/*
 * Describes a project: texts, status and priority, ordering numbers, dates, and links to tasks, a
 * category and contacts. Plain values go straight to Record's slot calls, but status and priority
 * pass through the conversions in TaskValues.h on the way in and out. The setters act on one slot
 * at a time, so relations between values are left to the caller.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"
#include "store/TaskValues.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityCategory;
class EntityContacts;
class EntityTask;

// One project.
class EntityProject : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Project;
    struct Attr {
        // Slots run from title at 0 to expirationDate at 9. EntityTask numbers its own attributes
        // differently, so a slot number from one class must not be used on the other.
        enum : int {
            title,
            details,
            status,
            priority,
            stage,
            rowIndex,
            creationDate,
            startDate,
            dueDate,
            expirationDate,
        };
    };
    struct Rel {
        enum : int {
            task,
            category,
            delegateToUser,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    QString details() const { return text(Attr::details); }
    void setDetails(const QString &v) { setText(Attr::details, v); }
    // The store holds a number and callers see the enum. Read and write through this pair, because
    // setStatus saves storedNumber(v), not the enum's raw value.
    TaskStatus status() const { return taskStatusFromNumber(integer(Attr::status)); }
    void setStatus(TaskStatus v) { setInteger(Attr::status, storedNumber(v)); }
    // Uses the same scheme as status, with the priority conversions.
    TaskPriority priority() const { return taskPriorityFromNumber(integer(Attr::priority)); }
    void setPriority(TaskPriority v) { setInteger(Attr::priority, storedNumber(v)); }
    int stage() const { return int(integer(Attr::stage)); }
    void setStage(int v) { setInteger(Attr::stage, v); }
    int rowIndex() const { return int(integer(Attr::rowIndex)); }
    void setRowIndex(int v) { setInteger(Attr::rowIndex, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    QDateTime startDate() const { return date(Attr::startDate); }
    // The date setters do not compare dates with one another, so a start after the due date is
    // stored as given.
    void setStartDate(const QDateTime &v) { setDate(Attr::startDate, v); }
    QDateTime dueDate() const { return date(Attr::dueDate); }
    void setDueDate(const QDateTime &v) { setDate(Attr::dueDate, v); }
    QDateTime expirationDate() const { return date(Attr::expirationDate); }
    void setExpirationDate(const QDateTime &v) { setDate(Attr::expirationDate, v); }
    RecordSet<EntityTask> task() const { return RecordSet<EntityTask>(toMany(Rel::task)); }
    void addTaskObject(EntityTask *v);
    void removeTaskObject(EntityTask *v);
    EntityCategory *category() const;
    void setCategory(EntityCategory *v);
    // A set, unlike EntityTask::delegateToUser, which is a single contact; code handling both must
    // not assume one delegate.
    RecordSet<EntityContacts> delegateToUser() const
    {
        return RecordSet<EntityContacts>(toMany(Rel::delegateToUser));
    }
    void addDelegateToUserObject(EntityContacts *v);
    void removeDelegateToUserObject(EntityContacts *v);
};
