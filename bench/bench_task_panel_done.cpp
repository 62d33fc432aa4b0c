// A task panel's Done as its user meets it, at 100,000 tasks (10,000
// contacts, 2,000 companies, 5,000 projects) and a chosen calendar of 5,000
// events: the app launched with its main window (the Not Done list shown), a
// task's panel opened over it, Edit clicked, a letter typed into the title,
// then Done clicked. Two figures for each (goal 50 ms): the time from the
// click on Done to the end of the window's first frame after the panel is
// back in view mode (what the user waits for), and the longest event of the
// loop from the click until the loop has had no work for half a second (the
// hold the user feels afterwards). Two tasks: a plain task's Done, and Done
// on an occurrence of a weekly series from the calendar answered with "Save
// All Future Tasks" (its tasks rebuilt in steps after the save, timed until
// the series is whole and the loop quiet). Each run is a fresh process on a
// copy of the store and calendars; the rows give the median and the worst
// of the runs beside the goal, with the machine's load.
//
//   bench_task_panel_done [tasks]    (default 100000; QM_BENCH_RUNS runs, default 5)
//
// QM_BENCH_TRACE set: each event over 16 ms goes to stderr (TimedApplication).

#include "AppOverFolders.h"
#include "BenchSupport.h"
#include "FirstFrameInViewMode.h"
#include "SeedCalendar.h"
#include "SeedStore.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/RecordPanel.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreStacks.h"
#include "uikit/rows/LongTextEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <random>

namespace
{
using bench::quiet;
using bench::useCalendars;
using bench::useFolders;

const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0));
constexpr double GoalMs = 50;
constexpr int Events = 5000;

// A click as the window system gives it: press and release, posted.
void click(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton,
                               type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                               Qt::NoModifier));
}

// One run: the app launched, then Done in the panel of each task given;
// prints "done <row> <longest ms> <longest CPU ms> <to the frame ms>" per
// task.
int run(const QString &root)
{
    int argc = 1;
    char name[] = "bench_task_panel_done";
    char *argv[] = {name, nullptr};
    bench::TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    useFolders(root);
    Clock::setFixed(benchNow);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1);
    useCalendars(root);
    AppWiring::installAppearance();
    AppWiring::install();
    SearchRowsRepair::setReadDelay(1500);
    Alert::setAnswerer([](const AlertRequest &request) {
        if (request.buttons.contains(QStringLiteral("Save All Future Tasks")))
            return int(Alert::SecondButton);
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
    auto *delegate = new AppDelegate; // lives to the end of the run
    if (!delegate->launch() || !delegate->mainWindow())
        qFatal("the app did not launch");
    MainWindowController *main = delegate->mainWindow();
    // The launch's calendar pass, the search rows' check and the first
    // screens are over.
    quiet(
        app, [] { return CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning(); }, 2500);

    // A plain task (no repeat, no calendar) with a delegate; an occurrence
    // of a weekly series from the calendar.
    EntityTask *plain = nullptr, *weekly = nullptr;
    for (EntityTask *t : DBWorker::store()->all<EntityTask>()) {
        if (t->isDeleted() || t->status() == TaskStatus::Done)
            continue;
        if (!plain && t->repeat().isEmpty() && t->calendarID().isEmpty() && t->delegateToUser() &&
            !t->title().isEmpty())
            plain = t;
        if (!weekly && t->calendarID().startsWith(QLatin1String("bench-")) &&
            t->repeat().contains(QLatin1String("WEEKLY"))) {
            const std::vector<EntityTask *> series = DBWorker::getAllTasksWithCalendarID(t->calendarID());
            if (series.size() > 1)
                weekly = series[1];
        }
    }
    if (!plain || !weekly)
        qFatal("no task to edit");

    const struct {
        const char *row;
        EntityTask *task;
    } steps[] = {{"plain", plain}, {"series", weekly}};
    for (const auto &step : steps) {
        auto *panel = dynamic_cast<RecordPanel *>(main->showPanel(step.task, main->listOnShow()));
        if (!panel)
            qFatal("no panel for the task");
        quiet(app);
        click(panel->buttonEdit());
        quiet(app);
        if (!panel->editing())
            qFatal("the panel did not enter edit mode");
        QWidget *title = QApplication::focusWidget();
        if (!qobject_cast<LongTextEdit *>(title))
            title = panel->findChild<LongTextEdit *>();
        QCoreApplication::postEvent(
            title, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        QCoreApplication::postEvent(
            title, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        quiet(app);
        app.longestNs = 0;
        app.longestCpuNs = 0;
        FirstFrameInViewMode frame(app, main);
        frame.clicked(panel);
        click(panel->buttonEdit()); // Done
        quiet(app, [] { return SeriesSaveSteps::isUnderWay() || InboundSyncRun::isRunning(); });
        if (panel->editing())
            qFatal("Done was refused");
        if (frame.toFrameNs < 0)
            qFatal("no frame came after Done");
        app.delivered = nullptr;
        std::printf("done %s %.2f %.2f %.2f\n", step.row, double(app.longestNs) / 1e6,
                    double(app.longestCpuNs) / 1e6, double(frame.toFrameNs) / 1e6);
        std::fflush(stdout);
        panel->clickButtonBack();
        quiet(app);
    }
    std::_Exit(0); // as the launch probe ends: no quit road
}
} // namespace

int main(int argc, char **argv)
{
    Clock::pinSystemTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && qstrcmp(argv[1], "--run") == 0)
        return run(QString::fromLocal8Bit(argv[2]));

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    const int tasks = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString seeded = dir.path() + QStringLiteral("/seeded");
    useFolders(seeded);
    UserDefaults::standard().clear();
    QDir().mkpath(FileManager::appFolderURL());
    seed::generate(StoreStacks::userStorePath(), tasks);
    Clock::setFixed(benchNow);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1);
    std::mt19937 random(7);
    QDir().mkpath(seeded + QStringLiteral("/calendars/cal-0"));
    for (int i = 0; i < Events; ++i) {
        QFile f(seeded + QStringLiteral("/calendars/cal-0/bench-%1.ics").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(seed::eventText(i, QStringLiteral("Event %1").arg(i), benchNow, random));
    }
    // The calendar chosen and its tasks made, as an earlier session left them.
    useCalendars(seeded);
    AppWiring::install();
    if (!StoreStacks::managedObjectContext())
        qFatal("cannot open the seeded store");
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::handleChangedCalendars();
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    if (DBWorker::saveContext().failed())
        qFatal("the calendar's tasks were not saved");
    const size_t contacts = DBWorker::store()->all<EntityContacts>().size();
    const size_t allTasks = DBWorker::store()->all<EntityTask>().size();
    StoreStacks::closeAll();
    UserDefaults::standard().synchronize();
    std::printf("%zu tasks, %zu contacts\n", allTasks, contacts);

    const int runs = std::max(
        1, qEnvironmentVariableIsSet("QM_BENCH_RUNS") ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 5);
    std::map<QString, std::vector<double>> holds, cpu, toFrame;
    for (int r = 0; r < runs; ++r) {
        const QString copy = dir.path() + QStringLiteral("/run");
        QDir(copy).removeRecursively();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), seeded, copy}) != 0)
            return 1;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), copy});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            std::fprintf(stderr, "run %d failed\n", r);
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == "done") {
                holds[QString::fromUtf8(f[1])].push_back(f[2].toDouble());
                cpu[QString::fromUtf8(f[1])].push_back(f[3].toDouble());
                toFrame[QString::fromUtf8(f[1])].push_back(f[4].toDouble());
            }
        }
    }
    const auto cpuNote = [&](const QString &row) {
        return QStringLiteral("(CPU: median %1 ms, worst %2 ms)")
            .arg(bench::median(cpu[row]), 0, 'f', 2)
            .arg(cpu[row].empty() ? 0 : *std::max_element(cpu[row].begin(), cpu[row].end()), 0, 'f', 2)
            .toUtf8();
    };
    bench::seenLine("task panel: Done to its frame in view mode", toFrame[QStringLiteral("plain")], GoalMs);
    bench::seenLine("task panel: Done, \"Save All Future Tasks\", to its frame",
                    toFrame[QStringLiteral("series")], GoalMs);
    bench::seenLine("task panel: the hold after Done", holds[QStringLiteral("plain")], GoalMs,
                    cpuNote(QStringLiteral("plain")).constData());
    bench::seenLine("task panel: Done, \"Save All Future Tasks\"", holds[QStringLiteral("series")], GoalMs,
                    cpuNote(QStringLiteral("series")).constData());
    return 0;
}
