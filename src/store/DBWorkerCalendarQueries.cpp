// The calendar and dashboard queries of DBWorker.
//
// Every day here is a calendar day of the local time zone (DayBounds): an
// instant lies within day D when start(D) <= t < start(D + 1), so a 23- or
// 25-hour day keeps all of its tasks, also where the clocks go back at
// midnight. The tests against a day's start compare raw instants (a task's
// day start lies at or before day D exactly when the task's instant lies
// before D + 1), so the queries convert no task date unless they need its
// day as a sort key.
#include "store/DBWorker.h"
#include "store/DatedKey.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/objectstore/ColumnScan.h"
#include "store/DayBounds.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/SavedRecordLog.h"
#include "store/StoreHooks.h"
#include "store/TaskCalendarVisibility.h"
#include "store/TaskValues.h"

#include <QCollator>
#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <system_error>

namespace
{
using TA = EntityTask::Attr;
using PA = EntityProject::Attr;

using Day = DayBounds::Day;
using DayStarts = DayBounds::DayStarts;

std::optional<qint64> ms(const Record *r, int attr)
{
    return r->dateMSecs(attr);
}

// What the calendar queries read of a task, kept together for the tasks a
// query keeps.
struct TaskRow {
    EntityTask *task;
    std::optional<qint64> start;
    std::optional<qint64> due;
    TaskType type;
    bool done;
    bool someday;
    bool calendar; // has a calendar identifier text: may be hidden
};

using Rows = std::vector<const TaskRow *>;

// The rows of the tasks that pred accepts, made straight from the columns in
// store order (reaching into every record would cost far more): a query
// keeps a few of a large store's tasks and never builds every task's row.
// near sees a task's type, start and due alone, first: it must accept every
// task pred may accept, and leaves most of a large store's tasks at that.
template <class Near, class Pred> std::vector<TaskRow> scanRows(Near near, Pred pred)
{
    std::vector<TaskRow> out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    const ColumnScan scan(*s, EntityTask::EntityIndex);
    const NumberColumn::Values start = scan.numbers(TA::startDate), due = scan.numbers(TA::dueDate);
    const NumberColumn::Values type = scan.numbers(TA::type), status = scan.numbers(TA::status);
    const NumberColumn::Values someday = scan.numbers(TA::dueSomeDay);
    const TextColumn::Values calendar = scan.texts(TA::typeCalendarID);
    const auto date = [](qint64 v) {
        return v == AttributeColumns::Absent ? std::nullopt : std::optional<qint64>(v);
    };
    // Room for every task at once: a large store's block is mapped on its
    // own, so the room no row takes costs no memory, where growing it would
    // copy the rows kept so far at each step.
    out.reserve(scan.size());

    for (quint32 i = 0; i < scan.size(); ++i) {
        const std::optional<qint64> startOf = date(start[i]), dueOf = date(due[i]);
        const TaskType typeOf = taskTypeFromNumber(ColumnScan::whole(type[i]));
        if (!near(typeOf, startOf, dueOf))
            continue;
        Record *r = scan.record(i);
        if (!r)
            continue;
        const TaskRow row{static_cast<EntityTask *>(r),
                          startOf,
                          dueOf,
                          typeOf,
                          taskStatusFromNumber(ColumnScan::whole(status[i])) == TaskStatus::Done,
                          ColumnScan::whole(someday[i]) != 0,
                          !calendar[i].isEmpty()};
        if (pred(row))
            out.push_back(row);
    }
    return out;
}

template <class Pred> std::vector<TaskRow> scanRows(Pred pred)
{
    return scanRows(
        [](TaskType, const std::optional<qint64> &, const std::optional<qint64> &) { return true; }, pred);
}

Rows pointersTo(const std::vector<TaskRow> &rows)
{
    Rows out;
    out.reserve(rows.size());
    for (const TaskRow &r : rows)
        out.push_back(&r);
    return out;
}

// The rows without hidden tasks, order kept. Only tasks of a calendar can be
// hidden: they alone go through the gateway's filter.
Rows visibleRows(const Rows &rows)
{
    std::vector<EntityTask *> ofCalendars;
    for (const TaskRow *r : rows)
        if (r->calendar)
            ofCalendars.push_back(r->task);
    if (ofCalendars.empty())
        return rows;
    const std::vector<EntityTask *> shown = DBWorker::hideNotAccessTasksFromArray(ofCalendars);
    Rows out;
    out.reserve(rows.size());
    size_t next = 0; // shown keeps the order of ofCalendars
    for (const TaskRow *r : rows) {
        if (!r->calendar) {
            out.push_back(r);
        } else if (next < shown.size() && shown[next] == r->task) {
            out.push_back(r);
            ++next;
        }
    }
    return out;
}

std::vector<EntityTask *> tasksOf(const Rows &rows)
{
    std::vector<EntityTask *> out;
    out.reserve(rows.size());
    for (const TaskRow *r : rows)
        out.push_back(r->task);
    return out;
}

// The locale's case-insensitive order of titles.
template <class T, class Title>
void sortByTitleCollated(const QCollator &collator, std::vector<T> &v, Title title, bool descending = false)
{
    std::vector<std::pair<QCollatorSortKey, T>> keyed;
    keyed.reserve(v.size());
    for (const T &r : v)
        keyed.emplace_back(collator.sortKey(title(r)), r);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        return descending ? b.first.compare(a.first) < 0 : a.first.compare(b.first) < 0;
    });
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = keyed[i].second;
}

QCollator titleCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

template <class T, class Title>
void sortByTitleCollated(std::vector<T> &v, Title title, bool descending = false)
{
    sortByTitleCollated(titleCollator(), v, title, descending);
}

QString rowTitle(const TaskRow *r)
{
    return r->task->text(TA::title);
}

// The dashboard blocks' order of tasks (projects are put first by the
// caller): by key ascending, two ToDos of the same key by title. Keys come
// from start dates or from due dates; an Appointment already past its due
// time is keyed by its due date either way. Any other two tasks of one key
// are equal: they keep their order, and where ToDos and other tasks share
// a key the ToDos are ordered by title among the places they hold (a
// comparison alone cannot say this: it would not be a consistent order).
// With collatedTies, tasks of one key are first ordered by the locale's
// order of their titles, as rows sorted so beforehand would be: only the
// titles of tasks that share a key are collated (a day of tens of thousands
// of tasks at distinct times took a long step of the window for it).
void sortBlockRows(Rows &rows, bool dueKeys, qint64 now, DayStarts &days, bool collatedTies = false)
{
    struct Keyed {
        std::optional<qint64> key;
        bool todo;
        const TaskRow *row;
        const QString *title; // ToDos only: their tie-break (the stored text)
    };
    // The ToDos' key days come from one table.
    std::optional<qint64> lo, hi;
    for (const TaskRow *r : rows) {
        if (r->type != TaskType::ToDo)
            continue;
        if (const auto d = dueKeys ? r->due : r->start) {
            lo = lo ? std::min(*lo, *d) : *d;
            hi = hi ? std::max(*hi, *d) : *d;
        }
    }
    if (lo && rows.size() > 64)
        days.cover(*lo, *hi);
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const TaskRow *r : rows) {
        std::optional<qint64> key;
        if (r->type == TaskType::ToDo) {
            if (const auto d = dueKeys ? r->due : r->start)
                key = days.of(*d);
        } else if (r->type == TaskType::Appointment) {
            key = dueKeys ? r->due : r->start;
            if (r->due && *r->due < now)
                key = r->due;
        } else {
            key = r->due;
        }
        keyed.push_back({key, r->type == TaskType::ToDo, r,
                         r->type == TaskType::ToDo ? &r->task->textRef(TA::title) : nullptr});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (!a.key || !b.key)
            return a.key && !b.key; // tasks without a key last
        return *a.key < *b.key;
    });
    if (collatedTies) {
        std::optional<QCollator> collator;
        for (size_t i = 0; i < keyed.size();) {
            size_t j = i + 1;
            while (j < keyed.size() && keyed[j].key == keyed[i].key)
                ++j;
            if (j - i > 1) {
                if (!collator)
                    collator = titleCollator();
                std::vector<Keyed> run(keyed.begin() + qsizetype(i), keyed.begin() + qsizetype(j));
                sortByTitleCollated(*collator, run, [](const Keyed &k) { return rowTitle(k.row); });
                std::copy(run.begin(), run.end(), keyed.begin() + qsizetype(i));
            }
            i = j;
        }
    }
    const auto byTitle = [](const Keyed &a, const Keyed &b) {
        return QString::compare(*a.title, *b.title, Qt::CaseSensitive) < 0;
    };
    std::vector<size_t> places;
    std::vector<Keyed> todos;
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].key == keyed[i].key)
            ++j;
        places.clear();
        todos.clear();
        for (size_t k = i; k < j; ++k)
            if (keyed[k].todo) {
                places.push_back(k);
                todos.push_back(keyed[k]);
            }
        if (todos.size() > 1) {
            std::stable_sort(todos.begin(), todos.end(), byTitle);
            for (size_t k = 0; k < places.size(); ++k)
                keyed[places[k]] = todos[k];
        }
        i = j;
    }
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].row;
}

std::vector<DBWorker::BlockRow> noEvents()
{
    return {DBWorker::BlockRow(Localization::localized(QStringLiteral("No events")))};
}

// Tasks straight from the records, for the rarer queries.
template <class Pred> std::vector<EntityTask *> selectTasks(Pred pred)
{
    std::vector<EntityTask *> out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    for (Record *r : s->records(EntityTask::EntityIndex)) {
        auto *t = static_cast<EntityTask *>(r);
        if (pred(t))
            out.push_back(t);
    }
    return out;
}
} // namespace

std::vector<EntityTask *> DBWorker::calendarDayAllDayTasks(const QDateTime &date)
{
    return calendarAllDayTasks(date, date);
}

std::vector<EntityTask *> DBWorker::calendarAllDayTasks(const QDateTime &first, const QDateTime &last)
{
    if (!first.isValid() || !last.isValid())
        return {};
    const qint64 from = DayBounds::dayOf(first).start;
    const qint64 next = DayBounds::dayOf(last).next;
    const std::vector<TaskRow> scanned = scanRows(
        [&](TaskType type, const std::optional<qint64> &start, const std::optional<qint64> &due) {
            return type == TaskType::ToDo && start && due && *start < next && *due >= from;
        },
        [](const TaskRow &) { return true; });
    Rows rows = visibleRows(pointersTo(scanned));
    sortByTitleCollated(rows, rowTitle, true);
    return tasksOf(rows);
}

std::vector<EntityTask *> DBWorker::calendarDayOtherTasks(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const Day day = DayBounds::dayOf(date);
    const std::vector<TaskRow> scanned = scanRows(
        [&](TaskType type, const std::optional<qint64> &, const std::optional<qint64> &due) {
            return (type == TaskType::Appointment || type == TaskType::EmailCall) && due && day.holds(*due);
        },
        [](const TaskRow &) { return true; });
    return tasksOf(visibleRows(pointersTo(scanned)));
}

std::vector<std::vector<EntityTask *>> DBWorker::calendarDaysOtherTasks(const QDateTime &first, int days)
{
    std::vector<std::vector<EntityTask *>> out(size_t(std::max(days, 0)));
    if (!first.isValid() || days <= 0)
        return out;
    std::vector<Day> bounds;
    const QDate firstDate = first.toLocalTime().date();
    for (int i = 0; i < days; ++i)
        bounds.push_back(DayBounds::day(firstDate.addDays(i)));
    const qint64 from = bounds.front().start;
    const qint64 to = bounds.back().next;
    const std::vector<TaskRow> scanned = scanRows(
        [&](TaskType type, const std::optional<qint64> &, const std::optional<qint64> &due) {
            return (type == TaskType::Appointment || type == TaskType::EmailCall) && due && from <= *due &&
                   *due < to;
        },
        [](const TaskRow &) { return true; });
    const Rows rows = visibleRows(pointersTo(scanned));
    // Store order within each day, as the day query keeps it.
    for (const TaskRow *r : rows)
        for (size_t i = 0; i < bounds.size(); ++i)
            if (bounds[i].holds(*r->due)) {
                out[i].push_back(r->task);
                break;
            }
    return out;
}

std::vector<EntityTask *> DBWorker::getTimeItemsForDate(const QDateTime &date)
{
    return calendarDayOtherTasks(date);
}

std::vector<EntityTask *> DBWorker::calendarMonthTasks(const QDateTime &first, const QDateTime &last)
{
    if (!first.isValid() || !last.isValid())
        return {};
    const qint64 from = DayBounds::dayOf(first).start;
    const qint64 to = DayBounds::dayOf(last).next; // exclusive
    // Every task the month shows is due on or after its first day, and
    // starts or is due before the day after its last.
    const auto near = [&](TaskType, const std::optional<qint64> &start, const std::optional<qint64> &due) {
        return due && *due >= from && ((start && *start < to) || *due < to);
    };
    const std::vector<TaskRow> scanned = scanRows(near, [&](const TaskRow &r) {
        // An Email/Call keeps its bar on its due day whatever its status or
        // Someday flag; ToDos and Appointments only while open and dated.
        if (r.type == TaskType::EmailCall)
            return r.due && from <= *r.due && *r.due < to;
        if (r.done || r.someday)
            return false;
        switch (r.type) {
        case TaskType::ToDo:
            return r.start && r.due && *r.start < to && *r.due >= from;
        case TaskType::Appointment:
            return r.start && r.due && *r.start >= from && *r.due < to;
        default:
            return false;
        }
    });
    Rows rows = visibleRows(pointersTo(scanned));
    // Tasks with a start date first, the longest span first.
    const auto span = [](const TaskRow *r) -> std::optional<qint64> {
        if (!r->start)
            return std::nullopt;
        return r->due ? std::llabs(*r->due - *r->start) : 0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const TaskRow *a, const TaskRow *b) {
        const auto sa = span(a);
        const auto sb = span(b);
        if (sa && sb)
            return *sa > *sb;
        return sa.has_value() && !sb.has_value();
    });
    return tasksOf(rows);
}

std::vector<EntityTask *> DBWorker::tasksHaveReminder()
{
    return hideNotAccessTasksFromArray(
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
    return hideNotAccessTasksFromArray(tasks);
}

std::vector<EntityTask *> DBWorker::getAllTasks()
{
    const std::vector<TaskRow> scanned = scanRows([](const TaskRow &) { return true; });
    return tasksOf(visibleRows(pointersTo(scanned)));
}

unsigned DBWorker::countStaleTasks()
{
    // Counted on the columns: the badge follows every save, and the rows
    // of the queries above would be read again for it after each one.
    ObjectStore *s = store();
    if (!s)
        return 0;
    const QDateTime nowDate = Clock::now();
    const qint64 now = nowDate.toMSecsSinceEpoch();
    const qint64 today = DayBounds::dayOf(nowDate).start;
    const ColumnScan scan(*s, EntityTask::EntityIndex);
    const NumberColumn::Values due = scan.numbers(TA::dueDate), type = scan.numbers(TA::type);
    const NumberColumn::Values status = scan.numbers(TA::status);
    const TextColumn::Values calendar = scan.texts(TA::typeCalendarID);
    const TaskCalendarVisibility visibility;
    unsigned n = 0;
    for (quint32 i = 0; i < scan.size(); ++i) {
        if (due[i] == AttributeColumns::Absent || !(now > due[i]) || !scan.record(i) ||
            taskStatusFromNumber(ColumnScan::whole(status[i])) == TaskStatus::Done)
            continue;
        // A ToDo is due all day: it counts from the next day on.
        if (taskTypeFromNumber(ColumnScan::whole(type[i])) == TaskType::ToDo && due[i] >= today)
            continue;
        n += visibility.visible(calendar[i]);
    }
    return n;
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
        tasks = hideNotAccessTasksFromArray(tasks);
        out.assign(tasks.begin(), tasks.end());
    }
    return out;
}

namespace
{
// The dashboard's blocks read a task's start, due date, type, status,
// Someday flag and calendar: the same row made from one record.
TaskRow rowOf(EntityTask *t)
{
    return {t,
            t->dateMSecs(TA::startDate),
            t->dateMSecs(TA::dueDate),
            taskTypeFromNumber(t->integer(TA::type)),
            taskStatusFromNumber(t->integer(TA::status)) == TaskStatus::Done,
            t->integer(TA::dueSomeDay) != 0,
            !t->textRef(TA::typeCalendarID).isEmpty()};
}

constexpr int WeekDays = 7;
struct Week {
    Day days[WeekDays];
    explicit Week(const QDateTime &nowDate)
    {
        const QDate today = nowDate.toLocalTime().date();
        for (int i = 0; i < WeekDays; ++i)
            days[i] = DayBounds::day(today.addDays(i));
    }
    // Every rule needs a due date on or after today, and either a due date
    // within the week or a start before its end.
    bool candidate(const std::optional<qint64> &start, const std::optional<qint64> &due) const
    {
        if (!due || *due < days[0].start)
            return false;
        return *due < days[WeekDays - 1].next || (start && *start < days[WeekDays - 1].next);
    }
    bool candidate(const TaskRow &r) const { return candidate(r.start, r.due); }
    // Whether a candidate is an item of day i.
    bool itemOn(const TaskRow &r, int i) const
    {
        const qint64 due = *r.due;
        const auto start = r.start;
        const qint64 first = start ? *start : due; // the day the task begins
        const Day &d = days[i];
        if (r.type == TaskType::ToDo)
            return start && *start < d.next && due >= d.start;
        if (r.type == TaskType::Appointment && start)
            return i == 0 ? (*start < d.next && due >= d.start) : (*start >= d.start && due < d.next);
        if (r.type == TaskType::EmailCall)
            return i == 0 ? (first < d.next && due >= d.start) : d.holds(due);
        return false;
    }
    bool holds(const TaskRow &r) const
    {
        if (!candidate(r))
            return false;
        for (int i = 0; i < WeekDays; ++i)
            if (itemOn(r, i))
                return true;
        return false;
    }
};

bool overdueHolds(const TaskRow &r, const Day &today)
{
    if (!r.due || *r.due >= today.start || r.done)
        return false;
    switch (r.type) {
    case TaskType::ToDo:
        return r.start && *r.start < today.next;
    case TaskType::Appointment:
    case TaskType::EmailCall:
        return (r.start ? *r.start : *r.due) < today.next;
    default:
        return false;
    }
}

std::vector<DBWorker::BlockRow> weekBlock(const QDateTime &nowDate)
{
    const qint64 now = nowDate.toMSecsSinceEpoch();
    const Week week(nowDate);
    const Day *days = week.days;
    constexpr int kDays = WeekDays;

    // Tasks per day, in store order, taken from the visible tasks.
    Rows dayRows[kDays];
    const std::vector<TaskRow> scanned =
        scanRows([&](TaskType, const std::optional<qint64> &start,
                     const std::optional<qint64> &due) { return week.candidate(start, due); },
                 [](const TaskRow &) { return true; });
    const Rows candidates = visibleRows(pointersTo(scanned));
    for (const TaskRow *r : candidates)
        for (int i = 0; i < kDays; ++i)
            if (week.itemOn(*r, i))
                dayRows[i].push_back(r);

    // Only projects that start or are due within the week can be items:
    // sorting just those gives them in the order of all projects sorted.
    std::vector<EntityProject *> projects;
    if (ObjectStore *s = DBWorker::store()) {
        const auto inWeek = [&](const std::optional<qint64> &t) {
            return t && *t >= days[0].start && *t < days[kDays - 1].next;
        };
        for (EntityProject *p : s->all<EntityProject>())
            if (inWeek(ms(p, PA::startDate)) || inWeek(ms(p, PA::dueDate)))
                projects.push_back(p);
    }
    sortByTitleCollated(projects, [](const EntityProject *p) { return p->text(PA::title); });

    DayStarts dayStarts;
    std::vector<DBWorker::BlockRow> rows;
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
                item = (startsToday || dueToday) && p->status() != TaskStatus::Done;
            if (item)
                dayProjects.push_back(p);
        }
        Rows &tasks = dayRows[i];
        if (dayProjects.empty() && tasks.empty())
            continue;
        sortBlockRows(tasks, false, now, dayStarts, true);
        rows.emplace_back(QDateTime::fromMSecsSinceEpoch(d.start));
        for (EntityProject *p : dayProjects)
            rows.emplace_back(p);
        for (const TaskRow *r : tasks)
            rows.emplace_back(r->task);
    }
    return rows.empty() ? noEvents() : rows;
}

// The overdue block's order (sortBlockRows) on keys made from the columns,
// sorted without a comparison: a day's ToDos (keyed by the day) ordered by
// their titles' ranks (DBWorker::taskTitleRanks, an empty title as a null
// one: the texts compare equal), then store order. Made in two halves: the
// keys read from the columns on the window's thread (OverdueKeys), then
// ordered from them alone (orderOverdue), anywhere.
constexpr quint32 ToDoFlag = quint32(1) << 31; // in a key's row: the task is a ToDo

struct OverdueKeys {
    std::vector<DatedKey> keys; // a ToDo's first is its due date until ordered
    DayStarts days;             // covers the ToDos' due dates, if `covered`
    bool covered = false;       // else their days are read from the local zone's rules
};

// The keys of the overdue tasks; nullopt without ranks.
std::optional<OverdueKeys> overdueKeys(const Day &today, const quint32 *ranks)
{
    ObjectStore *s = DBWorker::store();
    if (!s || !ranks)
        return std::nullopt;
    const ColumnScan scan(*s, EntityTask::EntityIndex);
    if (scan.size() >= ToDoFlag)
        return std::nullopt;
    const NumberColumn::Values start = scan.numbers(TA::startDate), due = scan.numbers(TA::dueDate);
    const NumberColumn::Values type = scan.numbers(TA::type), status = scan.numbers(TA::status);
    const TextColumn::Values calendar = scan.texts(TA::typeCalendarID), title = scan.texts(TA::title);
    const TaskCalendarVisibility visibility;
    OverdueKeys out;
    std::vector<DatedKey> &keys = out.keys;
    keys.reserve(scan.size()); // address space: only what is written is touched
    std::optional<qint64> lo, hi; // of the ToDos' due dates
    for (quint32 i = 0; i < scan.size(); ++i) {
        const qint64 d = due[i];
        if (d == AttributeColumns::Absent || d >= today.start || !scan.record(i) ||
            taskStatusFromNumber(ColumnScan::whole(status[i])) == TaskStatus::Done)
            continue;
        const TaskType t = taskTypeFromNumber(ColumnScan::whole(type[i]));
        const bool started = start[i] != AttributeColumns::Absent;
        bool holds;
        switch (t) {
        case TaskType::ToDo:
            holds = started && start[i] < today.next;
            break;
        case TaskType::Appointment:
        case TaskType::EmailCall:
            holds = (started ? start[i] : d) < today.next;
            break;
        default:
            holds = false;
        }
        if (!holds || !visibility.visible(calendar[i]))
            continue;
        if (t == TaskType::ToDo) {
            lo = lo ? std::min(*lo, d) : d;
            hi = hi ? std::max(*hi, d) : d;
            keys.push_back({d, title[i].isEmpty() ? 0 : ranks[i], i | ToDoFlag});
        } else {
            keys.push_back({d, 0, i});
        }
    }
    // The table of day starts is made here: it reads the local zone's rules.
    if (lo && keys.size() > 64)
        out.covered = out.days.cover(*lo, *hi);
    else
        out.covered = !lo;
    return out;
}

// The keys in the block's order (their rows the slots, ToDoFlag among
// them): reads nothing but the keys and their table of days.
std::vector<DatedKey> orderOverdue(OverdueKeys &&from)
{
    std::vector<DatedKey> keys = std::move(from.keys);
    for (DatedKey &k : keys)
        if (k.row & ToDoFlag)
            k.first = from.days.of(k.first);
    DatedKey::sort(keys);
    // Where ToDos share a key with other tasks, the others keep their places
    // in store order and the ToDos, in their title order, fill the rest.
    std::vector<DatedKey> todos, run;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        bool todo = keys[i].row & ToDoFlag, other = !todo;
        while (j < keys.size() && keys[j].first == keys[i].first) {
            (keys[j].row & ToDoFlag ? todo : other) = true;
            ++j;
        }
        if (todo && other) {
            todos.clear();
            for (size_t k = i; k < j; ++k)
                if (keys[k].row & ToDoFlag)
                    todos.push_back(keys[k]);
            run.assign(keys.begin() + long(i), keys.begin() + long(j));
            std::sort(run.begin(), run.end(), [](const DatedKey &a, const DatedKey &b) {
                return (a.row & ~ToDoFlag) < (b.row & ~ToDoFlag);
            });
            auto next = todos.begin();
            for (size_t k = 0; k < run.size(); ++k)
                keys[i + k] = run[k].row & ToDoFlag ? *next++ : run[k];
        }
        i = j;
    }
    return keys;
}

// The block's rows of ordered keys, read from the store they were made of
// as it still is.
std::vector<DBWorker::BlockRow> overdueRows(const std::vector<DatedKey> &keys)
{
    if (keys.empty())
        return noEvents();
    ObjectStore *s = DBWorker::store();
    const ColumnScan scan(*s, EntityTask::EntityIndex);
    std::vector<DBWorker::BlockRow> rows;
    rows.reserve(keys.size());
    for (const DatedKey &k : keys)
        rows.emplace_back(static_cast<EntityTask *>(scan.record(k.row & ~ToDoFlag)));
    return rows;
}

std::optional<std::vector<DBWorker::BlockRow>> overdueByRanks(const Day &today, const quint32 *ranks)
{
    std::optional<OverdueKeys> keys = overdueKeys(today, ranks);
    if (!keys)
        return std::nullopt;
    return overdueRows(orderOverdue(std::move(*keys)));
}

// The overdue block sorted by comparison (sortBlockRows).
std::vector<DBWorker::BlockRow> overdueBySorting(const QDateTime &nowDate)
{
    const Day today = DayBounds::dayOf(nowDate);
    const std::vector<TaskRow> scanned =
        scanRows([&](TaskType, const std::optional<qint64> &,
                     const std::optional<qint64> &due) { return due && *due < today.start; },
                 [&](const TaskRow &r) { return overdueHolds(r, today); });
    Rows overdue = visibleRows(pointersTo(scanned));
    if (overdue.empty())
        return noEvents();
    DayStarts dayStarts;
    sortBlockRows(overdue, true, nowDate.toMSecsSinceEpoch(), dayStarts);
    std::vector<DBWorker::BlockRow> rows;
    rows.reserve(overdue.size());
    for (const TaskRow *r : overdue)
        rows.emplace_back(r->task);
    return rows;
}

// The last answer of a block and what it was made from. It is given again
// while nothing it reads differs: the same load of the store and no change
// since, or only saves of tasks that neither are in the block nor belong
// to it now, on the same day with the same calendars shown.
struct BlockCache {
    const ObjectStore *store = nullptr; // compared only, never read
    quint64 load = 0;
    quint64 changes = 0;
    SavedRecordLog::Point saved;
    bool clean = false; // nothing unsaved when it was made
    qint64 day = 0;     // the start of the day it was made on
    qint64 now = 0;
    bool sample = false;
    QStringList calendars;
    DBWorker::BlockRows rows = std::make_shared<const std::vector<DBWorker::BlockRow>>();
    quint64 generation = 0; // a new one with every answer made afresh
};

QStringList shownCalendars()
{
    return StoreHooks::chosenCalendarIdentifiers ? StoreHooks::chosenCalendarIdentifiers() : QStringList();
}

// The overdue block made ahead (DBWorker::prepareOverdueBlock): its keys read
// on the window's thread, ordered on another; the next query takes it while
// the store, the day and the calendars shown are as they were read. The
// dashboard runs on the main thread only.
struct OverdueAhead {
    std::future<std::vector<DatedKey>> ordered;
    const ObjectStore *store = nullptr; // compared only
    quint64 load = 0;
    quint64 changes = 0;
    qint64 day = 0;
    QStringList calendars;

    bool holds(const Day &today) const
    {
        const ObjectStore *s = DBWorker::store();
        return ordered.valid() && s && s == store && s->loadId() == load && s->changeCount() == changes &&
               today.start == day && shownCalendars() == calendars;
    }
    bool ready() const
    {
        return ordered.valid() && ordered.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
};

OverdueAhead &overdueAhead()
{
    static OverdueAhead ahead;
    return ahead;
}

// The block made ahead, once ordered (a moment's wait at most); nullopt when
// none was begun or the store changed since.
std::optional<std::vector<DBWorker::BlockRow>> takeOverdueAhead(const Day &today)
{
    OverdueAhead &ahead = overdueAhead();
    if (!ahead.ordered.valid())
        return std::nullopt;
    const bool holds = ahead.holds(today);
    std::vector<DatedKey> keys;
    try {
        keys = ahead.ordered.get();
    } catch (const std::bad_alloc &) {
        ahead = {};
        return std::nullopt;
    }
    ahead = {};
    if (!holds)
        return std::nullopt;
    return overdueRows(keys);
}

std::vector<DBWorker::BlockRow> overdueBlock(const QDateTime &nowDate)
{
    const Day today = DayBounds::dayOf(nowDate);
    if (auto rows = takeOverdueAhead(today))
        return std::move(*rows);
    if (auto rows = overdueByRanks(today, DBWorker::taskTitleRanks()))
        return std::move(*rows);
    return overdueBySorting(nowDate);
}

// A saved record the block's answer may depend on: tasks are tested one by
// one; a project (a week item, and the title under a task) or a task too
// many to test make the block query afresh; other kinds are not read.
template <class Holds>
bool stillHolds(const BlockCache &c, const QDateTime &nowDate, bool timeOfDay, Holds holds)
{
    ObjectStore *s = DBWorker::store();
    if (!s || c.generation == 0 || s != c.store || s->loadId() != c.load)
        return false;
    if (DayBounds::dayOf(nowDate).start != c.day || DBWorker::isSample() != c.sample ||
        (!c.sample && shownCalendars() != c.calendars))
        return false;
    const qint64 now = nowDate.toMSecsSinceEpoch();
    if (timeOfDay) {
        // The week's order and colours follow the time of day: a task that
        // fell due since (or, the clock set back, no longer is) is shown anew.
        for (const auto &row : *c.rows)
            if (const auto *t = std::get_if<EntityTask *>(&row)) {
                if ((*t)->isDeleted())
                    return false;
                const auto due = ms(*t, TA::dueDate);
                if (due && *due >= std::min(c.now, now) && *due < std::max(c.now, now))
                    return false;
            }
    }
    if (s->changeCount() == c.changes)
        return true;
    if (!c.clean || s->hasChanges())
        return false;
    const auto saved = SavedRecordLog::savedSince(s, c.saved);
    if (!saved)
        return false;
    constexpr size_t Tested = 64;
    size_t tasks = 0;
    for (Record *r : *saved) {
        if (r->entityIndex() == EntityProject::EntityIndex)
            return false;
        if (r->entityIndex() != EntityTask::EntityIndex)
            continue;
        if (++tasks > Tested)
            return false;
        auto *t = static_cast<EntityTask *>(r);
        for (const auto &row : *c.rows)
            if (const auto *shown = std::get_if<EntityTask *>(&row); shown && *shown == t)
                return false;
        if (!t->isDeleted() && holds(rowOf(t)) && TaskCalendarVisibility().visible(t))
            return false;
    }
    return true;
}

template <class Make, class Holds>
const BlockCache &cachedBlock(BlockCache &c, bool timeOfDay, Make make, Holds holds)
{
    const QDateTime nowDate = Clock::now();
    if (stillHolds(c, nowDate, timeOfDay, holds))
        return c;
    static quint64 generations = 0;
    ObjectStore *s = DBWorker::store();
    c.rows = std::make_shared<const std::vector<DBWorker::BlockRow>>(make(nowDate));
    c.store = s;
    c.load = s ? s->loadId() : 0;
    c.changes = s ? s->changeCount() : 0;
    c.saved = SavedRecordLog::now(s);
    c.clean = s && !s->hasChanges();
    c.day = DayBounds::dayOf(nowDate).start;
    c.now = nowDate.toMSecsSinceEpoch();
    c.sample = DBWorker::isSample();
    c.calendars = c.sample ? QStringList() : shownCalendars();
    c.generation = ++generations;
    return c;
}

BlockCache &weekCache()
{
    static BlockCache c;
    return c;
}

BlockCache &overdueCache()
{
    static BlockCache c;
    return c;
}

const BlockCache &weekAnswer()
{
    return cachedBlock(weekCache(), true, &weekBlock, [](const TaskRow &r) {
        return Week(Clock::now()).holds(r);
    });
}

const BlockCache &overdueAnswer()
{
    return cachedBlock(overdueCache(), false, &overdueBlock, [](const TaskRow &r) {
        return overdueHolds(r, DayBounds::dayOf(Clock::now()));
    });
}
} // namespace

std::vector<DBWorker::BlockRow> DBWorker::getWeekBlockData()
{
    return *weekAnswer().rows;
}

std::vector<DBWorker::BlockRow> DBWorker::getOverdueBlockData()
{
    return *overdueAnswer().rows;
}

DBWorker::BlockRows DBWorker::weekBlockRows()
{
    return weekAnswer().rows;
}

DBWorker::BlockRows DBWorker::overdueBlockRows()
{
    return overdueAnswer().rows;
}

quint64 DBWorker::weekBlockGeneration()
{
    return weekAnswer().generation;
}

quint64 DBWorker::overdueBlockGeneration()
{
    return overdueAnswer().generation;
}

void DBWorker::prepareOverdueBlock()
{
    ObjectStore *s = store();
    if (!s)
        return;
    const QDateTime nowDate = Clock::now();
    const Day today = DayBounds::dayOf(nowDate);
    if (stillHolds(overdueCache(), nowDate, false, [&](const TaskRow &r) { return overdueHolds(r, today); }))
        return;
    OverdueAhead &ahead = overdueAhead();
    if (ahead.ordered.valid()) {
        if (ahead.holds(today))
            return;
        ahead.ordered.wait();
        ahead = {};
    }
    std::optional<OverdueKeys> keys = overdueKeys(today, taskTitleRanks());
    if (!keys)
        return; // the query orders them itself when asked
    const auto orderHere = [&](OverdueKeys &&from) {
        std::promise<std::vector<DatedKey>> ordered;
        ordered.set_value(orderOverdue(std::move(from)));
        ahead.ordered = ordered.get_future();
    };
    if (!keys->covered || keys->keys.size() <= 64) {
        // A few, or days the table does not hold (whose zone rules only this
        // thread reads): ordered here.
        orderHere(std::move(*keys));
    } else {
        // Kept here too: a thread that cannot be started leaves them.
        const auto shared = std::make_shared<OverdueKeys>(std::move(*keys));
        try {
            // At the window's own priority: the next query may wait for it.
            ahead.ordered =
                std::async(std::launch::async, [shared] { return orderOverdue(std::move(*shared)); });
        } catch (const std::system_error &) {
            orderHere(std::move(*shared)); // no thread
        }
    }
    ahead.store = s;
    ahead.load = s->loadId();
    ahead.changes = s->changeCount();
    ahead.day = today.start;
    ahead.calendars = shownCalendars();
}

bool DBWorker::overdueBlockWaits()
{
    // Below this many tasks the titles are compared in a few tens of
    // milliseconds at most.
    constexpr quint32 LargeStore = 200000;
    ObjectStore *s = store();
    if (const OverdueAhead &ahead = overdueAhead();
        s && ahead.ordered.valid() && !ahead.ready() && ahead.holds(DayBounds::dayOf(Clock::now())))
        return true;
    if (!s || !listTitleRanksPending() || ColumnScan(*s, EntityTask::EntityIndex).size() < LargeStore)
        return false;
    return !stillHolds(overdueCache(), Clock::now(), false, [](const TaskRow &r) {
        return overdueHolds(r, DayBounds::dayOf(Clock::now()));
    });
}
