/*
 * Checks the HomeRows functions that turn tasks, projects, dates and texts into heights, labels,
 * colours and week cells. Records are made in the fixture's store through task() and project(),
 * and the current time is passed in through now(), so the expected day words stay fixed. The last
 * two tests cover the calendar title of a read-only task, which depends on the bridge set in
 * CalendarEvent, and the round trip through TaskTableRow.
 */
#include "ShellFixture.h"
#include "support/TaskValueArg.h"
#include "support/FakeCalendarBridge.h"

#include "calendar_sync/CalendarEvent.h"

#include "shell/home/HomeRows.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskTableRow.h"
#include "uikit/style/QMColor.h"

namespace home_rows_test
{

namespace
{
// A moment in March 2026; without a time it is midnight, so at(11) is the start of today.
QDateTime at(int day, int h = 0, int m = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}

enum Type { ToDo = 0, Appointment = 1, EmailCall = 2 };
} // namespace

// Today is Wednesday 2026-03-11, 10:00.
class HomeRowsTest : public ShellFixture
{
protected:
    // The bridge may point at a FakeCalendarBridge on a test's stack, so it is cleared before the
    // fixture is taken down.
    void TearDown() override
    {
        CalendarEvent::setBridge(nullptr);
        ShellFixture::TearDown();
    }
    // An empty QDateTime stands for a missing start or due date.
    EntityTask *task(TaskTypeArg type, const QDateTime &start, const QDateTime &due, TaskStatusArg status = 0)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("Task"));
        t->setType(type);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setStatus(status);
        return t;
    }
    EntityProject *project(const QString &title)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        return p;
    }
    QDateTime now() const { return Clock::now(); }
};

// Both tables give 85 to a task whose project has a title, but they differ for other kinds: a
// project is 53 among the overdue rows and 60 in the week, a day 53 and 30.
TEST_F(HomeRowsTest, RowHeightsFollowTheRecordAndItsProject)
{
    EntityTask *withProject = task(ToDo, at(9), at(10));
    withProject->setProject(project(QStringLiteral("Launch")));
    EntityTask *untitledProject = task(ToDo, at(9), at(10));
    // A project with an empty title is not the same as no project: the week table gives 53 here
    // and 60 for a task without one.
    untitledProject->setProject(project(QString()));
    EntityTask *alone = task(ToDo, at(9), at(10));
    EntityProject *p = project(QStringLiteral("Shed"));

    struct Case {
        const char *name;
        HomeRows::Row row;
        int overdue;
        int week;
    };
    const Case cases[] = {
        {"task with a titled project", withProject, 85, 85},
        // The week table lets such a task fall to its last case.
        {"task with an untitled project", untitledProject, 60, 53},
        {"task without project", alone, 60, 60},
        {"project", p, 53, 60},
        {"day", at(11), 53, 30},
        {"text", QStringLiteral("No events"), 53, 53},
    };
    // The table heights must be the plain sum of the row heights. For these six rows that is
    // 85+60+60+53+53+53 = 364 overdue and 85+53+60+60+30+53 = 341 in the week.
    std::vector<HomeRows::Row> all;
    int overdueSum = 0, weekSum = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(HomeRows::overdueRowHeight(c.row), c.overdue) << c.name;
        EXPECT_EQ(HomeRows::weekRowHeight(c.row), c.week) << c.name;
        all.push_back(c.row);
        overdueSum += c.overdue;
        weekSum += c.week;
    }
    EXPECT_EQ(HomeRows::overdueTableHeight(all), overdueSum);
    EXPECT_EQ(HomeRows::weekTableHeight(all), weekSum);
    EXPECT_EQ(HomeRows::weekTableHeight({}), 0);
}

TEST_F(HomeRowsTest, OverdueDateReadsYesterdayOrTheDateWithTimeForTimedTasks)
{
    // 23:30 on the 10th is just ten and a half hours before now, yet it reads Yesterday: calendar
    // days count, not spans of 24 hours.
    EXPECT_EQ(HomeRows::overdueDateText(task(ToDo, at(8), at(10, 23, 30)), now()),
              QStringLiteral("Yesterday"));
    EXPECT_EQ(HomeRows::overdueDateText(task(Appointment, at(10, 9), at(10, 10)), now()),
              QStringLiteral("Yesterday"));
    EXPECT_EQ(HomeRows::overdueDateText(task(ToDo, at(1), at(9, 18)), now()), QStringLiteral("Mar 9, 2026"));
    EXPECT_EQ(HomeRows::overdueDateText(task(Appointment, at(9, 15), at(9, 16, 5)), now()),
              QStringLiteral("Mar 9, 2026, 4:05:00 PM"));
    // Comparing the two types with each other shows that Email/Call is worded like an Appointment,
    // and that a missing start does no harm.
    EXPECT_EQ(HomeRows::overdueDateText(task(EmailCall, QDateTime(), at(2, 8)), now()),
              HomeRows::overdueDateText(task(Appointment, QDateTime(), at(2, 8)), now()));
    // Without a due date there is nothing to show, even though a start is set.
    EXPECT_EQ(HomeRows::overdueDateText(task(ToDo, at(1), QDateTime()), now()), QString());
}

// The 11th to the 17th are the seven days of the week table, so the last line checks its final
// day.
TEST_F(HomeRowsTest, DayHeadersNameTodayTomorrowThenTheDate)
{
    EXPECT_EQ(HomeRows::weekHeaderText(at(11), now()), QStringLiteral("WED, TODAY"));
    EXPECT_EQ(HomeRows::weekHeaderText(at(12), now()), QStringLiteral("THU, TOMORROW"));
    EXPECT_EQ(HomeRows::weekHeaderText(at(13), now()), QStringLiteral("FRI, MAR 13, 2026"));
    EXPECT_EQ(HomeRows::weekHeaderText(at(17), now()), QStringLiteral("TUE, MAR 17, 2026"));
}

TEST_F(HomeRowsTest, WeekCellShowsAllDayTimesAndStates)
{
    // Expected times go through the default locale, so the table holds for 12-hour and 24-hour
    // settings alike.
    auto shortTime = [](int h, int m) { return QLocale().toString(QTime(h, m), QLocale::ShortFormat); };
    using S = HomeRows::DateStyle;
    using I = HomeRows::Icon;
    struct Case {
        const char *name;
        int type;
        QDateTime start, due;
        int status;
        QString date;
        S style;
        I icon;
        bool done;
    };
    const Case cases[] = {
        {"ToDo", ToDo, at(11), at(11), 0, "All day", S::Blue, I::TodoAllDay, false},
        {"done ToDo", ToDo, at(11), at(11), 3, "All day", S::Blue, I::TodoAllDay, true},
        {"Appointment shows its start", Appointment, at(11, 14), at(11, 15), 0, shortTime(14, 0), S::Gray,
         I::None, false},
        // Without a start date the due time is all there is to show.
        {"Appointment without start", Appointment, QDateTime(), at(11, 15), 0, shortTime(15, 0), S::Gray,
         I::None, false},
        {"Email/Call shows its due time", EmailCall, at(11, 8), at(11, 17), 0, shortTime(17, 0), S::Gray,
         I::None, false},
        {"timed task past due", Appointment, at(11, 8), at(11, 9, 30), 1, shortTime(8, 0), S::Red, I::None,
         false},
        {"done timed task past due", EmailCall, at(11, 8), at(11, 9, 30), 3, shortTime(9, 30), S::Gray,
         I::None, true},
        {"no due date", Appointment, at(11, 8), QDateTime(), 0, QString(), S::Gray, I::None, false},
    };
    for (const Case &c : cases) {
        EntityTask *t = task(c.type, c.start, c.due, c.status);
        t->setTitle(QStringLiteral("Title"));
        const HomeRows::WeekEvent e = HomeRows::weekEvent(t, now());
        EXPECT_EQ(e.title, QStringLiteral("Title")) << c.name;
        EXPECT_EQ(e.dateText, c.date) << c.name;
        EXPECT_EQ(e.dateStyle, c.style) << c.name;
        EXPECT_EQ(e.icon, c.icon) << c.name;
        EXPECT_EQ(e.done, c.done) << c.name;
        // None of these tasks has a project, and the detail line is the project's title.
        EXPECT_TRUE(e.detail.isEmpty()) << c.name;
    }

    EntityTask *inProject = task(ToDo, at(11), at(11));
    inProject->setProject(project(QStringLiteral("Launch")));
    EXPECT_EQ(HomeRows::weekEvent(inProject, now()).detail, QStringLiteral("Launch"));

    // A project has an all-day cell whatever its dates, here with none set, and its own status
    // decides whether it is done.
    EntityProject *p = project(QStringLiteral("Shed"));
    p->setStatus(TaskStatus::Done);
    const HomeRows::WeekEvent e = HomeRows::weekEvent(p, now());
    EXPECT_EQ(e.title, QStringLiteral("Shed"));
    EXPECT_EQ(e.dateText, QStringLiteral("All day"));
    EXPECT_EQ(e.dateStyle, S::Blue);
    EXPECT_EQ(e.icon, I::ProjectAllDay);
    EXPECT_TRUE(e.done);
    EXPECT_TRUE(e.detail.isEmpty());

    EXPECT_EQ(HomeRows::dateColor(S::Red), QColor(247, 113, 91));
    EXPECT_EQ(HomeRows::dateColor(S::Blue), QMColor::controlButtonSelectText());
    EXPECT_EQ(HomeRows::dateColor(S::Gray), QMColor::standartTextGrayColor());
}

// The flag set on the task decides whether it can be changed; the calendar title for the alert is
// looked up separately.
TEST_F(HomeRowsTest, ReadOnlyTasksAndTheCalendarTheAlertNames)
{
    EntityTask *plain = task(ToDo, at(9), at(10));
    EXPECT_TRUE(HomeRows::allowsContentModifications(plain)) << "a task of no calendar stays changeable";
    EntityTask *readOnly = task(Appointment, at(9, 9), at(9, 10));
    readOnly->setAllowsContentModifications(false);
    const SystemCalendar holidays{QStringLiteral("cal-1"), QStringLiteral("Holidays"), QColor(),
                                  QStringLiteral("local"), false};
    // The ID is built by CalendarEvent itself, so the later lookup compares identifiers of the
    // same form.
    readOnly->setTypeCalendarID(CalendarEvent::identifierOfCalendar(holidays));
    // Differs from the calendar's own title on purpose, so each check below tells which of the two
    // was used.
    readOnly->setCalendarTitle(QStringLiteral("Holidays (stored)"));
    EXPECT_FALSE(HomeRows::allowsContentModifications(readOnly));
    EntityTask *writable = task(Appointment, at(9, 9), at(9, 10));
    writable->setAllowsContentModifications(true);
    EXPECT_TRUE(HomeRows::allowsContentModifications(writable));

    // Without calendar access, and for a calendar that is gone, the stored
    // title; a known calendar gives its current title.
    EXPECT_EQ(HomeRows::readOnlyCalendarTitle(readOnly), QStringLiteral("Holidays (stored)"));
    // Lives on this test's stack while CalendarEvent holds its address, so the bridge must be
    // cleared before the scope ends.
    FakeCalendarBridge calendar;
    calendar.access = true;
    calendar.calendarList = {holidays};
    CalendarEvent::setBridge(&calendar);
    EXPECT_EQ(HomeRows::readOnlyCalendarTitle(readOnly), QStringLiteral("Holidays"));
    readOnly->setTypeCalendarID(QStringLiteral("cal-gone"));
    EXPECT_EQ(HomeRows::readOnlyCalendarTitle(readOnly), QStringLiteral("Holidays (stored)"));
    CalendarEvent::setBridge(nullptr);
}

TEST_F(HomeRowsTest, BlockRowsComeBackFromTheTaskTableRows)
{
    // The tables hold the store's block rows as task-table rows; each kind
    // must come back as it went in (a text is not a separator, a day not a
    // header of another kind).
    EntityTask *t = task(ToDo, at(9), at(10));
    EntityProject *p = project(QStringLiteral("Shed"));
    // One row of each kind, plus an empty string, which must still come back as a text row.
    const std::vector<HomeRows::Row> block{at(11), t, p, QStringLiteral("No events"), QString()};
    const TaskTableRows rows = TaskTableRow::fromBlock(block);
    // The loop indexes rows by the size of block, so a different length has to stop the test.
    ASSERT_EQ(rows.size(), block.size());
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(HomeRows::blockRow(rows[i]), block[i]) << i;
    // Row 1 holds the task and gives back the same object; row 3 is a text and has no record
    // behind it.
    EXPECT_EQ(rows[1].record(), t);
    EXPECT_EQ(rows[3].record(), nullptr);
}

} // namespace home_rows_test
