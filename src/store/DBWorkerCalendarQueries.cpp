// The calendar and dashboard queries of DBWorker.
//
// Every day here is a calendar day of the local time zone: its first instant,
// its 23:59:59 and the first instant of the next date. Days are never taken
// as 86,400 seconds, so a 23- or 25-hour day keeps all of its tasks. The
// tests against a day's start compare raw instants (a task's day start lies
// at or before day D exactly when the task's instant lies before D + 1), so
// the queries convert no task date unless they need its day as a sort key.
#include "store/DBWorker.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <limits>
#include <optional>

namespace
{
using TA = EntityTask::Attr;
using PA = EntityProject::Attr;

constexpr int kToDo = 0;
constexpr int kAppointment = 1;
constexpr int kEmailCall = 2;
constexpr int kDone = 3;

// One calendar day as instants (UTC milliseconds).
struct Day {
    qint64 start; // 00:00:00
    qint64 end;   // 23:59:59
    qint64 next;  // 00:00:00 of the next date

    static Day of(const QDate &date)
    {
        return {date.startOfDay().toMSecsSinceEpoch(), QDateTime(date, QTime(23, 59, 59)).toMSecsSinceEpoch(),
                date.addDays(1).startOfDay().toMSecsSinceEpoch()};
    }
    static Day containing(const QDateTime &moment) { return of(moment.toLocalTime().date()); }
    bool holds(qint64 t) const { return start <= t && t <= end; }
};

// The start of the local day of an instant, remembered per quarter hour
// (every time zone's offsets are whole quarter hours), so that sorting many
// tasks by their day converts few dates.
class DayStarts
{
public:
    qint64 of(qint64 t)
    {
        constexpr qint64 quarter = 15 * 60 * 1000;
        const qint64 bucket = t >= 0 ? t / quarter : -((-t + quarter - 1) / quarter);
        auto it = m_cache.constFind(bucket);
        if (it == m_cache.constEnd()) {
            const qint64 a = compute(bucket * quarter);
            const qint64 b = compute(bucket * quarter + quarter - 1);
            it = m_cache.insert(bucket, a == b ? a : kSplit);
        }
        return it.value() != kSplit ? it.value() : compute(t);
    }

private:
    static constexpr qint64 kSplit = std::numeric_limits<qint64>::min();
    static qint64 compute(qint64 t)
    {
        return QDateTime::fromMSecsSinceEpoch(t).date().startOfDay().toMSecsSinceEpoch();
    }
    QHash<qint64, qint64> m_cache;
};

std::optional<qint64> ms(const Record *r, int attr)
{
    return r->dateMSecs(attr);
}

bool notDone(const EntityTask *t)
{
    return t->integer(TA::status) != kDone;
}

const std::vector<Record *> &taskRecords()
{
    static const std::vector<Record *> none;
    ObjectStore *s = DBWorker::store();
    return s ? s->records(EntityTask::EntityIndex) : none;
}

template <class Pred> std::vector<EntityTask *> selectTasks(Pred pred)
{
    std::vector<EntityTask *> out;
    for (Record *r : taskRecords()) {
        auto *t = static_cast<EntityTask *>(r);
        if (pred(t))
            out.push_back(t);
    }
    return out;
}

// The locale's case-insensitive order of titles.
QCollator titleCollator()
{
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

template <class T> void sortByTitleCollated(std::vector<T *> &v, bool descending = false)
{
    const QCollator collator = titleCollator();
    std::vector<std::pair<QCollatorSortKey, T *>> keyed;
    keyed.reserve(v.size());
    for (T *r : v)
        keyed.emplace_back(collator.sortKey(r->text(T::Attr::title)), r);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        return descending ? b.first.compare(a.first) < 0 : a.first.compare(b.first) < 0;
    });
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = keyed[i].second;
}

// The dashboard blocks' order of tasks (projects are put first by the
// caller): by key ascending, two ToDos of the same key by title. Keys come
// from start dates or from due dates; an Appointment already past its due
// time is keyed by its due date either way.
void sortBlockTasks(std::vector<EntityTask *> &tasks, bool dueKeys, qint64 now, DayStarts &days)
{
    struct Keyed {
        std::optional<qint64> key;
        bool todo;
        EntityTask *task;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(tasks.size());
    for (EntityTask *t : tasks) {
        const int type = t->type();
        std::optional<qint64> key;
        const auto start = ms(t, TA::startDate);
        const auto due = ms(t, TA::dueDate);
        if (type == kToDo) {
            const auto d = dueKeys ? due : start;
            if (d)
                key = days.of(*d);
        } else if (type == kAppointment) {
            key = dueKeys ? due : start;
            if (due && *due < now)
                key = due;
        } else {
            key = due;
        }
        keyed.push_back({key, type == kToDo, t});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.key != b.key) {
            if (!a.key || !b.key)
                return bool(a.key); // tasks without a key last
            return *a.key < *b.key;
        }
        if (a.todo && b.todo)
            return QString::compare(a.task->text(TA::title), b.task->text(TA::title), Qt::CaseSensitive) < 0;
        return false;
    });
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i] = keyed[i].task;
}

std::vector<DBWorker::BlockRow> noEvents()
{
    return {DBWorker::BlockRow(Localization::localized(QStringLiteral("No events")))};
}
} // namespace

std::vector<EntityTask *> DBWorker::calendarDayAllDayTasks(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const Day day = Day::containing(date);
    auto tasks = selectTasks([&](const EntityTask *t) {
        if (t->type() != kToDo)
            return false;
        const auto start = ms(t, TA::startDate);
        const auto due = ms(t, TA::dueDate);
        return start && due && *start < day.next && *due >= day.start;
    });
    sortByTitleCollated(tasks, true);
    return DBWorker::hideNotAccessTasksFromArray(tasks);
}

std::vector<EntityTask *> DBWorker::calendarDayOtherTasks(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const Day day = Day::containing(date);
    return DBWorker::hideNotAccessTasksFromArray(selectTasks([&](const EntityTask *t) {
        const int type = t->type();
        if (type != kAppointment && type != kEmailCall)
            return false;
        const auto due = ms(t, TA::dueDate);
        return due && day.holds(*due);
    }));
}

std::vector<EntityTask *> DBWorker::getTimeItemsForDate(const QDateTime &date)
{
    return calendarDayOtherTasks(date);
}

std::vector<EntityTask *> DBWorker::calendarMonthTasks(const QDateTime &first, const QDateTime &last)
{
    if (!first.isValid() || !last.isValid())
        return {};
    const qint64 from = Day::containing(first).start;
    const qint64 to = Day::containing(last).end;
    auto tasks = selectTasks([&](const EntityTask *t) {
        if (!notDone(t) || t->boolean(TA::dueSomeDay))
            return false;
        const auto start = ms(t, TA::startDate);
        const auto due = ms(t, TA::dueDate);
        switch (t->type()) {
        case kToDo:
            return start && due && *start <= to && *due >= from;
        case kAppointment:
            return start && due && *start >= from && *due <= to;
        case kEmailCall:
            return due && from <= *due && *due <= to;
        default:
            return false;
        }
    });
    // Tasks with a start date first, the longest span first.
    const auto span = [](const EntityTask *t) -> std::optional<qint64> {
        const auto start = ms(t, TA::startDate);
        if (!start)
            return std::nullopt;
        const auto due = ms(t, TA::dueDate);
        return due ? std::llabs(*due - *start) : 0;
    };
    std::stable_sort(tasks.begin(), tasks.end(), [&](const EntityTask *a, const EntityTask *b) {
        const auto sa = span(a);
        const auto sb = span(b);
        if (sa && sb)
            return *sa > *sb;
        return sa.has_value() && !sb.has_value();
    });
    return DBWorker::hideNotAccessTasksFromArray(tasks);
}

std::vector<EntityTask *> DBWorker::tasksHaveReminder()
{
    return DBWorker::hideNotAccessTasksFromArray(
        selectTasks([](const EntityTask *t) { return !t->isNull(TA::remindID); }));
}

std::vector<EntityTask *> DBWorker::getAllTasksWithAlert()
{
    auto tasks = selectTasks([](const EntityTask *t) { return !t->isNull(TA::alert); });
    std::stable_sort(tasks.begin(), tasks.end(), [](const EntityTask *a, const EntityTask *b) {
        const auto da = ms(a, TA::dueDate);
        const auto db = ms(b, TA::dueDate);
        if (da && db)
            return *da > *db;
        return da.has_value() && !db.has_value(); // without a due date last
    });
    return DBWorker::hideNotAccessTasksFromArray(tasks);
}

std::vector<EntityTask *> DBWorker::getAllTasks()
{
    return DBWorker::hideNotAccessTasksFromArray(selectTasks([](const EntityTask *) { return true; }));
}

unsigned DBWorker::countStaleTasks()
{
    const QDateTime nowDate = Clock::now();
    const qint64 now = nowDate.toMSecsSinceEpoch();
    const qint64 today = Day::containing(nowDate).start;
    const auto stale = selectTasks([&](const EntityTask *t) {
        const auto due = ms(t, TA::dueDate);
        if (!due || !notDone(t) || !(now > *due))
            return false;
        // A ToDo is due all day: it counts from the next day on.
        return t->type() != kToDo || *due < today;
    });
    return unsigned(DBWorker::hideNotAccessTasksFromArray(stale).size());
}

std::vector<Record *> DBWorker::getAllObjectsOFEntity(const QString &entityName,
                                                      const std::vector<FetchOrder> &sortDescriptors,
                                                      const std::vector<FetchPredicate> &predicates)
{
    ObjectStore *s = store();
    if (!s || entityName.isEmpty())
        return {};
    const int entity = s->schema().entityIndex(entityName);
    if (entity < 0) {
        Log::line(QStringLiteral("Can't get objects %@ %@"), entityName, QStringLiteral("unknown entity"));
        return {};
    }
    std::vector<Record *> out;
    for (Record *r : s->records(entity))
        if (std::all_of(predicates.begin(), predicates.end(),
                        [r](const FetchPredicate &p) { return !p || p(r); }))
            out.push_back(r);
    if (!sortDescriptors.empty()) {
        std::stable_sort(out.begin(), out.end(), [&](const Record *a, const Record *b) {
            for (const FetchOrder &order : sortDescriptors) {
                if (!order)
                    continue;
                if (const int c = order(a, b))
                    return c < 0;
            }
            return false;
        });
    }
    if (entity == EntityTask::EntityIndex) {
        std::vector<EntityTask *> tasks;
        tasks.reserve(out.size());
        for (Record *r : out)
            tasks.push_back(static_cast<EntityTask *>(r));
        tasks = DBWorker::hideNotAccessTasksFromArray(tasks);
        out.assign(tasks.begin(), tasks.end());
    }
    return out;
}

std::vector<DBWorker::BlockRow> DBWorker::getWeekBlockData()
{
    const QDateTime nowDate = Clock::now();
    const qint64 now = nowDate.toMSecsSinceEpoch();
    const QDate today = nowDate.toLocalTime().date();
    constexpr int kDays = 7;
    Day days[kDays];
    for (int i = 0; i < kDays; ++i)
        days[i] = Day::of(today.addDays(i));

    // Tasks per day, in store order, taken from the visible tasks.
    std::vector<EntityTask *> dayTasks[kDays];
    const auto candidates = DBWorker::hideNotAccessTasksFromArray(selectTasks([&](const EntityTask *t) {
        // Every rule needs a due date on or after today.
        const auto due = ms(t, TA::dueDate);
        return due && *due >= days[0].start;
    }));
    for (EntityTask *t : candidates) {
        const qint64 due = *ms(t, TA::dueDate);
        const auto start = ms(t, TA::startDate);
        const qint64 first = start ? *start : due; // the day the task begins
        const int type = t->type();
        for (int i = 0; i < kDays; ++i) {
            const Day &d = days[i];
            bool item = false;
            if (type == kToDo)
                item = start && *start < d.next && due >= d.start;
            else if (type == kAppointment && start)
                item = i == 0 ? (*start < d.next && due >= d.start) : (*start >= d.start && due <= d.end);
            else if (type == kEmailCall)
                item = i == 0 ? (first < d.next && due >= d.start) : d.holds(due);
            if (item)
                dayTasks[i].push_back(t);
        }
    }

    std::vector<EntityProject *> projects;
    if (ObjectStore *s = store())
        projects = s->all<EntityProject>().toVector();
    sortByTitleCollated(projects);

    DayStarts dayStarts;
    std::vector<BlockRow> rows;
    for (int i = 0; i < kDays; ++i) {
        const Day &d = days[i];
        std::vector<EntityProject *> dayProjects;
        for (EntityProject *p : projects) {
            const auto start = ms(p, PA::startDate);
            const auto due = ms(p, PA::dueDate);
            if (!start && !due)
                continue;
            const bool startsToday = start && d.start <= *start && *start < d.next;
            const bool dueToday = due && d.start <= *due && *due < d.next;
            bool item;
            if (i == 0)
                item =
                    (startsToday && (!due || *due >= d.start)) || (dueToday && (!start || *start < d.next));
            else
                item = (startsToday || dueToday) && p->integer(PA::status) != kDone;
            if (item)
                dayProjects.push_back(p);
        }
        std::vector<EntityTask *> &tasks = dayTasks[i];
        if (dayProjects.empty() && tasks.empty())
            continue;
        sortByTitleCollated(tasks);
        sortBlockTasks(tasks, false, now, dayStarts);
        rows.emplace_back(QDateTime::fromMSecsSinceEpoch(d.start));
        for (EntityProject *p : dayProjects)
            rows.emplace_back(p);
        for (EntityTask *t : tasks)
            rows.emplace_back(t);
    }
    return rows.empty() ? noEvents() : rows;
}

std::vector<DBWorker::BlockRow> DBWorker::getOverdueBlockData()
{
    const QDateTime nowDate = Clock::now();
    const Day today = Day::containing(nowDate);
    auto overdue = DBWorker::hideNotAccessTasksFromArray(selectTasks([&](const EntityTask *t) {
        if (!notDone(t))
            return false;
        const auto due = ms(t, TA::dueDate);
        if (!due || *due >= today.start)
            return false;
        const auto start = ms(t, TA::startDate);
        switch (t->type()) {
        case kToDo:
            return start && *start < today.next;
        case kAppointment:
        case kEmailCall:
            return (start ? *start : *due) < today.next;
        default:
            return false;
        }
    }));
    if (overdue.empty())
        return noEvents();
    DayStarts dayStarts;
    sortBlockTasks(overdue, true, nowDate.toMSecsSinceEpoch(), dayStarts);
    std::vector<BlockRow> rows;
    rows.reserve(overdue.size());
    for (EntityTask *t : overdue)
        rows.emplace_back(t);
    return rows;
}
