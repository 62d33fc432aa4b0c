// Calendar screens benchmark, offscreen at 1280 x 800 on seeded stores (10k
// and 100k tasks by default), on the week with the most timed tasks: the week
// grid with its all-day strip, and the week and day screens, built and first
// painted; a "TaskChange" while the week is shown; a page step; one step of
// moving a grid item and a strip bar, each with its repaint; and 500 items of
// a week grid and of a month painted through Qt's pixmap cache: with the
// cache empty, the first paint after a rebuild of the items, a repaint, and
// one step of moving an item with its repaint. Each case ends when the event
// loop has painted what the case asked to repaint: once, as on screen.
//   bench_calendar_screens [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "calendar/CalendarItemsView.h"
#include "calendar/CalendarManager.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/EventCalendarMonthView.h"
#include "calendar/EventCalendarView.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsForDaysGridWeek.h"
#include "calendar/WeekCalendarViewController.h"
#include "model/QMDate.h"
#include "platform/Alert.h"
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
#include <QPixmapCache>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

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
        if (t->type() == TaskType::ToDo || !t->dueDate().isValid())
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
// item with the repaint it causes (what the step marked dirty, painted as the
// event loop paints it). The drag is let go where it began, so nothing is saved.
double moveStep(CalendarItemsView *view, double dx, double dy)
{
    // A task that cannot change (Done, read-only) does not follow the pointer;
    // the item stays inside the view.
    EventCalendarView *item = nullptr;
    for (EventCalendarView *candidate : view->items())
        if (!candidate->hidden && candidate->canChange() &&
            view->rect().contains(candidate->frame().translated(dx + 1, dy + 1).toAlignedRect()) &&
            view->itemAt(candidate->frame().center()) == candidate) {
            item = candidate;
            break;
        }
    if (!item)
        return -1;
    const QPointF press = item->frame().center();
    send(view, QEvent::MouseButtonPress, press);
    int i = 0;
    int moved = 0;
    const double ms = bench::medianMs(21, [&] {
        ++i;
        const double k = (i % 2) ? 1 : 0;
        const QRectF before = item->frame();
        send(view, QEvent::MouseMove, press + QPointF(dx * k + 1, dy * k + 1));
        QApplication::processEvents();
        moved += item->frame() != before;
    });
    // Back where it began before letting go: nothing is saved.
    send(view, QEvent::MouseMove, press);
    send(view, QEvent::MouseButtonRelease, press);
    return moved > 0 ? ms : -1;
}

// 500 items on a canvas of the screen's size, as a week grid (boxes in seven
// columns) or a month (bars in seven columns of six weeks).
void itemPaint(ObjectStore *store, bool month)
{
    std::vector<EntityTask *> tasks;
    for (EntityTask *t : store->all<EntityTask>()) {
        tasks.push_back(t);
        if (tasks.size() == 500)
            break;
    }
    CalendarItemsView host;
    host.resize(kScreen);
    host.show();
    QApplication::processEvents(); // exposed: a repaint paints
    const auto build = [&] {
        host.removeAllItems();
        for (size_t i = 0; i < tasks.size(); ++i) {
            std::unique_ptr<EventCalendarView> item;
            if (month) {
                auto bar = std::make_unique<EventCalendarMonthView>();
                bar->setEvent(CalendarItemTask(tasks[i]));
                item = std::move(bar);
            } else {
                item = std::make_unique<EventCalendarDayView>(EventCalendarDayView::WeekGrid,
                                                              CalendarItemTask(tasks[i]));
            }
            item->setAllowResizeView(true);
            item->setEnableDrag(true);
            EventCalendarView *raw = host.addItem(std::move(item));
            const qreal column = kScreen.width() / 7.0;
            if (month) // six weeks of rows, twelve bars each
                raw->setFrame(QRectF((i % 7) * column + 1, (i / 7) % 72 * 11.0 + 2, column - 2, 10));
            else
                raw->setFrame(QRectF((i % 7) * column + 1, double((i / 7) * 11 % 760), column - 2, 40));
        }
    };
    const char *what = month ? "month" : "week";
    char name[64];
    build();
    std::snprintf(name, sizeof name, "500 %s items, first paint, cache empty", what);
    line(name,
         bench::medianMs(7,
                         [&] {
                             QPixmapCache::clear();
                             build();
                             host.repaint();
                         }),
         5);
    std::snprintf(name, sizeof name, "500 %s items rebuilt, first paint", what);
    line(name,
         bench::medianMs(7,
                         [&] {
                             build();
                             host.repaint();
                         }),
         5);
    std::snprintf(name, sizeof name, "500 %s items repainted", what);
    line(name, bench::medianMs(15, [&] { host.repaint(); }), 5);

    EventCalendarView *moved = nullptr;
    for (EventCalendarView *item : host.items())
        if (item->canChange())
            moved = item;
    if (!moved)
        return;
    host.bringToFront(moved);
    const QPointF press = moved->frame().center();
    send(&host, QEvent::MouseButtonPress, press);
    int step = 0;
    const double move = bench::medianMs(21, [&] {
        ++step;
        send(&host, QEvent::MouseMove, press + QPointF(0, (step % 2) ? 30 : 0));
        QApplication::processEvents(); // the repaint the step asked for
    });
    send(&host, QEvent::MouseMove, press);
    send(&host, QEvent::MouseButtonRelease, press);
    std::snprintf(name, sizeof name, "move step of one of 500 %s items", what);
    line(name, move, 5);
}

void screens(const QDateTime &startWeek)
{
    const QDateTime endWeek = QMDate::endOfWeek(startWeek);
    const QDateTime nextStart = startWeek.addDays(7);
    const QDateTime nextEnd = QMDate::endOfWeek(nextStart);

    line("week grid and all-day strip built and painted",
         bench::medianMs(7,
                         [&] {
                             EventGridWeek grid(startWeek);
                             grid.resize(kScreen.width() - 50,
                                         24 * int(WeekCalendarViewController::kRowHeight));
                             EventsForDaysGridWeek strip(startWeek, endWeek);
                             strip.resize(kScreen.width() - 50, 200);
                             grid.show();
                             strip.show();
                             QApplication::processEvents(); // exposed and painted once
                         }),
         15);
    line("week screen built and first painted",
         bench::medianMs(7,
                         [&] {
                             WeekCalendarViewController week(startWeek, endWeek);
                             week.resize(kScreen);
                             week.show();
                             QApplication::processEvents(); // exposed and painted once
                         }),
         20);
    line("day screen built and first painted",
         bench::medianMs(7,
                         [&] {
                             DayCalendarViewController day(startWeek.addDays(2));
                             day.resize(kScreen);
                             day.show();
                             QApplication::processEvents(); // exposed and painted once
                         }),
         10);

    WeekCalendarViewController week(startWeek, endWeek);
    week.resize(kScreen);
    week.show();
    QApplication::processEvents();
    week.grab();
    line("\"TaskChange\" while the week is shown",
         bench::medianMs(7,
                         [&] {
                             NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
                             QApplication::processEvents(); // the repaint the change asks for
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
    line("page step (next or previous week)",
         bench::medianMs(8,
                         [&] {
                             if (forward)
                                 week.setNextWeek(nextStart, nextEnd);
                             else
                                 week.setPreviewWeek(startWeek, endWeek);
                             forward = !forward;
                             QApplication::processEvents(); // the new page painted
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
    // No one is there to answer an alert (a drag whose release asks about a
    // project's dates): take what Escape takes, so nothing is saved and the
    // run goes on.
    Alert::setAnswerer([](const AlertRequest &request) { return Alert::escapeAnswer(request); });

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
        itemPaint(store, false);
        itemPaint(store, true);
    }
    StoreStacks::closeAll();
    return 0;
}
