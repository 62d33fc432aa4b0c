#pragma once

#include "store/TaskValues.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityCategory;
class EntityContacts;
class EntityProject;
class EntityTask;

// The editable copy of one project record, or of a project not stored yet.
// ProjectManager validates it and save() writes it back.
class QMProject
{
public:
    QMProject();
    // A copy bound to the record with every field taken from it.
    explicit QMProject(EntityProject *project);

    // Binds the copy and fills its absent fields from the record; with none
    // it only drops the binding.
    void setProject(EntityProject *project);
    EntityProject *project() const { return m_project; }
    bool isNewProject() const { return m_isNew; }
    // The same record and values.
    bool operator==(const QMProject &other) const = default;

    // Writes the fields into the bound record, creating it when there is
    // none. Does not save the store.
    QMProject &save();
    // Reloads every mirrored field from the record (all absent without one).
    void setProjectValues();
    void rollback() { setProjectValues(); }
    // Brings the copy up to its record while an editor holds it: a field the
    // copy still holds as `base` does (the record's values when the copy
    // last took them) takes the record's value now, a changed one stays. Of
    // the task and contact sets, what the editor added or took out since
    // `base` is applied to the record's sets as they are now, so a task or
    // contact linked elsewhere meanwhile stays. `base` then holds the
    // record's values.
    void takeRecordChanges(QMProject &base);

    // Open tasks by due date, then done tasks by the moment they were done.
    std::vector<EntityTask *> sortedTasks() const;
    // Contacts by first name, then last name.
    std::vector<EntityContacts *> sortedContacts() const;

    // --- fields
    QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    QString details() const { return m_details; }
    void setDetails(const QString &v) { m_details = v; }
    std::optional<TaskStatus> status() const { return m_status; }
    void setStatus(std::optional<TaskStatus> v) { m_status = v; }
    std::optional<TaskPriority> priority() const { return m_priority; }
    void setPriority(std::optional<TaskPriority> v) { m_priority = v; }
    std::optional<qint64> stage() const { return m_stage; }
    void setStage(std::optional<qint64> v) { m_stage = v; }
    std::optional<qint64> rowIndex() const { return m_rowIndex; }
    void setRowIndex(std::optional<qint64> v) { m_rowIndex = v; }
    QDateTime startDate() const { return m_startDate; }
    void setStartDate(const QDateTime &v) { m_startDate = v; }
    QDateTime dueDate() const { return m_dueDate; }
    void setDueDate(const QDateTime &v) { m_dueDate = v; }
    QDateTime expirationDate() const { return m_expirationDate; }
    void setExpirationDate(const QDateTime &v) { m_expirationDate = v; }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &v) { m_creationDate = v; }
    EntityCategory *category() const { return m_category; }
    void setCategory(EntityCategory *v) { m_category = v; }
    // The project's contacts and tasks; none (nullopt) differs from empty.
    std::optional<std::vector<EntityContacts *>> delegateToUser() const { return m_delegateToUser; }
    void setDelegateToUser(std::optional<std::vector<EntityContacts *>> v)
    {
        m_delegateToUser = std::move(v);
    }
    std::optional<std::vector<EntityTask *>> task() const { return m_task; }
    void setTask(std::optional<std::vector<EntityTask *>> v) { m_task = std::move(v); }

private:
    EntityProject *m_project = nullptr;
    bool m_isNew = false;

    QString m_title, m_details;
    std::optional<TaskStatus> m_status;
    std::optional<TaskPriority> m_priority;
    std::optional<qint64> m_stage, m_rowIndex;
    QDateTime m_startDate, m_dueDate, m_expirationDate, m_creationDate;
    EntityCategory *m_category = nullptr;
    std::optional<std::vector<EntityContacts *>> m_delegateToUser;
    std::optional<std::vector<EntityTask *>> m_task;
};
