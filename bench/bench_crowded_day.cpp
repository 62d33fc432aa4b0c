// A crowded day: about 12,000 timed tasks on today, as 50 runaway series of
// the system calendar leave them (240 occurrences each, one second long,
// every second or every minute), with 200 e-mail/calls among them, over a
// generated store of 10,000 tasks. Offscreen at 1280 x 800: the home
// dashboard with its day column, the calendar's day screen and its week
// screen, each built and shown until painted, and a "TaskChange" while the
// day screen is shown. Each row: the median wall time of 3 runs from the
// action to the paint, and the longest single event the loop delivered
// meanwhile (goals: both at most 100 ms; a crowded day grid is built in
// paced steps, which each row waits for); then how many items each grid
// holds and how many of them its paint drew. With QM_BENCH_CPU=thread the
// times are the thread's CPU time. Then the day crowded to 50,000 tasks
// (a file of 50,000 events on one day, as the sync leaves it): the day
// screen built and painted, a click on a task of its grid, a click beside
// every task and a "TaskChange" (the day screen rebuilt), each as the loop
// delivers it until the loop is idle: the longest event, median and worst
// of 5, beside the goal (100 ms).
//   bench_crowded_day

#include "BenchSupport.h"
#include "SeedStore.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "calendar/CalendarViews.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarView.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsGridDay.h"
#include "calendar/WeekCalendarViewController.h"
#include "model/QMDate.h"
#include "notes_search/SearchIndex.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace
{
constexpr QSize kScreen(1280, 800);

void crowdToday(ObjectStore *store, const QDateTime &now, int fromSeries = 0, int toSeries = 50,
                bool calls = true)
{
    const QDateTime day = now.date().startOfDay();
    for (int series = fromSeries; series < toSeries; ++series) {
        const QDateTime first = day.addSecs(6 * 3600 + series * 17 * 60);
        const int step = series % 2 ? 60 : 1;
        for (int i = 0; i < 240; ++i) {
            auto *t = store->create<EntityTask>();
            t->setTitle(QStringLiteral("Runaway %1").arg(series));
            t->setType(TaskType::Appointment);
            t->setStatus(TaskStatus::Open);
            t->setStartDate(first.addSecs(qint64(i) * step));
            t->setDueDate(first.addSecs(qint64(i) * step + 1));
            t->setTypeCalendarID(QStringLiteral("Work"));
            t->setCalendarID(QStringLiteral("runaway-%1").arg(series));
        }
    }
    for (int i = 0; i < (calls ? 200 : 0); ++i) {
        auto *t = store->create<EntityTask>();
        t->setTitle(QStringLiteral("Call %1").arg(i));
        t->setType(TaskType::EmailCall);
        t->setStatus(TaskStatus::Open);
        t->setDueDate(day.addSecs(7 * 3600 + i * 4 * 60));
    }
    if (store->save().failed())
        qFatal("cannot save the crowded day");
}

// Runs the loop until the day grids in w have their items: a crowded
// day's are made in paced steps.
void untilBuilt(QWidget &w)
{
    const auto building = [&w] {
        auto *self = qobject_cast<EventsGridDay *>(&w);
        if (self && !self->isBuilt())
            return true;
        for (EventsGridDay *grid : w.findChildren<EventsGridDay *>())
            if (!grid->isBuilt() && !grid->isRetired())
                return true;
        return false;
    };
    while (building())
        QApplication::processEvents();
}

struct Figure {
    double wallMs;
    double longestMs;
};

// Median of 3 runs of action until painted (as the loop runs it).
Figure timed(bench::TimedApplication &app, const std::function<void()> &action)
{
    std::vector<double> walls, longest;
    for (int run = 0; run < 3; ++run) {
        QApplication::processEvents();
        app.longestNs = 0;
        const double t0 = bench::clockMs();
        action();
        walls.push_back(bench::clockMs() - t0);
        longest.push_back(double(app.longestNs) / 1e6);
    }
    return {bench::median(walls), bench::median(longest)};
}

// What a grid's last paint drew of its items: the cost of a paint.
void paintCount(const char *what, const QWidget &screen)
{
    int items = 0, meeting = 0, painted = 0, inPart = 0;
    for (TimeGrid *grid : screen.findChildren<TimeGrid *>()) {
        if (!grid->isVisible())
            continue;
        grid->repaint();
        items += int(grid->items().size());
        meeting += grid->lastPaint().meeting;
        painted += grid->lastPaint().painted;
        inPart += grid->lastPaint().inPart;
    }
    std::printf("  %-44s %6d items, %6d in the painted area, %6d painted (%d of them in part)\n", what, items,
                meeting, painted, inPart);
    std::fflush(stdout);
}

void row(const char *what, const Figure &f)
{
    std::printf("  %-44s %9.1f ms %-6s longest event %7.1f ms %s\n", what, f.wallMs,
                bench::verdict(f.wallMs, 100), f.longestMs, bench::verdict(f.longestMs, 100));
    std::fflush(stdout);
}

// A mouse click as the window system delivers it, the loop run until idle:
// the longest event meanwhile.
double clicked(bench::TimedApplication &app, QWidget *target, const QPointF &at)
{
    QApplication::processEvents();
    app.longestNs = 0;
    const QPointF global = target->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            target, new QMouseEvent(type, at, global, Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::NoModifier));
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    return double(app.longestNs) / 1e6;
}

// The day crowded to 50,000 tasks (see the top).
void clickRows(bench::TimedApplication &app, ObjectStore *store, const QDateTime &now)
{
    crowdToday(store, now, 50, 50 + (50000 - 12200) / 240, false);
    std::printf("\n50,000 timed tasks on %s (median and worst of 5; goal <= 100 ms)\n",
                qPrintable(now.date().toString(Qt::ISODate)));
    std::vector<double> built;
    for (int run = 0; run < 5; ++run) {
        QApplication::processEvents();
        app.longestNs = 0;
        DayCalendarViewController day(now);
        day.resize(kScreen);
        day.show();
        QApplication::processEvents();
        untilBuilt(day);
        QApplication::processEvents();
        QApplication::processEvents();
        built.push_back(double(app.longestNs) / 1e6);
    }
    bench::seenLine("day screen built and painted, longest event", built, 100);
    DayCalendarViewController day(now);
    day.resize(kScreen);
    day.show();
    QApplication::processEvents();
    untilBuilt(day);
    QApplication::processEvents();
    QApplication::processEvents();
    EventsGridDay *grid = day.calendareView();
    if (!grid || grid->items().empty()) {
        std::printf("  no day grid with tasks\n");
        return;
    }
    std::vector<double> onTask, beside;
    for (int run = 0; run < 5; ++run) {
        // The tasks of the first runaway series, one after another.
        EventCalendarView *item = grid->items().at(size_t(run) * 300 % grid->items().size());
        onTask.push_back(clicked(app, grid, item->frame().center()));
        beside.push_back(clicked(app, grid, QPointF(grid->width() - 3, 3)));
    }
    bench::seenLine("a click on a task of the day grid, longest event", onTask, 100);
    bench::seenLine("a click beside every task, longest event", beside, 100);
    std::vector<double> changed;
    for (int run = 0; run < 5; ++run) {
        QApplication::processEvents();
        app.longestNs = 0;
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
        QApplication::processEvents();
        untilBuilt(day);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        changed.push_back(double(app.longestNs) / 1e6);
    }
    bench::seenLine("\"TaskChange\": the grid built anew, longest event", changed, 100);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    bench::TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QMFont::registerFonts();
    DayCalendarViewController::setSlideDuration(0);
    WeekCalendarViewController::setSlideDuration(0);
    const QDateTime now(QDate(2026, 1, 7), QTime(10, 0));
    Clock::setFixed(now);
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    HomeTableHooks::dayCalendar = &CalendarViews::dayCalendar;

    QDir().mkpath(FileManager::appFolderURL());
    seed::generate(StoreStacks::userStorePath(), 10000);
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open the seeded store");
    crowdToday(store, now);
    std::printf("\n12,200 timed tasks on %s (median of 3; goals <= 100 ms)\n",
                qPrintable(now.date().toString(Qt::ISODate)));

    // Each shown until a paint of its own has come and what it posted ran.
    const auto untilPainted = [](QWidget &w) {
        w.resize(kScreen);
        w.show();
        QApplication::processEvents();
        untilBuilt(w);
        QApplication::processEvents();
        QApplication::processEvents();
    };
    row("home dashboard with its day column, painted", timed(app, [&] {
            HomeTabViewController home;
            untilPainted(home);
        }));
    row("day screen built and painted", timed(app, [&] {
            DayCalendarViewController day(now);
            untilPainted(day);
        }));
    row("week screen built and painted", timed(app, [&] {
            const QDateTime start = QMDate::startOfWeek(now);
            WeekCalendarViewController week(start, QMDate::endOfWeek(start));
            untilPainted(week);
        }));
    // Where the day screen's time goes: its grid made and laid out, and
    // the part of it a screen shows painted.
    row("day grid made and laid out", timed(app, [&] {
            EventsGridDay grid(now);
            grid.resize(kScreen.width() - 50, 1680);
            untilBuilt(grid);
        }));
    {
        EventsGridDay grid(now);
        grid.resize(kScreen.width() - 50, 1680);
        untilBuilt(grid);
        row("day grid, 06:00 to 15:00 painted",
            timed(app, [&] { (void)grid.grab(QRect(0, 420, grid.width(), 630)); }));
    }
    DayCalendarViewController day(now);
    untilPainted(day);
    {
        HomeTabViewController home;
        untilPainted(home);
        paintCount("home's day column, painted", home);
        paintCount("day screen, painted", day);
        const QDateTime start = QMDate::startOfWeek(now);
        WeekCalendarViewController week(start, QMDate::endOfWeek(start));
        untilPainted(week);
        paintCount("week screen, painted", week);
    }
    // With QM_BENCH_GRAB set to a folder, Home and the day screen are saved
    // there as they show the day.
    if (const QString grabs = qEnvironmentVariable("QM_BENCH_GRAB"); !grabs.isEmpty()) {
        HomeTabViewController home;
        untilPainted(home);
        home.grab().save(grabs + QStringLiteral("/home.png"));
        day.grab().save(grabs + QStringLiteral("/day.png"));
    }
    row("\"TaskChange\" while the day screen is shown", timed(app, [&] {
            NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
            QApplication::processEvents();
            untilBuilt(day);
            QApplication::processEvents();
        }));
    clickRows(app, store, now);
    StoreStacks::closeAll();
    return 0;
}
