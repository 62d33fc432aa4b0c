/*
 * Checks what the calendar views and the dashboard read from the store: day, week and month
 * queries, stale counts, alerts, and the week and overdue blocks. The fixture stops the clock at
 * 10:00 on 6 May 2026, and tests move it when the time itself is the subject. Results are turned
 * into lists of titles or row texts, so a comparison covers order and duplicates as well as
 * content. The later tests deal with how blocks are produced: by comparing titles or by ranks,
 * ahead of time, or kept from an earlier answer. They require the same rows whichever way is
 * taken.
 */
#include "StoreFixture.h"
#include "support/TaskValueArg.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"

#include <QSet>
#include <QTest>
#include <chrono>
#include <map>
#include <thread>

namespace calendar_queries_test
{

namespace
{
// Hours default to midnight, so at(5, 7) is the first instant of 7 May. The year comes last
// because 2026 serves nearly everywhere.
QDateTime at(int m, int d, int h = 0, int min = 0, int s = 0, int msec = 0, int y = 2026)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, msec));
}

enum Type { ToDo = 0, Appointment = 1, EmailCall = 2 };

// Keeps the order and any repeats of the query's answer, so a list comparison checks those too.
QStringList titles(const std::vector<EntityTask *> &tasks)
{
    QStringList out;
    for (const EntityTask *t : tasks)
        out << t->title();
    return out;
}

// The rows of a dashboard block as text: "day 2026-05-06", "task X",
// "project Y" or the text itself.
QStringList rowsText(const std::vector<DBWorker::BlockRow> &rows)
{
    QStringList out;
    for (const auto &row : rows) {
        if (const auto *d = std::get_if<QDateTime>(&row)) {
            // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
            EXPECT_EQ(d->time(), QTime(0, 0)) << "a day row is the day's start";
            out << "day " + d->date().toString(Qt::ISODate);
        } else if (const auto *t = std::get_if<EntityTask *>(&row)) {
            out << "task " + (*t)->title();
        } else if (const auto *p = std::get_if<EntityProject *>(&row)) {
            out << "project " + (*p)->title();
        } else {
            // The last alternative is read with std::get, which throws if a row holds anything but
            // text at this point.
            out << std::get<QString>(row);
        }
    }
    return out;
}
} // namespace

// Adds a stopped clock to the store fixture, so today and overdue mean the same on every run. Its
// helpers leave records unsaved, in creation order.
class CalendarQueriesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        Clock::setFixed(at(5, 6, 10));
    }
    void TearDown() override
    {
        // The clock is shared by the whole process and has to run freely again before another
        // fixture uses it.
        Clock::reset();
        StoreFixture::TearDown();
    }
    // Status 0 is an open task; the tests pass 3 for a finished one.
    EntityTask *task(const QString &title, TaskTypeArg type, const QDateTime &start, const QDateTime &due,
                     TaskStatusArg status = 0)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setStatus(status);
        return t;
    }
    // Projects have no type. The blocks place them by due date, so the start is often left null.
    EntityProject *project(const QString &title, const QDateTime &start, const QDateTime &due, TaskStatusArg status = 0)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        p->setStartDate(start);
        p->setDueDate(due);
        p->setStatus(status);
        return p;
    }
};

TEST_F(CalendarQueriesTest, DayQueriesTakeCalendarDays)
{
    task("ToDo 3-5", ToDo, at(5, 3, 9), at(5, 5, 17));
    // Starts on 3 May and is due at 2:00 on the 4th. It is expected on the 4th alone, because
    // tasks with a time belong to the day they are due.
    task("Late appointment", Appointment, at(5, 3, 22), at(5, 4, 2));
    task("Half second late", EmailCall, {}, at(5, 6, 23, 59, 59, 500));
    task("Midnight call", EmailCall, {}, at(5, 7));
    // A finished task still appears on its day.
    task("Done appointment", Appointment, at(5, 6, 8), at(5, 6, 9), 3);
    task("Due-only ToDo", ToDo, {}, at(5, 4, 12));

    // The times of day vary on purpose, from 0:00 to 23:59:59: the queries must reduce their
    // argument to its day.
    const struct {
        QDateTime day;
        QStringList allDay;
        QStringList timed;
    } cases[] = {
        {at(5, 2, 12), {}, {}},
        {at(5, 3, 0), {"ToDo 3-5"}, {}},
        {at(5, 4, 23, 59, 59), {"ToDo 3-5"}, {"Late appointment"}},
        {at(5, 5, 8), {"ToDo 3-5"}, {}},
        // The last half second of a day is still that day: a day runs up to
        // the next day's first instant.
        {at(5, 6, 10), {}, {"Half second late", "Done appointment"}},
        {at(5, 7, 18), {}, {"Midnight call"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(titles(DBWorker::calendarDayAllDayTasks(c.day)), c.allDay);
        EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(c.day)), c.timed);
        // A second way to ask for the timed tasks, held to the same answers.
        EXPECT_EQ(titles(DBWorker::getTimeItemsForDate(c.day)), c.timed);
    }
}

TEST_F(CalendarQueriesTest, AllDayItemsRunZToAIgnoringCase)
{
    // Banana split and banana show that case is ignored. Falling order puts the longer title
    // first; with case counted, the small b would come before the capital one.
    for (const char *title : {"banana", "Apple", "cherry", "Banana split"})
        task(title, ToDo, at(5, 6), at(5, 6, 23));
    EXPECT_EQ(titles(DBWorker::calendarDayAllDayTasks(at(5, 6))),
              QStringList({"cherry", "Banana split", "banana", "Apple"}));
}

// A range of days gives each ToDo that encloses any of them once: the week
// strip's one pass matches its seven day queries.
TEST_F(CalendarQueriesTest, AllDayRangeIsTheUnionOfItsDays)
{
    task("Before", ToDo, at(3, 20), at(3, 22, 23));
    // Due at the very first instant of the range, which counts as touching that day.
    task("Touches the first day", ToDo, at(3, 20), at(3, 23, 0, 0));
    task("Across the change", ToDo, at(3, 28, 12), at(3, 30, 1));
    task("Last day only", ToDo, at(3, 29, 23, 59), at(3, 29, 23, 59, 59));
    // Starts at 0:00 on 30 March, the first instant after the range, and is left out.
    task("After", ToDo, at(3, 30), at(3, 31));
    task("Timed", Appointment, at(3, 24, 9), at(3, 24, 10));
    const QStringList range = titles(DBWorker::calendarAllDayTasks(at(3, 23, 15), at(3, 29, 8)));
    EXPECT_EQ(range, QStringList({"Touches the first day", "Last day only", "Across the change"}));
    QSet<QString> union_;
    for (int day = 23; day <= 29; ++day)
        for (const QString &title : titles(DBWorker::calendarDayAllDayTasks(at(3, day))))
            union_.insert(title);
    EXPECT_EQ(QSet<QString>(range.begin(), range.end()), union_);
}

// The week grid's one pass over its days gives each day exactly what that
// day's own query gives, in the same order: day edges, the short day of the
// clock change, hidden calendars, ToDos and tasks outside the days.
TEST_F(CalendarQueriesTest, TimedDaysRangeIsEachDaysQuery)
{
    task("Before the days", EmailCall, {}, at(3, 22, 23, 59, 59));
    // Starts on the evening before but is due at 0:00 on 23 March, so it belongs to the first day.
    task("First instant", Appointment, at(3, 22, 23), at(3, 23, 0, 0));
    task("Call at noon", EmailCall, {}, at(3, 24, 12));
    task("Second at noon", Appointment, at(3, 24, 11), at(3, 24, 12));
    task("Last half second", EmailCall, {}, at(3, 25, 23, 59, 59, 500));
    task("ToDo", ToDo, at(3, 24, 9), at(3, 24, 10));
    task("Short day, late", Appointment, at(3, 29, 22), at(3, 29, 23, 30));
    auto *hidden = task("Hidden calendar", Appointment, at(3, 26, 9), at(3, 26, 10));
    // The calendar Work is not among those shown, so neither the range nor the single day may list
    // this task.
    hidden->setTypeCalendarID("Work");
    task("Next day's first instant", EmailCall, {}, at(3, 30, 0, 0));
    // Has no due date to place it by; range and day query must agree on what becomes of it.
    task("Start only", Appointment, at(3, 27, 9), {});

    // The second value begins late in the day and must give the same week as the first. The third
    // moves the range on by one day, so it ends on 30 March and takes in the task due at that
    // day's first instant.
    for (const QDateTime &first : {at(3, 23), at(3, 23, 15, 30), at(3, 24, 23, 59, 59)}) {
        const std::vector<std::vector<EntityTask *>> days = DBWorker::calendarDaysOtherTasks(first, 7);
        ASSERT_EQ(days.size(), 7u);
        // addDays keeps the time on the clock across the change of 29 March, where adding 24 hours
        // would shift it.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(titles(days[size_t(i)]), titles(DBWorker::calendarDayOtherTasks(first.addDays(i))))
                << first.toString(Qt::ISODate).toStdString() << " day " << i;
    }
    const auto week = DBWorker::calendarDaysOtherTasks(at(3, 23), 7);
    EXPECT_EQ(titles(week[0]), QStringList({"First instant"}));
    EXPECT_EQ(titles(week[1]), QStringList({"Call at noon", "Second at noon"})) << "store order";
    EXPECT_EQ(titles(week[6]), QStringList({"Short day, late"}));
    // An invalid first day still gives one empty list for each day asked for, so a caller can
    // index the result. Zero days give no lists at all.
    EXPECT_TRUE(DBWorker::calendarDaysOtherTasks(QDateTime(), 7)[3].empty());
    EXPECT_TRUE(DBWorker::calendarDaysOtherTasks(at(3, 23), 0).empty());
}

// Europe/Berlin: 29 March 2026 has 23 hours, 25 October 2026 has 25.
TEST_F(CalendarQueriesTest, DaylightSavingDaysKeepTheirLastHours)
{
    // This day's midnight plus 24 hours is only 23:00, so a day taken as 24 hours would lose this
    // task and give it to the 26th.
    task("Long day, late", EmailCall, {}, at(10, 25, 23, 30));
    // On the short day, midnight plus 24 hours is already 1:00 on the 30th, so a fixed length
    // would reach into the next day.
    task("Short day, late", EmailCall, {}, at(3, 29, 23, 30));
    task("Long day ToDo", ToDo, at(10, 25, 0), at(10, 25, 23, 30));
    EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(at(10, 25, 12))), QStringList({"Long day, late"}));
    EXPECT_TRUE(DBWorker::calendarDayOtherTasks(at(10, 26, 12)).empty());
    EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(at(3, 29, 12))), QStringList({"Short day, late"}));
    EXPECT_TRUE(DBWorker::calendarDayOtherTasks(at(3, 30, 12)).empty());
    EXPECT_EQ(titles(DBWorker::calendarDayAllDayTasks(at(10, 25, 1))), QStringList({"Long day ToDo"}));
    EXPECT_TRUE(DBWorker::calendarDayAllDayTasks(at(10, 26, 1)).empty());
}

TEST_F(CalendarQueriesTest, WeekBlockFromTheEveOfAChangeListsSevenConsecutiveDays)
{
    // Steps of 24 hours from the midnight of the 24th would reach 0:00 on the 25th and then 23:00
    // on that same day, naming it twice and dropping the last day.
    Clock::setFixed(at(10, 24, 23, 30));
    for (int i = 0; i < 7; ++i)
        task(QStringLiteral("call %1").arg(i), EmailCall, {}, at(10, 24 + i, 23, 30));
    // The first instant after the seven days 24 to 30 October, and so outside the block.
    task("after the week", EmailCall, {}, at(10, 31, 0, 0));
    const QStringList rows = rowsText(DBWorker::getWeekBlockData());
    QStringList expected;
    for (int i = 0; i < 7; ++i)
        expected << "day " + QDate(2026, 10, 24 + i).toString(Qt::ISODate)
                 << QStringLiteral("task call %1").arg(i);
    EXPECT_EQ(rows, expected);
}

TEST_F(CalendarQueriesTest, MonthShowsOpenTasksOfTheRangeLongestFirst)
{
    task("ToDo from April", ToDo, at(4, 28), at(5, 2, 23));
    task("Appointment from April", Appointment, at(4, 30, 22), at(5, 1, 1));
    task("Short appointment", Appointment, at(5, 10, 9), at(5, 10, 10));
    task("Long appointment", Appointment, at(5, 12, 9), at(5, 12, 17));
    task("Call", EmailCall, {}, at(5, 31, 23, 59, 59));
    // Finished tasks belong to the month as well.
    task("Done call", EmailCall, {}, at(5, 15), 3);
    auto *someday = task("Someday ToDo", ToDo, at(5, 3), at(5, 4));
    // Its dates lie within May, but the mark for some day keeps it out.
    someday->setDueSomeDay(true);
    task("June call", EmailCall, {}, at(6, 1));

    // By length: about four days, then eight hours, then one. The calls have no start and come
    // last. The call late on 31 May also shows that the second argument's 8:00 does not cut the
    // last day short.
    EXPECT_EQ(titles(DBWorker::calendarMonthTasks(at(5, 1, 15), at(5, 31, 8))),
              QStringList({"ToDo from April", "Long appointment", "Short appointment", "Call", "Done call"}));
}

TEST_F(CalendarQueriesTest, StaleTasksCountFromTheirDueTimeAndToDosFromTheNextDay)
{
    task("Appointment due 09:00", Appointment, at(5, 6, 8), at(5, 6, 9));
    task("ToDo due today", ToDo, at(5, 6), at(5, 6, 0, 0));
    task("Done", EmailCall, {}, at(5, 1), 3);
    task("No due date", ToDo, {}, {});
    task("Due later today", EmailCall, {}, at(5, 6, 11));
    task("ToDo due yesterday, no start", ToDo, {}, at(5, 5, 23));
    auto *hidden = task("Other calendar", EmailCall, {}, at(5, 1));
    hidden->setTypeCalendarID("Work");
    // An empty calendar text counts as no calendar, so the task is not hidden and is stale, unlike
    // the one in Work.
    auto *noCalendar = task("Empty calendar text", EmailCall, {}, at(5, 1));
    noCalendar->setTypeCalendarID("");

    EXPECT_EQ(DBWorker::countStaleTasks(), 3u);
    Clock::setFixed(at(5, 7, 0, 0));
    EXPECT_EQ(DBWorker::countStaleTasks(), 5u);
}

TEST_F(CalendarQueriesTest, WeekBlock)
{
    task("ToDo 6-8", ToDo, at(5, 6, 9), at(5, 8, 17));
    task("Multi-day appointment", Appointment, at(5, 5, 9), at(5, 7, 17));
    task("Done appointment today", Appointment, at(5, 6, 7), at(5, 6, 8), 3);
    task("Appointment later", Appointment, at(5, 6, 15), at(5, 6, 16));
    task("Appointment inside day 1", Appointment, at(5, 7, 9), at(5, 7, 10));
    task("Call day 2", EmailCall, {}, at(5, 8, 12));
    task("ToDo without start", ToDo, {}, at(5, 7, 12));
    // The week holds 6 to 12 May, so 0:00 on the 13th is just beyond it.
    task("Next week", EmailCall, {}, at(5, 13, 0));
    project("Project due in 3 days", {}, at(5, 9, 12));
    // A finished project is left out of a coming day, while the next one, due today, is still
    // shown. Projects stand before the tasks of their day.
    project("Done project due in 3 days", {}, at(5, 9, 12), 3);
    project("Done project due today", {}, at(5, 6, 18), 3);
    project("Project without dates", {}, {});

    // Day 0 keys: the done appointment (past its due time) by its due date,
    // the ToDo by its start day, the multi-day appointment by its start.
    EXPECT_EQ(
        rowsText(DBWorker::getWeekBlockData()),
        QStringList({"day 2026-05-06", "project Done project due today", "task Multi-day appointment",
                     "task ToDo 6-8", "task Done appointment today", "task Appointment later",
                     "day 2026-05-07", "task ToDo 6-8", "task Appointment inside day 1", "day 2026-05-08",
                     "task ToDo 6-8", "task Call day 2", "day 2026-05-09", "project Project due in 3 days"}));
}

TEST_F(CalendarQueriesTest, EmptyBlocksHoldOnlyNoEvents)
{
    task("Far away", EmailCall, {}, at(7, 1));
    // One row with the translated text and no day heading. The overdue block uses the same text as
    // the week.
    const QStringList none({Localization::localized("No events")});
    EXPECT_EQ(rowsText(DBWorker::getWeekBlockData()), none);
    EXPECT_EQ(rowsText(DBWorker::getOverdueBlockData()), none);
}

TEST_F(CalendarQueriesTest, OverdueBlockTakesTasksDueBeforeToday)
{
    // Two hours past due at 10:00 but not overdue here: the block takes what was due before
    // today's 0:00.
    task("Appointment 08:00 today", Appointment, at(5, 6, 7), at(5, 6, 8));
    task("Appointment yesterday 23:00", Appointment, at(5, 5, 22), at(5, 5, 23));
    task("ToDo b", ToDo, at(5, 1), at(5, 4, 18));
    task("ToDo a", ToDo, at(5, 2), at(5, 4, 9));
    task("ToDo without start", ToDo, {}, at(5, 1));
    task("Call", EmailCall, {}, at(5, 4, 12));
    task("Done call", EmailCall, {}, at(5, 3), 3);
    // The due date is past while the start is still to come, and the start keeps the task out.
    task("Starts tomorrow", Appointment, at(5, 7), at(5, 5));

    EXPECT_EQ(rowsText(DBWorker::getOverdueBlockData()),
              QStringList({"task ToDo a", "task ToDo b", "task Call", "task Appointment yesterday 23:00"}));
}

TEST_F(CalendarQueriesTest, AlertsRemindersAndTheGenericFetch)
{
    auto *a = task("a", EmailCall, {}, at(5, 1));
    a->setAlert(at(5, 1));
    auto *b = task("b", EmailCall, {}, at(5, 9));
    b->setAlert(at(5, 9));
    // Without a due date this task comes last among the alerts. Its alert of 2 May would put it
    // before a, from 1 May, if the latest alert came first; the expected order follows the due
    // dates, latest first.
    auto *c = task("c", ToDo, {}, {});
    c->setAlert(at(5, 2));
    c->setRemindID("r1");
    auto *hidden = task("hidden", EmailCall, {}, at(5, 20));
    hidden->setAlert(at(5, 20));
    hidden->setTypeCalendarID("Work");

    EXPECT_EQ(titles(DBWorker::getAllTasksWithAlert()), QStringList({"b", "a", "c"}));
    EXPECT_EQ(titles(DBWorker::tasksHaveReminder()), QStringList({"c"}));
    EXPECT_EQ(titles(DBWorker::getAllTasks()), QStringList({"a", "b", "c"}));

    // An empty or unknown entity name gives an empty result instead of failing.
    EXPECT_TRUE(DBWorker::getAllObjectsOFEntity("").empty());
    EXPECT_TRUE(DBWorker::getAllObjectsOFEntity("NoSuchEntity").empty());
    // Each function returns a negative, zero or positive number, and the next is asked when the
    // one before gives zero. Type 0 puts c first; b and a tie on type and fall in reverse title
    // order.
    const auto byTypeThenTitleDown = std::vector<DBWorker::FetchOrder>{
        [](const Record *x, const Record *y) {
            return int(x->integer(EntityTask::Attr::type) - y->integer(EntityTask::Attr::type));
        },
        [](const Record *x, const Record *y) {
            return -x->text(EntityTask::Attr::title).compare(y->text(EntityTask::Attr::title));
        }};
    // The filter keeps records with an alert. The hidden task has one too and is missing from the
    // result, so this general fetch also respects the calendars shown.
    const auto fetched = DBWorker::getAllObjectsOFEntity(
        "EntityTask", byTypeThenTitleDown,
        {[](const Record *r) { return !r->isNull(EntityTask::Attr::alert); }});
    QStringList fetchedTitles;
    for (const Record *r : fetched)
        fetchedTitles << r->text(EntityTask::Attr::title);
    EXPECT_EQ(fetchedTitles, QStringList({"c", "b", "a"}));
    project("p", {}, {});
    EXPECT_EQ(DBWorker::getAllObjectsOFEntity("EntityProject").size(), 1u);
}

// Many overdue ToDos: their day keys come from a table of day starts, which
// must agree with the calendar across changes of offset.
TEST_F(CalendarQueriesTest, OverdueToDosOrderByCalendarDayThenTitleAcrossOffsetChanges)
{
    QStringList expected;
    std::vector<std::pair<QDate, QString>> made;
    int n = 0;
    for (const QDate &change : {QDate(2025, 10, 26), QDate(2026, 3, 29)}) {
        for (int d = -2; d <= 2; ++d) {
            const QDate day = change.addDays(d);
            // Times around both ends of the day, titles in reverse of their order.
            for (const QTime &time : {QTime(0, 0), QTime(0, 30), QTime(1, 30), QTime(2, 30), QTime(3, 0),
                                      QTime(12, 0), QTime(23, 0), QTime(23, 30)}) {
                if (!QDateTime(day, time).isValid())
                    continue; // 02:30 on the day the clocks go forward
                // Titles count down from t99 while the store grows, so creation order and title
                // order oppose each other.
                const QString title = QStringLiteral("t%1").arg(99 - n++, 2, 10, QLatin1Char('0'));
                task(title, ToDo, QDateTime(day.addDays(-1), QTime(9, 0)), QDateTime(day, time));
                made.emplace_back(day, title);
            }
        }
    }
    // Pairs compare by date and then by title, which is the order the block owes, found here
    // without any instants or offsets.
    std::stable_sort(made.begin(), made.end());
    for (const auto &m : made)
        expected << "task " + m.second;
    ASSERT_GT(made.size(), 64u);
    EXPECT_EQ(rowsText(DBWorker::getOverdueBlockData()).join(' ').toStdString(),
              expected.join(' ').toStdString());
}

// The overdue block is ordered on the tasks' title ranks once they are made;
// before, by comparing the titles. Both ways give the same rows, the one
// asked for here each time: with the ranks held (the plain walk and sort)
// and then with them.
TEST_F(CalendarQueriesTest, OverdueBlockIsTheSameWithTitleRanksAsByComparingTitles)
{
    // The label names a task in the expected rows, since several share a title or have none. A
    // null title is never set on the task, whereas an empty one is.
    struct Spec {
        const char *label;
        Type type;
        QDateTime start, due;
        int status = 0;
        QString title; // null: none set
        const char *repeat = nullptr;
        const char *calendar = nullptr;
    };
    struct Case {
        const char *name;
        std::vector<Spec> tasks;
        QStringList overdue; // labels, in order; empty: only as many as `size`
        qsizetype size = 0;
    };
    const QString none = Localization::localized("No events");
    const std::vector<Case> cases = {
        {"yesterday, today, done, repeating, undated and hidden",
         {{"call yesterday", EmailCall, {}, at(5, 5, 12), 0, "Call"},
          {"appointment yesterday", Appointment, at(5, 5, 9), at(5, 5, 10), 0, "Meet"},
          {"todo b", ToDo, at(5, 4), at(5, 5, 18), 0, "b"},
          {"todo a", ToDo, at(5, 5), at(5, 5, 9), 0, "a"},
          {"todo empty title", ToDo, at(5, 5), at(5, 5, 7), 0, ""},
          {"todo no title", ToDo, at(5, 5), at(5, 5, 8)},
          {"todo A", ToDo, at(5, 5), at(5, 5, 20), 0, "A"},
          {"todo a again", ToDo, at(5, 3), at(5, 5, 1), 0, "a"},
          {"due today", EmailCall, {}, at(5, 6, 8), 0, "Today"},
          {"due today, started", ToDo, at(5, 1), at(5, 6, 0), 0, "Today ToDo"},
          {"done yesterday", EmailCall, {}, at(5, 5, 12), 3, "Done"},
          {"repeating", ToDo, at(4, 28), at(4, 28, 10), 0, "Weekly", "RRULE:FREQ=WEEKLY"},
          {"no dates", ToDo, {}, {}, 0, "Undated"},
          {"todo without start", ToDo, {}, at(5, 1), 0, "No start"},
          {"hidden calendar", EmailCall, {}, at(5, 3), 0, "Hidden", nullptr, "Work"},
          {"starts tomorrow", Appointment, at(5, 7), at(5, 5), 0, "Later"},
          {"z call", EmailCall, {}, at(5, 3, 12), 0, "z"},
          {"a call", EmailCall, {}, at(5, 3, 12), 0, "a"},
          {"appointment without start", Appointment, {}, at(5, 2), 0, "Loose"}},
         {"repeating", "appointment without start", "z call", "a call", "todo empty title", "todo no title",
          "todo A", "todo a", "todo a again", "todo b", "appointment yesterday", "call yesterday"}},
        {"nothing overdue",
         {{"due today", EmailCall, {}, at(5, 6, 8), 0, "Today"},
          {"done", ToDo, at(5, 1), at(5, 2), 3, "Done"},
          {"no dates", ToDo, {}, {}, 0, "Undated"}},
         {none}},
        // Tasks due at the very start of a day tie with that day's ToDos:
        // they keep their places, the ToDos take theirs by title.
        {"ToDos and other tasks of one key",
         {{"todo c", ToDo, at(5, 4), at(5, 5, 18), 0, "c"},
          {"midnight appointment", Appointment, at(5, 4, 23), at(5, 5, 0), 0, "Midnight"},
          {"todo b", ToDo, at(5, 4), at(5, 5, 12), 0, "b"},
          {"midnight call", EmailCall, {}, at(5, 5, 0), 0, "Call"},
          {"todo a", ToDo, at(5, 5), at(5, 5, 9), 0, "a"},
          {"call later", EmailCall, {}, at(5, 5, 0, 0, 1), 0, "Later"}},
         {"todo a", "midnight appointment", "todo b", "midnight call", "todo c", "call later"}},
    };
    // Many ToDos over several days: their day keys come from a table.
    Case many{"many", {}, {}, 90};
    // As 37 and 90 have no common factor, each number from 0 to 89 occurs once, in a scattered
    // order. The due dates spread over 2 to 4 April, all after the common start.
    for (int i = 0; i < 90; ++i) {
        const QString title = QStringLiteral("t%1").arg((i * 37) % 90, 2, 10, QLatin1Char('0'));
        many.tasks.push_back({nullptr, ToDo, at(4, 1), at(4, 2 + i % 3, i % 24), 0, title});
    }
    std::vector<Case> all = cases;
    all.push_back(many);

    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store: the old one is closed, its folder removed, and
        // then store() opens a new one. The folder has to go before that call.
        restart();
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(store());
        // Keyed by address, which works because the store is not reopened within a case.
        std::map<const EntityTask *, QString> labels;
        for (const Spec &spec : c.tasks) {
            auto *t = store()->create<EntityTask>();
            if (!spec.title.isNull())
                t->setTitle(spec.title);
            t->setType(TaskTypeArg(spec.type));
            t->setStartDate(spec.start);
            t->setDueDate(spec.due);
            t->setStatus(TaskStatusArg(spec.status));
            if (spec.repeat)
                t->setRepeat(QString::fromLatin1(spec.repeat));
            if (spec.calendar)
                t->setTypeCalendarID(QString::fromLatin1(spec.calendar));
            labels[t] = spec.label ? QString::fromLatin1(spec.label) : spec.title;
        }
        // The block should hold tasks or the text for no events; another kind of row is reported
        // as a failure and not dropped silently.
        const auto shown = [&] {
            QStringList out;
            for (const auto &row : DBWorker::getOverdueBlockData()) {
                if (const auto *t = std::get_if<EntityTask *>(&row))
                    out << labels[*t];
                else if (const auto *text = std::get_if<QString>(&row))
                    out << *text;
                else
                    ADD_FAILURE() << "a day or a project in the overdue block";
            }
            return out;
        };
        // The ranks are held back before the first reading, so that this answer can only come from
        // comparing titles.
        DBWorker::holdListTitleRanks(true);
        const QStringList compared = shown();
        DBWorker::holdListTitleRanks(false);
        // The ranks are made on another thread. The wait gives up after 1000 rounds of 10
        // milliseconds, about ten seconds, and the assertion that follows then reports missing
        // ranks.
        for (int i = 0; i < 1000 && DBWorker::listTitleRanksPending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(DBWorker::taskTitleRanks(), nullptr);
        // A change elsewhere: the block is asked afresh.
        store()->create<EntityProject>();
        // The new project has no dates, so it adds no row, but without a change the answer kept
        // from before could be returned and the ranks would go untested.
        const QStringList ranked = shown();
        EXPECT_EQ(ranked, compared);
        // The same, ordered ahead on another thread.
        store()->create<EntityProject>();
        DBWorker::prepareOverdueBlock();
        EXPECT_EQ(shown(), compared) << "made ahead";
        // The three answers have been found equal, so checking one against the expected rows
        // covers them all. The large case gives a count alone.
        if (!c.overdue.isEmpty())
            EXPECT_EQ(compared, c.overdue);
        else
            EXPECT_EQ(compared.size(), c.size);
    }
}

// The queries see every change at once, saved or not, and never a record of
// a store that was closed.
TEST_F(CalendarQueriesTest, QueriesFollowUnsavedChangesDeletionsAndReopening)
{
    EntityTask *call = task("Call", EmailCall, {}, at(5, 6, 12));
    EntityTask *other = task("Other", EmailCall, {}, at(5, 6, 13));
    EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(at(5, 6))), QStringList({"Call", "Other"}));
    // Moves the call to the next day without saving; the day query must drop it at once.
    call->setDueDate(at(5, 7, 12));
    EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(at(5, 6))), QStringList({"Other"}));
    other->setStatus(TaskStatus::Done);
    EXPECT_EQ(DBWorker::countStaleTasks(), 0u);
    // The call due at noon on 7 May is now stale, while the other task, past due as well, is done
    // and does not count.
    Clock::setFixed(at(5, 8));
    EXPECT_EQ(DBWorker::countStaleTasks(), 1u);
    other->setTypeCalendarID("Work");
    EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(at(5, 6))), QStringList());
    ASSERT_TRUE(store()->save().ok());
    // A deletion takes effect on the count before it is saved.
    store()->deleteRecord(call);
    EXPECT_EQ(DBWorker::countStaleTasks(), 0u);
    ASSERT_TRUE(store()->save().ok());

    restart();
    EXPECT_TRUE(DBWorker::calendarDayOtherTasks(at(5, 6)).empty());
    task("After reopening", EmailCall, {}, at(5, 6, 9));
    EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(at(5, 6))), QStringList({"After reopening"}));
    // Other was saved and is still in the store, but its calendar Work is not shown; the call was
    // deleted. Neither old pointer is used after the restart.
    EXPECT_EQ(titles(DBWorker::getAllTasks()), QStringList({"After reopening"}));
}

// The dashboard's blocks keep their last answer while no saved change can
// touch them: after each change (saved unless told otherwise) both blocks
// must read as a fresh query gives them, and a block the change cannot
// touch keeps its answer.
TEST_F(CalendarQueriesTest, BlocksFollowEveryChangeAndKeepUntouchedAnswers)
{
    // Only Home is shown, so moving a task to Work hides it; tasks without a calendar stay
    // visible.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Home")}; };
    struct Tasks {
        EntityTask *late, *today, *later, *far;
    };
    // The last flags say whether a block keeps its generation number, the sign that its answer was
    // not made anew.
    struct Case {
        const char *what;
        std::function<void(Tasks &)> change;
        QStringList overdue, week;
        bool overdueKept, weekKept;
        bool saved = true;
    };
    const QStringList lateOnly{"task late"};
    const QStringList week{"day 2026-05-06", "task today", "day 2026-05-09", "task later"};
    const QString none = Localization::localized("No events");
    // The kept flags do not simply follow the rows. A project due in the week leaves the overdue
    // rows as they were, yet both blocks are made anew. The same holds for the unsaved move, while
    // a far task renamed touches neither.
    const Case cases[] = {
        {"an overdue task moved into the week", [](Tasks &t) { t.late->setDueDate(at(5, 7, 12)); },
         {none}, {"day 2026-05-06", "task today", "day 2026-05-07", "task late", "day 2026-05-09", "task later"},
         false, false},
        {"a week task moved into the overdue block", [](Tasks &t) { t.today->setDueDate(at(5, 5, 12)); },
         {"task late", "task today"}, {"day 2026-05-09", "task later"}, false, false},
        {"an overdue task completed", [](Tasks &t) { t.late->setStatus(TaskStatus::Done); }, {none}, week, false, true},
        {"a far task made overdue", [](Tasks &t) { t.far->setDueDate(at(5, 1)); },
         {"task far", "task late"}, week, false, true},
        {"an overdue task deleted", [this](Tasks &t) { store()->deleteRecord(t.late); }, {none}, week,
         false, true},
        {"a week task deleted", [this](Tasks &t) { store()->deleteRecord(t.today); }, lateOnly,
         {"day 2026-05-09", "task later"}, true, false},
        {"a week task renamed", [](Tasks &t) { t.later->setTitle("renamed"); }, lateOnly,
         {"day 2026-05-06", "task today", "day 2026-05-09", "task renamed"}, true, false},
        {"a task of neither block renamed", [](Tasks &t) { t.far->setTitle("elsewhere"); }, lateOnly,
         week, true, true},
        {"a new task in the week", [this](Tasks &) { task("new", EmailCall, {}, at(5, 6, 11)); },
         lateOnly, {"day 2026-05-06", "task new", "task today", "day 2026-05-09", "task later"}, true, false},
        {"a week task hidden with its calendar", [](Tasks &t) { t.today->setTypeCalendarID("Work"); },
         lateOnly, {"day 2026-05-09", "task later"}, true, false},
        {"a project due in the week", [this](Tasks &) { project("P", {}, at(5, 8, 12)); }, lateOnly,
         {"day 2026-05-06", "task today", "day 2026-05-08", "project P", "day 2026-05-09", "task later"}, false,
         false},
        {"an overdue task moved into the week, unsaved", [](Tasks &t) { t.late->setDueDate(at(5, 7, 12)); },
         {none}, {"day 2026-05-06", "task today", "day 2026-05-07", "task late", "day 2026-05-09", "task later"},
         false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The records are copied into a vector first, because the loop deletes from the very store
        // it would otherwise be walking.
        for (EntityTask *r : store()->all<EntityTask>().toVector())
            store()->deleteRecord(r);
        for (EntityProject *r : store()->all<EntityProject>().toVector())
            store()->deleteRecord(r);
        Tasks t{task("late", EmailCall, {}, at(5, 4, 12)), task("today", EmailCall, {}, at(5, 6, 12)),
                task("later", EmailCall, {}, at(5, 9, 12)), task("far", EmailCall, {}, at(7, 1))};
        ASSERT_TRUE(store()->save().ok());
        // Both blocks are read before the change so that each has an answer to keep and a
        // generation number that belongs to it.
        ASSERT_EQ(rowsText(DBWorker::getOverdueBlockData()), lateOnly);
        ASSERT_EQ(rowsText(DBWorker::getWeekBlockData()), week);
        const quint64 overdueBefore = DBWorker::overdueBlockGeneration();
        const quint64 weekBefore = DBWorker::weekBlockGeneration();

        c.change(t);
        if (c.saved)
            ASSERT_TRUE(store()->save().ok());
        // The rows are read before the generation numbers are compared, so the numbers reflect the
        // answers given after the change.
        EXPECT_EQ(rowsText(DBWorker::getOverdueBlockData()), c.overdue);
        EXPECT_EQ(rowsText(DBWorker::getWeekBlockData()), c.week);
        EXPECT_EQ(DBWorker::overdueBlockGeneration() == overdueBefore, c.overdueKept);
        EXPECT_EQ(DBWorker::weekBlockGeneration() == weekBefore, c.weekKept);
        if (!c.saved)
            ASSERT_TRUE(store()->save().ok());
    }
}

// An overdue block made ahead is the answer only while the store, the day
// and the calendars shown stay as they were when it was begun. Enough ToDos
// that it is ordered on another thread.
TEST_F(CalendarQueriesTest, AnOverdueBlockMadeAheadFollowsWhatChangedMeanwhile)
{
    // The list is captured by value because the hook is called long after this function has
    // returned.
    const auto shownCalendars = [](QStringList calendars) {
        StoreHooks::chosenCalendarIdentifiers = [calendars] { return calendars; };
    };
    QStringList earlier; // ToDos due a week before the others, by title
    for (int i = 0; i < 80; ++i)
        earlier << QStringLiteral("task earlier %1").arg(i, 2, 10, QLatin1Char('0'));
    struct Case {
        const char *what;
        std::function<void(EntityTask *late)> change;
        QStringList overdue; // after the earlier ones
    };
    // By due date the new task of 3 May and the work task of 2 May both precede late, due on the
    // 4th. On the next day the task due at noon on 6 May becomes overdue and follows it.
    const Case cases[] = {
        {"nothing", [](EntityTask *) {}, {"task late"}},
        {"a new overdue task, unsaved", [this](EntityTask *) { task("new", EmailCall, {}, at(5, 3, 12)); },
         {"task new", "task late"}},
        {"the overdue task completed", [](EntityTask *late) { late->setStatus(TaskStatus::Done); }, {}},
        {"another calendar shown", [&](EntityTask *) { shownCalendars({"Home", "Work"}); },
         {"task work", "task late"}},
        {"the next day", [](EntityTask *) { Clock::setFixed(at(5, 7, 10)); }, {"task late", "task today"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clock and calendars are set again for each case, since two of the changes alter them.
        Clock::setFixed(at(5, 6, 10));
        shownCalendars({"Home"});
        for (EntityTask *r : store()->all<EntityTask>().toVector())
            store()->deleteRecord(r);
        for (qsizetype i = earlier.size(); i-- > 0;)
            task(earlier[i].mid(5), ToDo, at(4, 20), at(4, 27, 12));
        EntityTask *late = task("late", EmailCall, {}, at(5, 4, 12));
        task("work", EmailCall, {}, at(5, 2, 12))->setTypeCalendarID("Work");
        task("today", EmailCall, {}, at(5, 6, 12));
        ASSERT_TRUE(store()->save().ok());
        // The save ranks the titles afresh on another thread: a busy
        // machine may not have finished them yet.
        ASSERT_TRUE(QTest::qWaitFor([] { return !DBWorker::listTitleRanksPending(); }, 10000));
        ASSERT_NE(DBWorker::taskTitleRanks(), nullptr);
        // The preparation is started before the change, so what it works out may be out of date by
        // the time the block is read.
        DBWorker::prepareOverdueBlock();
        c.change(late);
        EXPECT_EQ(rowsText(DBWorker::getOverdueBlockData()), earlier + c.overdue);
        // Once the block has been read, it must not report that it is still waiting.
        EXPECT_FALSE(DBWorker::overdueBlockWaits());
    }
}

// The week orders a past-due appointment by its due time: with no change
// of the store, the clock passing a due time reorders the block.
TEST_F(CalendarQueriesTest, WeekBlockFollowsTheTimeOfDay)
{
    // At 9:00 both are ordered by start, Y at 7:00 before X at 8:00. By 10:00 Y is past due and is
    // placed by its due time, 9:30, which puts it after X.
    task("X", Appointment, at(5, 6, 8), at(5, 6, 14));
    task("Y", Appointment, at(5, 6, 7), at(5, 6, 9, 30));
    ASSERT_TRUE(store()->save().ok());
    Clock::setFixed(at(5, 6, 9));
    EXPECT_EQ(rowsText(DBWorker::getWeekBlockData()), QStringList({"day 2026-05-06", "task Y", "task X"}));
    Clock::setFixed(at(5, 6, 10));
    EXPECT_EQ(rowsText(DBWorker::getWeekBlockData()), QStringList({"day 2026-05-06", "task X", "task Y"}));
    // Turning the clock back must bring back the first order, so the answer from 10:00 may not be
    // kept.
    Clock::setFixed(at(5, 6, 9));
    EXPECT_EQ(rowsText(DBWorker::getWeekBlockData()), QStringList({"day 2026-05-06", "task Y", "task X"}));
}

// A day's tasks of one time are in the locale's order of their titles
// (case and accents aside, equal titles in store order), ToDos of one day
// among themselves by the plain order of their titles; tasks of distinct
// times in time order whatever their titles.
TEST_F(CalendarQueriesTest, WeekBlockOrdersTheTitlesOfTasksOfOneTime)
{
    // Five appointments start at 15:00. Plain character order would give Alpha, Zulu, alpha, beta,
    // Éclair; the locale's order ignores case and accents, and alpha stays before Alpha because it
    // was created first.
    task("beta", Appointment, at(5, 6, 15), at(5, 6, 16));
    task("Zulu", Appointment, at(5, 6, 15), at(5, 6, 16));
    task("\u00c9clair", Appointment, at(5, 6, 15), at(5, 6, 16));
    task("alpha", Appointment, at(5, 6, 15), at(5, 6, 16));
    task("Alpha", Appointment, at(5, 6, 15), at(5, 6, 16));
    // This title would come first among all of them, but its start at 17:00 puts it last.
    task("aardvark, later", Appointment, at(5, 6, 17), at(5, 6, 18));
    task("Zebra, earlier", Appointment, at(5, 6, 11), at(5, 6, 12));
    // On the next day: an appointment at midnight shares the ToDos' key.
    task("zeta", ToDo, at(5, 7, 9), at(5, 7, 17));
    task("Midnight", Appointment, at(5, 7), at(5, 7, 1));
    task("Beta", ToDo, at(5, 7, 8), at(5, 7, 17));
    task("\u00e9t\u00e9", ToDo, at(5, 7, 10), at(5, 7, 17));
    EXPECT_EQ(rowsText(DBWorker::getWeekBlockData()),
              QStringList({"day 2026-05-06", "task Zebra, earlier", "task alpha", "task Alpha", "task beta",
                           QStringLiteral("task \u00c9clair"), "task Zulu", "task aardvark, later",
                           "day 2026-05-07", "task Beta", "task zeta", "task Midnight",
                           QStringLiteral("task \u00e9t\u00e9")}));
}

} // namespace calendar_queries_test
