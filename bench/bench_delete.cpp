// The Delete of many calendar tasks as its user meets it: a calendar of
// 3,000 event files (one event each, in one calendar of a vdir folder) and a
// fifth as many more tasks of that calendar whose events are in no file (a
// store made elsewhere), shown in the main window's "Not Done" list; every
// row selected, then the Delete key, answered as the user answers it. Timed
// from the key until the end of the window's first frame after the next key
// (Down, pressed right after Delete) was answered, and the longest event of
// the loop from the key until the last file is removed (written apart from
// the window). Undo puts everything back between runs (not timed here:
// bench_putback). N = 5 runs; each figure's median and worst beside the
// goal (50 ms), the load beside them.
//   bench_delete [files]

#include "BenchSupport.h"
#include "CallsCalendar.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/InboundSyncRun.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/HeapPolicy.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/StoreUndo.h"
#include "shell/main_window/MainWindowController.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreStacks.h"
#include "tasks/lists/TabTaskViewController.h"
#include "uikit/views/TableViewExtended.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace
{
using calls::benchNow;
using calls::calendarTasks;
using calls::eventFile;
using calls::eventFiles;
constexpr double GoalMs = 50;
constexpr int Runs = 5;

// Runs the loop while `busy` holds (30 s at most), then until it has had no
// work for a quarter of a second, and for a quarter of a second at least:
// what the steps before posted (a list's show, the settings written after
// it) is over before a key is pressed, as for a user, and is never timed
// as the key's answer (the loop was not run at all when the last work was
// long over).
void runWhile(bench::TimedApplication &app, const std::function<bool()> &busy)
{
    QTimer wake; // a paint's worth of work for the loop to weigh in
    wake.start(16);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 250 ||
           (t.elapsed() < 30000 &&
            (busy() || bench::TimedApplication::monotonicNs() - app.lastWorkEndNs < 250'000'000)))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void postKey(QWidget *to, int key)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// The end of the window's first frame once the Down key after Delete was
// answered, from the Delete key.
class FrameAfterKey : public QObject
{
public:
    FrameAfterKey(bench::TimedApplication &app, QWidget *window, QWidget *table) : m_window(window)
    {
        window->installEventFilter(this);
        table->installEventFilter(this);
        app.delivered = [this](const QString &, qint64) {
            if (m_framing) {
                m_framing = false;
                m_armed = false;
                toFrameNs = bench::TimedApplication::monotonicNs() - m_keyNs;
            }
        };
    }
    void pressed()
    {
        m_keyNs = bench::TimedApplication::monotonicNs();
        m_answered = false;
        m_armed = true;
        toFrameNs = -1;
    }
    qint64 toFrameNs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_armed)
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down)
            m_answered = true;
        if (watched == m_window && event->type() == QEvent::UpdateRequest && m_answered)
            m_framing = true;
        return false;
    }

private:
    QWidget *m_window;
    qint64 m_keyNs = 0;
    bool m_armed = false;
    bool m_answered = false;
    bool m_framing = false;
};
} // namespace

int main(int argc, char **argv)
{
    const int count = bench::sizes(argc, argv, {3000}).front();
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    HeapPolicy::applyForApp(); // as the app's main() does
    bench::TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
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
    AppWiring::installAppearance();
    AppWiring::install();
    SearchRowsRepair::setReadDelay(1500);
    // The user's answers: "Delete" to the question of the selected items,
    // "Delete This Tasks Only" where some repeat.
    Alert::setAnswerer([](const AlertRequest &request) {
        if (!request.buttons.isEmpty() && request.buttons.first().startsWith(QLatin1String("Delete")))
            return int(Alert::FirstButton);
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("no store");
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2);
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    if (!DBWorker::saveContext().ok() || calendarTasks(store) != count)
        qFatal("the calendar's tasks were not made (%d of %d)", calendarTasks(store), count);
    auto *delegate = new AppDelegate; // lives to the end
    if (!delegate->launch() || !delegate->mainWindow())
        qFatal("the app did not launch");
    MainWindowController *main = delegate->mainWindow();
    main->show();
    runWhile(app, [] { return CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning(); });
    if (!main->selectSidebarItem({QStringLiteral("Not Done"), nullptr}))
        qFatal("the list was not shown");
    runWhile(app, [] { return false; });
    // Tasks of the calendar whose events are in no file, made once the
    // launch's sync is over (it takes them for tasks of removed events).
    // (Of the calendar as its file tasks name it: the list shows the tasks
    // of the chosen calendars.)
    QString calendarId;
    for (EntityTask *t : store->all<EntityTask>())
        if (!t->isDeleted() && !t->calendarID().isEmpty())
            calendarId = t->typeCalendarID();
    const int fileless = count / 5;
    for (int i = 0; i < fileless; ++i) {
        auto *t = store->create<EntityTask>();
        t->setTitle(QStringLiteral("Meeting %1").arg(i));
        t->setStartDate(benchNow.addDays(1 + i % 30));
        t->setDueDate(benchNow.addDays(1 + i % 30).addSecs(3600));
        t->setTypeCalendarID(calendarId);
        t->setCalendarTitle(QStringLiteral("Work"));
        t->setCalendarID(QStringLiteral("elsewhere-%1").arg(i));
    }
    if (!DBWorker::saveContext().ok())
        qFatal("the tasks without files were not saved");
    main->selectSidebarItem({QStringLiteral("Today"), nullptr});
    runWhile(app, [] { return false; });
    main->selectSidebarItem({QStringLiteral("Not Done"), nullptr});
    runWhile(app, [] { return false; });

    if (StoreUndoLog *log = StoreUndoLog::of(store))
        log->removeAllActions();

    std::printf("Delete of %d calendar tasks (%d with files) from the \"Not Done\" list, the files removed "
                "apart from the window (goal: %.0f ms):\n",
                calendarTasks(store), count, GoalMs);
    std::vector<double> toFrame, longest, totals;
    for (int run = 0; run < Runs; ++run) {
        auto *list = dynamic_cast<TabTaskViewController *>(main->listOnShow());
        TableViewExtended *table = list ? list->tableViewTasks() : nullptr;
        if (!table)
            qFatal("no task list");
        table->setFocus();
        table->selectAll();
        const int rows = int(table->selectionModel()->selectedRows().size());
        const int files = eventFiles(work);
        runWhile(app, [] { return false; });
        FrameAfterKey frame(app, main, table);
        app.longestNs = 0;
        QElapsedTimer total;
        total.start();
        frame.pressed();
        postKey(table, Qt::Key_Delete);
        postKey(table, Qt::Key_Down);
        runWhile(app, [&] { return CalendarFileUndo::isWriting() || frame.toFrameNs < 0; });
        const double totalMs = double(total.nsecsElapsed()) / 1e6;
        app.delivered = nullptr;
        if (frame.toFrameNs < 0)
            qFatal("no frame came after the key");
        if (eventFiles(work) != 0 || calendarTasks(store) != 0)
            qFatal("the delete is not whole: %d files, %d tasks", eventFiles(work), calendarTasks(store));
        toFrame.push_back(double(frame.toFrameNs) / 1e6);
        longest.push_back(double(app.longestNs) / 1e6);
        totals.push_back(totalMs);
        std::printf("  run %d: %d rows, %d files; to the frame %.0f ms, longest event %.0f ms, %.0f ms until "
                    "the last file was removed\n",
                    run + 1, rows, files, toFrame.back(), longest.back(), totals.back());
        std::fflush(stdout);
        // Everything back for the next run.
        if (!StoreUndo::undo())
            qFatal("nothing to undo");
        runWhile(app, [] { return CalendarFileUndo::isWriting(); });
        if (eventFiles(work) < count || calendarTasks(store) != count + fileless)
            qFatal("Undo is not whole: %d files, %d tasks", eventFiles(work), calendarTasks(store));
    }
    bench::seenLine("from Delete to the frame after the next key", toFrame, GoalMs);
    bench::seenLine("longest event until the last file is removed", longest, GoalMs);
    std::printf("  %-48s median %8.0f ms        worst %8.0f ms  (load %.1f)\n",
                "until the last file is removed", bench::median(totals),
                *std::max_element(totals.begin(), totals.end()), bench::loadAverage());
    std::fflush(stdout);
    std::_Exit(0); // as the launch probe ends: no quit road
}
