/*
 * Checks how saved tasks become boxes on the day and week grids, and how mouse drags become new
 * times. The first tests call TimeGridDrop alone, with positions in and dates out. The others save
 * tasks, size and show a grid, send it mouse events or scroll it, and read back tasks, frames or
 * posted ranges. An hour is 70 points, so a day is 1680 high. Builds in steps need the event loop
 * to run until the grid reports that it is built, and the fixtures put the shared step settings
 * and the shared selection back.
 */
#include "CalendarFixture.h"
#include "CalendarInput.h"

#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsGridDay.h"
#include "calendar/HiddenItemBars.h"
#include "calendar/TimeGridDrop.h"
#include "calendar_sync/CalendarEvent.h"
#include "model/QMDate.h"
#include "platform/NotificationCenter.h"
#include "support/ScriptedAlerts.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace time_grids_test
{

// A drop goes in as the old and new top and bottom of a box. An edge that did not move keeps its
// exact time, such as 09:05, while a moved appointment edge comes back one second past the time
// under it, such as 13:00:01. A call is placed by its due, which is rounded to the nearest quarter
// hour.
TEST(TimeGridDropTest, EdgesAndQuarterHours)
{
    const QDateTime day = d26(3, 11, 12);
    // the first y that reads back as that time
    const auto y = [](int h, int m) { return h * 70.0 + std::ceil(m * 70.0 / 60); };
    // The helper above rounds up because a position is read back downwards: 10:07 lies 8.17 points
    // below 700, so it takes 709, which reads as 10:07.7, while 708 would read as 10:06.9. The
    // calls at 10:07 and 10:08 stand on either side of the rounding and give 10:00 and 10:15.
    const struct {
        const char *name;
        TimeGridDrop::Input in;
        QDateTime start, due;
    } cases[] = {
        {"call dropped at 10:07",
         {TaskType::EmailCall, d26(3, 11, 8), d26(3, 11, 9), day, 0, y(9, 0), y(9, 0) + 17, y(10, 7),
          y(10, 7) + 17, true, false},
         d26(3, 11, 8),
         d26(3, 11, 10, 0)},
        {"call dropped at 10:08",
         {TaskType::EmailCall, d26(3, 11, 8), d26(3, 11, 9), day, 0, y(9, 0), y(9, 0) + 17, y(10, 8),
          y(10, 8) + 17, true, false},
         d26(3, 11, 8),
         d26(3, 11, 10, 15)},
        {"call dropped at 10:53",
         {TaskType::EmailCall, d26(3, 11, 8), d26(3, 11, 9), day, 0, y(9, 0), y(9, 0) + 17, y(10, 53),
          y(10, 53) + 17, true, false},
         d26(3, 11, 8),
         d26(3, 11, 11, 0)},
        {"call in the week: start follows",
         {TaskType::EmailCall, d26(3, 11, 8), d26(3, 11, 9), day, 0, y(9, 0), y(9, 0) + 17, y(10, 53),
          y(10, 53) + 17, true, true},
         d26(3, 11, 11, 0),
         d26(3, 11, 11, 0)},
        {"90-minute move keeps 90 minutes",
         {TaskType::Appointment, d26(3, 11, 9), d26(3, 11, 10, 30), day, 0, y(9, 0), y(10, 30), y(13, 0),
          y(14, 30), true, false},
         d26(3, 11, 13, 0, 1),
         d26(3, 11, 14, 30, 1)},
        {"bottom resize keeps the start",
         {TaskType::Appointment, d26(3, 11, 9, 5), d26(3, 11, 10), day, 0, y(9, 5), y(10, 0), y(9, 5), y(11, 0),
          false, false},
         d26(3, 11, 9, 5),
         d26(3, 11, 11, 0, 1)},
        {"top resize keeps the due",
         {TaskType::Appointment, d26(3, 11, 9, 5), d26(3, 11, 10, 10), day, 0, y(9, 5), y(10, 10), y(8, 0),
          y(10, 10), false, false},
         d26(3, 11, 8, 0, 1),
         d26(3, 11, 10, 10)},
        {"sideways week move keeps the times",
         {TaskType::Appointment, d26(3, 11, 9, 5), d26(3, 11, 10, 10), d26(3, 12, 0, 0, 1), 1, y(9, 5),
          y(10, 10), y(9, 5), y(10, 10), true, true},
         d26(3, 12, 9, 5),
         d26(3, 12, 10, 10)},
        {"across the short night",
         {TaskType::Appointment, d26(3, 28, 9, 5), d26(3, 28, 10, 10), d26(3, 29, 0, 0, 1), 1, y(9, 5),
          y(10, 10), y(9, 5), y(10, 10), true, true},
         d26(3, 29, 9, 5),
         d26(3, 29, 10, 10)},
    };
    // The last two cases go one column to the right with their tops unchanged, so only the date
    // may change. In a zone whose clocks go forward on 29 March, adding 24 hours to 09:05 would
    // give 10:05; the time on the clock has to stay 09:05.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TimeGridDrop::Output out = TimeGridDrop::drop(c.in);
        EXPECT_EQ(out.start, c.start);
        EXPECT_EQ(out.due, c.due);
    }
    // 23:53 rounds up to minute 60 of hour 23, which has to become 00:00 of the next day, as QTime
    // has no hour 24.
    EXPECT_EQ(TimeGridDrop::quarterHour(d26(3, 11, 23, 53)), d26(3, 12, 0, 0)) << "60 carries";
}

// A moved item's alerts keep their time before its start (before its due
// for an Email/Call); a resize leaves them; a task without alerts gets none.
TEST(TimeGridDropTest, AMoveTakesTheAlertsAlong)
{
    const QDateTime day = d26(12, 17, 12);
    const auto y = [](int h, int m) { return h * 70.0 + std::ceil(m * 70.0 / 60); };
    struct Case {
        const char *name;
        TaskType type;
        QDateTime start, due, alert, secondAlert;
        double oldTop, oldBottom, newTop, newBottom;
        int dayShift;
        bool moved;
        bool alertsFollow;
    };
    const Case cases[] = {
        {"dentist dragged a day and 1:43 later", TaskType::Appointment, d26(12, 16, 8, 15),
         d26(12, 16, 9, 15), d26(12, 16, 7, 45), d26(12, 15, 8, 15), y(8, 15), y(9, 15), y(9, 58), y(10, 58),
         1, true, true},
        {"moved earlier the same day", TaskType::Appointment, d26(12, 17, 14), d26(12, 17, 15),
         d26(12, 17, 13, 50), QDateTime(), y(14, 0), y(15, 0), y(9, 0), y(10, 0), 0, true, true},
        {"a call follows its due", TaskType::EmailCall, d26(12, 17, 8), d26(12, 17, 9), d26(12, 17, 8, 45),
         QDateTime(), y(9, 0), y(9, 0) + 17, y(11, 8), y(11, 8) + 17, 0, true, true},
        {"a resize leaves them", TaskType::Appointment, d26(12, 17, 9), d26(12, 17, 10), d26(12, 17, 8, 30),
         d26(12, 17, 8, 50), y(9, 0), y(10, 0), y(7, 0), y(10, 0), 0, false, false},
        {"no alerts, none made", TaskType::Appointment, d26(12, 17, 9), d26(12, 17, 10), QDateTime(),
         QDateTime(), y(9, 0), y(10, 0), y(11, 0), y(12, 0), 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimeGridDrop::Input in;
        in.type = c.type;
        in.start = c.start;
        in.due = c.due;
        in.baseDay = day;
        in.dayShift = c.dayShift;
        in.oldTop = c.oldTop;
        in.oldBottom = c.oldBottom;
        in.newTop = c.newTop;
        in.newBottom = c.newBottom;
        in.moved = c.moved;
        in.alert = c.alert;
        in.secondAlert = c.secondAlert;
        const TimeGridDrop::Output out = TimeGridDrop::drop(in);
        const bool call = c.type == TaskType::EmailCall;
        // A call hangs on its due and an appointment on its start, so the shift is measured at
        // that end of the item.
        const QDateTime before = call ? c.due : c.start;
        // The save keeps whole minutes.
        QDateTime after = call ? out.due : out.start;
        // The drop can return a time such as 09:00:01. Without cutting the seconds here, the
        // alerts would be expected one second too late.
        after.setTime(QTime(after.time().hour(), after.time().minute()));
        // The resize case pulls the top from 09:00 to 07:00, so its start changes as well. Alerts
        // that stay put then show that a resize leaves them, and not that nothing happened.
        ASSERT_NE(after, before) << "the item moved";
        // The expected shift comes from the drop's own result, so the table needs no new alert
        // times. An appointment moved from 14:00 to 09:00 shifts by -18,000 seconds, which takes
        // its alert from 13:50 to 08:50.
        const qint64 shift = c.alertsFollow ? before.secsTo(after) : 0;
        EXPECT_EQ(out.alert, c.alert.isValid() ? c.alert.addSecs(shift) : QDateTime());
        EXPECT_EQ(out.secondAlert, c.secondAlert.isValid() ? c.secondAlert.addSecs(shift) : QDateTime());
    }
}

// Collects as text the time ranges that the grids post for new tasks. Tests make their tasks and
// save before they create a grid, so that the grid finds them in the store.
class TimeGrids : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        // Both observers are registered with this object and their callback writes into the
        // fixture's ranges, so it lives for one test: made here and dropped first in TearDown.
        owner = std::make_unique<QObject>();
        for (const char *name : {"DayCalendarCreateTask", "AllDayCalendarCreateTask"})
            NotificationCenter::defaultCenter().observe(
                QString::fromLatin1(name), owner.get(), [this](const Notification &n) {
                    // The notification carries a list of start and end. The first three letters of
                    // its name, Day or All, go into the text, so a range posted under the other
                    // name fails the comparison.
                    const QVariantList l = n.object.toList();
                    ranges << QStringLiteral("%1 %2 %3")
                                  .arg(n.name.left(3), l.value(0).toDateTime().toString("MM-dd hh:mm:ss"),
                                       l.value(1).toDateTime().toString("MM-dd hh:mm:ss"));
                });
    }
    void TearDown() override
    {
        owner.reset();
        // The shared selection outlives a test, so it is emptied before the base class takes down
        // its part; otherwise the next test would begin with tasks selected here.
        SelectedTaskController::sharedCenter().removeAllTasks();
        CalendarFixture::TearDown();
    }
    // A failed assertion in a helper marks the test as failed but returns only from the helper, so
    // the calling test still runs on.
    void save() { ASSERT_TRUE(store()->save().ok()); }

    std::unique_ptr<QObject> owner;
    // One text for each posted range, in the order of posting. Tests with several gestures clear
    // it between them.
    QStringList ranges;
};

// A top is the hour times 70: 10:20 is 723.3 and lands on 723. Ten minutes would be under 12
// points high and are raised to 17, the height a call also has. Overlapping appointments lie over
// each other at full width; only an appointment and a call that meet share the column.
TEST_F(TimeGrids, DayGridPlacesAndSplits)
{
    task("Call at 10:20", EmailCall, {}, d26(3, 11, 10, 20));
    task("Ten minutes", Appointment, d26(3, 11, 12), d26(3, 11, 12, 10));
    task("Two hours", Appointment, d26(3, 11, 9), d26(3, 11, 11));
    task("Hour", Appointment, d26(3, 11, 15), d26(3, 11, 16));
    task("Call at 15:30", EmailCall, {}, d26(3, 11, 15, 30));
    task("Other day", Appointment, d26(3, 12, 9), d26(3, 12, 10));
    task("Overlapping A", Appointment, d26(3, 11, 18), d26(3, 11, 19));
    task("Overlapping B", Appointment, d26(3, 11, 18), d26(3, 11, 19));
    save();
    EventsGridDay grid(d26(3, 11, 12));
    grid.resize(603, 1680);
    grid.show();
    const struct {
        const char *title;
        QRectF frame;
        bool resizable;
    } cases[] = {
        {"Call at 10:20", {303.5, 723, 297.5, 17}, false},
        {"Ten minutes", {1, 840, 600, 17}, true},
        {"Two hours", {1, 630, 299.5, 140}, true}, // split against the call at 10:20
        {"Hour", {1, 1050, 299.5, 70}, true},
        {"Call at 15:30", {303.5, 1085, 297.5, 17}, false},
        {"Overlapping A", {1, 1260, 600, 70}, true},
        {"Overlapping B", {1, 1260, 600, 70}, true},
    };
    // Eight tasks are saved, but the one on 12 March belongs to another day. The count also
    // catches an extra item that the lookups by title would miss.
    EXPECT_EQ(grid.items().size(), std::size(cases));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EventCalendarView *v = itemTitled(grid, c.title);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->frame(), c.frame);
        EXPECT_EQ(v->allowResizeView(), c.resizable);
    }
}

TEST_F(TimeGrids, DayGridSavesMovesAndResizes)
{
    EntityTask *meeting = task("Meeting", Appointment, d26(3, 11, 9, 5), d26(3, 11, 10));
    EntityTask *call = task("Call", EmailCall, d26(3, 11, 7), d26(3, 11, 9));
    save();
    EventsGridDay grid(d26(3, 11, 12));
    grid.resize(600, 1680);
    grid.show();
    // bottom edge of 09:05-10:00 (y 635-700) to 11:00
    mouse(&grid, QEvent::MouseButtonPress, {100, 698});
    mouse(&grid, QEvent::MouseMove, {100, 770});
    mouse(&grid, QEvent::MouseButtonRelease, {100, 770});
    EXPECT_EQ(meeting->startDate(), d26(3, 11, 9, 5));
    // Only hour and minute are compared, because the drop itself gives a moved appointment edge an
    // extra second.
    EXPECT_EQ(meeting->dueDate().time().hour(), 11);
    EXPECT_EQ(meeting->dueDate().time().minute(), 0);
    // the call (y 630, 17 high) grabbed 8 below its top and dropped with its top at 10:08 (y 710)
    ASSERT_NE(itemTitled(grid, "Call"), nullptr);
    // The frame is read after the resize and kept by value. The call meets the meeting and so sits
    // in the right half; a pointer 20 points from its right edge hits the call and not the
    // meeting.
    const QRectF callFrame = itemTitled(grid, "Call")->frame();
    mouse(&grid, QEvent::MouseButtonPress, {callFrame.right() - 20, callFrame.top() + 8});
    mouse(&grid, QEvent::MouseMove, {callFrame.right() - 20, 718});
    mouse(&grid, QEvent::MouseButtonRelease, {callFrame.right() - 20, 718});
    // The pointer goes from 638 to 718, which carries the top from 630 to 710. That reads as 10:08
    // and rounds to 10:15.
    EXPECT_EQ(call->dueDate(), d26(3, 11, 10, 15));
    EXPECT_EQ(call->startDate(), d26(3, 11, 7)) << "the day grid leaves the start";
}

// Dragging an item moves the task's alerts with it, in the store; the
// resize of its bottom edge leaves them.
TEST_F(TimeGrids, AMovedItemTakesItsAlertsAlong)
{
    EntityTask *dentist = task("Dentist", Appointment, d26(3, 11, 9), d26(3, 11, 10));
    dentist->setAlert(d26(3, 11, 8, 30));
    dentist->setSecondAlert(d26(3, 10, 9));
    save();
    EventsGridDay grid(d26(3, 11, 12));
    grid.resize(600, 1680);
    grid.show();
    // 09:00-10:00 (y 630-700), grabbed in the middle and dropped two hours later
    mouse(&grid, QEvent::MouseButtonPress, {100, 660});
    mouse(&grid, QEvent::MouseMove, {100, 800});
    mouse(&grid, QEvent::MouseButtonRelease, {100, 800});
    // This has to hold before the alerts are looked at: with the item still at 09:00, both alert
    // checks would pass without any move.
    ASSERT_EQ(dentist->startDate().time().hour(), 11);
    EXPECT_EQ(dentist->alert(), dentist->startDate().addSecs(-1800));
    EXPECT_EQ(dentist->secondAlert(), dentist->startDate().addDays(-1));

    const QDateTime alert = dentist->alert();
    const QDateTime secondAlert = dentist->secondAlert();
    const QRectF frame = itemTitled(grid, "Dentist")->frame();
    // The item now runs from 11:00 to 12:00, about y 770 to 840. The press 2 points above its
    // bottom takes the edge and not the whole item, and 70 points further down is one hour more,
    // 13:00.
    mouse(&grid, QEvent::MouseButtonPress, {100, frame.bottom() - 2});
    mouse(&grid, QEvent::MouseMove, {100, frame.bottom() + 70});
    mouse(&grid, QEvent::MouseButtonRelease, {100, frame.bottom() + 70});
    ASSERT_EQ(dentist->dueDate().time().hour(), 13);
    EXPECT_EQ(dentist->alert(), alert);
    EXPECT_EQ(dentist->secondAlert(), secondAlert);
}

// A click alone posts nothing. A double click or a right click posts one hour from the pointer, so
// y 1015 gives 14:30 to 15:30. A drag posts the span it covers, earlier time first even when
// pulled upward, and a drag out over the top is cut at 00:00.
TEST_F(TimeGrids, DayGridRubberBand)
{
    save();
    const struct {
        const char *name;
        std::vector<std::pair<QEvent::Type, QPointF>> events;
        QStringList posted;
    } cases[] = {
        {"click", {{QEvent::MouseButtonPress, {100, 980}}, {QEvent::MouseButtonRelease, {100, 980}}}, {}},
        {"double click",
         {{QEvent::MouseButtonPress, {100, 980}},
          {QEvent::MouseButtonRelease, {100, 980}},
          {QEvent::MouseButtonDblClick, {100, 980}},
          {QEvent::MouseButtonRelease, {100, 980}}},
         {"Day 03-11 14:00:01 03-11 15:00:01"}},
        {"double click with a drag",
         {{QEvent::MouseButtonPress, {100, 980}},
          {QEvent::MouseButtonRelease, {100, 980}},
          {QEvent::MouseButtonDblClick, {100, 980}},
          {QEvent::MouseMove, {100, 1050}},
          {QEvent::MouseButtonRelease, {100, 1050}}},
         {"Day 03-11 14:00:01 03-11 15:00:01", "Day 03-11 14:00:01 03-11 15:00:01"}},
        {"drag up from 14:00 to 13:00",
         {{QEvent::MouseButtonPress, {100, 980}},
          {QEvent::MouseMove, {100, 910}},
          {QEvent::MouseButtonRelease, {100, 910}}},
         {"Day 03-11 13:00:01 03-11 14:00:01"}},
        {"drag above 00:00",
         {{QEvent::MouseButtonPress, {100, 70}},
          {QEvent::MouseMove, {100, -50}},
          {QEvent::MouseButtonRelease, {100, -50}}},
         {"Day 03-11 00:00:01 03-11 01:00:01"}},
    };
    // A double click that turns into a drag posts two ranges, one for the click and one for the
    // drag. They read the same here because the drag from 980 to 1050 covers just the hour that a
    // double click offers.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ranges.clear();
        // Each case gets a new grid, so no half-finished press or band is carried over from the
        // case before.
        EventsGridDay grid(d26(3, 11, 12));
        grid.resize(600, 1680);
        grid.show();
        for (const auto &[type, pos] : c.events)
            mouse(&grid, type, pos);
        EXPECT_EQ(ranges, c.posted);
        // The band must be gone once the gesture ends, whether or not a range was posted.
        EXPECT_TRUE(grid.viewNewEvent().frame.isNull());
    }
    ranges.clear();
    EventsGridDay grid(d26(3, 11, 12));
    grid.resize(600, 1680);
    grid.show();
    mouse(&grid, QEvent::MouseButtonPress, {100, 1015}, Qt::RightButton);
    mouse(&grid, QEvent::MouseButtonRelease, {100, 1015}, Qt::RightButton);
    EXPECT_EQ(ranges, QStringList({"Day 03-11 14:30:01 03-11 15:30:01"}));
}

TEST_F(TimeGrids, WeekGridColumnsAndMoves)
{
    // German weeks begin on Monday, which makes 9 March column 0 and Wednesday column 2. The
    // columns and dates below rest on this.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime startWeek = QMDate::startOfWeek(d26(3, 11, 12)); // Monday 9 March
    EntityTask *standup = task("Team stand-up", Appointment, d26(3, 11, 14), d26(3, 11, 14, 30));
    EntityTask *late = task("Late night", Appointment, d26(3, 10, 22), d26(3, 11, 1));
    EntityTask *sunday = task("Sunday", Appointment, d26(3, 15, 9, 5), d26(3, 15, 10));
    task("Before the week", Appointment, d26(3, 8, 9), d26(3, 8, 10));
    save();
    EventGridWeek grid(startWeek);
    grid.resize(700, 1680);
    grid.show();
    EventCalendarView *lateView = itemTitled(grid, "Late night");
    ASSERT_NE(lateView, nullptr);
    // At 700 wide a column is 100, and a box starts 1 inside it and is 3 narrower: column 1 gives
    // x 101 and width 97. 22:00 is y 1540. The item ends at 01:00 the next day, yet it appears
    // once and with the least height, 17.
    EXPECT_EQ(lateView->frame(), QRectF(101, 1540, 97, 17)) << "Tuesday's column, from its start";
    EXPECT_EQ(grid.viewsOfColumn(1).size(), 1u) << "kept in the column it is drawn in";
    EXPECT_EQ(itemTitled(grid, "Before the week"), nullptr);
    // Doubling the width makes columns of 200, so column 1 starts at 201. The same view is checked
    // again, so a resize has to move the existing views. The width then goes back to 700 for the
    // pointer positions below.
    grid.resize(1400, 1680);
    grid.show();
    EXPECT_EQ(lateView->frame().x(), 201) << "re-placed after a resize";
    grid.resize(700, 1680);
    grid.show();

    // Wednesday's stand-up dragged one column right.
    EventCalendarView *v = itemTitled(grid, "Team stand-up");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frame(), QRectF(201, 980, 97, 35));
    mouse(&grid, QEvent::MouseButtonPress, {250, 990});
    mouse(&grid, QEvent::MouseMove, {350, 990});
    // Checked before the release: the item already follows the pointer into the next column during
    // the drag, while the task is changed by the drop.
    EXPECT_EQ(v->frame().x(), 301);
    mouse(&grid, QEvent::MouseButtonRelease, {350, 990});
    EXPECT_EQ(standup->startDate(), d26(3, 12, 14));
    EXPECT_EQ(standup->dueDate(), d26(3, 12, 14, 30));

    // Sunday's item dropped past the last column: the day after the week.
    v = itemTitled(grid, "Sunday");
    ASSERT_NE(v, nullptr);
    // x 720 lies beyond the grid's 700 and counts as column 7, one day after Sunday. The pointer
    // travels only 70 points, less than a column, but it crosses a column edge. Its y does not
    // change, so 09:05 stays exact.
    mouse(&grid, QEvent::MouseButtonPress, {650, 650});
    mouse(&grid, QEvent::MouseMove, {720, 650});
    mouse(&grid, QEvent::MouseButtonRelease, {720, 650});
    EXPECT_EQ(sunday->startDate(), d26(3, 16, 9, 5));
    EXPECT_EQ(sunday->dueDate(), d26(3, 16, 10));
    (void)late;
}

TEST_F(TimeGrids, WeekGridBandInThePressedColumn)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    save();
    EventGridWeek grid(QMDate::startOfWeek(d26(3, 11, 12)));
    grid.resize(700, 1680);
    grid.show();
    mouse(&grid, QEvent::MouseButtonPress, {350, 700});
    // The pointer ends up in column 5, but the band stays in column 3 where the press was, so the
    // range is on Thursday 12 March.
    mouse(&grid, QEvent::MouseMove, {500, 770});
    EXPECT_EQ(grid.viewNewEvent().frame, QRectF(301, 700, 97, 70));
    mouse(&grid, QEvent::MouseButtonRelease, {500, 770});
    EXPECT_EQ(ranges, QStringList({"Day 03-12 10:00:01 03-12 11:00:01"}));
    ranges.clear();
    mouse(&grid, QEvent::MouseButtonPress, {350, 700});
    // A drag of 10 points is widened to 17, which is 14.6 minutes and reads as 14. The range
    // therefore ends at 10:14.
    mouse(&grid, QEvent::MouseMove, {350, 710});
    mouse(&grid, QEvent::MouseButtonRelease, {350, 710});
    EXPECT_EQ(ranges, QStringList({"Day 03-12 10:00:01 03-12 10:14:01"})) << "17 pt at least";
    ranges.clear();
    // x 50 is in column 0, Monday 9 March, and y 1015 is 14:30; a right click offers one hour from
    // there, as on the day grid.
    mouse(&grid, QEvent::MouseButtonPress, {50, 1015}, Qt::RightButton);
    mouse(&grid, QEvent::MouseButtonRelease, {50, 1015}, Qt::RightButton);
    EXPECT_EQ(ranges, QStringList({"Day 03-09 14:30:01 03-09 15:30:01"}));
}

TEST_F(TimeGrids, HiddenItemBarsTakeTheNearestColours)
{
    EntityTask *early = task("Early", Appointment, d26(3, 11, 7), d26(3, 11, 8));
    early->setTypeCalendarID(QStringLiteral("cal"));
    early->setColorCalendarR(1);
    early->setColorCalendarG(0);
    early->setColorCalendarB(0);
    early->setColorCalendarA(1);
    // The bar can take the red of the early task only through a chosen calendar, so the hook names
    // the same identifier that was set on the task.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("cal")}; };
    task("Earlier", Appointment, d26(3, 11, 5), d26(3, 11, 6));
    task("Late", Appointment, d26(3, 11, 21), d26(3, 11, 22));
    save();
    QScrollArea scroll;
    // With no frame and no vertical scroll bar the visible part is exactly 630 high, which is nine
    // hours. Either of them would take space from it and shift the hours that count as hidden.
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.resize(650, 630);
    scroll.show();
    auto *content = new QWidget;
    content->resize(650, 1680);
    auto *grid = new EventsGridDay(d26(3, 11, 12), content);
    grid->setGeometry(50, 0, 600, 1680);
    scroll.setWidget(content);
    scroll.show();
    grid->setScrollView(&scroll);
    scroll.verticalScrollBar()->setValue(630); // 09:00 to 18:00
    ASSERT_NE(grid->hiddenItemBars(), nullptr);
    const auto &bars = grid->hiddenItemBars()->bars();
    // The bars are indexed below, so their number is asserted first: index 0 stands for items
    // above the visible hours and index 1 for items below.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].color, QColor::fromRgbF(1, 0, 0, 1)) << "the nearest above: 07:00";
    EXPECT_EQ(bars[1].color.rgb(), QColor(78, 107, 145).rgb()) << "no calendar";
    // The grid starts at x 50 in the content and the bar 1 further in, at 51. Its width is the
    // grid's 600 less 2. At y 0 it stays at the top of the visible part although the content is
    // scrolled by 630.
    EXPECT_EQ(bars[0].frame, QRectF(51, 0, 598, 5));
    // From 00:00 to 09:00 both early tasks are in view. The upper bar stays in the list and only
    // loses its colour, so index 0 can still be read.
    scroll.verticalScrollBar()->setValue(0);
    EXPECT_FALSE(grid->hiddenItemBars()->bars()[0].color.isValid()) << "none above: clear";
}

// What a grid shows of its items, in paint order: title, frame, whether
// it can be resized.
QStringList shownItems(const CalendarItemsView &grid)
{
    QStringList out;
    for (const EventCalendarView *v : grid.items()) {
        const QRectF f = v->frame();
        out << QStringLiteral("%1 %2,%3 %4x%5 %6")
                   .arg(v->title)
                   .arg(f.x())
                   .arg(f.y())
                   .arg(f.width())
                   .arg(f.height())
                   .arg(v->allowResizeView());
    }
    return out;
}

// Runs the loop until the grid's build in steps is over.
bool untilBuilt(const EventsGridDay &grid)
{
    // The number of turns is limited so that a build that never ends fails the caller's assertion
    // instead of hanging the test run.
    for (int i = 0; i < 100000 && !grid.isBuilt(); ++i)
        QApplication::processEvents();
    return grid.isBuilt();
}

// Makes day grids build in steps, so that tests can look at them half done. The tests choose with
// setStepsFrom from how many items a build is split: 0 splits every build and SIZE_MAX none.
class CrowdedDayGrids : public TimeGrids
{
protected:
    void SetUp() override
    {
        TimeGrids::SetUp();
        // A batch of items a step: every build takes steps.
        EventsGridDay::setStepMs(0);
    }
    void TearDown() override
    {
        // Both settings are static and apply to all day grids, so they go back to their defaults
        // or later tests would also build in steps.
        EventsGridDay::setStepsFrom(EventsGridDay::DefaultStepsFrom);
        EventsGridDay::setStepMs(EventsGridDay::DefaultStepMs);
        TimeGrids::TearDown();
    }
};

// A day built in paced steps shows the same items, placed the same, as
// one built at once.
TEST_F(CrowdedDayGrids, BuiltInStepsAsAtOnce)
{
    struct Spec {
        const char *title;
        TaskType type;
        QDateTime start, due;
    };
    const struct {
        const char *name;
        std::vector<Spec> tasks;
        int crowd; // more Appointments (every seventh an Email/Call) at 09:00
    } cases[] = {
        {"a few events",
         {{"Standup", Appointment, d26(3, 11, 9), d26(3, 11, 9, 15)},
          {"Lunch", Appointment, d26(3, 11, 12), d26(3, 11, 13)}},
         0},
        {"overlaps and calls beside appointments",
         {{"Call at 10:20", EmailCall, {}, d26(3, 11, 10, 20)},
          {"Two hours", Appointment, d26(3, 11, 9), d26(3, 11, 11)},
          {"Overlapping A", Appointment, d26(3, 11, 18), d26(3, 11, 19)},
          {"Overlapping B", Appointment, d26(3, 11, 18), d26(3, 11, 19)},
          {"Call at 18:30", EmailCall, {}, d26(3, 11, 18, 30)}},
         0},
        {"all-day tasks and other days left out",
         {{"All day", ToDo, d26(3, 11), d26(3, 11, 23, 59)},
          {"Tomorrow", Appointment, d26(3, 12, 9), d26(3, 12, 10)},
          {"Today", Appointment, d26(3, 11, 9), d26(3, 11, 10)}},
         0},
        {"3,000 at one time", {}, 3000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same store, so the tasks of the case before are removed first;
        // otherwise both grids would show them too.
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        for (const Spec &t : c.tasks)
            task(QString::fromLatin1(t.title), t.type, t.start, t.due);
        for (int i = 0; i < c.crowd; ++i)
            task(QStringLiteral("Crowd %1").arg(i), i % 7 ? Appointment : EmailCall, d26(3, 11, 9),
                 d26(3, 11, 10));
        save();
        // The setting is changed before each grid is made. The first grid is built by the time
        // show returns and serves as the model; the second, from the same saved tasks, has to take
        // steps.
        EventsGridDay::setStepsFrom(SIZE_MAX);
        EventsGridDay atOnce(d26(3, 11, 12));
        atOnce.resize(603, 1680);
        atOnce.show();
        ASSERT_TRUE(atOnce.isBuilt());
        EventsGridDay::setStepsFrom(0);
        EventsGridDay inSteps(d26(3, 11, 12));
        int builtSignals = 0;
        // Connected before the grid is shown, so the signal cannot be missed. It must come exactly
        // once, however many steps the build takes.
        QObject::connect(&inSteps, &EventsGridDay::built, [&] { ++builtSignals; });
        inSteps.resize(603, 1680);
        inSteps.show();
        EXPECT_FALSE(inSteps.isBuilt());
        EXPECT_TRUE(inSteps.items().empty()) << "nothing half made is shown";
        ASSERT_TRUE(untilBuilt(inSteps));
        EXPECT_EQ(builtSignals, 1);
        // Two empty lists would also be equal, so the model has to show something.
        EXPECT_FALSE(atOnce.items().empty());
        const QStringList built = shownItems(inSteps), expected = shownItems(atOnce);
        ASSERT_EQ(built.size(), expected.size());
        // Stopping at the first item that differs keeps a misplaced crowd of 3,000 from printing
        // thousands of failures.
        for (qsizetype i = 0; i < built.size(); ++i)
            ASSERT_EQ(built[i].toStdString(), expected[i].toStdString()) << "item " << i;
    }
}

// A grid built in steps keeps its items until the new ones are all made;
// a click then selects the task under it.
TEST_F(CrowdedDayGrids, OldItemsStayUntilBuiltAndClicksSelect)
{
    EventsGridDay::setStepsFrom(0);
    EntityTask *early = task("Early", Appointment, d26(3, 11, 8), d26(3, 11, 9));
    EntityTask *late = task("Late", Appointment, d26(3, 11, 15), d26(3, 11, 16));
    save();
    EventsGridDay grid(d26(3, 11, 12));
    EventCalendarView *told = nullptr;
    grid.itemSelected = [&](EventCalendarView *v) { told = v; };
    grid.resize(600, 1680);
    grid.show();
    ASSERT_TRUE(untilBuilt(grid));
    task("Added", Appointment, d26(3, 11, 11), d26(3, 11, 12));
    save();
    grid.reload();
    // The reload has started, but the event loop has not run since, so the added task cannot show
    // yet. The third item appears only when the new set replaces the old one as a whole.
    EXPECT_EQ(grid.items().size(), 2u) << "the old items meanwhile";
    ASSERT_TRUE(untilBuilt(grid));
    ASSERT_EQ(grid.items().size(), 3u);
    // The second click has to replace the first selection and not add to it, which is why exactly
    // one task must be selected each time. The items are looked up by title after the rebuild,
    // since the build made new ones.
    for (EntityTask *t : {late, early}) {
        SCOPED_TRACE(qPrintable(t->title()));
        EventCalendarView *item = itemTitled(grid, t->title());
        ASSERT_NE(item, nullptr);
        mouse(&grid, QEvent::MouseButtonPress, item->frame().center());
        mouse(&grid, QEvent::MouseButtonRelease, item->frame().center());
        EXPECT_EQ(told, item);
        EXPECT_TRUE(SelectedTaskController::sharedCenter().containsTask(t));
        EXPECT_EQ(SelectedTaskController::sharedCenter().selectedTasks().size(), 1);
    }
}

// The day screen rebuilt on a save shows its old grid over the new one
// until that is built: no empty grid meanwhile.
TEST_F(CrowdedDayGrids, TheDayScreenKeepsItsOldGridUntilTheNewOneIsBuilt)
{
    EventsGridDay::setStepsFrom(0);
    task("Early", Appointment, d26(3, 11, 8), d26(3, 11, 9));
    save();
    DayCalendarViewController day(d26(3, 11, 12));
    day.resize(800, 600);
    day.show();
    // The pointers turn null when a grid is deleted. The checks below can therefore accept a grid
    // that is retired and one that is already gone, without touching freed memory.
    QPointer<EventsGridDay> first = day.calendareView();
    ASSERT_TRUE(first);
    ASSERT_TRUE(untilBuilt(*first));
    task("Added", Appointment, d26(3, 11, 11), d26(3, 11, 12));
    save();
    day.refreshCalendar();
    QPointer<EventsGridDay> second = day.calendareView();
    ASSERT_TRUE(second);
    // The screen hands out the new grid at once, even while the old one is still the one on show.
    ASSERT_NE(second, first);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible() && !first->isRetired()) << "the old grid meanwhile";
    EXPECT_EQ(first->items().size(), 1u);
    // Rebuilt again before that: the grid on show stays, the one half
    // built goes.
    day.refreshCalendar();
    // Three grids are now in play: the first is built and visible, the second was dropped half
    // built, and the third is under way. Only when the third is built may the first go.
    QPointer<EventsGridDay> third = day.calendareView();
    ASSERT_TRUE(third);
    EXPECT_TRUE(!second || second->isRetired());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible() && !first->isRetired());
    ASSERT_TRUE(untilBuilt(*third));
    EXPECT_TRUE(!first || first->isRetired());
    EXPECT_TRUE(third->isVisible());
    EXPECT_EQ(third->items().size(), 2u);
    EXPECT_EQ(day.calendareView(), third);
    // Another day shows at once, its grid empty until built.
    task("Next day", Appointment, d26(3, 12, 9), d26(3, 12, 10));
    save();
    day.setToday(d26(3, 12, 12));
    // The old grid is not kept here, because it would show the tasks of 11 March under another
    // date. An empty grid is right until the new day is built.
    EXPECT_TRUE(day.calendareView()->items().empty());
    QPointer<EventsGridDay> other = day.calendareView();
    EXPECT_TRUE(!third || third->isRetired());
    ASSERT_TRUE(untilBuilt(*other));
    // A slide while a grid is built ends the one left on show as well; the
    // grid slid in, not built yet, goes at the next rebuild.
    day.refreshCalendar();
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isRetired());
    // A duration of 0 lets the slide finish without an animation, so its result can be checked on
    // the next lines. The setting is shared by all day screens and is put back to 400 right after.
    DayCalendarViewController::setSlideDuration(0);
    day.setNextDay(d26(3, 13, 12));
    DayCalendarViewController::setSlideDuration(400);
    EXPECT_TRUE(!other || other->isRetired());
    QPointer<EventsGridDay> slid = day.calendareView();
    // The grid that slid in was never built, so keeping it on show would gain nothing. Unlike a
    // built grid, it is dropped as soon as the rebuild starts.
    day.refreshCalendar();
    EXPECT_TRUE(!slid || slid->isRetired());
    ASSERT_TRUE(untilBuilt(*day.calendareView()));
    EXPECT_TRUE(day.calendareView()->isVisible());
}

} // namespace time_grids_test
