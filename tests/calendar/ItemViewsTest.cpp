/*
 * Exercises the boxes that stand for tasks in the calendar grids: what a press grabs, how far a
 * drag may go, which tasks refuse to change, and what is painted. Most tests place items in one
 * host view, send it mouse or key events, and then compare the item's frame, the posted
 * notifications and the delegate's log; the painting tests compare pixels instead, often against a
 * plain drawing of the same item. The bridge, the task selection, the panel factories and the
 * current store are shared by the whole process, so the fixture or the test that changes them has
 * to put them back.
 */
#include "CalendarFixture.h"
#include "CalendarInput.h"

#include "calendar/CalendarItemsView.h"
#include "calendar/CurrentTimeLine.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/EventCalendarMonthView.h"
#include "calendar/EventMonthViewDelegate.h"
#include "calendar/EventViewDelegate.h"
#include "calendar/ItemOcclusion.h"
#include "calendar/NewEventView.h"
#include "calendar_sync/CalendarBridge.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/OfflineCalendarBridge.h"
#include "model/QMTask.h"
#include "platform/NotificationCenter.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/TabsViewController.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "support/FakeCalendarBridge.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace item_views_test
{

namespace
{

// Repeating tasks may be refused, as without calendar access.
class RefusingBridge : public CalendarBridge
{
public:
    bool hasAccesToAppleCalendar() override { return false; }
    QString repeatTaskRefusalMessage() override { return refusal; }
    void initEventCalendarFromTask(EntityTask *t, RepeatSpan s, const QDateTime &d, bool w) override
    {
        // Repeat rules are still written and removed as the offline bridge does it; only the
        // answers about access and refusal are the test's own.
        offline.initEventCalendarFromTask(t, s, d, w);
    }
    void removeEventCalendarFromTask(EntityTask *t, RepeatSpan s, bool d) override
    {
        offline.removeEventCalendarFromTask(t, s, d);
    }
    // Set by a test to make changes to repeating tasks refused; left empty, they are allowed.
    QString refusal;
    OfflineCalendarBridge offline;
};

// Records what the items tell their grid.
class RecordingDelegate : public EventViewDelegate
{
public:
    void eventViewSelectedItem(EventCalendarView *) override { log << "selected"; }
    void eventViewMouseUp(EventCalendarView *) override { log << "mouseUp"; }
    void eventViewChangePosition(EventCalendarView *, const QPointF &p) override
    {
        // The point is logged as text, so a drop at x 1, y 300 reads "position 1,300" and the
        // order of calls can be compared as one list.
        log << QStringLiteral("position %1,%2").arg(p.x()).arg(p.y());
    }
    QStringList log;
};

// Just enough of a panel for the stack to tell which task it shows. The task is not owned.
class FakePanel : public DetailPanel
{
public:
    explicit FakePanel(EntityTask *task) : m_task(task) {}
    Record *shownRecord() const override { return m_task; }

private:
    EntityTask *m_task;
};

} // namespace

// Holds the host view, the recorders and the bridge that the tests share; each test gets fresh
// ones.
class ItemViews : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        CalendarEvent::setBridge(&bridge);
        // The bounds expected below follow from this height: an item's bottom may reach 1679, so a
        // box 40 high stops at y 1639.
        host.resize(700, 1680);
        host.show();
        // The observers are registered for this object, not for the fixture, so they can be ended
        // by themselves.
        owner = std::make_unique<QObject>();
        for (const char *name : {"EventDragged", "EventResize", "EventCalendarChanged",
                                 "EventCalendarHideLabel", "WentLeftBorder", "WentRightBorder", "TaskChange"})
            NotificationCenter::defaultCenter().observe(
                QString::fromLatin1(name), owner.get(), [this](const Notification &n) {
                    QString text = n.name;
                    // A number sent along is added to the name, as in "EventCalendarChanged 200".
                    // Other payloads, such as the list that comes with a dragged bar, leave only
                    // the name.
                    if (n.object.typeId() == QMetaType::Double)
                        text += QStringLiteral(" %1").arg(n.object.toDouble());
                    posted << text;
                });
    }
    void TearDown() override
    {
        // Goes first: the observers registered for it write into `posted`, and in one test into a
        // local list that no longer exists by now.
        owner.reset();
        SelectedTaskController::sharedCenter().removeAllTasks();
        HomeTableHooks::reset();
        PanelFactories::reset();
        // The bridge is a member of this fixture, so the static pointer to it must not outlast the
        // test.
        CalendarEvent::setBridge(nullptr);
        CalendarFixture::TearDown();
    }

    // A box of the day grid at the frame.
    EventCalendarDayView *box(EntityTask *task, const QRectF &frame, int type = EventCalendarDayView::DayGrid)
    {
        // The view gets its own QMTask made from the stored task. Tests that need a state the
        // stored task does not have build the view themselves.
        auto view = std::make_unique<EventCalendarDayView>(type, QMTask(task));
        // The least height a resize leaves; the expected frames of the resize cases count on 17.
        view->minRowHeight = 17;
        // Bars of the all-day strip are built with both flags off. They still post their drags and
        // resizes, but their frame is left for the strip to change.
        view->setAllowResizeView(type != EventCalendarDayView::WeekAllDay);
        view->setEnableDrag(type != EventCalendarDayView::WeekAllDay);
        view->setDelegate(&delegate);
        // The host owns the view from here on. The pointer returned is good until the host removes
        // its items.
        auto *raw = static_cast<EventCalendarDayView *>(host.addItem(std::move(view)));
        raw->setFrame(frame);
        raw->lastPosition = frame.topLeft();
        raw->lastPositionMax = frame.bottomRight();
        return raw;
    }
    // The hour is the same for every box and does not place it: the tests give each frame by hand.
    EntityTask *appointment(const QString &title)
    {
        return task(title, Appointment, at(2026, 3, 11, 9), at(2026, 3, 11, 10));
    }

    // Declared before the host, so it is destroyed after the host and the items in it.
    RefusingBridge bridge;
    CalendarItemsView host;
    RecordingDelegate delegate;
    std::unique_ptr<QObject> owner;
    // Names in the order they were posted. Tests clear it between gestures, since selecting and
    // placing items may post too.
    QStringList posted;
};

// Three things can forbid a change: the task is done, it repeats and the bridge refuses repeating
// tasks, or its calendar is marked as not modifiable. The setters only store a wish; the getters
// answer yes when the wish is set and none of the three applies.
TEST_F(ItemViews, EditingRule)
{
    const struct {
        bool repeatRefused;
        bool done;
        // Unset is not the same as false: a task that says nothing about modification may be
        // changed, while an explicit true still does not outweigh a refused repeat.
        std::optional<bool> allows;
        bool canChange;
    } cases[] = {
        {false, false, std::nullopt, true}, {false, false, true, true},         {false, false, false, false},
        {false, true, std::nullopt, false}, {true, false, std::nullopt, false}, {true, true, false, false},
        {true, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.repeatRefused << c.done << c.allows.value_or(2));
        bridge.refusal = c.repeatRefused ? QStringLiteral("no access") : QString();
        QMTask copy;
        // Every case repeats, so the bridge's refusal is what decides between them.
        copy.setRepeat(QStringLiteral("FREQ=DAILY"));
        copy.setStatus(c.done ? TaskStatus::Done : TaskStatus::Open);
        copy.setAllowsContentModifications(c.allows);
        EventCalendarDayView view(EventCalendarDayView::DayGrid, copy);
        view.setAllowResizeView(true);
        view.setEnableDrag(true);
        view.setEventMoved(true);
        EXPECT_EQ(view.allowResizeView(), c.canChange);
        EXPECT_EQ(view.enableDrag(), c.canChange);
        EXPECT_EQ(view.eventMoved(), c.canChange);
        view.setEnableDrag(false);
        EXPECT_FALSE(view.enableDrag()) << "the stored flag still counts";
    }
    // Without a repeat rule the refusal does not matter.
    bridge.refusal = QStringLiteral("no access");
    // The refusal is still in force here; it has no effect because this task has no repeat rule.
    EventCalendarDayView plain(EventCalendarDayView::DayGrid, QMTask());
    plain.setEnableDrag(true);
    EXPECT_TRUE(plain.enableDrag());
}

// The box covers x 10 to 110 and y 100 to 120. In the grids a press near the top or bottom edge
// takes that edge and one in the middle takes the whole box; in a bar the left and right ends take
// that part.
TEST_F(ItemViews, PressGrabsAnEdgeOrTheBox)
{
    EntityTask *t = appointment("Box");
    const struct {
        const char *name;
        int type;
        QPointF press;
        // In each case exactly one is true. The last case presses 3 below the top, which would
        // grab the edge of a grid box, but a bar has no top or bottom to resize and moves instead.
        bool top, bottom, left, right, moved;
    } cases[] = {
        {"3 below the top", EventCalendarDayView::DayGrid, {50, 103}, true, false, false, false, false},
        {"3 above the bottom", EventCalendarDayView::DayGrid, {50, 117}, false, true, false, false, false},
        {"middle", EventCalendarDayView::WeekGrid, {50, 110}, false, false, false, false, true},
        {"bar, left end", EventCalendarDayView::WeekAllDay, {12, 110}, false, false, true, false, false},
        {"bar, right end", EventCalendarDayView::WeekAllDay, {108, 110}, false, false, false, true, false},
        {"bar, middle", EventCalendarDayView::WeekAllDay, {60, 103}, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same place, so the box of the case before has to go or it would lie
        // under the press.
        host.removeAllItems();
        EventCalendarDayView *view = box(t, {10, 100, 100, 20}, c.type);
        // Cleared so that the value read below comes from the press.
        view->setEventMoved(false);
        mouse(&host, QEvent::MouseButtonPress, c.press);
        EXPECT_EQ(view->topResize(), c.top);
        EXPECT_EQ(view->bottomResize(), c.bottom);
        EXPECT_EQ(view->leftResize(), c.left);
        EXPECT_EQ(view->rightResize(), c.right);
        // Bars were built with dragging off; it is turned on for every type before the moved flag
        // is read, so the cases compare alike.
        view->setEnableDrag(true);
        EXPECT_EQ(view->eventMoved(), c.moved);
        EXPECT_TRUE(SelectedTaskController::sharedCenter().containsTask(t));
        mouse(&host, QEvent::MouseButtonRelease, c.press);
    }
    // A press replaces whatever the task tables had selected.
    SelectedTaskController::sharedCenter().addTask(appointment("Chosen in a table"));
    // The bar of the last case is still in the host and lies under this point, so its task alone
    // must be selected afterwards.
    mouse(&host, QEvent::MouseButtonPress, {60, 110});
    mouse(&host, QEvent::MouseButtonRelease, {60, 110});
    EXPECT_EQ(SelectedTaskController::sharedCenter().selectedTasks(), QList<EntityTask *>{t});
}

// Each case presses, moves and releases, and checks the frame while the button is still down and
// the reports after it is up. The frame must change during the drag, not only at the drop.
TEST_F(ItemViews, ResizeAndMoveStayInBounds)
{
    EntityTask *t = appointment("Box");
    const struct {
        const char *name;
        QRectF frame;
        QPointF press;
        std::vector<QPointF> steps;
        // A dragged bottom edge goes to the pointer: moved to 200, the bottom is 200 and the
        // height 100. A dragged top edge or box goes by the pointer's distance instead: pressed at
        // 102 and moved to 52, the top goes from 100 to 50 and the bottom stays at 140.
        QRectF expected;
        // The number is the edge that moves: the bottom for a bottom resize, the top for a top
        // resize or a move. Leaving the box's column sideways posts a border note as well and
        // leaves x as it was, since another view has to take the box over.
        QStringList notes;
    } cases[] = {
        {"bottom down",
         {1, 100, 100, 40},
         {50, 138},
         {{50, 200}},
         {1, 100, 100, 100},
         {"EventCalendarChanged 200"}},
        {"bottom above the top: minRowHeight",
         {1, 100, 100, 40},
         {50, 138},
         {{50, 90}},
         {1, 100, 100, 17},
         {"EventCalendarChanged 117"}},
        {"bottom past the grid",
         {1, 1600, 100, 40},
         {50, 1638},
         {{50, 1700}},
         {1, 1600, 100, 79},
         {"EventCalendarChanged 1679"}},
        {"top up", {1, 100, 100, 40}, {50, 102}, {{50, 52}}, {1, 50, 100, 90}, {"EventCalendarChanged 50"}},
        {"top past the bottom keeps one point",
         {1, 100, 100, 40},
         {50, 102},
         {{50, 400}},
         {1, 139, 100, 17},
         {"EventCalendarChanged 139"}},
        {"top above the grid stops at 1",
         {1, 10, 100, 40},
         {50, 12},
         {{50, -30}},
         {1, 1, 100, 49},
         {"EventCalendarChanged 1"}},
        {"move keeps x",
         {1, 100, 100, 40},
         {50, 120},
         {{80, 320}},
         {1, 300, 100, 40},
         {"EventCalendarChanged 300"}},
        {"move stays inside",
         {1, 100, 100, 40},
         {50, 120},
         {{50, 1800}},
         {1, 1639, 100, 40},
         {"EventCalendarChanged 1639"}},
        {"move past the left side",
         {101, 100, 100, 40},
         {150, 120},
         {{40, 120}},
         {101, 100, 100, 40},
         {"EventCalendarChanged 100", "WentLeftBorder"}},
        {"move past the right side",
         {101, 100, 100, 40},
         {150, 120},
         {{250, 140}},
         {101, 120, 100, 40},
         {"EventCalendarChanged 120", "WentRightBorder"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.removeAllItems();
        // Placing the box is over only after the next lines, but nothing it posts is expected: the
        // lists compared below hold the gesture's own notes.
        posted.clear();
        delegate.log.clear();
        EventCalendarDayView *view = box(t, c.frame);
        mouse(&host, QEvent::MouseButtonPress, c.press);
        for (const QPointF &p : c.steps)
            mouse(&host, QEvent::MouseMove, p);
        EXPECT_EQ(view->frame(), c.expected);
        // Compared before the release, which adds the note that hides the label.
        EXPECT_EQ(posted, c.notes);
        mouse(&host, QEvent::MouseButtonRelease, c.steps.back());
        // A drop that changed the frame reports the new origin after the mouse-up. Stretching the
        // bottom counts too, with an origin that did not change.
        const QStringList expectedLog = {
            "selected", "mouseUp", QStringLiteral("position %1,%2").arg(c.expected.x()).arg(c.expected.y())};
        // The case that only leaves to the left ends with the frame it began with, so no position
        // is reported for it.
        EXPECT_EQ(delegate.log,
                  c.expected.topLeft() == c.frame.topLeft() && c.expected.size() == c.frame.size()
                      ? QStringList({"selected", "mouseUp"})
                      : expectedLog);
        EXPECT_EQ(posted.last(), QStringLiteral("EventCalendarHideLabel"));
        // The release ends the gesture's state; the item must not think it is still being changed.
        EXPECT_FALSE(view->changes());
    }
}

// An item that may not change can still be selected, but it ignores the moves, and its release
// reports neither a mouse-up nor a position.
TEST_F(ItemViews, ItemsThatCannotChangeDoNotFollow)
{
    EntityTask *done = task("Done", Appointment, at(2026, 3, 11, 9), at(2026, 3, 11, 10), TaskStatus::Done);
    EntityTask *repeating = appointment("Repeating");
    repeating->setRepeat(QStringLiteral("FREQ=WEEKLY"));
    EntityTask *readOnly = appointment("Read-only");
    readOnly->setAllowsContentModifications(false);
    readOnly->setCalendarTitle(QStringLiteral("Work"));
    // Makes the repeating task refuse changes; the other two do not repeat, so it says nothing
    // about them.
    bridge.refusal = QStringLiteral("no access");
    ScriptedAlerts alerts;
    // One answer for all four cases: only the read-only task brings up an alert, and only once.
    alerts.answer(QStringLiteral("OK"));

    const struct {
        EntityTask *task;
        int type;
        QStringList log;
        QStringList notes;
        // Alerts expected for this gesture alone, counted against the number shown before it.
        int alerts;
    } cases[] = {
        {done, EventCalendarDayView::DayGrid, {"selected"}, {"EventCalendarHideLabel"}, 0},
        {done, EventCalendarDayView::WeekAllDay, {"selected"}, {"EventCalendarHideLabel"}, 0},
        // refused repeating: the release reports nothing and hides no label
        {repeating, EventCalendarDayView::DayGrid, {"selected"}, {}, 0},
        {readOnly, EventCalendarDayView::DayGrid, {"selected"}, {"EventCalendarHideLabel"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.task->title().toStdString());
        host.removeAllItems();
        posted.clear();
        delegate.log.clear();
        const int alertsBefore = int(alerts.shown().size());
        EventCalendarDayView *view = box(c.task, {10, 100, 100, 40}, c.type);
        mouse(&host, QEvent::MouseButtonPress, {50, 120});
        // Several moves, because an alert raised by every one of them would show in the count.
        for (int y : {150, 200, 250})
            mouse(&host, QEvent::MouseMove, QPointF(50, y));
        mouse(&host, QEvent::MouseButtonRelease, {50, 250});
        EXPECT_EQ(view->frame(), QRectF(10, 100, 100, 40));
        EXPECT_EQ(delegate.log, c.log);
        EXPECT_EQ(posted, c.notes);
        EXPECT_EQ(int(alerts.shown().size()) - alertsBefore, c.alerts) << "one alert per gesture";
    }
    ASSERT_FALSE(alerts.shown().isEmpty());
    EXPECT_EQ(alerts.shown().last().title, QStringLiteral("You can't change events in the Work calendar"));
}

// A bar does not know the strip's columns, so it only posts where the pointer is and leaves its
// own frame alone; the strip works out the days.
TEST_F(ItemViews, BarDragsPostForTheStrip)
{
    EntityTask *t = task("Bar", ToDo, at(2026, 3, 10), at(2026, 3, 12, 17));
    EventCalendarDayView *bar = box(t, {101, 2, 297, 17}, EventCalendarDayView::WeekAllDay);
    QVariantList dragged;
    // A second observer for the same name, since the fixture's one keeps only the name and this
    // test needs the values sent with it.
    NotificationCenter::defaultCenter().observe(QStringLiteral("EventDragged"), owner.get(),
                                                [&](const Notification &n) { dragged = n.object.toList(); });
    mouse(&host, QEvent::MouseButtonPress, {150, 10});
    mouse(&host, QEvent::MouseMove, {250, 12});
    ASSERT_EQ(dragged.size(), 3);
    // The bar spans x 101 to 398 and y 2 to 19. With the pointer at (250, 12) that makes 250 - 101
    // = 149 along the bar and 19 - 12 = 7 up from its bottom.
    EXPECT_DOUBLE_EQ(dragged[0].toDouble(), 149) << "x in the bar";
    EXPECT_DOUBLE_EQ(dragged[1].toDouble(), 7) << "y up from the bar's bottom";
    EXPECT_EQ(dragged[2].value<EventCalendarView *>(), bar);
    EXPECT_EQ(bar->frame(), QRectF(101, 2, 297, 17)) << "the strip moves bars, not the drag";
    mouse(&host, QEvent::MouseButtonRelease, {250, 12});
    // A fresh bar for the second gesture, so nothing remains of the first drag.
    host.removeAllItems();
    posted.clear();
    box(t, {101, 2, 297, 17}, EventCalendarDayView::WeekAllDay);
    // One point inside the left end at 101, so the move is a resize and not a drag.
    mouse(&host, QEvent::MouseButtonPress, {102, 10});
    mouse(&host, QEvent::MouseMove, {50, 10});
    EXPECT_EQ(posted, QStringList({"EventResize"}));
}

// Checks the layout numbers first, then the colours, then one painted pixel. The copy is altered
// between the views, and each view is built from the state the copy has at that moment.
TEST_F(ItemViews, Drawing)
{
    EntityTask *t = appointment("A rather long title that cannot fit in a narrow box");
    QMTask copy(t);
    EventCalendarDayView plain(EventCalendarDayView::DayGrid, copy);
    plain.setFrame({0, 0, 120, 40});
    EXPECT_TRUE(plain.drawnTitle().endsWith(QChar(0x2026)));
    EXPECT_FALSE(plain.textFont().strikeOut());
    // The title ends 5 points before the leftmost icon. Here that is the type icon; with a repeat
    // rule it is the repeat icon.
    EXPECT_DOUBLE_EQ(plain.textRect().right(), plain.imageRect().x() - 5) << "no repeat icon";
    EXPECT_DOUBLE_EQ(plain.imageRect().y(), 9) << "9 below the top of a tall box";
    EXPECT_DOUBLE_EQ(plain.textRect().y(), 9) << "the title level with the icons";
    // The colour used when no calendar is known for the task. Unselected boxes are painted with
    // three quarters of its opacity, selected ones with all of it.
    EXPECT_EQ(plain.backgraundColor.rgb(), QColor(78, 107, 145).rgb()) << "no calendar";
    EXPECT_NEAR(plain.backgraundColor.alphaF(), 0.75, 0.01);
    EXPECT_EQ(plain.selectedBacgraundColor.alphaF(), 1.0f);

    copy.setRepeat(QStringLiteral("FREQ=DAILY"));
    copy.setStatus(TaskStatus::Done);
    EventCalendarDayView repeating(EventCalendarDayView::DayGrid, copy);
    repeating.setFrame({0, 0, 220, 17});
    EXPECT_TRUE(repeating.textFont().strikeOut()) << "Done is struck through";
    ASSERT_FALSE(repeating.repeatImage.isNull());
    EXPECT_DOUBLE_EQ(repeating.textRect().right(), repeating.imageRepeatRect().x() - 5);
    EXPECT_LT(repeating.imageRect().y(), 9) << "centred in a low box";
    EXPECT_DOUBLE_EQ(repeating.textRect().y(), 2.5) << "the title inside a low box, not cut at its top";

    // A calendar's colour, when the bridge knows the calendar.
    const SystemCalendar known{QStringLiteral("id-1"), QStringLiteral("cal-1"), QColor(10, 200, 30),
                               QStringLiteral("local"), true};
    // A local bridge that knows one calendar. It is replaced by the fixture's bridge further down,
    // before it goes out of scope.
    FakeCalendarBridge calendar;
    calendar.access = true;
    calendar.calendarList = {known};
    CalendarEvent::setBridge(&calendar);
    CalendarEvent::saveChosenCalendars({known});
    copy.setTypeCalendarID(CalendarEvent::identifierOfCalendar(known));
    EventCalendarDayView coloured(EventCalendarDayView::DayGrid, copy);
    EXPECT_EQ(coloured.selectedBacgraundColor.rgb(), QColor(10, 200, 30).rgb());
    // An identifier no calendar has, such as that of a removed calendar, falls back to the usual
    // colour.
    copy.setTypeCalendarID(QStringLiteral("gone"));
    EventCalendarDayView gone(EventCalendarDayView::DayGrid, copy);
    EXPECT_EQ(gone.selectedBacgraundColor.rgb(), QColor(78, 107, 145).rgb());
    // The coloured item is painted after this, and must still show the calendar's colour that it
    // found earlier.
    CalendarEvent::setBridge(&bridge);

    // Selected: the full colour; snapshot for looking at.
    QImage image(260, 140, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        plain.setFrame({10, 10, 120, 40});
        plain.paint(p);
        repeating.setFrame({10, 60, 240, 17});
        repeating.paint(p);
        // All three views stand for the same task, so it is selected only now: the two above are
        // painted unselected and just the last one selected.
        SelectedTaskController::sharedCenter().addTask(t);
        coloured.setFrame({10, 90, 240, 40});
        coloured.paint(p);
    }
    // The picture is saved only when the environment names a folder; the checks do not depend on
    // it.
    if (!qgetenv("QM_SNAPSHOT_DIR").isEmpty())
        image.save(QString::fromLocal8Bit(qgetenv("QM_SNAPSHOT_DIR")) +
                   QStringLiteral("/calendar-items.png"));
    // The point lies 35 below the top of a box 40 high, clear of the title and the icons. Any
    // transparency would mix in the white under it.
    EXPECT_EQ(image.pixelColor(20, 125).rgb(), QColor(10, 200, 30).rgb()) << "selected: opaque";
}

// The elided title is kept between paints: it must follow the title, the
// box's width and the Done state, and what is painted must be the new one.
TEST_F(ItemViews, DrawnTitleFollowsItsSources)
{
    EntityTask *t = appointment("Short");
    EventCalendarDayView item(EventCalendarDayView::DayGrid, QMTask(t));
    item.setFrame({0, 0, 300, 40});
    // Starts from a new white image each time, so two results differ only by what the item
    // painted.
    const auto render = [&item] {
        QImage image(300, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        item.paint(p);
        return image;
    };
    EXPECT_EQ(item.drawnTitle(), QStringLiteral("Short"));
    const QImage shortImage = render();

    // The field is assigned directly, without a setter that could drop the kept title, and the
    // width is the same as before. The item has to notice the change by comparing the title
    // itself.
    item.title = QStringLiteral("Quarterly planning review");
    EXPECT_EQ(item.drawnTitle(), item.title) << "a changed title, the width unchanged";
    EXPECT_NE(render(), shortImage) << "the new title painted";

    item.setFrame({0, 0, 120, 40});
    const QString narrow = item.drawnTitle();
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << "a narrower box elides";
    // The elided text must not be the source of the next one: from the narrow title the whole one
    // could not be had back.
    item.setFrame({0, 0, 300, 40});
    EXPECT_EQ(item.drawnTitle(), item.title) << "wide again: whole again";

    item.title = QStringLiteral("Short");
    // After other titles and another width, the first title must give exactly the first pixels
    // again.
    EXPECT_EQ(render(), shortImage) << "the same title paints the same pixels";

    QMTask done(t);
    done.setStatus(TaskStatus::Done);
    // The title and the width stay the same here; only the font changes, so the font has to count
    // among the things the kept title depends on.
    item.setEvent(done);
    EXPECT_TRUE(item.textFont().strikeOut());
    EXPECT_NE(render(), shortImage) << "Done: struck through";
}

// Items paint their boxes from kept images and their titles, struck through
// or not, from laid-out glyphs: what they paint must look as the box, icons
// and title drawn directly (Qt's own text path places the strike-through).
TEST_F(ItemViews, PaintedAsDrawnDirectly)
{
    EntityTask *t = appointment("Quarterly planning review with the whole team");
    QMTask done(t);
    done.setStatus(TaskStatus::Done);
    QMTask repeatingDone = done;
    // Set on a copy, so the plain Done cases stay without a repeat icon.
    repeatingDone.setRepeat(QStringLiteral("FREQ=DAILY"));
    struct Case {
        const char *what;
        QMTask task;
        QRectF frame;
        bool selected;
    };
    // Fractional frames such as x 12.857 put the antialiased edges and the text between whole
    // pixels, where a kept image placed on the nearest pixel would show.
    const Case cases[] = {
        {"plain, tall", QMTask(t), {10, 10, 180, 140}, false},
        {"Done", done, {10.5, 20.25, 240, 40}, false},
        {"Done, repeating, low", repeatingDone, {12.857, 60, 165.43, 17}, false},
        {"Done, a month bar", done, {3.4, 90.6, 100, 15}, false},
        {"selected", QMTask(t), {30, 30, 200, 60}, true},
    };
    const auto image = [] {
        QImage out(300, 200, QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor(250, 250, 250));
        return out;
    };
    for (const Case &c : cases) {
        // The selection is shared, so one made by an earlier case would change the fill of this
        // one.
        SelectedTaskController::sharedCenter().removeAllTasks();
        if (c.selected)
            SelectedTaskController::sharedCenter().addTask(t);
        EventCalendarDayView item(EventCalendarDayView::DayGrid, c.task);
        item.setFrame(c.frame);
        QImage fast = image();
        {
            QPainter p(&fast);
            item.paint(p);
        }
        QImage direct = image();
        {
            QPainter p(&direct);
            // The rectangles the item returns are measured from its own corner, so the painter is
            // moved there first. The clip keeps the drawing inside the frame, as the box's bounds
            // do.
            p.translate(c.frame.topLeft());
            const QRectF bounds(0, 0, c.frame.width(), c.frame.height());
            p.setClipRect(bounds);
            // Needed for the same soft corners and fractional edges; without it the two images
            // would differ along every border.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // Asked from the item, so the comparison covers how the fill is painted and not how it
            // is chosen.
            p.setBrush(item.fillColor());
            p.drawRoundedRect(bounds, 3, 3);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(item.imageRect(), item.typeImage, QRectF(item.typeImage.rect()));
            if (!item.repeatImage.isNull())
                p.drawPixmap(item.imageRepeatRect(), item.repeatImage, QRectF(item.repeatImage.rect()));
            p.setFont(item.textFont());
            p.setPen(Qt::white);
            p.drawText(item.textRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.drawnTitle());
        }
        int most = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x) {
                const QRgb a = fast.pixel(x, y);
                const QRgb b = direct.pixel(x, y);
                // Alpha is left out: both images start opaque and stay so.
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))});
            }
        // One step is allowed, since blending a kept image may round once more than blending the
        // colour.
        EXPECT_LE(most, 1) << c.what;
        // On a mismatch both images are saved side by side, if the environment names a folder for
        // them.
        if (most > 1 && !qgetenv("QM_SNAPSHOT_DIR").isEmpty()) {
            const QString dir = QString::fromLocal8Bit(qgetenv("QM_SNAPSHOT_DIR"));
            fast.save(dir + QStringLiteral("/item-fast-%1.png").arg(QLatin1String(c.what).left(4)));
            direct.save(dir + QStringLiteral("/item-direct-%1.png").arg(QLatin1String(c.what).left(4)));
        }
    }
}

// Items painted again are copied from their kept pixmaps: a grid painted
// whole, then again in pieces that cut through titles, has the pixels Qt
// draws, inside the pieces and out.
TEST_F(ItemViews, KeptTitlesPaintAsQtDraws)
{
    EntityTask *t = appointment("Quarterly planning review");
    EntityTask *u = appointment("Lunch with the team");
    box(t, {10, 10, 180, 40});
    box(u, {20.5, 31.25, 170, 60});
    box(u, {5.3, 100.6, 150, 15});
    QMTask done(t);
    done.setStatus(TaskStatus::Done);
    // Built here and not with box(), because only the copy is Done and the stored task stays open.
    auto doneView = std::make_unique<EventCalendarDayView>(EventCalendarDayView::DayGrid, done);
    host.addItem(std::move(doneView))->setFrame({200.75, 12.4, 160, 44});
    // Lets the shown window paint for the first time, so that there is a backing store to read.
    QApplication::processEvents();
    QPaintDevice *device = host.backingStore()->paintDevice();
    // The pixels are read straight from the window's image, so another kind of paint device cannot
    // be used here.
    ASSERT_TRUE(device && device->devType() == QInternal::Image);
    const auto paint = [&](bool kept) {
        // The switch holds for all items. It is turned on again before the lambda returns, so the
        // next paint and the later tests start with it on.
        EventCalendarView::setCachedPainting(kept);
        // Kept pixmaps serve only items painted before, so one paint would not reach them.
        for (int time = 0; time < 3; ++time)
            host.repaint();
        // Three pieces that cut through boxes and titles. The first ends at y 24, inside the box
        // that runs from 10 to 50, so part of a kept pixmap has to be copied to the right place.
        host.repaint(QRegion(0, 0, 700, 24) + QRegion(15, 40, 60, 40) + QRegion(240, 20, 50, 50));
        EventCalendarView::setCachedPainting(true);
        return static_cast<QImage *>(device)->copy(host.rect());
    };
    const QImage qt = paint(false);
    const QImage kept = paint(true);
    EXPECT_TRUE(kept == qt);
}

// A crowd of items a minute apart paints most of them in part or not at
// all, with the pixels of painting every item whole; a few overlapping
// items elsewhere are painted whole.
TEST_F(ItemViews, ACrowdPaintsAsEveryItemWhole)
{
    // One task stands behind all 140 crowded boxes; only the frames matter for what hides what.
    EntityTask *t = appointment("Runaway series");
    // An hour is 70 points high here, so a minute is a little over one: item 5 lies at 405, item 6
    // already at 407. Rounding down keeps the boxes on whole points.
    for (int i = 0; i < 120; ++i)
        box(t, {1, 400 + std::floor(i * 70 / 60.0), 597, 17});
    // Twenty boxes with the very same frame, the case in which the lower ones can be left out
    // altogether.
    for (int i = 0; i < 20; ++i)
        box(t, {1, 300, 597, 17});
    box(appointment("Review"), {1, 1000, 597, 70});
    box(appointment("Lunch"), {1, 1035, 297.5, 70});
    QApplication::processEvents();
    QPaintDevice *device = host.backingStore()->paintDevice();
    ASSERT_TRUE(device && device->devType() == QInternal::Image);
    host.repaint();
    const QImage shown = static_cast<QImage *>(device)->copy(host.rect());
    const CalendarItemsView::PaintCount count = host.lastPaint();
    // 120 a minute apart, 20 in the stack and the two that overlap.
    EXPECT_EQ(count.meeting, 142);
    // Only the stack has items left out: with the topmost six painted, 14 of the 142 are not,
    // which makes 128.
    EXPECT_EQ(count.painted, 142 - (20 - ItemOcclusion::kCoveringLayers));
    // Nearly all the staircase boxes lose some rows to the ones above them, but each still shows
    // at least a few.
    EXPECT_GT(count.inPart, 100);

    QImage whole(shown.size(), shown.format());
    // No item reaches x 650, so this pixel has the view's bare background.
    whole.fill(shown.pixel(650, 5));
    {
        QPainter p(&whole);
        // Painted one after another in the host's order, without leaving anything out, so the
        // later items cover the earlier ones as on screen.
        for (const EventCalendarView *item : host.items())
            item->paint(p);
    }
    // The stack of 20 alike boxes is painted six deep: its antialiased
    // corners come out a shade lighter than twenty deep; all else matches.
    const QRect stackCorners = QRect(1, 300, 597, 17) - QMargins(3, 0, 3, 0);
    int most = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            // In the stack's rows only the columns between its corners, 3 points in from each
            // side, are compared; every other row is compared whole.
            if (y >= 300 && y < 317 && !stackCorners.contains(x, y))
                continue;
            const QRgb a = shown.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(most, 1);
}

// Items placed after the view was emptied are painted by the view's whole
// paint; one moved after that paint is painted where it went and wiped
// from where it was.
TEST_F(ItemViews, ItemsPlacedAnewPaintAndMove)
{
    EntityTask *t = appointment("Review");
    box(t, {10, 10, 200, 40});
    // The first box must really have been painted, or finding background in its place later would
    // prove nothing.
    QApplication::processEvents();
    host.removeAllItems();
    EventCalendarDayView *moved = box(t, {10, 100, 200, 40});
    QApplication::processEvents();
    QPaintDevice *device = host.backingStore()->paintDevice();
    ASSERT_TRUE(device && device->devType() == QInternal::Image);
    // Reads the window's own image at the time of the call, so each check sees the result of the
    // latest paint.
    const auto pixel = [device](int x, int y) { return static_cast<QImage *>(device)->pixel(x, y); };
    const QRgb background = pixel(650, 5);
    // A point inside the removed box: its pixels must be gone although nothing new lies there.
    EXPECT_EQ(pixel(100, 20), background);
    EXPECT_NE(pixel(100, 120), background);
    // Nothing asks for a repaint here. Setting the frame must itself mark both the old and the new
    // place, or the box would stay at y 100 or not appear at 300.
    moved->setFrame({10, 300, 200, 40});
    QApplication::processEvents();
    EXPECT_EQ(pixel(100, 120), background);
    EXPECT_NE(pixel(100, 320), background);
}

// In the sample store colours come from categories and not from calendars: an item takes its
// task's category, and the band of a new event, which has no task yet, the default one.
TEST_F(ItemViews, SampleStoreColoursByCategory)
{
    // Switched before anything is created, so the category belongs to the sample store.
    StoreStacks::switchTo(StoreStacks::Sample);
    ASSERT_TRUE(DBWorker::isSample());
    auto *category = store()->create<EntityCategory>();
    category->setTitle(QStringLiteral("Work"));
    // Components run from 0 to 1, not to 255.
    category->setColorR(1);
    category->setColorG(0.5);
    category->setColorB(0);
    category->setColorA(1);
    category->setDefaultCategory(true);
    QMTask copy;
    copy.setCategory(category);
    EventCalendarDayView view(EventCalendarDayView::DayGrid, copy);
    EXPECT_EQ(view.selectedBacgraundColor.rgb(), QColor::fromRgbF(1, 0.5, 0).rgb());
    EXPECT_EQ(NewEventView::bandColor().rgb(), QColor::fromRgbF(1, 0.5, 0).rgb());
    EXPECT_NEAR(NewEventView::bandColor().alphaF(), 0.85, 0.01);
    // Back in the user's store the default category no longer counts and the band has the usual
    // colour again. It also leaves the right store for the tests that follow.
    StoreStacks::switchTo(StoreStacks::User);
    EXPECT_EQ(NewEventView::bandColor().rgb(), QColor(78, 107, 145).rgb());
}

// The frame covers rows 2 to 6. The line runs through its middle, row 4, and must leave row 7,
// just below the frame, white.
TEST_F(ItemViews, CurrentTimeLineDrawsDotAndLine)
{
    QImage image(100, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    CurrentTimeLine line;
    line.frame = QRectF(0, 2, 100, 5);
    line.paint(p);
    // Painting has to be finished before the pixels are read.
    p.end();
    EXPECT_EQ(image.pixelColor(50, 4), QColor(238, 80, 31));
    EXPECT_EQ(image.pixelColor(50, 7), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, 4), QColor(238, 80, 31)) << "the dot";
}

// A double click on an item opens the panel of its task. A task whose panel is already in the
// stack gets that one brought back, not a second one.
TEST_F(ItemViews, DoubleClickOpensOnePanel)
{
    QWidget area;
    area.resize(1000, 700);
    // The grid sits in a list screen, which asks for the panels.
    class List : public TabsViewController
    {
    };
    // Without a slide the panels are in place at once and the stack can be checked right after the
    // clicks.
    DetailPanelStack::setSlideDuration(0);
    DetailPanelStack stack(&area);
    // The window's host gives the stack.
    TestScreenHost window;
    window.stack = &stack;
    List list;
    list.setParent(&window);
    // The items' view finds its list screen, and through it the stack, by way of its parents, so
    // the chain of host, list and window must stand before the first click.
    host.setParent(&list);
    int made = 0;
    // Counts the panels that are made, which tells a new panel from one brought back. The
    // fixture's TearDown resets the factory, which refers to a local here.
    PanelFactories::taskPanel = [&made](EntityTask *task) -> DetailPanel * {
        ++made;
        return new FakePanel(task);
    };
    EntityTask *first = appointment("First");
    EntityTask *second = appointment("Second");
    box(first, {1, 100, 100, 40});
    box(second, {1, 300, 100, 40});
    // The events in the order Qt sends them for a double click: the second press arrives as the
    // double click itself, and a release follows each.
    const auto doubleClick = [this](QPointF p) {
        mouse(&host, QEvent::MouseButtonPress, p);
        mouse(&host, QEvent::MouseButtonRelease, p);
        mouse(&host, QEvent::MouseButtonDblClick, p);
        mouse(&host, QEvent::MouseButtonRelease, p);
    };
    doubleClick({50, 120});
    // The panel for this task is already on top, so a second double click must make nothing.
    doubleClick({50, 120});
    ASSERT_EQ(made, 1);
    doubleClick({50, 320});
    ASSERT_EQ(made, 2);
    doubleClick({50, 120});
    EXPECT_EQ(made, 2) << "the lower panel comes back";
    const std::vector<DetailPanel *> panels = stack.detailViewControllersArray();
    ASSERT_EQ(panels.size(), 2u);
    // The last in the array is the topmost panel.
    EXPECT_EQ(panels.back()->shownRecord(), first);
    stack.removeAllDetail();
    // The host is a member of the fixture, while a Qt parent deletes its children. Taken out here,
    // it is not deleted along with the list at the end of the test.
    host.setParent(nullptr);
}

// Backspace deletes the selected item's task only after the user confirms. A read-only task shows
// why it cannot be deleted instead.
TEST_F(ItemViews, DeleteKey)
{
    EntityTask *readOnly = appointment("Read-only");
    readOnly->setAllowsContentModifications(false);
    readOnly->setCalendarTitle(QStringLiteral("Work"));
    EntityTask *plain = appointment("Plain");
    // Saved first, so that the deletions below act on stored tasks.
    ASSERT_TRUE(store()->save().ok());
    box(readOnly, {1, 100, 100, 40});
    box(plain, {1, 300, 100, 40});
    ScriptedAlerts alerts;
    std::vector<EntityTask *> closed;
    // Replaces the hook that closes panels with one that notes for which tasks it was called. It
    // refers to a local, so it is cleared at the end.
    TaskDeleteFlow::closePanels = [&closed](const std::vector<EntityTask *> &tasks) { closed = tasks; };
    // The press selects the item and the key goes to the host view, which acts on the selection.
    // The answer to the alert must be queued before this is called.
    const auto pressAndDelete = [this](QPointF p) {
        mouse(&host, QEvent::MouseButtonPress, p);
        mouse(&host, QEvent::MouseButtonRelease, p);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&host, &key);
    };

    alerts.answer(QStringLiteral("OK"));
    pressAndDelete({50, 120});
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("You can't change events in the Work calendar"));
    EXPECT_FALSE(readOnly->isDeleted());

    // The notes of the first try are dropped, so the check after Cancel is about this deletion
    // only.
    posted.clear();
    alerts.answer(QStringLiteral("Cancel"));
    pressAndDelete({50, 320});
    EXPECT_FALSE(plain->isDeleted());
    EXPECT_FALSE(posted.contains(QStringLiteral("TaskChange")));

    // Neither the refused nor the cancelled deletion may close a panel.
    EXPECT_TRUE(closed.empty());

    alerts.answer(QStringLiteral("Delete"));
    pressAndDelete({50, 320});
    EXPECT_TRUE(plain->isDeleted());
    EXPECT_TRUE(posted.contains(QStringLiteral("TaskChange")));
    EXPECT_EQ(closed, std::vector<EntityTask *>{plain}) << "the deleted task's panels close";
    TaskDeleteFlow::closePanels = nullptr;
}

// A month bar, like one in the week strip, posts its drag and leaves the moving to its row. A done
// task's bar can be selected but posts and reports nothing more.
TEST_F(ItemViews, MonthBarPostsAndReportsItsDrop)
{
    EntityTask *t = task("Bar", ToDo, at(2026, 3, 10), at(2026, 3, 12, 17));
    EntityTask *done = task("Done bar", ToDo, at(2026, 3, 10), at(2026, 3, 12, 17), TaskStatus::Done);
    // Logs only that a position was reported, not where, since the row decides the place.
    class MonthDelegate : public EventMonthViewDelegate
    {
    public:
        void eventViewSelectedItem(EventCalendarView *) override { log << "selected"; }
        void eventViewMouseUp(EventCalendarView *) override { log << "mouseUp"; }
        void eventViewChangePosition(EventCalendarView *, const QPointF &) override { log << "position"; }
        QStringList log;
    };
    for (EntityTask *task : {t, done}) {
        SCOPED_TRACE(task->title().toStdString());
        host.removeAllItems();
        posted.clear();
        MonthDelegate d;
        auto bar = std::make_unique<EventCalendarMonthView>();
        bar->setEvent(QMTask(task));
        bar->setDelegate(&d);
        EventCalendarView *raw = host.addItem(std::move(bar));
        raw->setFrame({0, 20, 100, 17});
        mouse(&host, QEvent::MouseButtonPress, {50, 25});
        mouse(&host, QEvent::MouseMove, {150, 25});
        // The test does here what the row would do on the posted drag. The release compares
        // places, so without this there would be no drop to report.
        raw->setFrame({100, 20, 100, 17}); // the row moved it
        mouse(&host, QEvent::MouseButtonRelease, {150, 25});
        if (task == t) {
            EXPECT_EQ(posted, QStringList({"EventDragged"}));
            EXPECT_EQ(d.log, QStringList({"selected", "mouseUp", "position"}));
        } else {
            EXPECT_TRUE(posted.isEmpty());
            // The frame was changed for this bar too, yet no drop is reported: the Done state
            // decides, not the place.
            EXPECT_EQ(d.log, QStringList({"selected"}));
        }
    }
}

} // namespace item_views_test
