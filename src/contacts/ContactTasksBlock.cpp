/*
 * Puts a contact's tasks in display order and hands them to the base block. The constructor
 * registers loadTasks() as the reload callback, and setContact() gives the same record to this
 * class and to the base. loadTasks() reads that record, orders its tasks through sortedTasks() and
 * keeps the result in m_arrayTasks, the list it then shows.
 */
#include "contacts/ContactTasksBlock.h"

#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <algorithm>
#include <limits>

ContactTasksBlock::ContactTasksBlock(ShellController *owner, QWidget *parent) : TasksBlock(owner, false, parent)
{
    setReload([this] { loadTasks(); });
}

ContactTasksBlock::~ContactTasksBlock() = default;

void ContactTasksBlock::setContact(EntityContacts *contact)
{
    m_contact = contact;
    setRecord(contact);
}

std::vector<EntityTask *> ContactTasksBlock::sortedTasks(std::vector<EntityTask *> tasks)
{
    // The largest qint64 stands for a missing date. Ascending order therefore puts undated done
    // tasks last by itself, while the descending order of open tasks would put them first and
    // needs its own test.
    constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    struct Keyed {
        EntityTask *task;
        qint64 date; // due date (open) or done time (done); kNone without
        QString title;
    };
    std::vector<Keyed> open, done;
    for (EntityTask *t : tasks) {
        if (!t || t->isDeleted())
            continue;
        const bool isDone = t->status() == TaskStatus::Done;
        const auto date = t->dateMSecs(isDone ? EntityTask::Attr::expirationDate : EntityTask::Attr::dueDate);
        (isDone ? done : open).push_back({t, date.value_or(kNone), isDone ? QString() : t->title()});
    }
    // Due date latest first (undated last), then title.
    std::stable_sort(open.begin(), open.end(), [](const Keyed &a, const Keyed &b) {
        // Exactly one of the two is undated here, and a goes first only if that one is b. Two
        // undated tasks have equal dates and fall through to the title.
        if ((a.date == kNone) != (b.date == kNone))
            return b.date == kNone;
        if (a.date != b.date)
            return a.date > b.date;
        return a.title < b.title;
    });
    // Done time earliest first, undated last.
    std::stable_sort(done.begin(), done.end(),
                     [](const Keyed &a, const Keyed &b) { return a.date < b.date; });
    std::vector<EntityTask *> openTasks;
    openTasks.reserve(open.size());
    for (const Keyed &k : open)
        openTasks.push_back(k.task);
    // Then by due date earliest first, keeping the order of equals.
    std::vector<EntityTask *> out = DBWorker::dueDateWithSomedayArrayComparator(std::move(openTasks));
    for (const Keyed &k : done)
        out.push_back(k.task);
    return out;
}

void ContactTasksBlock::loadTasks()
{
    std::vector<EntityTask *> tasks;
    // Without a live contact the vector stays empty and is still passed on, which replaces the
    // earlier list.
    if (m_contact && !m_contact->isDeleted())
        tasks = m_contact->task().toVector();
    m_arrayTasks = sortedTasks(std::move(tasks));
    showTasks(m_arrayTasks, true);
}
