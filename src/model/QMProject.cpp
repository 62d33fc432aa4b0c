/*
 * Moves a project's values between an editable copy and its record, and merges the two when both
 * have changed. setProject() binds a record and fills only what the copy lacks, setProjectValues()
 * overwrites the whole copy, and save() writes the copy back, creating the record if needed.
 * takeRecordChanges() compares the copy, the values it last took and the record as it is now, so
 * edits survive a change made elsewhere. The sorted lists are built from the copy's sets, so they
 * show unsaved edits too.
 */
#include "model/QMProject.h"

#include "model/Functional.h"
#include "model/OptionalTaskValue.h"
#include "model/QMDate.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <algorithm>

namespace
{
// Turns typed pointers into the base pointers setToMany() takes. An absent list becomes an empty
// one, so save() writes absent and empty sets alike.
template <class T> std::vector<Record *> asRecords(const std::optional<std::vector<T *>> &list)
{
    return list ? std::vector<Record *>(list->begin(), list->end()) : std::vector<Record *>();
}

} // namespace

QMProject::QMProject() = default;

QMProject::QMProject(EntityProject *project)
{
    setProject(project);
}

void QMProject::setProject(EntityProject *project)
{
    m_project = project;
    // Unbinding leaves the values and the new-project flag as they were.
    if (!project)
        return;
    m_isNew = false;
    // Only absence counts: an empty title stays empty.
    if (m_title.isNull())
        m_title = project->title();
    if (!m_dueDate.isValid())
        m_dueDate = project->dueDate();
    if (!m_startDate.isValid())
        m_startDate = project->startDate();
    // The test is for presence, not value: a stage of 0 held by the copy is kept.
    if (!m_stage)
        m_stage = project->optionalInteger(EntityProject::Attr::stage);
    if (!m_status)
        m_status = OptionalTaskValue::read<TaskStatus>(project, EntityProject::Attr::status);
    if (m_details.isNull())
        m_details = project->details();
    if (!m_priority)
        m_priority = OptionalTaskValue::read<TaskPriority>(project, EntityProject::Attr::priority);
    // A null category counts as absent, so a copy whose category was cleared takes the record's
    // again on binding.
    if (!m_category)
        m_category = project->category();
    if (!m_delegateToUser)
        m_delegateToUser = project->delegateToUser().toVector();
    if (!m_expirationDate.isValid())
        m_expirationDate = project->expirationDate();
    if (!m_rowIndex)
        m_rowIndex = project->optionalInteger(EntityProject::Attr::rowIndex);
    if (!m_task)
        m_task = project->task().toVector();
    if (!m_creationDate.isValid())
        m_creationDate = project->creationDate();
}

QMProject &QMProject::save()
{
    // Cleared first, so the flag tells whether this very call created the record, and stays false
    // when no store is open.
    m_isNew = false;
    if (!m_project) {
        ObjectStore *store = DBWorker::store();
        if (!store) // no store open: nothing to write into
            return *this;
        auto *record = store->create<EntityProject>();
        setProject(record);
        // The creation date is stamped once, here; the field writes below leave it out.
        record->setCreationDate(QMDate::date());
        // Has to follow setProject(), which clears the flag.
        m_isNew = true;
    }
    EntityProject *r = m_project;
    r->setTitle(m_title);
    r->setDueDate(m_dueDate);
    r->setStartDate(m_startDate);
    r->setOptionalInteger(EntityProject::Attr::stage, m_stage);
    r->setOptionalInteger(EntityProject::Attr::status, OptionalTaskValue::stored(m_status));
    r->setDetails(m_details);
    r->setOptionalInteger(EntityProject::Attr::priority, OptionalTaskValue::stored(m_priority));
    r->setCategory(m_category);
    // Replacing the sets: tasks and contacts taken out of the copy leave the project.
    r->setToMany(EntityProject::Rel::task, asRecords(m_task));
    r->setToMany(EntityProject::Rel::delegateToUser, asRecords(m_delegateToUser));
    r->setExpirationDate(m_expirationDate);
    r->setOptionalInteger(EntityProject::Attr::rowIndex, m_rowIndex);
    return *this;
}

void QMProject::setProjectValues()
{
    const EntityProject *p = m_project;
    if (!p) {
        // Assigning a fresh object would reset the flag along with the fields, so it is carried
        // across.
        const bool wasNew = m_isNew;
        *this = QMProject();
        m_isNew = wasNew;
        return;
    }
    m_title = p->title();
    m_dueDate = p->dueDate();
    m_startDate = p->startDate();
    m_stage = p->optionalInteger(EntityProject::Attr::stage);
    m_status = OptionalTaskValue::read<TaskStatus>(p, EntityProject::Attr::status);
    m_details = p->details();
    m_priority = OptionalTaskValue::read<TaskPriority>(p, EntityProject::Attr::priority);
    m_category = p->category();
    m_delegateToUser = p->delegateToUser().toVector();
    m_expirationDate = p->expirationDate();
    m_rowIndex = p->optionalInteger(EntityProject::Attr::rowIndex);
    m_task = p->task().toVector();
    m_creationDate = p->creationDate();
}

namespace
{
// The record's set now, less what the editor took out and with what it
// added since `base`.
template <class T>
std::optional<std::vector<T *>> mergedSet(const std::optional<std::vector<T *>> &copy,
                                          const std::optional<std::vector<T *>> &base,
                                          const std::optional<std::vector<T *>> &now)
{
    // The comparison also covers presence and order. An untouched copy takes the record's set
    // whole, even when that is absent.
    if (copy == base)
        return now;
    const std::vector<T *> mine = copy.value_or(std::vector<T *>());
    const std::vector<T *> was = base.value_or(std::vector<T *>());
    std::vector<T *> out;
    const auto has = [](const std::vector<T *> &list, T *item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    // With base {A, B}, copy {A, C} and record {A, B, D}, this loop keeps A, drops B as taken out
    // by the editor, and keeps D as linked elsewhere. The next loop adds C, giving {A, D, C}.
    for (T *item : now.value_or(std::vector<T *>()))
        if (!has(was, item) || has(mine, item))
            out.push_back(item);
    // An item known to `base` but gone from the record is not put back, and one added on both
    // sides appears once.
    for (T *item : mine)
        if (!has(was, item) && !has(out, item))
            out.push_back(item);
    return out;
}

// With base 3 and record 5, a copy holding 3 becomes 5, while a copy holding 4 stays 4.
template <class T> void takeIfSame(T &mine, const T &base, const T &now)
{
    if (mine == base)
        mine = now;
}
} // namespace

void QMProject::takeRecordChanges(QMProject &base)
{
    if (!m_project)
        return;
    // A scratch copy holds the record's present values, so every field is compared against the
    // same reading.
    QMProject now;
    now.m_project = m_project;
    now.setProjectValues();
    takeIfSame(m_title, base.m_title, now.m_title);
    takeIfSame(m_details, base.m_details, now.m_details);
    takeIfSame(m_status, base.m_status, now.m_status);
    takeIfSame(m_priority, base.m_priority, now.m_priority);
    takeIfSame(m_stage, base.m_stage, now.m_stage);
    takeIfSame(m_rowIndex, base.m_rowIndex, now.m_rowIndex);
    takeIfSame(m_startDate, base.m_startDate, now.m_startDate);
    takeIfSame(m_dueDate, base.m_dueDate, now.m_dueDate);
    takeIfSame(m_expirationDate, base.m_expirationDate, now.m_expirationDate);
    takeIfSame(m_creationDate, base.m_creationDate, now.m_creationDate);
    takeIfSame(m_category, base.m_category, now.m_category);
    m_delegateToUser = mergedSet(m_delegateToUser, base.m_delegateToUser, now.m_delegateToUser);
    m_task = mergedSet(m_task, base.m_task, now.m_task);
    // Comes last, since every comparison above needs the old base.
    base = now;
}

std::vector<EntityTask *> QMProject::sortedTasks() const
{
    std::vector<EntityTask *> open, done;
    if (m_task)
        for (EntityTask *t : *m_task)
            (t->status() == TaskStatus::Done ? done : open).push_back(t);

    // The sort is stable and equal moments compare as false both ways, so such tasks keep the
    // order they have in m_task.
    std::stable_sort(done.begin(), done.end(), [](const EntityTask *a, const EntityTask *b) {
        const auto x = a->dateMSecs(EntityTask::Attr::expirationDate);
        const auto y = b->dateMSecs(EntityTask::Attr::expirationDate);
        if (!x || !y)
            return !x && y; // never done moment first
        return *x < *y;
    });

    // Due date latest first (none last), then title; then the list order of
    // due dates, which keeps that order among equals.
    std::stable_sort(open.begin(), open.end(), [](const EntityTask *a, const EntityTask *b) {
        const auto x = a->dateMSecs(EntityTask::Attr::dueDate);
        const auto y = b->dateMSecs(EntityTask::Attr::dueDate);
        if (x.has_value() != y.has_value())
            return x.has_value();
        if (x && *x != *y)
            return *x > *y;
        return a->title() < b->title();
    });
    open = DBWorker::dueDateWithSomedayArrayComparator(std::move(open));
    open.insert(open.end(), done.begin(), done.end());
    return open;
}

std::vector<EntityContacts *> QMProject::sortedContacts() const
{
    std::vector<EntityContacts *> contacts = m_delegateToUser.value_or(std::vector<EntityContacts *>());
    // QString's `<` goes by character code, so case matters: "adam" comes after "Zoe".
    std::stable_sort(contacts.begin(), contacts.end(), [](const EntityContacts *a, const EntityContacts *b) {
        if (a->firstName() != b->firstName())
            return a->firstName() < b->firstName();
        return a->lastName() < b->lastName();
    });
    return contacts;
}
