// Undo of a delete of 3,000 calendar tasks (one event file each, in one
// calendar of a vdir folder) and a fifth as many more of that calendar
// whose events are in no file (a store made elsewhere), as its user meets
// it: the app launched with its main window (its task list shown), the
// delete made (set-up: one event of the loop, reported), then Ctrl+Z given
// to the window as the window system gives a key (Edit > Undo's shortcut).
// Timed from the key to the end of the window's next frame after the Undo
// (what the key posted run before it): the goal is 50 ms, as for any key.
// Beside it, the Undo's own event (wall clock and its thread's CPU) and the
// worst and median event of the loop from then until the last file is
// written (the files are put back while the window answers), and the time
// until they all are. Redo (Ctrl+Shift+Z, the menu's) takes them away again between
// runs, timed the same way; once more in each run with Ctrl+Z right after
// its frame, while its files are still being removed (a delete taken back
// at once), timed to that Undo's frame. N = 5 runs in one launch of the app (a fresh
// process on the seeded store and calendar); median and worst of each
// figure, the load beside them.
//   bench_putback [files]
//
// QM_BENCH_TRACE set: each event over 16 ms goes to stderr (TimedApplication).

#include "AppOverFolders.h"
#include "BenchSupport.h"
#include "CallsCalendar.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/InboundSyncRun.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/HeapPolicy.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/StoreUndo.h"
#include "shell/main_window/MainWindowController.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <utility>

// The window system's road for a key (QtGui's own, as QTest takes it): the
// shortcut map tries it first, the menu's shortcut included.
bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString &text = QString(), bool autorep = false, ushort count = 1);

namespace
{
using bench::quiet;
using bench::useCalendars;
using bench::useFolders;

using calls::benchNow;
using calls::calendarTasks;
using calls::eventFile;
using calls::eventFiles;
constexpr double GoalMs = 50;
constexpr int Runs = 5;

QString workFolder(const QString &root)
{
    return root + QStringLiteral("/calendars/work");
}

// One key given to the window as the window system gives it, posted: its
// shortcut (the menu's) is looked up first, as for the user's key, else it
// goes to the widget with the focus.
void pressKey(QWidget *window, const QKeySequence &keys)
{
    const QKeyCombination combo = keys[0];
    QTimer::singleShot(0, window, [window, combo] {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        if (qt_sendShortcutOverrideEvent(to, ulong(QDateTime::currentMSecsSinceEpoch()), int(combo.key()),
                                         combo.keyboardModifiers()))
            return;
        QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
        QApplication::sendEvent(to, &release);
    });
}

// What one Undo or Redo cost its user.
struct Figures {
    double toFrameMs = -1; // from the key to the end of the next frame
    double holdMs = 0;     // the longest event from the key to that frame
    double holdCpuMs = 0;
    double worstAfterMs = 0; // the longest event after it until the last file
    double medianAfterMs = 0;
    size_t eventsAfter = 0;
    double totalMs = 0; // from the key until the last file is written
};

// Follows one key's Undo or Redo through the loop: the step replayed
// (StoreUndoLog's follower), the window's next frame after it (its update
// request delivered), then every event until the put-back is written.
class KeyTiming : public QObject
{
public:
    KeyTiming(bench::TimedApplication &app, QWidget *window) : m_app(app), m_window(window)
    {
        window->installEventFilter(this);
        StoreUndoLog::addFollower("bench_putback", this,
                                  [this](const StoreUndoLog::Replay &) { m_replayed = true; });
        app.delivered = [this](const QString &, qint64 ns) { delivered(ns); };
    }
    ~KeyTiming() override { m_app.delivered = nullptr; }

    // toTheEnd false: back once the key's frame came, the files still
    // being written.
    Figures time(const QKeySequence &keys, bool toTheEnd = true)
    {
        m_figures = {};
        m_after.clear();
        m_replayed = m_framing = m_framed = false;
        m_keyNs = bench::TimedApplication::monotonicNs();
        m_cpuAtKey = bench::TimedApplication::threadCpuNs();
        m_lastEndCpu = m_cpuAtKey;
        pressKey(m_window, keys);
        QTimer wake; // the loop waits for events: one at least every 16 ms, as a frame's
        wake.start(16);
        QElapsedTimer limit;
        limit.start();
        while (!m_framed && limit.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!m_replayed)
            qFatal("the key replayed no step (%s)", qPrintable(keys.toString()));
        if (!m_framed)
            qFatal("no frame came after the key");
        while (toTheEnd && CalendarFileUndo::isWriting() && limit.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        m_figures.totalMs = double(bench::TimedApplication::monotonicNs() - m_keyNs) / 1e6;
        m_figures.eventsAfter = m_after.size();
        m_figures.medianAfterMs = bench::median(m_after);
        m_figures.worstAfterMs = m_after.empty() ? 0 : *std::max_element(m_after.begin(), m_after.end());
        return m_figures;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest && m_replayed && !m_framed)
            m_framing = true;
        return false;
    }

private:
    void delivered(qint64 ns)
    {
        const qint64 cpu = bench::TimedApplication::threadCpuNs();
        if (!m_framed) {
            m_figures.holdMs = std::max(m_figures.holdMs, double(ns) / 1e6);
            m_figures.holdCpuMs = std::max(m_figures.holdCpuMs, double(cpu - m_lastEndCpu) / 1e6);
            if (m_framing) {
                m_framed = true;
                m_figures.toFrameMs = double(bench::TimedApplication::monotonicNs() - m_keyNs) / 1e6;
            }
        } else if (CalendarFileUndo::isWriting()) {
            m_after.push_back(double(ns) / 1e6);
        }
        m_lastEndCpu = cpu;
    }

    bench::TimedApplication &m_app;
    QWidget *m_window;
    Figures m_figures;
    std::vector<double> m_after;
    qint64 m_keyNs = 0;
    qint64 m_cpuAtKey = 0;
    qint64 m_lastEndCpu = 0;
    bool m_replayed = false;
    bool m_framing = false;
    bool m_framed = false;
};

void printRow(const char *what, const std::vector<Figures> &runs, double Figures::*field, bool goal)
{
    std::vector<double> v;
    for (const Figures &f : runs)
        v.push_back(f.*field);
    if (goal) {
        bench::seenLine(what, v, GoalMs);
        return;
    }
    std::printf("  %-48s median %8.2f ms        worst %8.2f ms\n", what, bench::median(v),
                v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
}

// The launch, the delete, then the runs: prints the figures.
int run(const QString &root, int files)
{
    HeapPolicy::applyForApp(); // as the app's main() does
    int argc = 1;
    char name[] = "bench_putback";
    char *argv[] = {name, nullptr};
    bench::TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    useFolders(root);
    Clock::setFixed(benchNow);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2);
    useCalendars(root);
    AppWiring::installAppearance();
    AppWiring::install();
    SearchRowsRepair::setReadDelay(1500);
    Alert::setAnswerer([](const AlertRequest &request) {
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
    auto *delegate = new AppDelegate; // lives to the end of the run
    if (!delegate->launch() || !delegate->mainWindow())
        qFatal("the app did not launch");
    MainWindowController *main = delegate->mainWindow();
    main->activateWindow();
    quiet(
        app, [] { return CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning(); }, 2500);
    ObjectStore *store = DBWorker::store();
    if (!store || calendarTasks(store) != files)
        qFatal("the calendar's tasks are not in the store (%d)", store ? calendarTasks(store) : -1);
    // Tasks of the calendar whose events are in no file (a store made
    // elsewhere), made after the launch's calendar pass (which would take
    // them out).
    const int fileless = files / 5;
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
    quiet(app);
    if (StoreUndoLog *log = StoreUndoLog::of(store))
        log->removeAllActions();

    // Set-up: the delete, on the task list's road (its Delete key's,
    // answered "Delete"): one event, its large lists from the heaps, as the
    // user's Undo finds them after the user's delete.
    std::vector<Record *> tasks;
    for (EntityTask *t : store->all<EntityTask>())
        if (!t->isDeleted() && !t->calendarID().isEmpty())
            tasks.push_back(t);
    Alert::setAnswerer([](const AlertRequest &request) {
        if (!request.buttons.isEmpty() && request.buttons.first().startsWith(QLatin1String("Delete")))
            return int(Alert::FirstButton);
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
    double deleteMs = -1;
    QTimer::singleShot(0, [&] {
        QElapsedTimer held;
        held.start();
        TaskManager::deleteTasks(tasks, [&] { deleteMs = double(held.nsecsElapsed()) / 1e6; });
        if (deleteMs < 0)
            qFatal("the delete was not made");
    });
    while (deleteMs < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Alert::setAnswerer([](const AlertRequest &request) {
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
    quiet(app);
    const QString work = workFolder(root);
    if (eventFiles(work) != 0)
        qFatal("the delete left files");
    std::printf("The delete of %zu tasks (%d with files), set-up: its own event %.0f ms\n", tasks.size(),
                files, deleteMs);
    std::fflush(stdout);

    std::vector<Figures> undos, redos, soon;
    {
        KeyTiming timing(app, main);
        for (int r = 0; r < Runs; ++r) {
            undos.push_back(timing.time(QKeySequence(QKeySequence::Undo)));
            if (eventFiles(work) != files || calendarTasks(store) != files + fileless)
                qFatal("the put-back is not whole: %d files, %d tasks", eventFiles(work),
                       calendarTasks(store));
            const Figures &u = undos.back();
            std::printf("  run %d: Undo to its frame %.1f ms (its event %.1f ms, CPU %.1f ms), %zu events "
                        "while written (worst %.1f ms), %.0f ms until the last file\n",
                        r + 1, u.toFrameMs, u.holdMs, u.holdCpuMs, u.eventsAfter, u.worstAfterMs, u.totalMs);
            std::fflush(stdout);
            quiet(app);
            // Redo, and Undo again at once, as a user takes back a delete
            // right after it: its files are still being removed.
            timing.time(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false);
            const bool removing = CalendarFileUndo::isWriting();
            soon.push_back(timing.time(QKeySequence(QKeySequence::Undo)));
            if (eventFiles(work) != files || calendarTasks(store) != files + fileless)
                qFatal("the put-back right after Redo is not whole: %d files, %d tasks", eventFiles(work),
                       calendarTasks(store));
            std::printf(
                "  run %d: Undo right after Redo%s to its frame %.1f ms (its event %.1f ms, CPU %.1f ms)\n",
                r + 1, removing ? "" : " (its files were all removed already)", soon.back().toFrameMs,
                soon.back().holdMs, soon.back().holdCpuMs);
            quiet(app);
            redos.push_back(timing.time(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
            if (eventFiles(work) != 0)
                qFatal("Redo left %d files", eventFiles(work));
            quiet(app);
        }
    }
    std::printf("Undo of a delete of %zu calendar tasks (%d files), from Ctrl+Z (goal: the next frame within "
                "%.0f ms, no event over it):\n",
                tasks.size(), files, GoalMs);
    printRow("Undo: from the key to its next frame", undos, &Figures::toFrameMs, true);
    printRow("Undo: its own event", undos, &Figures::holdMs, true);
    printRow("Undo: its own event, the thread's CPU", undos, &Figures::holdCpuMs, false);
    printRow("Undo: worst event while the files are written", undos, &Figures::worstAfterMs, true);
    printRow("Undo: median event while the files are written", undos, &Figures::medianAfterMs, true);
    printRow("Undo: until the last file is written", undos, &Figures::totalMs, false);
    printRow("Undo while Redo's removals run: to its frame", soon, &Figures::toFrameMs, true);
    printRow("Undo while Redo's removals run: its event", soon, &Figures::holdMs, true);
    printRow("Undo while Redo's removals run: its event, the thread's CPU", soon, &Figures::holdCpuMs, false);
    printRow("Redo: from the key to its next frame", redos, &Figures::toFrameMs, true);
    printRow("Redo: its own event", redos, &Figures::holdMs, true);
    printRow("Redo: worst event while the files are removed", redos, &Figures::worstAfterMs, true);
    printRow("Redo: until the last file is removed", redos, &Figures::totalMs, false);
    std::fflush(stdout);
    std::_Exit(0); // as the launch probe ends: no quit road
}
} // namespace

int main(int argc, char **argv)
{
    Clock::pinSystemTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 3 && qstrcmp(argv[1], "--run") == 0)
        return run(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    const int files = bench::sizes(argc, argv, {3000}).front();
    QTemporaryDir dir;
    const QString root = dir.path();
    useFolders(root);
    UserDefaults::standard().clear();
    QDir().mkpath(FileManager::appFolderURL());
    Clock::setFixed(benchNow);
    const QString work = workFolder(root);
    QDir().mkpath(work);
    {
        QFile name(work + QStringLiteral("/displayname"));
        if (!name.open(QIODevice::WriteOnly) || name.write("Work\n") < 0)
            qFatal("the calendar could not be made");
    }
    for (int i = 0; i < files; ++i) {
        QFile f(work + QStringLiteral("/call-%1.ics").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(eventFile(i)) < 0)
            qFatal("an event file could not be written");
    }
    // The calendar chosen and its tasks made, as an earlier session left
    // them.
    useCalendars(root);
    AppWiring::install();
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("no store");
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2);
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    if (!DBWorker::saveContext().ok() || calendarTasks(store) != files)
        qFatal("the calendar's tasks were not made (%d of %d)", calendarTasks(store), files);
    StoreStacks::closeAll();
    UserDefaults::standard().synchronize();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), root, QString::number(files)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the run failed\n");
        return 1;
    }
    return 0;
}
