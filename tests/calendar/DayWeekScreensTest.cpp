/*
 * Builds day and week screens over tasks saved in the test store and checks their layout, labels,
 * time line, paging and painting. A test first puts its tasks in the store and saves them, and
 * only then creates a screen to show them. Time is fixed at 14:30 on 11 March 2026 unless a test
 * moves it, so "today" and the current-time line have exact expected values. Sizes follow from a
 * few constants visible in the numbers: 70 pixels to an hour and 21 to an all-day row.
 */
#include "CalendarFixture.h"
#include "CalendarInput.h"

#include "calendar/CalendarManager.h"
#include "calendar/CurrentTimeLineView.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/DaysLineWeek.h"
#include "calendar/EventCalendarView.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsForDaysGridDay.h"
#include "calendar/EventsForDaysGridWeek.h"
#include "calendar/EventsGridDay.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/TimeColumn.h"
#include "calendar/WeekCalendarViewController.h"
#include "model/QMDate.h"
#include "platform/NotificationCenter.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <cmath>

namespace day_week_screens_test
{

// Slide durations and the task selection are shared by the whole process, so each test starts with
// slides off and ends with both put back.
class DayWeekScreens : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        DayCalendarViewController::setSlideDuration(0);
        WeekCalendarViewController::setSlideDuration(0);
        // Set after the base fixture, so this time of day is the one the tests see; the time
        // line's position depends on it.
        Clock::setFixed(d26(3, 11, 14, 30));
    }
    void TearDown() override
    {
        // Emptied before the base teardown, so the shared selection does not carry this test's
        // tasks any further.
        SelectedTaskController::sharedCenter().removeAllTasks();
        DayCalendarViewController::setSlideDuration(400);
        WeekCalendarViewController::setSlideDuration(400);
        CalendarFixture::TearDown();
    }
    // The ASSERT leaves only this helper, so a failed save is reported while the calling test goes
    // on.
    void save() { ASSERT_TRUE(store()->save().ok()); }
    // n all-day ToDos on 11 March and L lanes in its Monday-first week.
    void allDay(int n)
    {
        for (int i = 0; i < n; ++i)
            task(QStringLiteral("All day %1").arg(i), ToDo, d26(3, 11, 9), d26(3, 11, 17));
    }
};

// The content is 21 pixels per task and the area is 2 pixels taller, up to a limit of 170. Three
// tasks give 63 and 65; twelve give 252, which would need 254, so the area stops at 170 and the
// rest scrolls.
TEST_F(DayWeekScreens, DaySizing)
{
    const struct {
        int tasks;
        int height;
        int content;
        bool line;
    } cases[] = {{0, 2, 0, false}, {3, 65, 63, true}, {12, 170, 252, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tasks);
        // Removes the previous row's tasks. The loop runs over a separate vector, so deleting
        // records does not disturb the iteration.
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        allDay(c.tasks);
        save();
        DayCalendarViewController screen(d26(3, 11, 12));
        screen.resize(600, 800);
        screen.show();
        EXPECT_EQ(screen.allDayHeight(), c.height);
        EXPECT_EQ(screen.calendarForDaysScrollView()->height(), c.height);
        EXPECT_EQ(screen.calendarForDaysScrollView()->widget()->height(), c.content);
        // The hour grid takes exactly the height that the all-day area leaves.
        EXPECT_EQ(screen.calendarScrollView()->geometry(), QRect(0, c.height, 600, 800 - c.height));
        // Asks whether the line would show within the screen, and so tests its own hidden state.
        EXPECT_EQ(screen.allDayLine()->isVisibleTo(&screen), c.line);
    }
}

// Lanes are 21 pixels high with a limit of 210: two give 42, while fourteen would need 294 and are
// cut to 210. The separator is 1 without lanes and 1.5 with any.
TEST_F(DayWeekScreens, WeekSizing)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        int lanes;
        double height;
        double separator;
    } cases[] = {{0, 0, 1.0}, {2, 42, 1.5}, {14, 210, 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lanes);
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        allDay(c.lanes);
        save();
        WeekCalendarViewController screen(QMDate::startOfWeek(d26(3, 11, 12)),
                                          QMDate::endOfWeek(d26(3, 11, 12)));
        screen.resize(800, 800);
        screen.show();
        EXPECT_EQ(screen.laneCount(), c.lanes);
        EXPECT_EQ(screen.allDayHeight(), c.height);
        EXPECT_EQ(screen.separatorHeight(), c.separator);
        EXPECT_EQ(screen.calendarForDaysScrollView()->height(), int(c.height));
    }
}

// Hour labels follow the locale's clock. The quarter label follows the mouse and names the quarter
// ahead, changing three minutes past the one before: minute 2 is blank, 3 gives ":15", 17 still
// does, 18 gives ":30". Nothing follows ":45", so 50 and 58 keep it.
TEST_F(DayWeekScreens, HourLabelsAndQuarterLabel)
{
    const struct {
        QLocale locale;
        QString first, noon, last;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "1 AM", "12 PM", "11 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "01:00", "12:00", "23:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        QLocale::setDefault(c.locale);
        TimeColumn column(35, 0);
        const auto &titles = column.timeTitleArray();
        ASSERT_EQ(titles.size(), 23u) << "1 to 23, none at midnight";
        EXPECT_EQ(titles.front()->text(), c.first);
        // The list starts at 1 o'clock, so index 11 is noon.
        EXPECT_EQ(titles[11]->text(), c.noon);
        EXPECT_EQ(titles.back()->text(), c.last);
        EXPECT_NEAR(titles.front()->geometry().center().y(), 70, 1) << "centred on its line";
    }
    const struct {
        int minute;
        QString label;
    } quarters[] = {{3, ":15"}, {2, ""}, {50, ":45"}, {58, ":45"}, {17, ":15"}, {18, ":30"}, {44, ":45"}};
    TimeColumn column(35, 0);
    // 700 is 10 o'clock at 70 pixels an hour. Minute 17 lies at 19.83, rounded up to 20, which
    // reads back as 17.1; rounded down, 19 would read back as minute 16.
    for (const auto &q : quarters) {
        SCOPED_TRACE(q.minute);
        // the first y that reads back as that minute
        column.showMinuteLabel(700 + std::ceil(q.minute * 70 / 60.0), d26(3, 11));
        EXPECT_EQ(column.labelDynamicMinute()->text(), q.label);
    }
    column.hideMinuteLabel();
    EXPECT_TRUE(column.labelDynamicMinute()->text().isEmpty());
}

TEST_F(DayWeekScreens, CurrentTimeLineOnTodayAndTodaysWeekOnly)
{
    save();
    DayCalendarViewController today(d26(3, 11, 0));
    today.resize(600, 800);
    today.show();
    ASSERT_NE(today.currentTiemLine(), nullptr);
    // 14:30 is 14.5 hours, or 1015 pixels down the grid; the line's view begins 3 pixels above
    // that.
    EXPECT_EQ(today.currentTiemLine()->y(), 1012);
    // Not shown at all: whether there is a time line is settled when the screen is built.
    DayCalendarViewController tomorrow(d26(3, 12, 0));
    EXPECT_EQ(tomorrow.currentTiemLine(), nullptr);

    const struct {
        QLocale locale;
        // Each row sets the clock to midnight on the locale's first weekday, the earliest moment
        // that still belongs to the week.
        QDateTime now;
        QDate firstDay;
    } weeks[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), d26(3, 8, 0, 0, 0), QDate(2026, 3, 8)},
        {QLocale(QLocale::German, QLocale::Germany), d26(3, 9, 0, 0, 0), QDate(2026, 3, 9)},
    };
    for (const auto &w : weeks) {
        SCOPED_TRACE(w.firstDay.toString().toStdString());
        QLocale::setDefault(w.locale);
        Clock::setFixed(w.now);
        // Today's week is built from now: its first second counts.
        WeekCalendarViewController week(QMDate::startOfWeek(w.now), QMDate::endOfWeek(w.now));
        EXPECT_EQ(week.startWeek().date(), w.firstDay);
        EXPECT_NE(week.currentTiemLine(), nullptr);
        WeekCalendarViewController next(QMDate::startOfWeek(w.now.addDays(7)),
                                        QMDate::endOfWeek(w.now.addDays(7)));
        EXPECT_EQ(next.currentTiemLine(), nullptr);
    }
}

// The week runs from 23 to 29 March 2026, and European clocks go forward on that Sunday. Each
// heading must still name the next date, which counting in fixed 24-hour steps could miss in such
// a zone.
TEST_F(DayWeekScreens, WeekHeaderAcrossTheClockChange)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Clock::setFixed(d26(3, 25, 10));
    const QDateTime start = QMDate::startOfWeek(d26(3, 26, 1));
    DaysLineWeek header(start);
    ASSERT_EQ(header.daysArray().size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(header.daysArray()[size_t(i)].title.startsWith(QStringLiteral("%1 ").arg(23 + i)))
            << header.daysArray()[size_t(i)].title.toStdString();
    // Index 0 is Monday the 23rd, so index 2 is the fixed today, Wednesday the 25th, and index 5
    // is Saturday the 28th.
    EXPECT_EQ(header.daysArray()[2].color, QMColor::controlButtonSelectText()) << "today";
    EXPECT_EQ(header.daysArray()[5].color, QMColor::standartTextGrayColor()) << "Saturday";
    EXPECT_EQ(header.daysArray()[0].color, QMColor::controlButtonText());
}

TEST_F(DayWeekScreens, PagingAndToday)
{
    task("Today's", Appointment, d26(3, 11, 9), d26(3, 11, 10));
    task("Tomorrow's", Appointment, d26(3, 12, 9), d26(3, 12, 10));
    save();
    DayCalendarViewController screen(d26(3, 11, 12));
    screen.resize(600, 800);
    screen.show();
    // Slides take no time here, so the new day's grid is already in place for the checks that
    // follow.
    screen.setNextDay(d26(3, 12, 12));
    EXPECT_EQ(screen.currentTime().date(), QDate(2026, 3, 12));
    ASSERT_NE(screen.calendareView(), nullptr);
    EXPECT_EQ(screen.calendareView()->items().size(), 1u);
    EXPECT_EQ(screen.calendareView()->items().front()->title, QStringLiteral("Tomorrow's"));
    EXPECT_EQ(screen.calendareView()->pos(), QPoint(0, 0));

    // Today during a slide: today at once, the slid views are gone.
    DayCalendarViewController::setSlideDuration(400);
    screen.setNextDay(d26(3, 13, 12));
    // A QPointer turns null when its object is deleted, which lets the test see the slid grid go
    // without touching freed memory.
    QPointer<EventsGridDay> slid = screen.calendareView();
    screen.setToday(d26(3, 11, 12));
    // Checked before any events run: returning to today must end the slide within the call itself.
    EXPECT_FALSE(DayCalendarViewController::daySlideInProgress());
    EXPECT_EQ(screen.calendareView()->items().front()->title, QStringLiteral("Today's"));
    // The slid views go once the slide's time is out, however busy the
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slid.isNull(); }, 10000));
    ASSERT_NE(screen.calendareView(), nullptr);
    EXPECT_EQ(screen.calendareView()->pos(), QPoint(0, 0));
}

TEST_F(DayWeekScreens, DoubleClickOnAllDayAsksForTheDay)
{
    save();
    DayCalendarViewController screen(d26(3, 11, 12));
    screen.resize(600, 800);
    screen.show();
    QObject owner;
    QStringList posted;
    NotificationCenter::defaultCenter().observe(
        QStringLiteral("AllDayCalendarCreateTask"), &owner, [&](const Notification &n) {
            const QVariantList l = n.object.toList();
            posted << l[0].toDateTime().toString(Qt::ISODate) + " " + l[1].toDateTime().toString(Qt::ISODate);
        });
    QWidget *area = screen.findChild<QWidget *>(QStringLiteral("newEventView"));
    ASSERT_NE(area, nullptr);
    // With no all-day tasks the area is only 2 pixels high, so y = 1 is still inside it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 1), QPointF(10, 1), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // Delivered synchronously, so the notification has been recorded by the time of the
    // comparison.
    QApplication::sendEvent(area, &dbl);
    // The request covers the whole day, from its first second to its last, and arrives just once.
    EXPECT_EQ(posted, QStringList({"2026-03-11T00:00:00 2026-03-11T23:59:59"}));
}

// Items copied from Qt's pixmap cache have the pixels Qt draws: a week and a
// month of 50 tasks of every type, some Done, grabbed both ways.
TEST_F(DayWeekScreens, CachedItemsPaintAsQtDraws)
{
    const TaskType types[] = {Appointment, EmailCall, ToDo};
    for (int i = 0; i < 50; ++i) {
        // Spreads the tasks over 9 to 15 March, seven to a round, with a later hour for each
        // round. Lengths grow from 45 to 94 minutes, so there are items of many sizes.
        const int day = 9 + i % 7;
        // Early hours: the week opens scrolled to midnight.
        const int hour = 1 + (i / 7) % 6;
        const QDateTime start = d26(3, day, hour, (i % 4) * 15);
        task(QStringLiteral("Task %1 with a title long enough to be cut").arg(i), types[i % 3], start,
             start.addSecs(45 * 60 + i * 60), i % 5 == 0 ? TaskStatus::Done : TaskStatus::Open);
    }
    save();
    // The painting mode is static, so it is switched back on after each grab, whichever way the
    // picture was taken.
    const auto shot = [](QWidget &screen, bool cached) {
        EventCalendarView::setCachedPainting(cached);
        const QImage image = screen.grab().toImage();
        EventCalendarView::setCachedPainting(true);
        return image;
    };
    WeekCalendarViewController week(QMDate::startOfWeek(d26(3, 11, 12)), QMDate::endOfWeek(d26(3, 11, 12)));
    week.resize(1100, 760);
    week.show();
    QApplication::processEvents();
    // The first cached grab fills the cache; the later one must match it when the pixmaps are
    // reused.
    const QImage weekCached = shot(week, true);
    EXPECT_TRUE(weekCached == shot(week, false));
    // Painted again from the kept pixmaps.
    EXPECT_TRUE(shot(week, true) == weekCached);

    MonthCalendarViewController month(d26(3, 1));
    month.resize(1100, 760);
    month.show();
    QApplication::processEvents();
    // Each call sets its own mode first, so the order in which the two sides are evaluated makes
    // no difference.
    EXPECT_TRUE(shot(month, true) == shot(month, false));
}

} // namespace day_week_screens_test
