// Calendar screens benchmark, offscreen at 1280 x 800 on seeded stores (10k
// and 100k tasks by default), on the week with the most timed tasks: the week
// grid with its all-day strip, and the week and day screens, built and first
// painted; a "TaskChange" while the week is shown; a page step; one step of
// moving a grid item and a strip bar, each with its repaint. (The paint of
// 500 items on one grid is in bench_calendar.)
//   bench_calendar_screens [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "calendar/CalendarItemsView.h"
#include "calendar/CalendarManager.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarView.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsForDaysGridWeek.h"
#include "calendar/WeekCalendarViewController.h"
#include "model/QMDate.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace
{
constexpr QSize kScreen(1280, 800);

void line(const char *what, double ms, double goal)
{
    std::printf("  %-46s %9.3f ms   (goal %g ms)\n", what, ms, goal);
    std::fflush(stdout);
}

// The first day of the week holding the most timed tasks.
QDateTime busiestTimedWeek(ObjectStore *store)
{
    std::map<QDate, int> perWeek;
    for (const EntityTask *t : store->all<EntityTask>()) {
        if (t->type() == TaskTypeToDo || !t->dueDate().isValid())
            continue;
        ++perWeek[QMDate::startOfWeek(t->dueDate().date().startOfDay()).date()];
    }
    QDate best;
    int most = -1;
    for (const auto &[week, count] : perWeek)
        if (count > most) {
            most = count;
            best = week;
        }
    return QMDate::startOfWeek(best.startOfDay());
}

void send(QWidget *w, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Median time of one pointer step of a drag on the view's first movable
// item, the view repainted after each step. The drag is let go where it began.
double moveStep(CalendarItemsView *view, double dx, double dy)
{
    const std::vector<EventCalendarView *> items = view->items();
    if (items.empty())
        return -1;
    const QPointF press = items.front()->frame().center();
    send(view, QEvent::MouseButtonPress, press);
    int i = 0;
    const double ms = bench::medianMs(21, [&] {
        ++i;
        const double k = (i % 2) ? 1 : 0;
        send(view, QEvent::MouseMove, press + QPointF(dx * k + 1, dy * k + 1));
        view->repaint();
    });
    send(view, QEvent::MouseButtonRelease, press);
    return ms;
}

void screens(const QDateTime &startWeek)
{
    const QDateTime endWeek = QMDate::endOfWeek(startWeek);
    const QDateTime nextStart = startWeek.addDays(7);
    const QDateTime nextEnd = QMDate::endOfWeek(nextStart);

    line("week grid and all-day strip built and painted", bench::medianMs(7, [&] {
             EventGridWeek grid(startWeek);
             grid.resize(kScreen.width() - 50, 24 * int(WeekCalendarViewController::kRowHeight));
             EventsForDaysGridWeek strip(startWeek, endWeek);
             strip.resize(kScreen.width() - 50, 200);
             grid.show();
             strip.show();
             QApplication::processEvents();
             grid.grab();
             strip.grab();
         }),
         15);
    line("week screen built and first painted", bench::medianMs(7, [&] {
             WeekCalendarViewController week(startWeek, endWeek);
             week.resize(kScreen);
             week.show();
             QApplication::processEvents();
             week.grab();
         }),
         20);
    line("day screen built and first painted", bench::medianMs(7, [&] {
             DayCalendarViewController day(startWeek.addDays(2));
             day.resize(kScreen);
             day.show();
             QApplication::processEvents();
             day.grab();
         }),
         10);

    WeekCalendarViewController week(startWeek, endWeek);
    week.resize(kScreen);
    week.show();
    QApplication::processEvents();
    week.grab();
    line("\"TaskChange\" while the week is shown", bench::medianMs(7, [&] {
             NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
             QApplication::processEvents();
             week.grab();
         }),
         20);
    {
        EventGridWeek grid(startWeek);
        grid.resize(kScreen.width() - 50, 24 * int(WeekCalendarViewController::kRowHeight));
        grid.show();
        EventsForDaysGridWeek strip(startWeek, endWeek);
        strip.resize(kScreen.width() - 50, 200);
        strip.show();
        QApplication::processEvents();
        line("move step of a grid item with its repaint",
             moveStep(&grid, 0, WeekCalendarViewController::kRowHeight), 8);
        line("move step of a strip bar with its repaint",
             moveStep(&strip, CalendarManager::columnWidth(strip.rect()), 0), 8);
    }
    bool forward = true;
    line("page step (next or previous week)", bench::medianMs(8, [&] {
             if (forward)
                 week.setNextWeek(nextStart, nextEnd);
             else
                 week.setPreviewWeek(startWeek, endWeek);
             forward = !forward;
             QApplication::processEvents();
             week.grab();
         }),
         20);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QMFont::registerFonts();
    DayCalendarViewController::setSlideDuration(0);
    WeekCalendarViewController::setSlideDuration(0);
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        const QDateTime startWeek = busiestTimedWeek(store);
        std::printf("\n%d tasks, busiest timed week from %s\n", n,
                    qPrintable(startWeek.date().toString(Qt::ISODate)));
        screens(startWeek);
    }
    StoreStacks::closeAll();
    return 0;
}
