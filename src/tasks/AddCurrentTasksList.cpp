#include "tasks/AddCurrentTasksList.h"

#include "calendar_sync/CalendarEvent.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <QCollator>
#include <algorithm>
#include <optional>
#include <thread>

namespace
{
bool startsWithLetter(const QString &title)
{
    return !title.isEmpty() && title.at(0).isLetter();
}

QString groupKey(const QString &title)
{
    return startsWithLetter(title) ? QString(title.at(0)).toUpper() : QStringLiteral("#");
}

// An absent date is always within; `before` is exclusive.
bool within(const QDateTime &d, const QDateTime &from, const QDateTime &before)
{
    return !d.isValid() || ((!from.isValid() || d >= from) && (!before.isValid() || d < before));
}

QDateTime nextDayStart(const QDateTime &d)
{
    return QDateTime::fromMSecsSinceEpoch(DayBounds::dayOf(d).next);
}

// The project's date window: the start of S's day up to the end of D's day,
// whole local days.
bool insideProjectWindow(const EntityTask *t, const EntityProject *p)
{
    const QDateTime s = p->startDate(), d = p->dueDate();
    const QDateTime start = t->startDate(), due = t->dueDate();
    if (s.isValid() && d.isValid()) {
        const QDateTime from = DayBounds::startOfDay(s), before = nextDayStart(d);
        return within(start, from, before) && within(due, from, before);
    }
    if (d.isValid()) {
        const QDateTime before = nextDayStart(d);
        return within(due, {}, before) && within(start, {}, before);
    }
    if (s.isValid())
        return within(start, DayBounds::startOfDay(s), {}) && within(due, DayBounds::endOfDay(s), {});
    return true;
}

// Read-only means an explicit "no": a task without the flag stays writable.
bool readOnly(const EntityTask *t)
{
    return t->isReadOnly();
}
} // namespace

void AddCurrentTasksList::setObject(Record *object)
{
    m_object = object;
    m_tasks.clear();
    if (auto *p = dynamic_cast<EntityProject *>(object)) {
        for (EntityTask *t : p->task())
            m_tasks.insert(t);
    } else if (auto *c = dynamic_cast<EntityContacts *>(object)) {
        for (EntityTask *t : c->task())
            m_tasks.insert(t);
    }
}

std::vector<EntityTask *> AddCurrentTasksList::offeredTasks(Record *object)
{
    std::vector<EntityTask *> tasks;
    if (auto *project = dynamic_cast<EntityProject *>(object)) {
        const auto offered = [project](const Record *r) {
            const auto *t = static_cast<const EntityTask *>(r);
            if (t->status() == TaskStatusDone || t->title().isEmpty())
                return false;
            const Record *own = t->toOne(EntityTask::Rel::project);
            return (!own || own == project) && insideProjectWindow(t, project);
        };
        for (Record *r : DBWorker::getAllObjectsOFEntity(QStringLiteral("EntityTask"), {}, {offered}))
            tasks.push_back(static_cast<EntityTask *>(r));
    } else {
        tasks = DBWorker::allTasks();
    }
    if (CalendarEvent::hasAccesToCalendar())
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(), readOnly), tasks.end());
    return tasks;
}

std::vector<EntityTask *> AddCurrentTasksList::sortTasks(const std::vector<EntityTask *> &tasks)
{
    // One collation key per title, computed once (long lists in a few
    // threads, each with its own collator, on copies of the titles); the
    // sort moves plain indexes, never the keys.
    const size_t n = tasks.size();
    std::vector<QString> titles(n);
    std::vector<char> letter(n);
    for (size_t i = 0; i < n; ++i) {
        titles[i] = tasks[i]->title().isEmpty() ? QStringLiteral(" ") : tasks[i]->title();
        letter[i] = startsWithLetter(titles[i]);
    }
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    const auto makeKeys = [&titles, &keys](size_t from, size_t to) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (size_t i = from; i < to; ++i)
            keys[i].emplace(collator.sortKey(titles[i]));
    };
    const size_t threads = n < 4000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> workers;
    const size_t chunk = (n + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(makeKeys, std::min(n, t * chunk), std::min(n, (t + 1) * chunk));
    makeKeys(0, std::min(n, chunk));
    for (std::thread &w : workers)
        w.join();
    std::vector<quint32> order(tasks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        if (letter[a] != letter[b])
            return letter[a] > letter[b];
        return keys[a]->compare(*keys[b]) < 0;
    });
    std::vector<EntityTask *> sorted;
    sorted.reserve(order.size());
    for (quint32 i : order)
        sorted.push_back(tasks[i]);
    return sorted;
}

QList<AddCurrentTasksList::Entry> AddCurrentTasksList::groupSorted(const std::vector<EntityTask *> &sorted)
{
    QList<Entry> out;
    out.reserve(qsizetype(sorted.size() + sorted.size() / 8 + 1));
    QString last;
    for (EntityTask *t : sorted) {
        const QString key = groupKey(t->title());
        if (out.isEmpty() || key != last)
            out.append({key, nullptr});
        last = key;
        out.append({QString(), t});
    }
    return out;
}

QList<AddCurrentTasksList::Entry> AddCurrentTasksList::groupTasks(const std::vector<EntityTask *> &tasks)
{
    return groupSorted(sortTasks(tasks));
}

void AddCurrentTasksList::getAllData()
{
    m_sorted = sortTasks(offeredTasks(m_object));
    m_tasksArray = groupSorted(m_sorted);
    m_data = m_tasksArray;
}

void AddCurrentTasksList::toggle(int row)
{
    if (row < 0 || row >= m_data.size() || !m_data[row].task)
        return;
    EntityTask *task = m_data[row].task;
    const bool choose = !m_tasks.contains(task);
    const QString calendarID = task->calendarID();
    const bool linked = !task->isNull(EntityTask::Attr::calendarID);
    for (const Entry &e : m_data) {
        if (!e.task || e.task == task || !linked || e.task->isNull(EntityTask::Attr::calendarID) ||
            e.task->calendarID() != calendarID)
            continue;
        if (choose)
            m_tasks.insert(e.task);
        else
            m_tasks.remove(e.task);
    }
    if (choose)
        m_tasks.insert(task);
    else
        m_tasks.remove(task);
}

void AddCurrentTasksList::search(const QString &text)
{
    if (text.isEmpty()) {
        m_data = m_tasksArray;
        return;
    }
    // The full list is sorted already: filtering keeps its order, so the
    // matches only need their headers again.
    std::vector<EntityTask *> found;
    for (EntityTask *t : m_sorted)
        if (t->title().contains(text, Qt::CaseInsensitive))
            found.push_back(t);
    m_data = groupSorted(found);
}

bool AddCurrentTasksList::done()
{
    auto *project = dynamic_cast<EntityProject *>(m_object);
    auto *contact = project ? nullptr : dynamic_cast<EntityContacts *>(m_object);
    if (!project && !contact)
        return false;
    std::vector<EntityTask *> current;
    if (project)
        for (EntityTask *t : project->task())
            current.push_back(t);
    else
        for (EntityTask *t : contact->task())
            current.push_back(t);
    for (EntityTask *t : current)
        if (!m_tasks.contains(t)) {
            if (project)
                t->setProject(nullptr);
            else
                t->setDelegateToUser(nullptr);
        }
    for (EntityTask *t : m_tasks) {
        if (t->isDeleted())
            continue;
        if (project)
            t->setProject(project);
        else
            t->setDelegateToUser(contact);
    }
    return DBWorker::saveContext().ok();
}
