/*
 * Fills the day's time grid with one box per task that the store query returns. reload() runs the
 * query and then createItems(), which makes, lays out and puts in a small day at once. A larger
 * day goes through a Build that buildStep() carries on slice by slice while the former items stay
 * shown; both ways end in putItems(). A new reload drops the build under way, and a build whose
 * store was loaded again starts over, since it holds plain pointers to that load's records.
 */
#include "calendar/EventsGridDay.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/TimeGridSplit.h"
#include "platform/NotificationCenter.h"
#include "platform/StepPacer.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"

#include <QDeadlineTimer>
#include <QResizeEvent>

namespace
{
// Shared by all day grids: the threshold is read when createItems() runs, the slice length anew at
// each step.
size_t g_stepsFrom = EventsGridDay::DefaultStepsFrom;
int g_stepMs = EventsGridDay::DefaultStepMs;
} // namespace

// What a build in steps must remember between them. tasks[i], made[i] and boxes[i] belong
// together, so made.size() is also the index of the next task to make.
struct EventsGridDay::Build {
    std::vector<EntityTask *> tasks;
    std::vector<std::unique_ptr<EventCalendarDayView>> made;
    // Their boxes, laid out as plain data at the grid's width (none yet:
    // -1), then given to the first `placed` of them.
    std::vector<TimeGridSplit::Box> boxes;
    double laidOutWidth = -1;
    size_t placed = 0;
    // The records are the store's of this load.
    ObjectStore *store = nullptr;
    // Compared, with the store pointer, before each step touches a record.
    quint64 loadId = 0;
};

EventsGridDay::EventsGridDay(const QDateTime &currentTime, QWidget *parent)
    : TimeGrid(parent), m_currentTime(currentTime)
{
    setObjectName(QStringLiteral("eventsGridDay"));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"iCloudChange", "TaskChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reload(); });
    center.observe(QStringLiteral("ChangeSelectedTask"), this, [this](const Notification &) { update(); });
    reload();
}

// Defaulted here, where Build and StepPacer are complete types: the header only declares them, and
// unique_ptr needs the full type to delete.
EventsGridDay::~EventsGridDay() = default;

void EventsGridDay::setStepsFrom(size_t tasks)
{
    g_stepsFrom = tasks;
}

void EventsGridDay::setStepMs(int ms)
{
    g_stepMs = ms;
}

// An invalid day gives an empty list without asking the store.
void EventsGridDay::getItemsFromDataBase()
{
    m_tasks = m_currentTime.isValid() ? DBWorker::calendarDayOtherTasks(m_currentTime)
                                      : std::vector<EntityTask *>();
}

void EventsGridDay::reload()
{
    ++m_reloads;
    getItemsFromDataBase();
    createItems();
}

std::unique_ptr<EventCalendarDayView> EventsGridDay::makeItem(EntityTask *record)
{
    auto view =
        std::make_unique<EventCalendarDayView>(EventCalendarDayView::DayGrid, CalendarItemTask(record));
    const auto [y, h] = readyItem(*view);
    // Its width is the grid's once it is put in.
    view->setFrame({kInset, y, 0, h});
    return view;
}

void EventsGridDay::createItems()
{
    // Dropped first, or a later step would put the older query's items over the new ones.
    stopBuild();
    // Strictly more: at a threshold of 2000, 2000 tasks are built at once and 2001 in steps.
    if (m_tasks.size() > g_stepsFrom) {
        // Thousands of items made and laid out at once held the window for
        // a third of a second: made a slice at a time, laid out, then put
        // in, each in a paced step as long as a slice (the first one now).
        m_build = std::make_unique<Build>();
        // A copy, as getItemsFromDataBase() can replace m_tasks while the steps still run.
        m_build->tasks = m_tasks;
        m_build->made.reserve(m_tasks.size());
        m_build->store = DBWorker::store();
        m_build->loadId = m_build->store ? m_build->store->loadId() : 0;
        if (!m_pacer)
            m_pacer = std::make_unique<StepPacer>([this] { buildStep(); });
        // If the first slice is enough, built() is emitted before this call returns.
        buildStep();
        return;
    }
    std::vector<std::unique_ptr<EventCalendarDayView>> made;
    made.reserve(m_tasks.size());
    const EventCalendarView::CalendarColours colours;
    for (EntityTask *record : m_tasks)
        made.push_back(makeItem(record));
    layOut(viewsOf(made));
    putItems(std::move(made));
}

// Items made but not yet put in are destroyed with the build; those shown stay.
void EventsGridDay::stopBuild()
{
    m_build.reset();
    if (m_pacer)
        m_pacer->stop();
}

// Makes, lays out, then places, going on where the last step stopped; `worked` lets an expired
// deadline end a step only after some progress. With 150 tasks and a deadline already past, the
// steps make 64, 64 and 22 items, the fourth lays out, the fifth places, and the sixth returns
// true.
bool EventsGridDay::buildWithin(const QDeadlineTimer &deadline)
{
    // Each step does one part at least, however short its slice.
    Build &b = *m_build;
    bool worked = false;
    if (b.made.size() < b.tasks.size()) {
        const EventCalendarView::CalendarColours colours;
        do {
            for (int i = 0; i < 64 && b.made.size() < b.tasks.size(); ++i) {
                b.made.push_back(makeItem(b.tasks[b.made.size()]));
                b.boxes.push_back(boxOf(*b.made.back()));
            }
            if (b.made.size() < b.tasks.size() && deadline.hasExpired())
                return false;
        } while (b.made.size() < b.tasks.size());
        worked = true;
    }
    // A grid resized between steps is laid out again from the first box, and all items are placed
    // anew.
    if (b.laidOutWidth != width()) {
        if (worked && deadline.hasExpired())
            return false;
        layOut(b.boxes);
        b.laidOutWidth = width();
        b.placed = 0;
        worked = true;
    }
    while (b.placed < b.made.size()) {
        if (worked && deadline.hasExpired())
            return false;
        for (int i = 0; i < 256 && b.placed < b.made.size(); ++i, ++b.placed) {
            EventCalendarView *view = b.made[b.placed].get();
            view->setFrame(b.boxes[b.placed].frame);
            rememberPlacement(view, 0);
        }
        worked = true;
    }
    return !(worked && deadline.hasExpired());
}

void EventsGridDay::buildStep()
{
    if (!m_build || isRetired())
        return;
    ObjectStore *store = DBWorker::store();
    if (store != m_build->store || (store && store->loadId() != m_build->loadId)) {
        // The store was loaded again: its records are new ones.
        stopBuild();
        reload();
        return;
    }
    if (!buildWithin(QDeadlineTimer(StepPacer::slice(g_stepMs), Qt::PreciseTimer))) {
        m_pacer->next();
        return;
    }
    // The build is kept, so the next try runs buildWithin() again and catches a width changed
    // meanwhile.
    if (grabbedItem()) {
        // An item being dragged stays until it is dropped.
        m_pacer->nextIn(50);
        return;
    }
    // Taken out and the build cleared before putItems(), so isBuilt() is already true when built()
    // is emitted.
    std::vector<std::unique_ptr<EventCalendarDayView>> made = std::move(m_build->made);
    m_build.reset();
    putItems(std::move(made));
    emit built();
}

std::vector<EventCalendarView *>
EventsGridDay::viewsOf(const std::vector<std::unique_ptr<EventCalendarDayView>> &made)
{
    std::vector<EventCalendarView *> views;
    views.reserve(made.size());
    for (const auto &view : made)
        views.push_back(view.get());
    return views;
}

TimeGridSplit::Box EventsGridDay::boxOf(const EventCalendarView &view)
{
    const CalendarItemTask &task = view.event();
    using Kind = TimeGridSplit::Kind;
    return {view.frame(), task.isAppointment() ? Kind::Appointment
                          : task.isEmailCall() ? Kind::EmailCall
                                               : Kind::Other};
}

// At a width of 400 each box starts at x 1 with width 397, its y and height kept; the split gets
// 198, 3 and 196.
void EventsGridDay::layOut(std::vector<TimeGridSplit::Box> &boxes) const
{
    const double W = width();
    for (TimeGridSplit::Box &box : boxes)
        box.frame = {kInset, box.frame.y(), W - 2 * kInset - 1, box.frame.height()};
    TimeGridSplit::split(boxes, {W / 2 - 2 * kInset, 2 * kInset + 1, W / 2 - 4 * kInset});
}

void EventsGridDay::layOut(const std::vector<EventCalendarView *> &views)
{
    std::vector<TimeGridSplit::Box> boxes;
    boxes.reserve(views.size());
    for (const EventCalendarView *view : views)
        boxes.push_back(boxOf(*view));
    layOut(boxes);
    // Views and boxes are paired by index, so the split has to leave the order of the boxes alone.
    for (size_t i = 0; i < views.size(); ++i) {
        views[i]->setFrame(boxes[i].frame);
        rememberPlacement(views[i], 0);
    }
}

void EventsGridDay::putItems(std::vector<std::unique_ptr<EventCalendarDayView>> made)
{
    removeAllItems();
    for (auto &view : made)
        addItem(std::move(view));
    refreshViewNotVisible();
    update();
}

void EventsGridDay::crossViews()
{
    // The same three numbers as in layOut(); both must agree or items shift between the two paths.
    const double W = width();
    TimeGridSplit::splitViews(items(), [](EventCalendarView *) { return true; },
                              {W / 2 - 2 * kInset, 2 * kInset + 1, W / 2 - 4 * kInset});
}

void EventsGridDay::eventViewSelectedItem(EventCalendarView *view)
{
    if (itemSelected)
        itemSelected(view);
}

QRectF EventsGridDay::bandFrame(int, double y) const
{
    return {1, y, width() - 2.0, 0};
}

std::vector<EventCalendarView *> EventsGridDay::itemsOfColumn(int) const
{
    return items();
}

std::pair<QRectF, QRectF> EventsGridDay::barFrames(int, const QSize &viewport) const
{
    // A viewport of 400 by 600 gives bars at x 51: one at y 0, 348 wide, and one at y 595, 347
    // wide.
    const double w = viewport.width();
    const double h = viewport.height();
    return {QRectF(kGridIndent + 1, 0, w - kGridIndent - 2, 5),
            QRectF(kGridIndent + 1, h - 5, w - kGridIndent - 3, 5)};
}

void EventsGridDay::resizeEvent(QResizeEvent *event)
{
    // Only the width matters, as layOut() keeps y and height. This places the items shown; a build
    // under way notices the new width through laidOutWidth.
    TimeGrid::resizeEvent(event);
    // The boxes follow the width; a drag in progress keeps its box.
    if (event->oldSize().width() != event->size().width() && !grabbedItem())
        placeItems();
}

void EventsGridDay::placeItems()
{
    // As createItems places them, without making them anew.
    layOut(items());
    refreshViewNotVisible();
    update();
}
