// Undo of a delete of 3,000 calendar tasks (one event file each, in one
// calendar of a vdir folder) and a fifth as many more of that calendar
// whose events are in no file (a store made elsewhere): the files are put
// back while the window answers, and none is written for the others. The
// delete's own event is timed too. In a fresh process with the
// app's wiring (AppWiring) and its Undo (StoreUndo), each run deletes the
// tasks (their files with them), then Undo puts them back: the Undo's own
// event, then every event of the loop until the last file is written
// (their median and worst in each run) beside the goal (50 ms, a user's
// save), and the time from Undo until the files are whole. Redo takes them away again
// between runs (written in steps the same way). N = 5 runs; each figure's
// median and worst over them, the load beside them.
//   bench_putback [files]

#include "BenchSupport.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/app/StoreUndo.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace
{
constexpr double GoalMs = 50;
constexpr int Runs = 5;
const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC);

QByteArray stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray eventFile(int i)
{
    const QDateTime start = benchNow.addDays(1 + i % 50).addSecs((i / 50) % 20 * 1800);
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:call-" +
           QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Call " + QByteArray::number(i) +
           "\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(start.addSecs(1800)) +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

int calendarTasks(ObjectStore *store)
{
    int n = 0;
    for (EntityTask *t : store->all<EntityTask>())
        n += !t->isDeleted() && !t->calendarID().isEmpty();
    return n;
}

int eventFiles(const QString &folder)
{
    return int(QDir(folder).entryList({QStringLiteral("*.ics")}).size());
}

// The loop runs (its events timed) until the put-back is written.
void runUntilWritten()
{
    QTimer wake; // a paint's worth of work for the loop to weigh in
    wake.start(16);
    while (CalendarFileUndo::isWriting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}
} // namespace

int main(int argc, char **argv)
{
    const int count = bench::sizes(argc, argv, {3000}).front();
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    bench::TimedApplication app(argc, argv);
    Clock::setFixed(benchNow);
    const QString root = dir.path() + QStringLiteral("/calendars");
    const QString work = root + QStringLiteral("/work");
    QDir().mkpath(work);
    {
        QFile name(work + QStringLiteral("/displayname"));
        if (!name.open(QIODevice::WriteOnly) || name.write("Work\n") < 0)
            qFatal("the calendar could not be made");
    }
    for (int i = 0; i < count; ++i) {
        QFile f(work + QStringLiteral("/call-%1.ics").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(eventFile(i)) < 0)
            qFatal("an event file could not be written");
    }
    auto events = std::make_shared<VdirEventStore>(root);
    CalendarEvent::setEventStoreFactory([events] { return events; });
    AppWiring::install();
    Alert::setAnswerer([](const AlertRequest &request) {
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("no store");
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2);
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    if (!DBWorker::saveContext().ok() || calendarTasks(store) != count)
        qFatal("the calendar's tasks were not made (%d of %d)", calendarTasks(store), count);
    // Tasks of the calendar whose events are in no file.
    const int fileless = count / 5;
    for (int i = 0; i < fileless; ++i) {
        auto *t = store->create<EntityTask>();
        t->setTitle(QStringLiteral("Meeting %1").arg(i));
        t->setStartDate(benchNow.addDays(1 + i % 30));
        t->setDueDate(benchNow.addDays(1 + i % 30).addSecs(3600));
        t->setTypeCalendarID(QStringLiteral("Work"));
        t->setCalendarTitle(QStringLiteral("Work"));
        t->setCalendarID(QStringLiteral("elsewhere-%1").arg(i));
    }
    if (!DBWorker::saveContext().ok())
        qFatal("the tasks without files were not saved");
    if (StoreUndoLog *log = StoreUndoLog::of(store))
        log->removeAllActions();
    // The delete, as the task list's Delete takes a selection: one event.
    std::vector<EntityTask *> tasks;
    for (EntityTask *t : store->all<EntityTask>())
        if (!t->isDeleted() && !t->calendarID().isEmpty())
            tasks.push_back(t);
    double deleteMs = 0;
    QTimer::singleShot(0, [&] {
        QElapsedTimer held;
        held.start();
        for (EntityTask *t : tasks)
            CalendarEvent::removeEventCalendarFromTask(t, RepeatSpan::FutureEvents, true);
        if (!DBWorker::saveContext().ok())
            qFatal("the delete was not saved");
        deleteMs = double(held.nsecsElapsed()) / 1e6;
    });
    while (deleteMs == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (eventFiles(work) != 0)
        qFatal("the delete left files");
    std::printf("The delete of %zu tasks (%d with files): its own event %.0f ms\n", tasks.size(), count,
                deleteMs);

    std::printf("Undo of a delete of %d calendar tasks, their files put back apart from the window (goal: no "
                "event over %.0f ms):\n",
                count, GoalMs);
    std::vector<double> undoEvents, medians, worsts, totals;
    std::vector<double> allEvents;
    // Every event after the Undo's until the put-back is over.
    bool undone = false;
    bool collecting = false;
    app.delivered = [&](const QString &, qint64 ns) {
        if (std::exchange(undone, false)) {
            collecting = CalendarFileUndo::isWriting();
            return;
        }
        if (!collecting)
            return;
        allEvents.push_back(double(ns) / 1e6);
        collecting = CalendarFileUndo::isWriting();
    };
    for (int run = 0; run < Runs; ++run) {
        allEvents.clear();
        QElapsedTimer total;
        total.start();
        // The Undo as the menu gives it: one event of the loop.
        QTimer::singleShot(0, [&undoEvents, &undone] {
            QElapsedTimer undo;
            undo.start();
            if (!StoreUndo::undo())
                qFatal("nothing to undo");
            undoEvents.push_back(double(undo.nsecsElapsed()) / 1e6);
            undone = true;
        });
        while (undoEvents.size() == size_t(run))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        runUntilWritten();
        totals.push_back(double(total.nsecsElapsed()) / 1e6);
        medians.push_back(bench::median(allEvents));
        worsts.push_back(allEvents.empty() ? 0 : *std::max_element(allEvents.begin(), allEvents.end()));
        if (eventFiles(work) != count || calendarTasks(store) != count + fileless)
            qFatal("the put-back is not whole: %d files, %d tasks", eventFiles(work), calendarTasks(store));
        std::printf("  run %d: %zu events while it was written, Undo's event %.0f ms, %.0f ms in all\n",
                    run + 1, allEvents.size(), undoEvents.back(), totals.back());
        if (!StoreUndo::redo())
            qFatal("nothing to redo");
        runUntilWritten();
        if (eventFiles(work) != 0)
            qFatal("Redo left files");
    }
    bench::seenLine("median event of the loop while it is written", medians, GoalMs);
    bench::seenLine("worst event of the loop while it is written", worsts, GoalMs);
    bench::seenLine("the Undo's own event", undoEvents, GoalMs);
    std::printf("  %-48s median %8.0f ms        worst %8.0f ms  (until every file is written, load %.1f)\n",
                "total from Undo", bench::median(totals), *std::max_element(totals.begin(), totals.end()),
                bench::loadAverage());
    StoreStacks::closeAll();
    return 0;
}
