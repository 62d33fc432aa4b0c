// One calendar file of many events (some programs export a whole calendar
// so: 25,000 and 50,000 events, one in ten in the sync window) rewritten by
// another program while the app runs, read again as the app's activation
// reads it: the changed file read in steps on the event loop, the refresh
// and reconciling, then the inbound pass in steps, saved when over. Each
// row: the longest event the loop delivered from the rewrite until the pass
// was saved (by the wall clock, and beside it by the thread's CPU time),
// median and worst of 5 rewrites, each beside the goal (no event over a
// frame, 16 ms). With QM_BENCH_TRACE set (TimedApplication.h) the long
// events are printed as they come.
//   bench_calendar_reread [events...]

#include "BenchSupport.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace
{
const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0));

QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// The export: over ten years around now, every tenth event in the window;
// `edition` changes a hundredth of the titles, as another program's edits.
QByteArray exportText(int count, int edition)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Export//EN\r\n";
    text.reserve(qsizetype(count) * 100);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = benchNow.addDays(i % 10 == 0 ? (i / 10) % 120 - 30 : i % 3650 - 1825);
        const QByteArray title = i % 100 == edition % 100
                                     ? "E" + QByteArray::number(i) + " edition " + QByteArray::number(edition)
                                     : "E" + QByteArray::number(i);
        // As short as such exports write them: 50,000 fit the 4 MiB a file may have.
        text += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\nDTSTART:" + stamp(start).toLatin1() +
                "\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    return text;
}

bool writeExport(const QString &path, int count, int edition)
{
    // As another program writes: a new file renamed over the old one.
    QFile f(path + QStringLiteral(".new"));
    if (!f.open(QIODevice::WriteOnly) || f.write(exportText(count, edition)) < 0)
        return false;
    f.close();
    return std::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

// The activation's road as the app takes it (AppDelegate), started in an
// event of its own; the loop runs until its pass is saved.
void activation()
{
    bool saved = false;
    QTimer::singleShot(0, qApp, [&saved] {
        CalendarEvent::readCalendarsInSteps([&saved] {
            CalendarEvent::refreshSourcesIfNecessary();
            CalendarEvent::handleChangedCalendars();
            CalendarEvent::syncCalendarToAppInSteps([&saved] {
                (void)DBWorker::saveContext();
                saved = true;
            });
        });
    });
    while (!saved)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qunsetenv("QUILLMATE_CLOUD_DIR");
    bench::TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    UserDefaults::standard().reload();
    UserDefaults::standard().clear();
    QDir().mkpath(FileManager::appFolderURL());
    Clock::setFixed(benchNow);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1);
    Alert::setAnswerer([](const AlertRequest &request) {
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });

    const std::vector<int> sizes = bench::sizes(argc, argv, {25000, 50000});
    const QString root = dir.path() + QStringLiteral("/calendars");
    for (size_t s = 0; s < sizes.size(); ++s)
        QDir().mkpath(root + QStringLiteral("/Export-%1").arg(s));
    auto events = std::make_shared<VdirEventStore>(root);
    CalendarEvent::setEventStoreFactory([events] { return events; });
    AppWiring::install();
    if (!StoreStacks::managedObjectContext())
        return 1;
    AppWiring::installStoreHooks();
    std::printf("\nA calendar file of many events rewritten by another program, read again by the "
                "activation (5 rewrites; goal: no event over 16 ms)\n");
    for (size_t s = 0; s < sizes.size(); ++s) {
        const int count = sizes[s];
        const QString path = root + QStringLiteral("/Export-%1/export.ics").arg(s);
        if (!writeExport(path, count, 0))
            return 1;
        CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
        activation(); // the launch's read and first pass, outside the figures
        std::vector<double> wall, cpu;
        for (int run = 1; run <= 5; ++run) {
            QCoreApplication::processEvents();
            if (!writeExport(path, count, run))
                return 1;
            app.longestNs = 0;
            app.longestCpuNs = 0;
            activation();
            wall.push_back(double(app.longestNs) / 1e6);
            cpu.push_back(double(app.longestCpuNs) / 1e6);
        }
        const QByteArray what = QByteArray::number(count) + " events: the re-read's longest event";
        bench::seenLine(what.constData(), wall, 16);
        bench::seenLine("  the same by the thread's CPU time", cpu, 16);
    }
    StoreStacks::closeAll();
    return 0;
}
