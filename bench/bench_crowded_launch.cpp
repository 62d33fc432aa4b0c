// The launch with a crowded day in the calendar folder: the chosen calendar
// "Work" holds 50,000 timed events on today, one a second from 06:00, in one
// file (as some programs export a calendar) or in 50 files of 1,000. Each
// run is a fresh process of this program that launches as the app does
// (main.cpp's road, on the display of the environment: run it under
// xvfb-run) over a store of 1,000 generated tasks, the window shown, until
// the launch's background reads (the calendar's read and pass among them)
// have been over for a second. Each row: the longest event the window's
// loop delivered from the launch to then, median and worst of 5 launches
// (QM_BENCH_RUNS), beside the goal (100 ms), with the load; then how many
// tasks of the calendar the last run's store holds on today. With
// QM_BENCH_TRACE set (TimedApplication.h) a child prints its long events.
//   xvfb-run -a bench_crowded_launch

#include "BenchSupport.h"
#include "SeedStore.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "platform/Clock.h"
#include "platform/HeapPolicy.h"
#include "shell/app/AppDelegate.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kEvents = 50000;

QByteArray stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Events [from, to) of the day as one calendar text; as short as exports
// write them, so that 50,000 fit the 4 MiB a file may have.
QByteArray dayText(int from, int to)
{
    const QDateTime first = QDate::currentDate().startOfDay().addSecs(6 * 3600);
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
    text.reserve(qsizetype(to - from) * 80 + 100);
    for (int i = from; i < to; ++i)
        text += "BEGIN:VEVENT\r\nUID:d" + QByteArray::number(i) + "\r\nDTSTART:" + stamp(first.addSecs(i)) +
                "\r\nSUMMARY:D" + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    return text;
}

// A fresh user's folders under root with the seeded store and the calendar.
void prepare(const QString &root, const QString &seeded, int files)
{
    QDir(root).removeRecursively();
    for (const char *sub : {"/data/Quillmate", "/config", "/cache", "/runtime"})
        QDir().mkpath(root + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::copy(seeded, root + QStringLiteral("/data/Quillmate/Model0.sqlite")))
        qFatal("cannot copy the seeded store");
    const QString folder = root + QStringLiteral("/data/calendars/work");
    QDir().mkpath(folder);
    put(folder + QStringLiteral("/displayname"), "Work");
    const int per = kEvents / files;
    for (int f = 0; f < files; ++f)
        put(folder + QStringLiteral("/day-%1.ics").arg(f), dayText(f * per, (f + 1) * per));
    QSettings defaults(root + QStringLiteral("/config/Quillmate/Quillmate.conf"), QSettings::IniFormat);
    defaults.setValue(QStringLiteral("savedChooseCalendars"), QStringLiteral("Work"));
}

bool backgroundReadsOver()
{
    SearchCache *cache = SearchCache::of(DBWorker::store());
    return (!cache || (cache->ready() && !cache->catchingUp())) && !CalendarEvent::isReadingCalendars() &&
           !InboundSyncRun::isRunning() && !SearchRowsRepair::running(DBWorker::store());
}

// One launch as main.cpp takes it; prints "longest <ms> today <tasks>".
int child(int argc, char **argv)
{
    HeapPolicy::applyForApp();
    Clock::pinSystemTimeZone();
    bench::TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setDesktopFileName(QStringLiteral("quillmate"));
    QApplication::setQuitOnLastWindowClosed(false);
    AppWiring::installAppearance();
    SearchRowsRepair::setReadDelay(1500);
    StoreStacks::setPrepareDelay(0);
    AppWiring::install();
    AppDelegate delegate;
    if (!delegate.launch())
        return 1;
    // Over once the calendar's pass has run and nothing read for a second.
    QElapsedTimer since;
    since.start();
    bool passSeen = false;
    int quiet = 0;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        passSeen = passSeen || InboundSyncRun::isRunning();
        quiet = backgroundReadsOver() ? quiet + 1 : 0;
        if ((passSeen && quiet >= 20) || since.elapsed() > 60000)
            QCoreApplication::exit(0);
    });
    poll.start();
    QApplication::exec();
    const qint64 longest = app.longestNs;
    const QDate today = QDate::currentDate();
    int onToday = 0;
    // Of the calendar's tasks, those on today (by their start, or their due
    // time where they have none).
    for (EntityTask *t : DBWorker::store()->all<EntityTask>().toVector()) {
        const QDateTime at = t->startDate().isValid() ? t->startDate() : t->dueDate();
        onToday +=
            !t->isDeleted() && at.toLocalTime().date() == today && t->title().startsWith(QLatin1Char('D'));
    }
    std::printf("longest %.3f today %d pass %d\n", double(longest) / 1e6, onToday, int(passSeen));
    std::fflush(stdout);
    std::_Exit(0); // as the probe ends a launch: nothing saved on the way out
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/seed-config")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    const QString seeded = dir.path() + QStringLiteral("/seed.sqlite");
    seed::generate(seeded, 1000);
    const int runs =
        qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 5;
    std::printf("\n50,000 timed events on today in the chosen calendar, a fresh process per launch "
                "(%s; goal: no event over 100 ms)\n",
                qEnvironmentVariableIsSet("DISPLAY") ? "on the display" : "no display: run under xvfb-run");
    for (const auto &[files, what] : {std::pair{1, "in one file: the launch's longest event"},
                                      std::pair{50, "in 50 files: the launch's longest event"}}) {
        std::vector<double> longest;
        QByteArray last;
        for (int run = 0; run < runs; ++run) {
            const QString root = dir.path() + QStringLiteral("/run");
            prepare(root, seeded, files);
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
            env.remove(QStringLiteral("QUILLMATE_CLOUD_DIR"));
            env.remove(QStringLiteral("QUILLMATE_EXIT_AFTER_FIRST_PAINT"));
            if (!env.contains(QStringLiteral("DISPLAY")))
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
            if (!p.waitForFinished(120000) || p.exitCode() != 0)
                qFatal("the launch did not end in order: %s", p.readAllStandardOutput().constData());
            last = p.readAllStandardOutput().trimmed();
            const QList<QByteArray> f = last.split(' ');
            if (f.size() < 4 || f[0] != "longest")
                qFatal("the launch said: %s", last.constData());
            longest.push_back(f[1].toDouble());
        }
        bench::seenLine(what, longest, 100);
        std::printf("    the last launch's store: %s of %d tasks on today\n",
                    last.mid(last.indexOf(" today ") + 7).split(' ').value(0).constData(), kEvents);
        std::fflush(stdout);
    }
    return 0;
}
