// Calendar days where the clocks change: at night (Europe/Berlin), at
// midnight going back, so that 23:00-23:59 happens twice, and at midnight
// going forward, so that the day starts at 01:00 (America/Santiago), and by
// half an hour (Australia/Lord_Howe). Every query that takes a day must put
// each instant in exactly the local day it falls on.
#include "StoreFixture.h"
#include "support/TaskValueArg.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityTask.h"
#include "support/TestEnvironment.h"

#include <QTimeZone>

namespace day_queries_across_zones_test
{

namespace
{
QDateTime utc(int y, int m, int d, int h, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

enum Type { ToDo = 0, Appointment = 1, EmailCall = 2 };

// Runs the body under a time zone and restores the tests' own.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone) { TestEnvironment::setTimeZone(zone); }
    ~ZoneScope() { TestEnvironment::setTimeZone("Europe/Berlin"); }
};

struct ZoneDay {
    const char *zone;
    QDate day;
    QDateTime start, next; // the day's first instant and the next day's, in UTC
    QDateTime end;         // its last second as shown and stored
};

const ZoneDay kZoneDays[] = {
    {"Europe/Berlin",
     {2026, 3, 29},
     utc(2026, 3, 28, 23),
     utc(2026, 3, 29, 22),
     utc(2026, 3, 29, 21, 59, 59)},
    {"Europe/Berlin",
     {2026, 10, 25},
     utc(2026, 10, 24, 22),
     utc(2026, 10, 25, 23),
     utc(2026, 10, 25, 22, 59, 59)},
    // Back at 24:00 (-03 to -04): the day ends after the second 23:59:59.
    {"America/Santiago", {2026, 4, 4}, utc(2026, 4, 4, 3), utc(2026, 4, 5, 4), utc(2026, 4, 5, 3, 59, 59)},
    // Forward at 24:00: 6 September has no midnight and starts at 01:00.
    {"America/Santiago", {2026, 9, 5}, utc(2026, 9, 5, 4), utc(2026, 9, 6, 4), utc(2026, 9, 6, 3, 59, 59)},
    {"America/Santiago", {2026, 9, 6}, utc(2026, 9, 6, 4), utc(2026, 9, 7, 3), utc(2026, 9, 7, 2, 59, 59)},
    // Half an hour back at 02:00 and forward at 02:00.
    {"Australia/Lord_Howe",
     {2026, 4, 5},
     utc(2026, 4, 4, 13),
     utc(2026, 4, 5, 13, 30),
     utc(2026, 4, 5, 13, 29, 59)},
    {"Australia/Lord_Howe",
     {2026, 10, 4},
     utc(2026, 10, 3, 13, 30),
     utc(2026, 10, 4, 13),
     utc(2026, 10, 4, 12, 59, 59)},
    {"Europe/Berlin", {2026, 5, 6}, utc(2026, 5, 5, 22), utc(2026, 5, 6, 22), utc(2026, 5, 6, 21, 59, 59)},
};

struct Item {
    const char *name;
    QDateTime at;  // UTC
    int dayOffset; // the local day it falls on: -1, 0 or +1 from the case's day
};

struct ZoneCase {
    const char *name;
    const char *zone;
    QDate day;
    std::vector<Item> items;
};

const ZoneCase kCases[] = {
    {"Berlin, 23-hour day",
     "Europe/Berlin",
     {2026, 3, 29},
     {{"day before 23:59:59", utc(2026, 3, 28, 22, 59, 59), -1},
      {"00:00", utc(2026, 3, 28, 23), 0},
      {"03:00 after the gap", utc(2026, 3, 29, 1), 0},
      {"23:30", utc(2026, 3, 29, 21, 30), 0},
      {"23:59:59", utc(2026, 3, 29, 21, 59, 59), 0},
      {"next 00:00", utc(2026, 3, 29, 22), 1}}},
    {"Berlin, 25-hour day",
     "Europe/Berlin",
     {2026, 10, 25},
     {{"00:00", utc(2026, 10, 24, 22), 0},
      {"first 02:30", utc(2026, 10, 25, 0, 30), 0},
      {"second 02:30", utc(2026, 10, 25, 1, 30), 0},
      {"23:59:59", utc(2026, 10, 25, 22, 59, 59), 0},
      {"next 00:00", utc(2026, 10, 25, 23), 1}}},
    {"Santiago, back at midnight",
     "America/Santiago",
     {2026, 4, 4},
     {{"day before 23:59:59", utc(2026, 4, 4, 2, 59, 59), -1},
      {"00:00", utc(2026, 4, 4, 3), 0},
      {"first 23:30", utc(2026, 4, 5, 2, 30), 0},
      {"second 23:30", utc(2026, 4, 5, 3, 30), 0},
      {"second 23:59:59", utc(2026, 4, 5, 3, 59, 59), 0},
      {"next 00:00", utc(2026, 4, 5, 4), 1}}},
    {"Santiago, midnight skipped",
     "America/Santiago",
     {2026, 9, 6},
     {{"day before 23:59:59", utc(2026, 9, 6, 3, 59, 59), -1},
      {"01:00, the day's start", utc(2026, 9, 6, 4), 0},
      {"23:59:59", utc(2026, 9, 7, 2, 59, 59), 0},
      {"next 00:00", utc(2026, 9, 7, 3), 1}}},
    {"Lord Howe, half an hour back",
     "Australia/Lord_Howe",
     {2026, 4, 5},
     {{"00:00", utc(2026, 4, 4, 13), 0},
      {"first 01:45", utc(2026, 4, 4, 14, 45), 0},
      {"second 01:45", utc(2026, 4, 4, 15, 15), 0},
      {"23:59:59", utc(2026, 4, 5, 13, 29, 59), 0},
      {"next 00:00", utc(2026, 4, 5, 13, 30), 1}}},
    {"Berlin, ordinary day",
     "Europe/Berlin",
     {2026, 5, 6},
     {{"day before 23:59:59", utc(2026, 5, 5, 21, 59, 59), -1},
      {"00:00", utc(2026, 5, 5, 22), 0},
      {"23:59:59", utc(2026, 5, 6, 21, 59, 59), 0},
      {"next 00:00", utc(2026, 5, 6, 22), 1}}},
};

// Noon of a date: unambiguous in every zone here.
QDateTime noon(const QDate &day)
{
    return QDateTime(day, QTime(12, 0));
}

QStringList titles(const std::vector<EntityTask *> &tasks)
{
    QStringList out;
    for (const EntityTask *t : tasks)
        out << t->title();
    out.sort();
    return out;
}

// The titles that a dashboard block lists under the given day.
QStringList blockTitlesOf(const std::vector<DBWorker::BlockRow> &rows, const QDate &day)
{
    QStringList out;
    bool inDay = false;
    for (const auto &row : rows) {
        if (const auto *d = std::get_if<QDateTime>(&row))
            inDay = d->date() == day;
        else if (const auto *t = std::get_if<EntityTask *>(&row); t && inDay)
            out << (*t)->title();
    }
    out.sort();
    return out;
}
} // namespace

class DayQueriesAcrossZonesTest : public StoreFixture
{
protected:
    void TearDown() override
    {
        Clock::reset();
        StoreFixture::TearDown();
    }
    void freshStore()
    {
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
    }
    EntityTask *task(const QString &title, TaskTypeArg type, const QDateTime &start, const QDateTime &due)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setStatus(TaskStatus::Open);
        return t;
    }
};

TEST_F(DayQueriesAcrossZonesTest, DayBoundsAreTheDatesFirstInstantAndTheNextOnesLessOneSecond)
{
    for (const ZoneDay &c : kZoneDays) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day.toString(Qt::ISODate).toStdString());
        ZoneScope zone(c.zone);
        const DayBounds::Day day = DayBounds::day(c.day);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(day.start, QTimeZone::utc()), c.start);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(day.next, QTimeZone::utc()), c.next);
        EXPECT_EQ(DayBounds::endOfDay(c.day), c.end);
        // The same from any instant of the day, its first and last included.
        for (const QDateTime &moment : {c.start, c.end, c.next.addMSecs(-1), noon(c.day)}) {
            SCOPED_TRACE(moment.toString(Qt::ISODateWithMs).toStdString());
            EXPECT_EQ(DayBounds::startOfDay(moment), c.start);
            EXPECT_EQ(DayBounds::endOfDay(moment), c.end);
            EXPECT_EQ(DayBounds::nextDayStartMSecs(moment.toMSecsSinceEpoch()), c.next.toMSecsSinceEpoch());
            DayBounds::EndOfDayCache cache;
            EXPECT_EQ(cache.endOfDayMSecs(moment.toMSecsSinceEpoch()), c.end.toMSecsSinceEpoch());
        }
        EXPECT_EQ(DayBounds::dayOfMSecs(c.start.toMSecsSinceEpoch() - 1).next, c.start.toMSecsSinceEpoch());
    }
}

// Each item is an Email/Call due at its instant (the timed queries) and a
// one-day ToDo on it (the all-day queries); each must show on its own local
// day and on no other, in every query that takes a day.
TEST_F(DayQueriesAcrossZonesTest, EveryDayQueryPutsEachInstantOnItsLocalDay)
{
    for (const ZoneCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ZoneScope zone(c.zone);
        freshStore();
        for (const Item &item : c.items) {
            task(QString::fromUtf8(item.name), EmailCall, {}, item.at);
            task(QStringLiteral("todo ") + QString::fromUtf8(item.name), ToDo, item.at, item.at);
        }
        ASSERT_TRUE((store()->save()).ok());

        for (int offset : {-1, 0, 1}) {
            const QDate day = c.day.addDays(offset);
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            QStringList calls, todos;
            for (const Item &item : c.items) {
                if (item.dayOffset == offset) {
                    calls << QString::fromUtf8(item.name);
                    todos << QStringLiteral("todo ") + QString::fromUtf8(item.name);
                }
            }
            calls.sort();
            todos.sort();

            EXPECT_EQ(titles(DBWorker::calendarDayOtherTasks(noon(day))), calls);
            EXPECT_EQ(titles(DBWorker::getTimeItemsForDate(noon(day))), calls);
            EXPECT_EQ(titles(DBWorker::calendarDayAllDayTasks(noon(day))), todos);
            QStringList month = calls + todos;
            month.sort();
            EXPECT_EQ(titles(DBWorker::calendarMonthTasks(noon(day), noon(day))), month);

            // The dashboard's week block, with the day as today and as tomorrow.
            Clock::setFixed(noon(day));
            EXPECT_EQ(blockTitlesOf(DBWorker::getWeekBlockData(), day), month);
            Clock::setFixed(noon(day.addDays(-1)));
            EXPECT_EQ(blockTitlesOf(DBWorker::getWeekBlockData(), day), month);

            // Today holds what is due by the end of today, Scheduled what
            // comes after it; the day after, the day's calls are overdue.
            Clock::setFixed(noon(day));
            const QStringList today = titles(DBWorker::allTodayTasks());
            const QStringList scheduled = titles(DBWorker::allScheduledTasks());
            for (const Item &item : c.items) {
                const QString name = QString::fromUtf8(item.name);
                EXPECT_EQ(today.contains(name), item.dayOffset <= offset) << qPrintable(name);
                EXPECT_EQ(scheduled.contains(name), item.dayOffset > offset) << qPrintable(name);
            }
            Clock::setFixed(noon(day.addDays(1)));
            QStringList overdue;
            for (const auto &row : DBWorker::getOverdueBlockData())
                if (const auto *t = std::get_if<EntityTask *>(&row);
                    t && storedNumber((*t)->type()) == EmailCall && (*t)->dueDate() >= DayBounds::startOfDay(day))
                    overdue << (*t)->title();
            overdue.sort();
            EXPECT_EQ(overdue, calls);
            Clock::reset();
        }
    }
}

// The Done list puts each task under the day it was done on, headed by that
// day's first instant.
TEST_F(DayQueriesAcrossZonesTest, DoneListSectionsByLocalDay)
{
    for (const ZoneCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ZoneScope zone(c.zone);
        freshStore();
        for (const Item &item : c.items) {
            EntityTask *t = task(QString::fromUtf8(item.name), ToDo, {}, {});
            t->setStatus(TaskStatus::Done);
            t->setExpirationDate(item.at);
        }
        ASSERT_TRUE((store()->save()).ok());
        std::map<int, QStringList> expected;
        for (const Item &item : c.items)
            expected[item.dayOffset] << QString::fromUtf8(item.name);
        std::map<int, QStringList> sections;
        int current = 99;
        for (const auto &row : DBWorker::allDoneTasks()) {
            if (const auto *d = std::get_if<QDateTime>(&row)) {
                current = int(c.day.daysTo(d->date()));
                EXPECT_EQ(*d, DayBounds::startOfDay(d->date())) << "a day row is the day's first instant";
            } else if (const auto *t = std::get_if<EntityTask *>(&row)) {
                sections[current] << (*t)->title();
            }
        }
        for (auto &[offset, names] : sections)
            names.sort();
        for (auto &[offset, names] : expected)
            names.sort();
        EXPECT_EQ(sections, expected);
    }
}

} // namespace day_queries_across_zones_test
