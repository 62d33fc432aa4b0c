/*
 * Checks the calendar's placement arithmetic: time to pixel and back, day columns, box overlap and
 * the stacking of events into lanes. An event has a zero-based day column, a length in days and a
 * lane counted from 1, with -1 for not yet placed. Lanes are tested on hand-made items and against
 * a plain scan, then the week and month tests run the whole path from stored tasks to lanes.
 * Several expected values hold only where the clocks change on 29 March and 25 October 2026, as in
 * Europe/Berlin.
 */
#include "CalendarFixture.h"

#include "calendar/CalendarDayEdges.h"
#include "calendar/CalendarManager.h"
#include "model/QMDate.h"
#include "model/QMTask.h"

#include <QRandomGenerator>

namespace
{
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The values of a placed item that the lane tests compare. Its equality and printer stand in the
// same namespace, where argument-dependent lookup finds them when EXPECT_EQ compares whole
// vectors.
struct Placed {
    QString title;
    int row;
    int column;
    int duration;
};

std::vector<Placed> placedOf(const std::vector<CalendarForDaysItem> &items)
{
    std::vector<Placed> out;
    for (const CalendarForDaysItem &item : items)
        out.push_back({item.title, item.row, item.column, item.duration});
    return out;
}

bool operator==(const Placed &a, const Placed &b)
{
    return a.title == b.title && a.row == b.row && a.column == b.column && a.duration == b.duration;
}

void PrintTo(const Placed &p, std::ostream *os)
{
    *os << p.title.toStdString() << " lane " << p.row << " col " << p.column << " x" << p.duration;
}

CalendarForDaysItem item(const QString &title, int column, int duration, qint64 workSeconds)
{
    CalendarForDaysItem i;
    QMTask task;
    task.setTitle(title);
    // setObj takes the title from the task and also sets workSeconds and the row, so the chosen
    // values have to be written after it.
    i.setObj(task);
    i.column = column;
    i.duration = duration;
    i.workSeconds = workSeconds;
    return i;
}
} // namespace

TEST(CalendarManagerTimes, TimeAndPixelBothWays)
{
    const QDateTime day = at(2026, 3, 11, 8, 15);
    // rowHeight is the height of half an hour: 13:30 is 27 half hours, and 27 * 20 = 540. 10:20 is
    // 620 minutes, and 620 / 30 * 35 = 723.3 is cut to 723.
    const struct {
        QTime time;
        double rowHeight;
        int pixel;
    } toPixel[] = {
        {QTime(13, 30), 20, 540}, {QTime(13, 30, 59), 20, 540}, // seconds ignored
        {QTime(10, 20), 35, 723},                               // truncated, not rounded
        {QTime(0, 0), 35, 0},     {QTime(23, 59), 35, 1678},
    };
    for (const auto &c : toPixel) {
        SCOPED_TRACE(c.time.toString().toStdString());
        EXPECT_EQ(CalendarManager::convertTimeToPixel(QDateTime(day.date(), c.time), c.rowHeight), c.pixel);
    }

    // The way back drops the fraction of y, then that of the minute, and the second is 1. 545 / 20
    // * 30 = 817.5 minutes gives 13:37:01; with its fraction kept, 545.9 would give 818.85 and so
    // 13:38. A round trip can lose a minute: 10:20 went to 723 above, and 723 / 35 * 30 = 619.7
    // comes back as 10:19.
    const struct {
        double y;
        double rowHeight;
        QDateTime time;
    } toTime[] = {
        {545, 20, at(2026, 3, 11, 13, 37, 1)}, {545.9, 20, at(2026, 3, 11, 13, 37, 1)},
        {1680, 35, at(2026, 3, 12, 0, 0, 1)}, // past the last row: the next day
        {0, 35, at(2026, 3, 11, 0, 0, 1)},     {723, 35, at(2026, 3, 11, 10, 19, 1)},
    };
    for (const auto &c : toTime) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(CalendarManager::convertPixelToTime(day, c.y, c.rowHeight), c.time);
    }
}

// 280 / 35 is 8 half hours, so 04:00 on both days, although 3 hours have passed since midnight in
// March and 5 in October. The noon in the first argument only supplies the date.
TEST(CalendarManagerTimes, PixelToTimeOnTheShortAndTheLongDay)
{
    // Europe/Berlin: 29 March 2026 skips 02:00-03:00, 25 October repeats it;
    // the rows keep their wall-clock times.
    EXPECT_EQ(CalendarManager::convertPixelToTime(at(2026, 3, 29, 12), 280, 35), at(2026, 3, 29, 4, 0, 1));
    EXPECT_EQ(CalendarManager::convertPixelToTime(at(2026, 10, 25, 12), 280, 35), at(2026, 10, 25, 4, 0, 1));
    EXPECT_EQ(CalendarManager::convertTimeToPixel(at(2026, 3, 29, 4), 35), 280);
    EXPECT_EQ(CalendarManager::convertTimeToPixel(at(2026, 10, 25, 4), 35), 280);
}

TEST(CalendarManagerBoxes, CrossRectIsAsymmetricInSinglePrecision)
{
    // Touching sideways counts as crossing, touching top to bottom does not. In height even an
    // overlap of half a point is ignored, while a whole point counts.
    const struct {
        const char *name;
        QRectF a, b;
        bool cross;
    } cases[] = {
        {"side by side, touching", {0, 0, 10, 20}, {10, 0, 10, 20}, true},
        {"side by side, apart", {0, 0, 10, 20}, {10.5, 0, 10, 20}, false},
        {"A right of B", {21, 0, 10, 20}, {0, 0, 20, 20}, false},
        {"A's bottom on B's top", {0, 0, 10, 20}, {0, 20, 10, 20}, false},
        {"half-point overlap", {0, 0, 10, 20}, {0, 19.5, 10, 20}, false},
        {"one-point overlap", {0, 0, 10, 20}, {0, 19, 10, 20}, true},
        {"B's bottom on A's top", {0, 20, 10, 20}, {0, 0, 10, 20}, false},
        {"same box", {5, 5, 10, 10}, {5, 5, 10, 10}, true},
        {"B inside A", {0, 0, 100, 100}, {10, 10, 5, 5}, true},
        // single precision: 1e-9 apart is no gap at all
        {"float rounding", {0, 0, 10, 20}, {10.000000001, 0, 10, 20}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarManager::isCrossRect(c.a, c.b), c.cross);
    }
}

TEST(CalendarManagerColumns, PositionsAndColumns)
{
    const QRectF grid(0, 0, 700, 1680);
    EXPECT_DOUBLE_EQ(CalendarManager::columnWidth(grid), 100);
    // The quotient is cut toward zero and not limited to the week: -50 / 100 gives 0, -150 / 100
    // gives -1, and 700 / 100 gives 7, one past the last column.
    const struct {
        int x;
        int column;
    } cases[] = {{-150, -1}, {-50, 0}, {0, 0}, {99, 0}, {100, 1}, {699, 6}, {700, 7}, {-100, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(CalendarManager::columnWithPosition(c.x, grid), c.column);
    }
    EXPECT_DOUBLE_EQ(CalendarManager::positionXWithColumn(3, grid), 300);
    EXPECT_NEAR(CalendarManager::positionXWithColumn(2, QRectF(0, 0, 500, 10)), 142.857, 0.001);
}

TEST(CalendarManagerColumns, DateColumnsAreCalendarDaysAcrossClockChanges)
{
    // The German weeks end on the short and the long Sunday, the US weeks begin on them. In the US
    // week of March, Monday begins 23 hours after the week's start, so dividing by 24 hours would
    // give column 0 where 1 is right.
    const struct {
        QLocale locale;
        QDateTime anyDay;
        QDate first;
    } weeks[] = {
        {QLocale(QLocale::German, QLocale::Germany), at(2026, 3, 26, 0, 30), QDate(2026, 3, 23)},
        {QLocale(QLocale::German, QLocale::Germany), at(2026, 10, 22, 23, 59, 59), QDate(2026, 10, 19)},
        {QLocale(QLocale::English, QLocale::UnitedStates), at(2026, 3, 31, 12), QDate(2026, 3, 29)},
        {QLocale(QLocale::English, QLocale::UnitedStates), at(2026, 10, 27, 0), QDate(2026, 10, 25)},
    };
    for (const auto &w : weeks) {
        SCOPED_TRACE(w.first.toString(Qt::ISODate).toStdString());
        QLocale::setDefault(w.locale);
        const QDateTime startWeek = QMDate::startOfWeek(w.anyDay);
        ASSERT_EQ(startWeek.date(), w.first);
        for (int column = 0; column < 7; ++column) {
            const QDateTime day = CalendarManager::dateWithColumn(column, startWeek);
            EXPECT_EQ(day.date(), w.first.addDays(column));
            EXPECT_EQ(CalendarManager::columnWithDate(day, startWeek), column);
            // every instant of the day is in the column
            EXPECT_EQ(CalendarManager::columnWithDate(QMDate::getStartOfDay(day), startWeek), column);
            EXPECT_EQ(CalendarManager::columnWithDate(QMDate::getEndOfDay(day), startWeek), column);
        }
        // The last moment before the week, the first one after it and an invalid date have no
        // column; the answer is -1 for all three.
        EXPECT_EQ(CalendarManager::columnWithDate(QMDate::getEndOfDay(startWeek.addDays(-1)), startWeek), -1);
        EXPECT_EQ(CalendarManager::columnWithDate(QMDate::getStartOfDay(startWeek.addDays(7)), startWeek),
                  -1);
        EXPECT_EQ(CalendarManager::columnWithDate(QDateTime(), startWeek), -1);
    }
    // A plain TEST has no fixture to restore the locale, and later tests in the process would
    // inherit the last one set above.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A layout's day edges, made once per local day, answer as the date
// functions do for every moment of the day, also on the days the clocks
// change and for moments given in UTC; asked again, the same.
TEST(CalendarDayEdgesTest, SameAsTheDateFunctions)
{
    const QDateTime moments[] = {
        at(2026, 3, 29, 0, 0),
        at(2026, 3, 29, 3, 30),
        at(2026, 3, 29, 23, 59, 59),
        at(2026, 10, 25, 2, 30),
        at(2026, 10, 25, 23),
        at(2026, 10, 26, 0, 0),
        at(2026, 10, 24, 23, 30).toUTC(),
        at(2026, 5, 6, 12).toUTC(),
        QDateTime(),
    };
    CalendarDayEdges edges;
    for (int pass = 0; pass < 2; ++pass)
        for (const QDateTime &a : moments) {
            SCOPED_TRACE(a.toString(Qt::ISODate).toStdString());
            EXPECT_EQ(edges.startOfDay(a), QMDate::getStartOfDay(a));
            EXPECT_EQ(edges.endOfDay(a), QMDate::getEndOfDay(a));
            // Each moment is paired with each other one in both orders, so ranges that end before
            // they begin or lack a date must match as well.
            for (const QDateTime &b : moments)
                EXPECT_EQ(edges.dayCount(a, b),
                          QMDate::durationEvent(QMDate::getStartOfDay(a), QMDate::getEndOfDay(b)));
        }
}

TEST(CalendarForDaysItemTest, SettingTheTaskFillsLengths)
{
    QMTask call;
    call.setType(TaskType::EmailCall);
    call.setTitle("Call");
    call.setDueDate(at(2026, 3, 11, 10));
    QMTask shortDay;
    shortDay.setType(TaskType::ToDo);
    shortDay.setTitle("Across the change");
    shortDay.setStartDate(at(2026, 3, 28, 22));
    shortDay.setDueDate(at(2026, 3, 29, 4));
    QMTask undated;
    undated.setType(TaskType::ToDo);
    undated.setStartDate(at(2026, 3, 28, 22));
    QMTask negative;
    negative.setType(TaskType::Appointment);
    negative.setStartDate(at(2026, 3, 11, 10, 0, 0));
    negative.setDueDate(QDateTime(QDate(2026, 3, 11), QTime(9, 59, 59, 500)));

    // The call has no start and gets 900 seconds, and the missing due date gives 1 second. 22:00
    // to 04:00 across the change touches two days but lasts 5 hours. Half a second backwards is
    // -0.5, which is cut to 0 and not to -1.
    const struct {
        const char *name;
        QMTask task;
        bool startDueDate;
        qint64 workSeconds;
        int durationEvent;
    } cases[] = {
        {"Email/Call", call, true, 900, 1},
        // the night of the change has 5 hours, not 6
        {"ToDo across the change", shortDay, false, 5 * 3600, 2},
        {"no due date", undated, false, 1, 1},
        {"due half a second early truncates toward zero", negative, false, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarForDaysItem i;
        // A lane set beforehand must go back to -1, since an item with a new task has to be placed
        // again.
        i.row = 4;
        i.setObj(c.task);
        EXPECT_EQ(i.title, c.task.title());
        EXPECT_EQ(i.startDueDate, c.startDueDate);
        EXPECT_EQ(i.workSeconds, c.workSeconds);
        EXPECT_EQ(i.durationEvent, c.durationEvent);
        EXPECT_EQ(i.row, -1);
    }
}

TEST(CalendarManagerLanes, EqualLengthsGoByTitleThenColumnAndListByLane)
{
    // Items are placed longest first, then by title, then by column. Long takes columns 3 to 5 of
    // lane 1, and the Alpha at 1 fits beside it. The Alpha at 4 meets Long and goes to lane 2,
    // where Beta joins it because column 1 of lane 1 is taken. Short still finds column 0 of lane
    // 1 free. Within a lane the list keeps the placing order.
    std::vector<CalendarForDaysItem> items = {
        item("Beta", 0, 2, 100), item("Alpha", 1, 2, 100), item("Alpha", 4, 1, 100),
        item("Long", 3, 3, 500), item("Short", 0, 1, 10),
    };
    CalendarManager::sortedEvents(items);
    const std::vector<Placed> expected = {
        {"Long", 1, 3, 3}, {"Alpha", 1, 1, 2}, {"Short", 1, 0, 1}, {"Alpha", 2, 4, 1}, {"Beta", 2, 0, 2},
    };
    EXPECT_EQ(placedOf(items), expected);
}

TEST(CalendarManagerLanes, SharedDayStacksLongestOnTop)
{
    // All but Disjoint cover column 3, so they need three lanes, with the longest in lane 1.
    // Disjoint is placed last, yet columns 5 and 6 of lane 1 are free, so it opens no lane of its
    // own.
    std::vector<CalendarForDaysItem> items = {
        item("Two days", 2, 2, 2 * 86400),
        item("Disjoint", 5, 2, 1),
        item("One day", 3, 1, 3600),
        item("Four days", 0, 4, 4 * 86400),
    };
    CalendarManager::sortedEvents(items);
    const std::vector<Placed> expected = {
        {"Four days", 1, 0, 4}, {"Disjoint", 1, 5, 2}, {"Two days", 2, 2, 2}, {"One day", 3, 3, 1}};
    EXPECT_EQ(placedOf(items), expected);
}

TEST(CalendarManagerLanes, NotBusyRowScansPlacedLanes)
{
    // a covers columns 0 to 2, b 4 to 6 and c 2 to 3. Events whose row is still -1 block nothing,
    // so the answer for column 2 grows from 1 to 3 only as rows are filled in.
    std::vector<CalendarForDaysItem> events = {item("a", 0, 3, 1), item("b", 4, 3, 1), item("c", 2, 2, 1)};
    const CalendarForDaysItem probe = item("p", 2, 1, 1);
    EXPECT_EQ(CalendarManager::notBusyRow(probe, events), 1) << "nothing placed yet";
    events[0].row = 1;
    events[1].row = 1;
    EXPECT_EQ(CalendarManager::notBusyRow(probe, events), 2);
    events[2].row = 2;
    EXPECT_EQ(CalendarManager::notBusyRow(probe, events), 3);
    EXPECT_EQ(CalendarManager::notBusyRow(item("q", 3, 1, 1), events), 1) << "column 3 free in lane 1";
    // A duration of 0 covers no column and collides with nothing, even though a holds column 0 of
    // lane 1.
    EXPECT_EQ(CalendarManager::notBusyRow(item("empty", 0, 0, 1), events), 1);
}

// The lane masks give the lanes of the Part-literal scan: checked against
// notBusyRow applied in order, over random layouts (ranges past a mask too).
TEST(CalendarManagerLanes, MasksAgreeWithTheScan)
{
    QRandomGenerator random(38);
    for (int round = 0; round < 300; ++round) {
        const int count = int(random.bounded(1, 40));
        // Every tenth round takes columns from -3 to 79 and lengths from 0 to 11. The others stay
        // in the week: bounded excludes its upper limit, so column 6 allows only length 1.
        const bool wide = round % 10 == 9;
        std::vector<CalendarForDaysItem> items;
        for (int i = 0; i < count; ++i) {
            const int column = wide ? int(random.bounded(-3, 80)) : int(random.bounded(0, 7));
            const int duration = wide ? int(random.bounded(0, 12)) : int(random.bounded(1, 8 - column));
            items.push_back(item(QStringLiteral("t%1").arg(random.bounded(5)), column, duration,
                                 random.bounded(4) * 3600));
        }
        std::vector<CalendarForDaysItem> expected = items;
        // Items can tie in work, title and column and still differ in duration. A stable sort
        // keeps those in input order, and sortedEvents must do the same for the lists to match.
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            if (a.workSeconds != b.workSeconds)
                return a.workSeconds > b.workSeconds;
            if (a.title != b.title)
                return a.title < b.title;
            return a.column < b.column;
        });
        // Rows are filled in placing order. Later items still have row -1 and are ignored by the
        // scan, so an item sees just the ones placed before it.
        for (auto &e : expected)
            e.row = CalendarManager::notBusyRow(e, expected);
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            if (a.row != b.row)
                return a.row < b.row;
            if (a.workSeconds != b.workSeconds)
                return a.workSeconds > b.workSeconds;
            if (a.title != b.title)
                return a.title < b.title;
            return a.column < b.column;
        });
        CalendarManager::sortedEvents(items);
        ASSERT_EQ(placedOf(items), placedOf(expected)) << "round " << round;
    }
}

// The week's all-day strip from the store, in three weeks: a Monday-first
// week, the Monday-first week whose Sunday loses an hour, and the
// Sunday-first week that starts on that Sunday. Days are given relative to
// the week's first day.
struct WeekCase {
    const char *name;
    QLocale locale;
    QDate first;
};

class WeekLanesTest : public CalendarFixture, public ::testing::WithParamInterface<WeekCase>
{
};

TEST_P(WeekLanesTest, PlacesAndStacksTheWeeksToDos)
{
    const WeekCase &w = GetParam();
    QLocale::setDefault(w.locale);
    const auto day = [&](int offset, int h, int m = 0) {
        return QDateTime(w.first.addDays(offset), QTime(h, m));
    };
    const QDateTime startWeek = QMDate::startOfWeek(day(3, 15));
    const QDateTime endWeek = QMDate::endOfWeek(day(3, 15));
    ASSERT_EQ(startWeek.date(), w.first);

    task("Second-day hour", ToDo, day(1, 10), day(1, 11));
    task("From before", ToDo, day(-2, 9), day(2, 17));
    task("Into next week", ToDo, day(4, 8), day(8, 18));
    task("Whole season", ToDo, day(-40, 0), day(40, 0));
    task("Appointment", Appointment, day(1, 10), day(1, 11));
    task("Call", EmailCall, {}, day(1, 10));
    // This task ends a minute before the week begins, and the next one starts at the first moment
    // after the week, so neither may appear.
    task("Last week", ToDo, day(-3, 0), day(-1, 23, 59));
    task("Next week", ToDo, day(7, 0), day(9, 0));
    task("Same A", ToDo, day(5, 9), day(5, 10));
    task("Same B", ToDo, day(5, 9), day(5, 10));
    task("Done counts", ToDo, day(6, 9), day(6, 9, 30), TaskStatus::Done);

    const std::vector<CalendarForDaysItem> items =
        CalendarManager::dataBaseGetItemsWithStartWeek(startWeek, endWeek);
    const std::vector<Placed> expected = {
        {"Whole season", 1, 0, 7}, {"Into next week", 2, 4, 3},  {"From before", 2, 0, 3},
        {"Same A", 3, 5, 1},       {"Second-day hour", 3, 1, 1}, {"Done counts", 3, 6, 1},
        {"Same B", 4, 5, 1},
    };
    EXPECT_EQ(placedOf(items), expected);
    for (const CalendarForDaysItem &i : items) {
        SCOPED_TRACE(i.title.toStdString());
        const bool beganBefore =
            i.title == QLatin1String("Whole season") || i.title == QLatin1String("From before");
        EXPECT_EQ(i.startDate, beganBefore ? startWeek : i.obj().startDate());
        EXPECT_FALSE(i.startDueDate);
    }
}

// The fourth week ends on a Sunday of 25 hours. The last argument turns each case's name into a
// test name, so the names must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Weeks, WeekLanesTest,
    ::testing::Values(WeekCase{"monday_first", QLocale(QLocale::German, QLocale::Germany), QDate(2026, 3, 2)},
                      WeekCase{"monday_first_clock_change", QLocale(QLocale::German, QLocale::Germany),
                               QDate(2026, 3, 23)},
                      WeekCase{"sunday_first_clock_change", QLocale(QLocale::English, QLocale::UnitedStates),
                               QDate(2026, 3, 29)},
                      WeekCase{"monday_first_long_sunday", QLocale(QLocale::German, QLocale::Germany),
                               QDate(2026, 10, 19)}),
    [](const auto &info) { return std::string(info.param.name); });

class MonthRowTest : public CalendarFixture
{
};

TEST_F(MonthRowTest, CallsSitOnTheirDueDayOneColumnWide)
{
    // A Sunday-first row of the March 2026 grid: 22 to 28 March.
    const QDateTime rowStart = at(2026, 3, 22);
    const QDateTime rowEnd = at(2026, 3, 28, 23, 59, 59);
    // The call's start is ignored: it sits on its due day, column 25 - 22 = 3, and is listed last,
    // where a length counted from the 20th would put it first. Trip is cut to the 22nd and 23rd.
    // Trip (81 hours) comes before Conference (32), and all three fit into lane 1. Unlike the
    // week's strip, this row takes appointments and calls and leaves out done tasks.
    task("Call Anna", EmailCall, at(2026, 3, 20, 9), at(2026, 3, 25, 9, 30));
    task("Trip", ToDo, at(2026, 3, 20, 9), at(2026, 3, 23, 18));
    task("Conference", Appointment, at(2026, 3, 26, 9), at(2026, 3, 27, 17));
    task("Finished", ToDo, at(2026, 3, 24, 9), at(2026, 3, 24, 10), TaskStatus::Done);
    task("Outside", Appointment, at(2026, 3, 29, 9), at(2026, 3, 29, 10));

    const std::vector<CalendarForDaysItem> items =
        CalendarManager::dataBaseGetItemsWithStartMonth(rowStart, rowEnd);
    const std::vector<Placed> expected = {{"Trip", 1, 0, 2}, {"Conference", 1, 4, 2}, {"Call Anna", 1, 3, 1}};
    EXPECT_EQ(placedOf(items), expected);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].startDate, rowStart);
    EXPECT_EQ(items[1].startDate, at(2026, 3, 26, 9));
    EXPECT_EQ(items[2].startDate, at(2026, 3, 25, 9, 30));
    EXPECT_TRUE(items[2].startDueDate);
}

TEST(CalendarManagerLanes, SettingEventItemCoversTheFourCases)
{
    const QDateTime rangeStart = at(2026, 3, 23, 0, 0, 1);
    const QDateTime rangeEnd = at(2026, 3, 29, 23, 59, 59);
    // A column of -1 means that this end lies outside the range. The item then begins at column 0
    // or runs to column 6: 2 - 1 + 1 = 2 days inside, 2 + 1 = 3 when begun before, 7 - 4 = 3 when
    // ending after, and 7 when both ends are outside.
    const struct {
        const char *name;
        QDateTime start, due;
        int startColumn, endColumn;
        int column, duration;
        bool fromRangeStart;
    } cases[] = {
        {"inside", at(2026, 3, 24, 10), at(2026, 3, 25, 9), 1, 2, 1, 2, false},
        {"begins before", at(2026, 3, 20), at(2026, 3, 25, 9), -1, 2, 0, 3, true},
        {"ends after", at(2026, 3, 27, 10), at(2026, 4, 2), 4, -1, 4, 3, false},
        {"covers all", at(2026, 3, 1), at(2026, 4, 2), -1, -1, 0, 7, true},
        {"the short Sunday alone", at(2026, 3, 29, 1), at(2026, 3, 29, 23), 6, 6, 6, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMTask task;
        task.setStartDate(c.start);
        task.setDueDate(c.due);
        CalendarForDaysItem i;
        i.setObj(task);
        CalendarManager::settingEventItem(i, rangeStart, rangeEnd, c.startColumn, c.endColumn);
        EXPECT_EQ(i.column, c.column);
        EXPECT_EQ(i.duration, c.duration);
        EXPECT_EQ(i.startDate, c.fromRangeStart ? rangeStart : c.start);
    }
}
