#include "tasks/AddCurrentTasksList.h"

#include "calendar_sync/CalendarEvent.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "uikit/views/LetterSections.h"

#include <QCollator>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace
{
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
            if (t->status() == TaskStatus::Done || t->title().isEmpty())
                return false;
            const Record *own = t->toOne(EntityTask::Rel::project);
            return (!own || own == project) && insideProjectWindow(t, project);
        };
        for (Record *r : DBWorker::getAllObjectsOFEntity(QStringLiteral("EntityTask"), {}, {offered}))
            tasks.push_back(static_cast<EntityTask *>(r));
    } else {
        // Every visible task, in store order: the window orders them itself.
        for (Record *r : DBWorker::getAllObjectsOFEntity(QStringLiteral("EntityTask"), {}, {}))
            tasks.push_back(static_cast<EntityTask *>(r));
    }
    if (CalendarEvent::hasAccesToCalendar())
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(), readOnly), tasks.end());
    return tasks;
}

namespace
{
// What the order reads of each task, copied on the caller's thread so that
// another thread may order them while the store changes.
struct OrderInput {
    std::vector<QString> titles; // " " for an empty title
    std::vector<char> letter;    // the title begins with a letter
    std::vector<qint64> key;     // the primary key, the last tie-break
};

OrderInput orderInput(const std::vector<EntityTask *> &tasks)
{
    OrderInput in;
    const size_t n = tasks.size();
    in.titles.resize(n);
    in.letter.resize(n);
    in.key.resize(n);
    for (size_t i = 0; i < n; ++i) {
        in.titles[i] = tasks[i]->title().isEmpty() ? QStringLiteral(" ") : tasks[i]->title();
        in.letter[i] = LetterSections::beginsWithLetter(in.titles[i]);
        in.key[i] = tasks[i]->primaryKey();
    }
    return in;
}

QCollator titleCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Letters first, then the collation order; titles that collate alike by
// their plain order, then by primary key: one order, whatever order the
// tasks came in.
template <class Collate> bool before(const OrderInput &in, quint32 a, quint32 b, const Collate &collate)
{
    if (in.letter[a] != in.letter[b])
        return in.letter[a] > in.letter[b];
    if (const int c = collate(a, b))
        return c < 0;
    if (const int c = QString::compare(in.titles[a], in.titles[b]))
        return c < 0;
    return in.key[a] < in.key[b];
}

// The whole order: one collation key per title (long lists in a few
// threads, each with its own collator); the sort moves indexes, never keys.
std::vector<quint32> wholeOrder(const OrderInput &in, size_t maxThreads = 4)
{
    const size_t n = in.titles.size();
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    const auto makeKeys = [&in, &keys](size_t from, size_t to) {
        const QCollator collator = titleCollator();
        for (size_t i = from; i < to; ++i)
            keys[i].emplace(collator.sortKey(in.titles[i]));
    };
    const size_t threads = n < 4000 ? 1
                                    : std::clamp<size_t>(std::thread::hardware_concurrency(), 1,
                                                         std::max<size_t>(1, maxThreads));
    std::vector<std::thread> workers;
    const size_t chunk = (n + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(makeKeys, std::min(n, t * chunk), std::min(n, (t + 1) * chunk));
    makeKeys(0, std::min(n, chunk));
    for (std::thread &w : workers)
        w.join();
    std::vector<quint32> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = quint32(i);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return before(in, a, b, [&](quint32 x, quint32 y) { return keys[x]->compare(*keys[y]); });
    });
    return order;
}

// The first `count` of that order: the titles compared directly, no keys.
std::vector<quint32> firstOfOrder(const OrderInput &in, size_t count)
{
    const size_t n = in.titles.size();
    count = std::min(count, n);
    std::vector<quint32> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = quint32(i);
    const QCollator collator = titleCollator();
    std::partial_sort(order.begin(), order.begin() + long(count), order.end(), [&](quint32 a, quint32 b) {
        return before(in, a, b,
                      [&](quint32 x, quint32 y) { return collator.compare(in.titles[x], in.titles[y]); });
    });
    order.resize(count);
    return order;
}

std::vector<EntityTask *> tasksInOrder(const std::vector<EntityTask *> &tasks,
                                       const std::vector<quint32> &order)
{
    std::vector<EntityTask *> out;
    out.reserve(order.size());
    for (quint32 i : order)
        out.push_back(tasks[i]);
    return out;
}

// Lists this long are ordered on another thread after their first rows.
constexpr size_t kOrderLater = 2000;

QList<AddCurrentTasksList::Entry> grouped(const std::vector<EntityTask *> &sorted,
                                          const std::vector<QString> &keys)
{
    QList<AddCurrentTasksList::Entry> out;
    out.reserve(qsizetype(sorted.size() + sorted.size() / 8 + 1));
    for (const LetterSections::Section &section : LetterSections::sectionsOfKeys(keys)) {
        out.append({section.title, nullptr});
        for (int i = section.first; i < section.first + section.count; ++i)
            out.append({QString(), sorted[size_t(i)]});
    }
    return out;
}

std::vector<QString> groupKeys(const std::vector<EntityTask *> &sorted)
{
    std::vector<QString> keys;
    keys.reserve(sorted.size());
    for (EntityTask *t : sorted)
        keys.push_back(LetterSections::sectionOf(t->title()));
    return keys;
}
} // namespace

std::vector<EntityTask *> AddCurrentTasksList::sortTasks(const std::vector<EntityTask *> &tasks)
{
    return tasksInOrder(tasks, wholeOrder(orderInput(tasks)));
}

std::vector<EntityTask *> AddCurrentTasksList::firstInOrder(const std::vector<EntityTask *> &tasks,
                                                            size_t count)
{
    return tasksInOrder(tasks, firstOfOrder(orderInput(tasks), count));
}

QList<AddCurrentTasksList::Entry> AddCurrentTasksList::groupSorted(const std::vector<EntityTask *> &sorted)
{
    return grouped(sorted, groupKeys(sorted));
}

QList<AddCurrentTasksList::Entry> AddCurrentTasksList::groupTasks(const std::vector<EntityTask *> &tasks)
{
    return groupSorted(sortTasks(tasks));
}

void AddCurrentTasksList::setSorted(std::vector<EntityTask *> sorted)
{
    m_sorted = std::move(sorted);
    m_keys = groupKeys(m_sorted);
    m_tasksArray = grouped(m_sorted, m_keys);
    m_data = m_tasksArray;
}

void AddCurrentTasksList::getAllData()
{
    m_orderLater = {};
    m_pending = {};
    m_offered = offeredTasks(m_object);
    setSorted(sortTasks(m_offered));
}

void AddCurrentTasksList::getFirstData(size_t count)
{
    m_orderLater = {};
    m_pending = {};
    m_offered = offeredTasks(m_object);
    if (m_offered.size() < kOrderLater || m_offered.size() <= count) {
        setSorted(sortTasks(m_offered));
        return;
    }
    auto input = std::make_shared<const OrderInput>(orderInput(m_offered));
    setSorted(tasksInOrder(m_offered, firstOfOrder(*input, count)));
    // The work holds only its own copies: closing the window meanwhile
    // neither waits for it nor disturbs it.
    m_orderLater = [input](size_t maxThreads) { return wholeOrder(*input, maxThreads); };
}

bool AddCurrentTasksList::completeOrder(bool wait)
{
    if (m_orderLater) {
        const auto job = std::move(m_orderLater);
        m_orderLater = {};
        if (!wait) {
            // On the shared pool, leaving the interface's thread alone.
            auto promise = std::make_shared<std::promise<std::vector<quint32>>>();
            m_pending = promise->get_future();
            QThreadPool::globalInstance()->start([job, promise] { promise->set_value(job(3)); });
            return false;
        }
        m_pending = {};
        setSorted(tasksInOrder(m_offered, job(4)));
    } else {
        if (!m_pending.valid())
            return true;
        if (!wait && m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        setSorted(tasksInOrder(m_offered, m_pending.get()));
    }
    if (!m_searchText.isEmpty())
        search(m_searchText);
    return true;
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
    m_searchText = text;
    completeOrder(true);
    if (text.isEmpty()) {
        m_data = m_tasksArray;
        return;
    }
    // The full list is sorted already: filtering keeps its order, so the
    // matches only need their headers again.
    std::vector<EntityTask *> found;
    std::vector<QString> keys;
    for (size_t i = 0; i < m_sorted.size(); ++i)
        if (m_sorted[i]->title().contains(text, Qt::CaseInsensitive)) {
            found.push_back(m_sorted[i]);
            keys.push_back(m_keys[i]);
        }
    m_data = grouped(found, keys);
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
