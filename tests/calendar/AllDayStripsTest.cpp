/*
 * Tests the all-day strips of the calendar, one for a single day and one for a week, by sending
 * them synthetic mouse events and comparing bar frames, task dates and posted notifications. The
 * fixture builds its week strips 700 wide, so a day is 100 wide, and the expected frames follow
 * from that: x is 100 times the day index plus 1, width is 100 times the days covered minus 3, and
 * y is 2 plus 21 per lane. Tasks are created and saved before a strip is built from them. Requests
 * for a new task arrive as notifications, which the fixture turns into strings in a shared list,
 * while moved or stretched bars are checked on the task itself.
 */
#include "CalendarFixture.h"
#include "CalendarInput.h"

#include "calendar/EventCalendarDayView.h"
#include "calendar/EventsForDaysGridDay.h"
#include "calendar/EventsForDaysGridWeek.h"
#include "model/QMDate.h"
#include "platform/NotificationCenter.h"
#include "store/EntityProject.h"
#include "support/ScriptedAlerts.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QMouseEvent>

namespace all_day_strips_test
{

class AllDayStrips : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        // Monday-first weeks: 9 to 15 March 2026.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // 11 March 2026 is a Wednesday, so the bounds are taken from the middle of the week. They
        // come after the locale is set, because the expected frames count day 0 as Monday.
        startWeek = QMDate::startOfWeek(d26(3, 11, 12));
        endWeek = QMDate::endOfWeek(d26(3, 11, 12));
        owner = std::make_unique<QObject>();
        // The notification carries a list of two date-times, first and last moment. Seconds are
        // kept in the text so that a range ending at 23:59:59 can be told from one ending at
        // midnight.
        NotificationCenter::defaultCenter().observe(
            QStringLiteral("AllDayCalendarCreateTask"), owner.get(), [this](const Notification &n) {
                const QVariantList l = n.object.toList();
                ranges << l.value(0).toDateTime().toString("MM-dd hh:mm:ss") + " " +
                              l.value(1).toDateTime().toString("MM-dd hh:mm:ss");
            });
    }
    void TearDown() override
    {
        // The observer's lambda captures this fixture, so the object it was registered with goes
        // first, before the rest is taken down.
        owner.reset();
        SelectedTaskController::sharedCenter().removeAllTasks();
        CalendarFixture::TearDown();
    }
    // A failed ASSERT returns from this helper only; the calling test runs on.
    void save() { ASSERT_TRUE(store()->save().ok()); }
    std::unique_ptr<EventsForDaysGridWeek> week()
    {
        auto strip = std::make_unique<EventsForDaysGridWeek>(startWeek, endWeek);
        strip->resize(700, 84);
        strip->show();
        return strip;
    }
    // Drags a bar: press at x0, steps to x1 in the bar's lane.
    void dragBar(EventsForDaysGridWeek &strip, const QString &title, double pressX, double toX)
    {
        // The height is copied before the press, and the bar is not touched after it. The tests
        // likewise look a bar up again by title after a release instead of keeping the old
        // pointer.
        EventCalendarView *bar = itemTitled(strip, title);
        ASSERT_NE(bar, nullptr);
        const double y = bar->frame().center().y();
        mouse(&strip, QEvent::MouseButtonPress, {pressX, y});
        mouse(&strip, QEvent::MouseMove, {(pressX + toX) / 2, y});
        mouse(&strip, QEvent::MouseMove, {toX, y});
        mouse(&strip, QEvent::MouseButtonRelease, {toX, y});
    }

    QDateTime startWeek, endWeek;
    std::unique_ptr<QObject> owner;
    QStringList ranges;
};

TEST_F(AllDayStrips, DayStripReadsAToZFromTheTop)
{
    // Created out of order, so that creation order cannot pass for the alphabetical one.
    for (const char *title : {"B", "C", "A"})
        task(title, ToDo, d26(3, 11, 9), d26(3, 11, 17));
    save();
    EventsForDaysGridDay strip(d26(3, 11, 12));
    strip.resize(400, 63);
    strip.show();
    const struct {
        const char *title;
        double y;
    } cases[] = {{"A", 2}, {"B", 23}, {"C", 44}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EventCalendarView *v = itemTitled(strip, c.title);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->frame(), QRectF(1, c.y, 397, 17));
        EXPECT_FALSE(v->enableDrag());
    }
    mouse(&strip, QEvent::MouseButtonPress, {300, 10});
    mouse(&strip, QEvent::MouseButtonRelease, {300, 10});
    EXPECT_EQ(itemTitled(strip, "A")->frame(), QRectF(1, 2, 397, 17)) << "not movable";

    // No task here falls on 12 March, so this strip has no bars. The list was not cleared since
    // the start, so its being empty also shows that the click on A posted nothing.
    EventsForDaysGridDay empty(d26(3, 12, 12));
    empty.resize(400, 0);
    empty.show();
    empty.resize(400, 30);
    empty.show();
    mouse(&empty, QEvent::MouseButtonPress, {100, 10});
    mouse(&empty, QEvent::MouseButtonRelease, {100, 10});
    EXPECT_TRUE(ranges.isEmpty());
    mouse(&empty, QEvent::MouseButtonDblClick, {100, 10});
    mouse(&empty, QEvent::MouseButtonRelease, {100, 10});
    EXPECT_EQ(ranges, QStringList({"03-12 00:00:00 03-12 23:59:59"}));
}

TEST_F(AllDayStrips, WeekBarsAndDraggingOut)
{
    task("Long", ToDo, d26(3, 10, 9), d26(3, 13, 17));
    task("Short", ToDo, d26(3, 11, 9), d26(3, 11, 10));
    save();
    auto strip = week();
    // Tuesday is day 1 and the bar covers four days: x is 101 and width 4 * 100 - 3 = 397.
    EXPECT_EQ(itemTitled(*strip, "Long")->frame(), QRectF(101, 2, 397, 17));
    EXPECT_EQ(itemTitled(*strip, "Short")->frame(), QRectF(201, 23, 97, 17));
    EXPECT_EQ(strip->laneCount(), 2);

    // The presses miss both bars: y 50 lies below them, y 21 and 22 at x 150 lie under Long and
    // left of Short. A lane's lower boundary still belongs to it, so 21 gives the box at 2 and 22
    // the one at 23. Only a drag that reaches another day posts a range, earlier day first
    // whichever way it went.
    const struct {
        const char *name;
        double pressY;
        double fromX, toX;
        double boxY;
        QStringList posted;
    } cases[] = {
        {"press and release", 50, 150, 150, 44, {}},
        {"Tuesday to Tuesday", 50, 150, 180, 44, {}},
        {"Tuesday to Thursday", 50, 150, 350, 44, {"03-10 00:00:00 03-12 23:59:59"}},
        {"Thursday back to Tuesday", 50, 350, 150, 44, {"03-10 00:00:00 03-12 23:59:59"}},
        {"on a lane's lower boundary", 21, 150, 150, 2, {}},
        {"one point below it", 22, 150, 150, 23, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ranges.clear();
        mouse(strip.get(), QEvent::MouseButtonPress, {c.fromX, c.pressY});
        EXPECT_EQ(strip->viewNewEvent().frame.y(), c.boxY);
        mouse(strip.get(), QEvent::MouseMove, {c.toX, c.pressY});
        mouse(strip.get(), QEvent::MouseButtonRelease, {c.toX, c.pressY});
        EXPECT_EQ(ranges, c.posted);
        EXPECT_TRUE(strip->viewNewEvent().frame.isNull());
    }
    ranges.clear();
    mouse(strip.get(), QEvent::MouseButtonDblClick, {650, 70});
    mouse(strip.get(), QEvent::MouseButtonRelease, {650, 70});
    EXPECT_EQ(ranges, QStringList({"03-15 00:00:00 03-15 23:59:59"}));
}

// A task due the second before it starts (another program's zero-length
// all-day event, read so before) is a bar over its first day, never a bar
// without width.
TEST_F(AllDayStrips, ATaskDueBeforeItStartsCoversItsFirstDay)
{
    // Counting days from the 11th to the 10th gives 0, and 0 * 100 - 3 would be a negative width;
    // the bar must get one day's 97 instead.
    task("Backwards", ToDo, QDateTime(QDate(2026, 3, 11), QTime(0, 0)),
         QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)));
    save();
    auto strip = week();
    EventCalendarView *bar = itemTitled(*strip, "Backwards");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame(), QRectF(201, 2, 97, 17));
}

TEST_F(AllDayStrips, MovingAndStretchingBars)
{
    EntityTask *early = task("Early", ToDo, d26(3, 7, 9), d26(3, 10, 17));     // Saturday to Tuesday
    EntityTask *trip = task("Trip", ToDo, d26(3, 9, 9, 30), d26(3, 11, 17));   // Monday to Wednesday
    EntityTask *oneDay = task("One day", ToDo, d26(3, 13, 9), d26(3, 13, 17)); // Friday
    save();
    auto strip = week();

    // Grabbed on its second day in the week: three days after its first.
    EventCalendarView *bar = itemTitled(*strip, "Early");
    ASSERT_NE(bar, nullptr);
    mouse(strip.get(), QEvent::MouseButtonPress, {150, bar->frame().center().y()});
    // The offset counts from the task's own first day, not from where the visible bar begins:
    // Saturday the 7th to Tuesday the 10th is 3, though the bar starts on Monday.
    EXPECT_EQ(strip->offset(), 3);
    mouse(strip.get(), QEvent::MouseButtonRelease, {150, bar->frame().center().y()});
    dragBar(*strip, "Early", 150, 250);
    // From x 150 to 250 is one day. A move also widens the times to whole days: 9:00 becomes 0:00
    // and 17:00 becomes 23:59.
    EXPECT_EQ(early->startDate(), d26(3, 8, 0));
    EXPECT_EQ(early->dueDate().date(), QDate(2026, 3, 11));
    EXPECT_EQ(early->dueDate().time().hour(), 23);
    EXPECT_EQ(early->dueDate().time().minute(), 59);

    // Moved past the week's end: cut on screen, saved with the full shift.
    bar = itemTitled(*strip, "Trip");
    ASSERT_NE(bar, nullptr);
    const double y = bar->frame().center().y();
    mouse(strip.get(), QEvent::MouseButtonPress, {50, y});
    mouse(strip.get(), QEvent::MouseMove, {350, y});
    mouse(strip.get(), QEvent::MouseMove, {550, y});
    // Monday to Saturday is a shift of five days. Only Saturday and Sunday fit, so the width is 2
    // * 100 - 3 = 197, while the saved due date is Monday the 16th.
    EXPECT_EQ(bar->frame(), QRectF(501, bar->frame().y(), 197, 17));
    mouse(strip.get(), QEvent::MouseButtonRelease, {550, y});
    EXPECT_EQ(trip->startDate(), d26(3, 14, 0));
    EXPECT_EQ(trip->dueDate().date(), QDate(2026, 3, 16));
    EXPECT_EQ(trip->dueDate().time().hour(), 23);

    // A one-day bar stretched inward changes nothing.
    const QDateTime dueBefore = oneDay->dueDate();
    bar = itemTitled(*strip, "One day");
    ASSERT_NE(bar, nullptr);
    const double oy = bar->frame().center().y();
    // One point inside the right edge takes hold of the bar's end, so the drag stretches it
    // instead of moving it.
    mouse(strip.get(), QEvent::MouseButtonPress, {bar->frame().right() - 1, oy});
    mouse(strip.get(), QEvent::MouseMove, {350, oy});
    mouse(strip.get(), QEvent::MouseButtonRelease, {350, oy});
    EXPECT_EQ(oneDay->dueDate(), dueBefore);
    EXPECT_EQ(oneDay->startDate(), d26(3, 13, 9));

    // Its right end stretched to Sunday: the due date moves, the start stays.
    bar = itemTitled(*strip, "One day");
    mouse(strip.get(), QEvent::MouseButtonPress, {bar->frame().right() - 1, oy});
    mouse(strip.get(), QEvent::MouseMove, {650, oy});
    EXPECT_EQ(bar->frame().width(), 3 * 100 - 3);
    mouse(strip.get(), QEvent::MouseButtonRelease, {650, oy});
    // Unlike a move, stretching the right end leaves the start's time of day at 9:00.
    EXPECT_EQ(oneDay->startDate(), d26(3, 13, 9));
    EXPECT_EQ(oneDay->dueDate().date(), QDate(2026, 3, 15));
}

TEST_F(AllDayStrips, RefusedSavePutsTheBarBack)
{
    auto *project = store()->create<EntityProject>();
    project->setTitle(QStringLiteral("Ends Wednesday"));
    project->setStartDate(d26(3, 1));
    // The drag to Thursday the 12th would put the task past this date, which is what gets it
    // refused.
    project->setDueDate(d26(3, 11, 18));
    EntityTask *t = task("Bound", ToDo, d26(3, 10, 9), d26(3, 10, 17));
    t->setProject(project);
    save();
    auto strip = week();
    ScriptedAlerts alerts;
    alerts.answer(QStringLiteral("OK"));
    EventCalendarView *bar = itemTitled(*strip, "Bound");
    ASSERT_NE(bar, nullptr);
    const double y = bar->frame().center().y();
    mouse(strip.get(), QEvent::MouseButtonPress, {150, y});
    mouse(strip.get(), QEvent::MouseMove, {350, y});
    // The bar follows the mouse during the drag; the refusal comes only with the release.
    EXPECT_EQ(itemTitled(*strip, "Bound")->frame().x(), 301);
    mouse(strip.get(), QEvent::MouseButtonRelease, {350, y});
    EXPECT_EQ(alerts.shown().size(), 1);
    // The 9:00 start shows that not even the widening to whole days was kept.
    EXPECT_EQ(t->startDate(), d26(3, 10, 9));
    EventCalendarView *back = itemTitled(*strip, "Bound");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame(), QRectF(101, 2, 97, 17));
}

} // namespace all_day_strips_test
