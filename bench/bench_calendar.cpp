// Calendar views benchmark: the lane layouts of the week's all-day strip and
// of one month row on the busiest week of seeded stores (10k and 100k tasks
// by default), the month screen on the busiest month (build and first paint,
// a task change, a drag step across a row), the calendar screen until its
// first child is painted and a change of mode, at 1280 x 800 offscreen; and
// the layout of 2,000 all-day ToDos in one week.
//   bench_calendar [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "calendar/CalendarItemsView.h"
#include "calendar/CalendarManager.h"
#include "calendar/CalendarViewController.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/EventCalendarMonthView.h"
#include "calendar/EventsGridMonth.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/WeekCalendarViewController.h"
#include "model/QMDate.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace
{

// The first day of the week holding the most all-day ToDos.
QDateTime busiestWeek(ObjectStore *store)
{
    std::map<QDate, int> perWeek;
    for (const EntityTask *t : store->all<EntityTask>()) {
        // Both dates have to be valid, as they bound the walk over the days below. A due date
        // before the start makes that walk empty, so such a task adds nothing.
        if (t->type() != TaskType::ToDo || !t->startDate().isValid() || !t->dueDate().isValid())
            continue;
        for (QDate d = t->startDate().date(); d <= t->dueDate().date(); d = d.addDays(1))
            ++perWeek[QMDate::startOfWeek(d.startOfDay()).date()];
    }
    QDate best;
    // Starting below zero lets the first week in. The map runs in date order and only a higher
    // count replaces the best, so the earliest of equal weeks wins and the same store gives the
    // same week.
    int most = -1;
    for (const auto &[week, count] : perWeek)
        if (count > most) {
            most = count;
            best = week;
        }
    return QMDate::startOfWeek(best.startOfDay());
}

// Times both lane layouts over the same week, so the two rows can be compared. The item counts are
// those of the last run, printed to read the times against.
void layouts(const QDateTime &startWeek)
{
    const QDateTime endWeek = QMDate::endOfWeek(startWeek);
    size_t weekItems = 0;
    size_t rowItems = 0;
    const double week = bench::medianMs(
        15, [&] { weekItems = CalendarManager::dataBaseGetItemsWithStartWeek(startWeek, endWeek).size(); });
    const double row = bench::medianMs(15, [&] {
        rowItems =
            CalendarManager::dataBaseGetItemsWithStartMonth(QMDate::getStartOfDay(startWeek), endWeek).size();
    });
    std::printf("  %-34s %9.3f ms (%zu items)\n", "week all-day lane layout", week, weekItems);
    std::printf("  %-34s %9.3f ms (%zu items)\n", "month row lane layout", row, rowItems);
}

// A date in the month with the most tasks of the month grid's kinds.
QDateTime busiestMonth(ObjectStore *store)
{
    // Keyed by the first day of the month: a due date of 25 March 2026 counts under 1 March 2026.
    // The due date alone decides, so a task that spans two months counts in the later one.
    std::map<QDate, int> perMonth;
    for (const EntityTask *t : store->all<EntityTask>()) {
        const QDateTime due = t->dueDate();
        if (due.isValid())
            ++perMonth[QDate(due.date().year(), due.date().month(), 1)];
    }
    QDate best;
    int most = -1;
    for (const auto &[month, count] : perMonth)
        if (count > most) {
            most = count;
            best = month;
        }
    // The first plus 14 days is the 15th, here at noon: well away from either end of the month.
    return QDateTime(best.addDays(14), QTime(12, 0));
}

void mouse(QWidget *w, QEvent::Type type, QPointF pos)
{
    // Qt's convention for mouse events: the buttons are those held after the event, so a release
    // has none left, while a move names no button of its own but still has the left one held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    // Sent, not posted: the widget has handled the event when this returns, so it may live on the
    // stack and its cost falls inside the caller's timing.
    QApplication::sendEvent(w, &e);
}

void monthScreen(const QDateTime &month)
{
    // Without a slide the screens reach their final state at once and the figures hold no
    // animation time. The setting is static, so it also holds for screens built later.
    MonthCalendarViewController::setSlideDuration(0);
    // grab() renders the whole widget into a pixmap, which forces the layout and paint without
    // waiting for the event loop. The screen is a local of the timed function, so its destruction
    // is in the figure too.
    const double build = bench::medianMs(9, [&] {
        MonthCalendarViewController screen(month);
        screen.resize(1280, 800);
        screen.show();
        (void)screen.grab();
    });
    MonthCalendarViewController screen(month);
    screen.resize(1280, 800);
    screen.show();
    QApplication::processEvents(); // exposed: the repaints below paint
    (void)screen.grab();
    EventsGridMonth *grid = screen.calendareView();
    // No task is altered, just the notification posted. Running the events inside the timing
    // counts the repaints that it leaves queued.
    const double change = bench::medianMs(15, [&] {
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
        QApplication::processEvents();
    });
    size_t bars = 0;
    for (EventCalendarView *item : grid->items())
        bars += item->hidden ? 0 : 1;
    std::printf("  %-34s %9.3f ms (%zu bars shown)\n", "month screen build + first paint", build, bars);
    std::printf("  %-34s %9.3f ms\n", "month screen, one TaskChange", change);

    // A bar of the first rows dragged down and up one row at a time.
    EventCalendarView *dragged = nullptr;
    // There is no break, so the last fitting bar is taken. Its bottom must lie within the first
    // three row heights, which leaves room to go a row down: with rows of 120 it has to end above
    // 360.
    for (EventCalendarView *item : grid->items())
        if (!item->hidden && item->canChange() && !item->frame().isEmpty() &&
            item->frame().bottom() < grid->rowHeight() * 3)
            dragged = item;
    if (!dragged)
        return;
    // Kept from before the drag: the bar's frame changes with the steps, and all positions below
    // are offsets from this one point.
    const QPointF press = dragged->frame().center();
    mouse(grid, QEvent::MouseButtonPress, press);
    // A small move outside the timing, so that the first timed step is not also the first move
    // after the press.
    mouse(grid, QEvent::MouseMove, press + QPointF(0, 2));
    int step = 0;
    int moved = 0;
    const double drag = bench::medianMs(21, [&] {
        ++step;
        const QRectF before = dragged->frame();
        // Odd steps go one row down and even ones back to the press point, so every step crosses a
        // whole row and none repeats the position before it.
        mouse(grid, QEvent::MouseMove, press + QPointF(0, (step % 2) * grid->rowHeight()));
        QApplication::processEvents();
        // Counts the steps that changed the frame: a drag that the grid ignored would look fast,
        // and this number shows it.
        moved += dragged->frame() != before;
    });
    std::printf("  %-34s %9.3f ms (%d of 21 steps moved the bar)\n", "month bar drag step across a row", drag,
                moved);
}

// The item views on a test host of 1280 x 800: painting 500 items, and one
// move step of an item with its repaint.
void itemViews(ObjectStore *store)
{
    CalendarItemsView host;
    host.resize(1280, 800);
    host.show();
    QApplication::processEvents(); // exposed: a repaint paints
    std::vector<EntityTask *> tasks;
    for (EntityTask *t : store->all<EntityTask>()) {
        tasks.push_back(t);
        if (tasks.size() == 500)
            break;
    }
    const int count = std::min<int>(500, int(tasks.size()));
    for (int i = 0; i < count; ++i) {
        // The host takes ownership of the item; the raw pointer it hands back serves to place it.
        auto item = std::make_unique<EventCalendarDayView>(EventCalendarDayView::WeekGrid,
                                                           CalendarItemTask(tasks[size_t(i)]));
        item->minRowHeight = 17;
        item->setAllowResizeView(true);
        item->setEnableDrag(true);
        EventCalendarView *raw = host.addItem(std::move(item));
        // Seven columns 182 apart end at 6 * 182 + 1 + 180 = 1273, inside the 1280. Rows are 11
        // apart but items 40 high, so neighbours in a column overlap. The remainder wraps long
        // columns to the top: item 499 is in row 71, and 781 % 760 puts it at 21, so no item
        // passes the bottom at 800.
        raw->setFrame(QRectF((i % 7) * 182 + 1, (i / 7) * 11 % 760, 180, 40));
    }
    const double paint = bench::medianMs(15, [&] { host.repaint(); });
    // The topmost item that may change (a Done one does not follow the pointer).
    EventCalendarView *moved = host.items().back();
    for (EventCalendarView *item : host.items())
        if (item->canChange())
            moved = item;
    // The items overlap, so the chosen one has to be on top for the press at its centre to reach
    // it.
    host.bringToFront(moved);
    const QPointF press = moved->frame().center();
    mouse(&host, QEvent::MouseButtonPress, press);
    int step = 0;
    const double move = bench::medianMs(21, [&] {
        ++step;
        // Alternates between 30 pixels down and the press point, starting with down, so each step
        // really changes the position.
        mouse(&host, QEvent::MouseMove, press + QPointF(0, (step % 2) ? 30 : 0));
        QApplication::processEvents(); // the repaint the step asked for
    });
    mouse(&host, QEvent::MouseButtonRelease, press);
    std::printf("  %-34s %9.3f ms (%d items)\n", "item views paint", paint, count);
    std::printf("  %-34s %9.3f ms\n", "item move step with repaint", move);
}

void calendarScreen()
{
    DayCalendarViewController::setSlideDuration(0);
    WeekCalendarViewController::setSlideDuration(0);
    MonthCalendarViewController::setSlideDuration(0);
    const char *names[] = {"Day", "Week", "Month"};
    for (int mode = 0; mode < 3; ++mode) {
        // Written before the screens are built, as they are given no mode themselves. The number
        // is also the index into the names.
        UserDefaults::standard().setValue(QStringLiteral("CalendarState"), qint64(mode));
        const double open = bench::medianMs(9, [&] {
            CalendarViewController screen;
            screen.resize(1280, 800);
            screen.show();
            (void)screen.grab();
        });
        std::printf(
            "  %-34s %9.3f ms\n",
            qPrintable(QStringLiteral("calendar screen until painted, %1").arg(QLatin1String(names[mode]))),
            open);
    }
    CalendarViewController screen;
    screen.resize(1280, 800);
    screen.show();
    for (int mode = 0; mode < 3; ++mode) {
        // Timed by hand because each round first has to go back to another mode, which must stay
        // out of the figure.
        std::vector<double> times;
        for (int i = 0; i < 9; ++i) {
            // From another mode, painted and settled, to this one.
            mode == 0 ? screen.calendarWeek() : screen.calendarDay();
            (void)screen.grab();
            // No event loop runs here to carry out deleteLater(), and processEvents() would not do
            // it either. Sending these events by hand clears what the last switch dropped before
            // the clock starts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const double t0 = bench::clockMs();
            // Day is reached from Week, and both Week and Month from Day, so no round switches to
            // the mode already shown.
            mode == 0 ? screen.calendarDay() : mode == 1 ? screen.calendarWeek() : screen.calendarMonth();
            (void)screen.grab();
            // Read before the deferred deletions below, which are therefore not part of the
            // switch's time.
            times.push_back(bench::clockMs() - t0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("  %-34s %9.3f ms\n",
                    qPrintable(QStringLiteral("mode switch to %1").arg(QLatin1String(names[mode]))),
                    bench::median(times));
    }
    UserDefaults::standard().remove(QStringLiteral("CalendarState"));
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application and so destroyed after it, when the folder's files are
    // removed. The variables below must be set before QApplication is built and before a store or
    // setting is opened, or the run would use the user's own folders and display.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QMFont::registerFonts();
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };

    for (int n : sizes) {
        // The store of the previous size has to be closed before another is generated at the same
        // path.
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        const QDateTime startWeek = busiestWeek(store);
        std::printf("\n%d tasks, busiest week from %s\n", n,
                    qPrintable(startWeek.date().toString(Qt::ISODate)));
        layouts(startWeek);
        const QDateTime month = busiestMonth(store);
        // calendarScreen() gives its screens no date, so today itself is moved into the busiest
        // month before they are built.
        Clock::setFixed(month);
        std::printf("busiest month %s\n", qPrintable(month.toString(QStringLiteral("yyyy-MM"))));
        itemViews(store);
        monthScreen(month);
        calendarScreen();
        // Back to the starting date, so that the next size is seeded and searched under the same
        // clock as the first.
        Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        std::fflush(stdout);
    }

    // 2,000 all-day ToDos in one week of an otherwise empty store.
    StoreStacks::closeAll();
    // The -wal and -shm files are SQLite's log and its index: they go with the database, since a
    // log left behind does not belong to the new one. The store was closed first, so nothing holds
    // them open.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(StoreStacks::userStorePath() + QLatin1String(suffix));
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open an empty store");
    const QDateTime startWeek = QMDate::startOfWeek(QDateTime(QDate(2026, 3, 25), QTime(9, 0)));
    // A fixed seed: the generator gives the same sequence in each run, which keeps the figures
    // comparable.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        auto *t = store->create<EntityTask>();
        t->setTitle(seed::words(rng, 3));
        t->setType(TaskType::ToDo);
        t->setStatus(TaskStatus::Open);
        // Starts fall on half hours from the day before the week to the day after it (-1 to 7).
        const QDateTime start = startWeek.addDays(int(rng() % 9) - 1).addSecs(int(rng() % 48) * 1800);
        t->setStartDate(start);
        // Lasts from half an hour to 200 * 1800 s, which is 100 hours. Some tasks therefore cross
        // the week's edges and some lie outside it, so the item counts printed may be below 2,000.
        t->setDueDate(start.addSecs(1800 * (1 + int(rng() % 200))));
    }
    std::printf("\n2000 all-day ToDos in one week\n");
    layouts(startWeek);
    // Closed while its folder still exists: the temporary directory is removed as main() returns.
    StoreStacks::closeAll();
    return 0;
}
