// The task lists, their sort orders and the hidden-task filter of DBWorker.

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace
{
constexpr int Done = 3;

std::vector<EntityTask *> tasksWhere(const std::function<bool(const EntityTask *)> &keep)
{
    std::vector<EntityTask *> out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    for (EntityTask *t : s->all<EntityTask>())
        if (keep(t))
            out.push_back(t);
    return out;
}

// Stable sort on keys computed once per element.
template <class T, class Key, class Less>
void sortByKey(std::vector<T *> &items, const std::function<Key(const T *)> &keyOf, Less less)
{
    std::vector<std::pair<Key, T *>> keyed;
    keyed.reserve(items.size());
    for (T *t : items)
        keyed.emplace_back(keyOf(t), t);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].second;
}

// Records are separate objects: walking a long list, fetch a few ahead.
template <class T> inline void prefetchAhead(const std::vector<T *> &v, size_t i)
{
    constexpr size_t Ahead = 8;
    if (i + Ahead < v.size())
        __builtin_prefetch(v[i + Ahead]);
}

// A title for sorting: absent first, then the plain comparison, decided by
// the first eight UTF-16 units packed into two numbers where they differ (the
// full texts are read only on a tie).
struct TitleKey {
    const QString *title;
    quint64 head = 0, tail = 0;
    bool absent;

    explicit TitleKey(const QString &t) : title(&t), absent(t.isNull())
    {
        const qsizetype n = t.size();
        const QChar *c = t.constData();
        for (int i = 0; i < 4; ++i)
            head = (head << 16) | (i < n ? c[i].unicode() : 0u);
        for (int i = 4; i < 8; ++i)
            tail = (tail << 16) | (i < n ? c[i].unicode() : 0u);
    }
};

bool titleLess(const TitleKey &a, const TitleKey &b)
{
    if (a.absent || b.absent)
        return a.absent && !b.absent;
    if (a.head != b.head)
        return a.head < b.head;
    if (a.tail != b.tail)
        return a.tail < b.tail;
    return *a.title < *b.title;
}

// The calendar choice, asked once per list.
class Visibility
{
public:
    Visibility() : m_all(DBWorker::isSample())
    {
        if (m_all)
            return;
        const QStringList chosen =
            StoreHooks::chosenCalendarIdentifiers ? StoreHooks::chosenCalendarIdentifiers() : QStringList();
        m_chosen = QSet<QString>(chosen.begin(), chosen.end());
    }
    bool visible(const EntityTask *t) const
    {
        if (m_all)
            return true;
        const QString &calendar = t->textRef(EntityTask::Attr::typeCalendarID);
        return calendar.isEmpty() || m_chosen.contains(calendar);
    }

private:
    bool m_all;
    QSet<QString> m_chosen;
};

// The visible tasks that meet `keep`, in one pass (hiding keeps the order,
// so it may come before the sort).
template <class Keep> std::vector<EntityTask *> visibleTasksWhere(const Keep &keep)
{
    std::vector<EntityTask *> out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    const Visibility visibility;
    const auto &all = s->records(EntityTask::EntityIndex);
    const size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
        prefetchAhead(all, i);
        auto *t = static_cast<EntityTask *>(all[i]);
        if (keep(t) && visibility.visible(t))
            out.push_back(t);
    }
    return out;
}

// The order of the fetch "dueDate descending (none last), title ascending"
// followed by the due-date re-sort, in one sort on precomputed keys: dated
// tasks by effective due date, ties by due date descending and title; then
// the undated Someday tasks, then the other undated ones, each by title.
std::vector<EntityTask *> dueOrder(std::vector<EntityTask *> tasks)
{
    struct Key {
        int group;
        qint64 effective;
        qint64 due;
        TitleKey title;
        EntityTask *task;
    };
    std::vector<Key> keys;
    keys.reserve(tasks.size());
    DayBounds::EndOfDayCache days;
    for (size_t i = 0; i < tasks.size(); ++i) {
        prefetchAhead(tasks, i);
        EntityTask *t = tasks[i];
        const auto due = t->dateMSecs(EntityTask::Attr::dueDate);
        const std::optional<qint64> effective =
            due && t->type() == 0 ? std::optional<qint64>(days.endOfDayMSecs(*due)) : due;
        keys.push_back({effective ? 0 : (t->dueSomeDay() ? 1 : 2), effective.value_or(0), due.value_or(0),
                        TitleKey(t->textRef(EntityTask::Attr::title)), t});
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.effective != b.effective)
            return a.effective < b.effective;
        if (a.due != b.due)
            return a.due > b.due;
        if (titleLess(a.title, b.title))
            return true;
        if (titleLess(b.title, a.title))
            return false;
        return a.task->primaryKey() < b.task->primaryKey(); // a total order
    });
    for (size_t i = 0; i < keys.size(); ++i)
        tasks[i] = keys[i].task;
    return tasks;
}

void sortByTitle(std::vector<EntityTask *> &tasks)
{
    std::vector<std::pair<TitleKey, EntityTask *>> keyed;
    keyed.reserve(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        prefetchAhead(tasks, i);
        keyed.emplace_back(TitleKey(tasks[i]->textRef(EntityTask::Attr::title)), tasks[i]);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return titleLess(a.first, b.first); });
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i] = keyed[i].second;
}
void sortByDate(std::vector<EntityTask *> &tasks, int attr)
{
    // Ascending, absent first (as the store orders an absent value).
    sortByKey<EntityTask, std::optional<qint64>>(
        tasks, [attr](const EntityTask *t) { return t->dateMSecs(attr); },
        [](const std::optional<qint64> &a, const std::optional<qint64> &b) {
            if (!a || !b)
                return !a && b;
            return *a < *b;
        });
}

qint64 endOfToday()
{
    return DayBounds::endOfDay(Clock::now()).toMSecsSinceEpoch();
}

bool isDone(const EntityTask *t)
{
    return t->status() == Done;
}

bool inToday(const EntityTask *t, qint64 e)
{
    if (isDone(t) || t->dueSomeDay())
        return false;
    const int type = t->type();
    if (type == 2) {
        const auto due = t->dateMSecs(EntityTask::Attr::dueDate);
        return due && *due <= e;
    }
    if (type == 0 || type == 1) {
        const auto start = t->dateMSecs(EntityTask::Attr::startDate);
        return start && *start <= e;
    }
    return false;
}

bool inScheduled(const EntityTask *t, qint64 e)
{
    if (isDone(t) || t->dueSomeDay())
        return false;
    const int type = t->type();
    const auto start = t->dateMSecs(EntityTask::Attr::startDate);
    const auto due = t->dateMSecs(EntityTask::Attr::dueDate);
    if (type == 0 || type == 1)
        return start && due && *start > e;
    if (type == 2)
        return due && *due > e;
    return false;
}

bool inSomeday(const EntityTask *t)
{
    return (t->type() == 0 || t->type() == 2) && !isDone(t) && t->dueSomeDay();
}

enum class ListKind { Today, Scheduled, Someday, NotDone };

bool meetsAll(const std::vector<TaskPredicate> &conditions, const EntityTask *t)
{
    for (const auto &c : conditions)
        if (!c(t))
            return false;
    return true;
}

std::vector<EntityTask *> orderedList(ListKind kind, const QVariantMap &filter = {})
{
    const qint64 e = endOfToday();
    const auto conditions = DBWorker::predicateTasks(filter);
    std::vector<EntityTask *> tasks;
    switch (kind) {
    case ListKind::Today:
        tasks = DBWorker::sortToday(
            visibleTasksWhere([&](const EntityTask *t) { return inToday(t, e) && meetsAll(conditions, t); }));
        break;
    case ListKind::Scheduled:
        tasks = DBWorker::sortScheduled(visibleTasksWhere(
            [&](const EntityTask *t) { return inScheduled(t, e) && meetsAll(conditions, t); }));
        break;
    case ListKind::Someday:
        tasks =
            visibleTasksWhere([&](const EntityTask *t) { return inSomeday(t) && meetsAll(conditions, t); });
        sortByTitle(tasks);
        break;
    case ListKind::NotDone:
        tasks = dueOrder(
            visibleTasksWhere([&](const EntityTask *t) { return !isDone(t) && meetsAll(conditions, t); }));
        break;
    }
    return tasks;
}

// Appends one group: a separator before it unless it is the first.
template <class Header>
void appendGroup(TaskList &out, const Header &header, const std::vector<EntityTask *> &tasks)
{
    if (tasks.empty())
        return;
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    out.emplace_back(header);
    for (EntityTask *t : tasks)
        out.emplace_back(t);
}

// One pass over the ordered tasks: bucket by group, then emit the groups in
// header order (a group's tasks keep the list's order).
TaskList grouped(int mode, const std::vector<EntityTask *> &ordered)
{
    TaskList out;
    if (mode == 0 || mode == 1) {
        std::vector<Record *> headers;
        if (mode == 0)
            for (EntityCategory *c : DBWorker::allCategories(-1))
                headers.push_back(c);
        else
            for (EntityProject *p : DBWorker::allProjects())
                headers.push_back(p);
        QHash<const Record *, size_t> slot;
        for (size_t i = 0; i < headers.size(); ++i)
            slot.insert(headers[i], i);
        std::vector<std::vector<EntityTask *>> buckets(headers.size() + 1);
        for (size_t i = 0; i < ordered.size(); ++i) {
            prefetchAhead(ordered, i);
            EntityTask *t = ordered[i];
            const Record *key = mode == 0 ? static_cast<const Record *>(t->category())
                                          : static_cast<const Record *>(t->project());
            buckets[key ? slot.value(key, headers.size()) : headers.size()].push_back(t);
        }
        for (size_t i = 0; i < headers.size(); ++i) {
            if (mode == 0)
                appendGroup(out, static_cast<EntityCategory *>(headers[i]), buckets[i]);
            else
                appendGroup(out, static_cast<EntityProject *>(headers[i]), buckets[i]);
        }
        appendGroup(out, EntityNotValue(mode), buckets.back());
    } else if (mode == 2) {
        std::vector<std::vector<EntityTask *>> buckets(4);
        for (EntityTask *t : ordered)
            if (t->priority() >= 0 && t->priority() <= 3)
                buckets[size_t(t->priority())].push_back(t);
        for (int p = 0; p < 4; ++p)
            appendGroup(out, p, buckets[size_t(p)]);
    }
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    return out;
}
} // namespace

bool DBWorker::isSample()
{
    return StoreStacks::sampleActive();
}

std::vector<EntityTask *> DBWorker::hideNotAccessTasksFromArray(const std::vector<EntityTask *> &tasks)
{
    const Visibility visibility;
    std::vector<EntityTask *> out;
    out.reserve(tasks.size());
    for (EntityTask *t : tasks)
        if (visibility.visible(t))
            out.push_back(t);
    return out;
}
std::vector<EntityTask *> DBWorker::allInboxTasks(const QVariantMap &filter)
{
    const auto conditions = predicateTasks(filter);
    auto tasks = visibleTasksWhere([&](const EntityTask *t) {
        return !isDone(t) && !t->dueSomeDay() && t->isNull(EntityTask::Attr::startDate) && t->type() == 0 &&
               meetsAll(conditions, t);
    });
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const EntityTask *a, const EntityTask *b) { return a->position() < b->position(); });
    return tasks;
}

std::vector<EntityTask *> DBWorker::allTodayTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::Today, filter);
}

std::vector<EntityTask *> DBWorker::allScheduledTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::Scheduled, filter);
}

std::vector<EntityTask *> DBWorker::allSomedayTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::Someday, filter);
}

std::vector<EntityTask *> DBWorker::allNotDoneTasks(const QVariantMap &filter)
{
    return orderedList(ListKind::NotDone, filter);
}

TaskList DBWorker::allTodayTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, orderedList(ListKind::Today)) : TaskList();
}

TaskList DBWorker::allScheduledTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, orderedList(ListKind::Scheduled)) : TaskList();
}

TaskList DBWorker::allSomedayTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, orderedList(ListKind::Someday)) : TaskList();
}

TaskList DBWorker::allNotDoneTasksGrouped(int mode)
{
    return mode >= 0 && mode <= 2 ? grouped(mode, orderedList(ListKind::NotDone)) : TaskList();
}

TaskList DBWorker::allDoneTasks()
{
    auto tasks = visibleTasksWhere(
        [](const EntityTask *t) { return isDone(t) && !t->isNull(EntityTask::Attr::expirationDate); });
    sortByDate(tasks, EntityTask::Attr::expirationDate);
    TaskList out;
    // Ordered by expirationDate, so the days come oldest first.
    qint64 currentDay = 0;
    std::vector<EntityTask *> bucket;
    const auto flush = [&] {
        appendGroup(out, QDateTime::fromMSecsSinceEpoch(currentDay), bucket);
        bucket.clear();
    };
    for (EntityTask *t : tasks) {
        const qint64 day = DayBounds::startOfDayMSecs(*t->dateMSecs(EntityTask::Attr::expirationDate));
        if (!bucket.empty() && day != currentDay)
            flush();
        currentDay = day;
        bucket.push_back(t);
    }
    flush();
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    return out;
}

TaskList DBWorker::allTasksWithDelegates()
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const auto open = dueOrder(visibleTasksWhere([](const EntityTask *t) { return !isDone(t); }));
    const auto contacts = allDelegateds();
    QHash<const EntityContacts *, size_t> slot;
    for (size_t i = 0; i < contacts.size(); ++i)
        slot.insert(contacts[i], i);
    std::vector<std::vector<EntityTask *>> buckets(contacts.size() + 1);
    for (EntityTask *t : open)
        buckets[t->delegateToUser() ? slot.value(t->delegateToUser(), contacts.size()) : contacts.size()]
            .push_back(t);
    TaskList out;
    for (size_t i = 0; i < contacts.size(); ++i)
        appendGroup(out, contacts[i], buckets[i]);
    appendGroup(out, EntityNotValue(2), buckets.back());
    if (!out.empty())
        out.emplace_back(EntitySeperator());
    return out;
}

std::vector<EntityTask *> DBWorker::allDoneTasksNoGroup()
{
    return (visibleTasksWhere(
        [](const EntityTask *t) { return isDone(t) && !t->isNull(EntityTask::Attr::expirationDate); }));
}

std::vector<EntityTask *> DBWorker::allTasksWithDelegatesNoGroup()
{
    return (visibleTasksWhere([](const EntityTask *t) { return t->delegateToUser() && !isDone(t); }));
}

std::vector<EntityTask *> DBWorker::allTasksWithCategoryNoGroup()
{
    return (visibleTasksWhere([](const EntityTask *t) { return t->category() && !isDone(t); }));
}

std::vector<EntityTask *> DBWorker::getTasksWithoutCategories()
{
    auto tasks = visibleTasksWhere([](const EntityTask *t) { return !t->category(); });
    sortByDate(tasks, EntityTask::Attr::startDate);
    return tasks;
}

std::vector<EntityTask *> DBWorker::allTasks()
{
    auto tasks = visibleTasksWhere([](const EntityTask *) { return true; });
    sortByTitle(tasks);
    return tasks;
}

std::vector<EntityTask *> DBWorker::getSampleNotDoneTask()
{
    auto tasks = tasksWhere([](const EntityTask *t) { return !isDone(t); });
    sortByDate(tasks, EntityTask::Attr::startDate);
    return tasks;
}

int DBWorker::maxPositionTaskInbox()
{
    int highest = 0;
    for (EntityTask *t : tasksWhere(
             [](const EntityTask *t) { return t->type() == 0 && t->isNull(EntityTask::Attr::startDate); }))
        highest = std::max(highest, t->position());
    return highest;
}

void DBWorker::newPositionInboxTask(const std::vector<int> &rows, int toIndex,
                                    const std::vector<EntityTask *> &currentTasks)
{
    if (toIndex < 0 || toIndex >= int(currentTasks.size()))
        return;
    std::vector<EntityTask *> full = allInboxTasks();
    const auto indexInFull = [&](EntityTask *t) {
        const auto it = std::find(full.begin(), full.end(), t);
        return it == full.end() ? -1 : int(it - full.begin());
    };
    int target = indexInFull(currentTasks[size_t(toIndex)]);
    std::vector<int> dragged;
    for (int row : rows) {
        if (row < 0 || row >= int(currentTasks.size()))
            continue;
        const int i = indexInFull(currentTasks[size_t(row)]);
        if (i >= 0 && std::find(dragged.begin(), dragged.end(), i) == dragged.end())
            dragged.push_back(i);
    }
    if (target >= 0) {
        std::sort(dragged.begin(), dragged.end(), std::greater<int>());
        int k = 0;
        for (int i : dragged) {
            if (i < target) {
                --target;
                EntityTask *t = full[size_t(i)];
                full.erase(full.begin() + i);
                full.insert(full.begin() + target, t);
            } else {
                EntityTask *t = full[size_t(i + k)];
                full.erase(full.begin() + i + k);
                ++k;
                full.insert(full.begin() + target, t);
            }
        }
    }
    for (size_t i = 0; i < full.size(); ++i)
        full[i]->setPosition(int(i) + 1);
    NotificationCenter::defaultCenter().post(QStringLiteral("PositionInboxTask"));
    saveContext();
}

std::optional<qint64> DBWorker::effectiveDueDate(const EntityTask *task)
{
    const auto due = task->dateMSecs(EntityTask::Attr::dueDate);
    if (!due)
        return std::nullopt;
    return task->type() == 0 ? DayBounds::endOfDayMSecs(*due) : *due;
}

std::optional<qint64> DBWorker::scheduledDate(const EntityTask *task)
{
    switch (task->type()) {
    case 2:
        return task->dateMSecs(EntityTask::Attr::dueDate);
    case 1:
        return task->dateMSecs(EntityTask::Attr::startDate);
    default: {
        const auto start = task->dateMSecs(EntityTask::Attr::startDate);
        return start ? std::optional<qint64>(DayBounds::endOfDayMSecs(*start)) : std::nullopt;
    }
    }
}

std::vector<EntityTask *> DBWorker::dueDateArrayComparator(std::vector<EntityTask *> tasks)
{
    // A stable partition (dated, Someday, other undated) and a stable sort on
    // precomputed keys: a strict weak order for any input.
    std::vector<std::pair<qint64, EntityTask *>> dated;
    std::vector<EntityTask *> someday, undated;
    DayBounds::EndOfDayCache days;
    for (EntityTask *t : tasks) {
        const auto due = t->dateMSecs(EntityTask::Attr::dueDate);
        if (const auto key = due && t->type() == 0 ? std::optional<qint64>(days.endOfDayMSecs(*due)) : due)
            dated.emplace_back(*key, t);
        else if (t->dueSomeDay())
            someday.push_back(t);
        else
            undated.push_back(t);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<EntityTask *> out;
    out.reserve(tasks.size());
    for (const auto &d : dated)
        out.push_back(d.second);
    out.insert(out.end(), someday.begin(), someday.end());
    out.insert(out.end(), undated.begin(), undated.end());
    return out;
}

std::vector<EntityTask *> DBWorker::sortNotDone(std::vector<EntityTask *> tasks)
{
    return dueDateArrayComparator(std::move(tasks));
}

std::vector<EntityTask *> DBWorker::dueDateWithSomedayArrayComparator(std::vector<EntityTask *> tasks)
{
    return dueDateArrayComparator(std::move(tasks));
}

std::vector<EntityTask *> DBWorker::sortToday(std::vector<EntityTask *> tasks)
{
    return dueOrder(std::move(tasks));
}

std::vector<EntityTask *> DBWorker::sortScheduled(std::vector<EntityTask *> tasks)
{
    // Title order, then the scheduled-date re-sort: one sort on the keys
    // (scheduled date, title); tasks without a scheduled date last.
    struct Key {
        bool dated;
        qint64 scheduled;
        TitleKey title;
        EntityTask *task;
    };
    std::vector<Key> keys;
    keys.reserve(tasks.size());
    DayBounds::EndOfDayCache days;
    for (size_t i = 0; i < tasks.size(); ++i) {
        prefetchAhead(tasks, i);
        EntityTask *t = tasks[i];
        std::optional<qint64> scheduled;
        switch (t->type()) {
        case 2:
            scheduled = t->dateMSecs(EntityTask::Attr::dueDate);
            break;
        case 1:
            scheduled = t->dateMSecs(EntityTask::Attr::startDate);
            break;
        default:
            if (const auto start = t->dateMSecs(EntityTask::Attr::startDate))
                scheduled = days.endOfDayMSecs(*start);
        }
        keys.push_back(
            {bool(scheduled), scheduled.value_or(0), TitleKey(t->textRef(EntityTask::Attr::title)), t});
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.dated != b.dated)
            return a.dated;
        if (a.scheduled != b.scheduled)
            return a.scheduled < b.scheduled;
        if (titleLess(a.title, b.title))
            return true;
        if (titleLess(b.title, a.title))
            return false;
        return a.task->primaryKey() < b.task->primaryKey();
    });
    for (size_t i = 0; i < keys.size(); ++i)
        tasks[i] = keys[i].task;
    return tasks;
}

std::vector<EntityContacts *> DBWorker::sortContacta(std::vector<EntityContacts *> contacts)
{
    const int order = StoreHooks::displayOrder();
    sortByKey<EntityContacts, QString>(
        contacts, [order](const EntityContacts *c) { return c->fullName(order); },
        [](const QString &a, const QString &b) {
            if (a.isEmpty() || b.isEmpty())
                return a.isEmpty() && !b.isEmpty();
            return a < b;
        });
    return contacts;
}

std::vector<EntityProject *> DBWorker::sortProjects(std::vector<EntityProject *> projects)
{
    // Only two dated projects are ever compared: a project without a due date
    // keeps its place, and each run of dated projects between such places is
    // ordered by due date ascending (stable). The open projects that the
    // fetch puts first thus stay first.
    size_t i = 0;
    while (i < projects.size()) {
        if (projects[i]->isNull(EntityProject::Attr::dueDate)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < projects.size() && !projects[j]->isNull(EntityProject::Attr::dueDate))
            ++j;
        std::vector<EntityProject *> run(projects.begin() + long(i), projects.begin() + long(j));
        sortByKey<EntityProject, qint64>(
            run, [](const EntityProject *p) { return *p->dateMSecs(EntityProject::Attr::dueDate); },
            std::less<qint64>());
        std::copy(run.begin(), run.end(), projects.begin() + long(i));
        i = j;
    }
    return projects;
}
