// A one-word rename of a calendar task whose event is kept in one file of
// 50,000 events (4 MB: some programs export a whole calendar so), as its
// user meets it, at 100,000 tasks (10,000 contacts, 2,000 companies, 5,000
// projects): the app launched with its main window, the task's panel opened
// over the list, Edit clicked, a word typed at the end of the title, then
// Done clicked. Figures (goal 50 ms each): the time from the click on Done
// to the end of the window's first frame after the panel is back in view
// mode, and the longest event of the loop from the click until the file
// is written and the loop has had no work for half a second (goal: none
// over a frame, 16 ms). Beside them the process's memory before the click
// and its peak from the click on, against the file's size. Each run is a
// fresh process on a copy of the store and calendars; the rows give the
// median and the worst of the runs beside the goal, with the machine's load.
//
//   bench_calendar_file_rename [tasks] [events]   (default 100000 50000;
//   QM_BENCH_RUNS runs, default 5)
//
// QM_BENCH_TRACE set: each event over 16 ms goes to stderr (TimedApplication).

#include "AppOverFolders.h"
#include "BenchSupport.h"
#include "FirstFrameInViewMode.h"
#include "SeedStore.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/HeapPolicy.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/RecordPanel.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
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

namespace
{
using bench::quiet;
using bench::useCalendars;
using bench::useFolders;

const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0));
constexpr double GoalMs = 50;
constexpr double FrameMs = 16;
const QString Word = QStringLiteral(" moved");

QByteArray stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// One file of many events as an export writes it: over ten years around
// now, every tenth in the sync window.
QByteArray exportText(int count)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Export//EN\r\n";
    text.reserve(qsizetype(count) * 80);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = benchNow.addDays(i % 10 == 0 ? (i / 10) % 60 - 20 : i % 3650 - 1825);
        text += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\nDTSTART:" + stamp(start) +
                "\r\nSUMMARY:E" + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    return text;
}

QString exportPath(const QString &root)
{
    return root + QStringLiteral("/calendars/cal-0/export.ics");
}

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

void type(QWidget *to, const QString &text)
{
    for (const QChar c : text)
        for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(to,
                                        new QKeyEvent(kind, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A,
                                                      Qt::NoModifier, QString(c)));
}

// One run: the app launched, then the rename; prints "rename <to the
// frame ms> <longest ms> <longest CPU ms> <events over a frame> <memory
// before MB> <peak MB>".
int run(const QString &root)
{
    int argc = 1;
    char name[] = "bench_calendar_file_rename";
    char *argv[] = {name, nullptr};
    HeapPolicy::applyForApp(); // as the app's main() does
    bench::TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    useFolders(root);
    Clock::setFixed(benchNow);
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
    quiet(
        app, [] { return CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning(); }, 2500);

    // A single event of the file, in the window (the same in every run).
    EntityTask *task = nullptr;
    for (EntityTask *t : DBWorker::store()->all<EntityTask>())
        if (!t->isDeleted() && t->calendarID().startsWith(QLatin1Char('e')) && t->repeat().isEmpty() &&
            (!task || t->calendarID() == QStringLiteral("e24000")))
            task = t;
    if (!task)
        qFatal("no task of the file to rename");
    const QString renamed = task->title() + Word;

    auto *panel = dynamic_cast<RecordPanel *>(main->showPanel(task, main->listOnShow()));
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
    QCoreApplication::postEvent(title, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
    QCoreApplication::postEvent(title, new QKeyEvent(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier));
    type(title, Word);
    quiet(app);

    const double before = bench::residentMb();
    const bool peakReset = bench::resetPeak();
    app.longestNs = 0;
    app.longestCpuNs = 0;
    app.overFrame = 0;
    FirstFrameInViewMode frame(app, main);
    frame.clicked(panel);
    click(panel->buttonEdit()); // Done
    const auto written = [&] {
        QFile f(exportPath(root));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("SUMMARY:" + renamed.toUtf8() + "\r\n");
    };
    quiet(app, [&] { return SeriesSaveSteps::isUnderWay() || InboundSyncRun::isRunning() || !written(); });
    if (panel->editing())
        qFatal("Done was refused");
    if (frame.toFrameNs < 0)
        qFatal("no frame came after Done");
    if (!written())
        qFatal("the file was not written");
    app.delivered = nullptr;
    std::printf("rename %.2f %.2f %.2f %d %.1f %.1f\n", double(frame.toFrameNs) / 1e6,
                double(app.longestNs) / 1e6, double(app.longestCpuNs) / 1e6, app.overFrame, before,
                peakReset ? bench::peakMb() : 0.0);
    std::fflush(stdout);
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
    const int events = argc > 2 ? std::atoi(argv[2]) : 50000;
    QTemporaryDir dir;
    const QString seeded = dir.path() + QStringLiteral("/seeded");
    useFolders(seeded);
    UserDefaults::standard().clear();
    QDir().mkpath(FileManager::appFolderURL());
    seed::generate(StoreStacks::userStorePath(), tasks);
    Clock::setFixed(benchNow);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1);
    QDir().mkpath(seeded + QStringLiteral("/calendars/cal-0"));
    const QByteArray text = exportText(events);
    {
        QFile f(exportPath(seeded));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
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
    const size_t allTasks = DBWorker::store()->all<EntityTask>().size();
    StoreStacks::closeAll();
    UserDefaults::standard().synchronize();
    std::printf("%zu tasks; one calendar file of %d events (%.2f MB)\n", allTasks, events,
                double(text.size()) / 1e6);

    const int runs = std::max(
        1, qEnvironmentVariableIsSet("QM_BENCH_RUNS") ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 5);
    std::vector<double> toFrame, longest, cpu, over, before, peak;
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
            if (f.size() != 7 || f[0] != "rename")
                continue;
            toFrame.push_back(f[1].toDouble());
            longest.push_back(f[2].toDouble());
            cpu.push_back(f[3].toDouble());
            over.push_back(f[4].toDouble());
            before.push_back(f[5].toDouble());
            peak.push_back(f[6].toDouble());
        }
    }
    if (toFrame.empty())
        return 1;
    const QByteArray cpuNote = QStringLiteral("(CPU: median %1 ms, worst %2 ms; %3 events over a frame)")
                                   .arg(bench::median(cpu), 0, 'f', 1)
                                   .arg(*std::max_element(cpu.begin(), cpu.end()), 0, 'f', 1)
                                   .arg(bench::median(over))
                                   .toUtf8();
    bench::seenLine("rename in a file of many events: Done to its frame", toFrame, GoalMs);
    bench::seenLine("rename: longest event until the file is written", longest, FrameMs, cpuNote.constData());
    std::printf("  memory: %.0f MB before Done, peak %.0f MB from it on (median); the file %.1f MB\n",
                bench::median(before), bench::median(peak), double(text.size()) / 1e6);
    return 0;
}
