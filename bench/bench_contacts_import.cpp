// Contacts import benchmark: an address book of N cards (100,000 by
// default) in one .vcf file (or in F files), every card with a phone and an
// e-mail, one in four with a postal address, one in ten with a company, one
// in a hundred with a small photo, all of them marked in the import window
// and imported with Done into a store of 100,000 tasks and 10,000 contacts
// (bench/SeedStore.h), with the app's wiring installed as the app does (its
// search rows and counts kept up on every save). Each run is a fresh process
// (QM_BENCH_RUNS of them, 5 by default) with its window shown (on the X
// display of the environment with QT_QPA_PLATFORM=xcb, offscreen otherwise);
// each run launches the app as its user has it (the main window on the
// People list, the launch's own work over) and opens the import there. The
// table gives the median and the worst of the runs, with the machine's
// load before and after: the time to read the address book into the window,
// the time of the import from the click on Done until the window is gone
// (its saves included) and until the work it left to the app (the People
// list's reload) is over, the longest the event loop was held meanwhile,
// how often the bar moved, and the process's peak memory, each beside its
// goal.
//   bench_contacts_import [cards] [files] [note bytes per card] [--list-only]
// A file just under the 512 MiB limit, listed only (by hand, one run):
//   bench_contacts_import 1200000 1 245 --list-only
// QM_BENCH_STORES=folder keeps the seeded store there for later runs.

#include "BenchSupport.h"
#include "SeedStore.h"
#include "TimedApplication.h"

#include "ScreenBench.h"
#include "app/AppWiring.h"
#include "calendar_sync/windows/ImportContactWindowController.h"
#include "notes_search/SearchCache.h"
#include "platform/HeapPolicy.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/SidebarModel.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kStoreTasks = 100000;
constexpr double kReadGoalMs = 3000;
constexpr double kImportGoalMs = 3000;
constexpr double kPeakGoalMb = 400;
constexpr double kEventGoalMs = 100;
// A file near the size limit, listed only.
constexpr double kHugeReadGoalMs = 30000;
constexpr double kHugePeakGoalMb = 1200;

QByteArray photo(int i)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

QByteArray card(int i, int noteBytes)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nN:Family" + n + ";Given" +
                     QByteArray::number(i % 997) + ";;;\r\nFN:Given" + QByteArray::number(i % 997) +
                     " Family" + n + "\r\nTEL;TYPE=CELL:+49 30 " + QByteArray::number(1000000 + i) +
                     "\r\nEMAIL;TYPE=WORK:p" + n + "@example.org\r\n";
    if (i % 4 == 0)
        out += "ADR;TYPE=HOME:;;" + n + " Main Street;Berlin;;10115;Germany\r\n";
    if (i % 10 == 0)
        out += "ORG:Company " + QByteArray::number(i % 500) + "\r\n";
    if (i % 100 == 0)
        out += "PHOTO;ENCODING=b;TYPE=PNG:" + photo(i) + "\r\n";
    if (noteBytes > 0)
        out += "NOTE:" + QByteArray(noteBytes, 'n') + "\r\n";
    return out + "END:VCARD\r\n";
}

// One run's figures, by name, as the run prints them on its last line.
using Figures = std::map<std::string, double>;

constexpr const char *kFiguresTag = "figures";

void printFigures(const Figures &f)
{
    std::printf("%s", kFiguresTag);
    for (const auto &[name, value] : f)
        std::printf(" %s=%.3f", name.c_str(), value);
    std::printf("\n");
    std::fflush(stdout);
}

Figures parseFigures(const QByteArray &output)
{
    Figures f;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith(kFiguresTag))
            continue;
        for (const QByteArray &field : line.split(' ').mid(1)) {
            const qsizetype eq = field.indexOf('=');
            if (eq > 0)
                f[field.left(eq).toStdString()] = field.mid(eq + 1).toDouble();
        }
    }
    return f;
}

QString loadText()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return QStringLiteral("unknown");
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

// The address book of the run: `cards` cards in `files` files under root;
// its size in bytes.
qint64 writeBook(const QString &root, int cards, int files, int noteBytes)
{
    QDir().mkpath(root);
    qint64 bytes = 0;
    for (int f = 0; f < files; ++f) {
        QFile out(root + QStringLiteral("/book-%1.vcf").arg(f));
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(out.fileName()));
        for (int i = f; i < cards; i += files)
            bytes += out.write(card(i, noteBytes));
    }
    return bytes;
}

// One read and import in this process: the address book at root, the
// seeded store copied in as the user's.
int runOnce(int argc, char **argv, const QString &root, const QString &seeded, bool listOnly)
{
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    qunsetenv("QUILLMATE_CLOUD_DIR");
    bench::TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QDir().mkpath(FileManager::appFolderURL());
    if (!QFile::copy(seeded, StoreStacks::userStorePath()))
        qFatal("cannot copy the seeded store");
    QFile(StoreStacks::userStorePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The app as the user has it: launched, its main window showing the
    // People list (where the import is opened), the launch's own work over;
    // its screens follow the import's saves.
    bench::setUpAsApp();
    // Names sort as a user's would, by the locale's collation.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppDelegate delegate;
    if (!delegate.launch() || !delegate.mainWindow())
        qFatal("the app did not launch");
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open the seeded store");
    const auto runFor = [](int ms, const std::function<bool()> &until = {}) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !(until && until())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    runFor(20000, [store] {
        SearchCache *cache = SearchCache::of(store);
        return cache && cache->ready();
    });
    if (!delegate.mainWindow()->selectSidebarItem(SidebarItem{QStringLiteral("People")}))
        qFatal("no People list");
    runFor(1500);
    Figures f;
    const size_t before = store->all<EntityContacts>().size();
    f["open_peak_mb"] = bench::peakMb();

    // Read on a thread of its own while the window shows its bar: timed
    // until listed, with the loop's longest event and the bar's moves.
    double t0 = bench::clockMs();
    app.longestNs = 0;
    app.longestCpuNs = 0;
    QPointer<ImportContactWindowController> window = new ImportContactWindowController(root);
    window->show();
    int readMoves = 0, lastValue = -1;
    while (window->isReading()) {
        // Waits as the app's loop does: a loop that never sleeps would take
        // a core from the reading threads.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (window->progressBar()->value() != lastValue) {
            lastValue = window->progressBar()->value();
            ++readMoves;
        }
    }
    f["read_ms"] = bench::clockMs() - t0;
    f["read_event_ms"] = double(app.longestNs) / 1e6;
    f["read_event_cpu_ms"] = double(app.longestCpuNs) / 1e6;
    f["read_moves"] = readMoves;
    f["listed_mb"] = bench::residentMb();
    f["listed_peak_mb"] = bench::peakMb();
    const int listed = window->countContacts();
    f["listed"] = listed;
    f["before"] = double(before);
    if (listOnly) {
        printFigures(f);
        std::fflush(nullptr);
        // The app's own end is no part of the run; its folders (a copy of
        // the store, some 200 MB) go all the same.
        dir.remove();
        _exit(listed > 0 ? 0 : 1);
    }
    window->clickButtonMarkAll();
    // The marks painted before the click, as the user sees them.
    QCoreApplication::processEvents();
    t0 = bench::clockMs();
    const qint64 t0Ns = bench::TimedApplication::monotonicNs();
    const double cpu0 = bench::cpuMs();
    const qint64 threadCpu0 = bench::TimedApplication::threadCpuNs();
    app.longestNs = 0;
    app.longestCpuNs = 0;
    app.overFrame = 0;
    window->buttonSave()->click();
    int importMoves = 0;
    lastValue = -1;
    while (window) {
        // Waits as the app's loop does, with the window's deferred end.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window && window->progressBar()->value() != lastValue) {
            lastValue = window->progressBar()->value();
            ++importMoves;
        }
    }
    f["import_window_ms"] = bench::clockMs() - t0;
    // Then what the window's end left to the app (the People list showing
    // the new contacts, the counts): over once the loop did no work for
    // half a second.
    app.lastWorkEndNs = bench::TimedApplication::monotonicNs();
    while (bench::TimedApplication::monotonicNs() - app.lastWorkEndNs < 500'000'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    f["import_ms"] = double(app.lastWorkEndNs - t0Ns) / 1e6;
    f["import_event_ms"] = double(app.longestNs) / 1e6;
    // What the machine's load does not change: the work done.
    f["import_cpu_ms"] = bench::cpuMs() - cpu0;
    // The window's thread alone: the import's other threads read ahead of it.
    f["import_thread_cpu_ms"] = double(bench::TimedApplication::threadCpuNs() - threadCpu0) / 1e6;
    f["import_event_cpu_ms"] = double(app.longestCpuNs) / 1e6;
    f["import_moves"] = importMoves;
    f["peak_mb"] = bench::peakMb();
    const size_t after = store->all<EntityContacts>().size();
    f["after"] = double(after);
    printFigures(f);
    std::fflush(nullptr);
    dir.remove();
    _exit(after == before + size_t(listed) ? 0 : 1);
}
} // namespace

int main(int argc, char **argv)
{
    // A run of its own: bench_contacts_import --once <book folder> <seeded store> [--list-only]
    if (argc >= 4 && std::strcmp(argv[1], "--once") == 0) {
        HeapPolicy::applyForApp(); // as the app's main() does
        return runOnce(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       argc > 4 && std::strcmp(argv[4], "--list-only") == 0);
    }

    QTemporaryDir dir;
    const int cards = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int noteBytes = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool listOnly = argc > 4 && std::strcmp(argv[4], "--list-only") == 0;
    const int runs = listOnly ? 1
                     : qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("QM_BENCH_RUNS")
                         : 5;

    // The store is made in a child process: what making it takes stays out
    // of the runs, each a process of its own.
    const QString seeded = dir.path() + QStringLiteral("/seeded.sqlite");
    const pid_t child = fork();
    if (child == 0) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/seed-config")));
        QCoreApplication maker(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
        seed::generate(seeded, kStoreTasks);
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("cannot make the store");

    QCoreApplication app(argc, argv);
    const QString root = dir.path() + QStringLiteral("/contacts");
    const qint64 bytes = writeBook(root, cards, files, noteBytes);
    const QString loadBefore = loadText();
    std::vector<Figures> results;
    for (int r = 0; r < runs; ++r) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--once"), root, seeded};
        if (listOnly)
            args << QStringLiteral("--list-only");
        run.start(QCoreApplication::applicationFilePath(), args);
        if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit)
            qFatal("run %d did not end", r + 1);
        const Figures f = parseFigures(run.readAllStandardOutput());
        if (f.empty() || run.exitCode() != 0)
            qFatal("run %d failed (%d): not every contact was imported", r + 1, run.exitCode());
        results.push_back(f);
    }
    const QString loadAfter = loadText();

    // The median and the worst of the runs of one figure.
    const auto spread = [&](const char *name) {
        std::vector<double> v;
        for (const Figures &f : results)
            v.push_back(f.at(name));
        return std::pair{bench::median(v), *std::max_element(v.begin(), v.end())};
    };
    const auto row = [&](const char *what, const char *name, const char *unit, double goal) {
        const auto [median, worst] = spread(name);
        if (goal > 0)
            std::printf("  %-44s %9.0f %9.0f %s   goal %5.0f %s   %s\n", what, median, worst, unit, goal,
                        unit, bench::verdict(median, goal));
        else
            std::printf("  %-44s %9.0f %9.0f %s\n", what, median, worst, unit);
    };
    const Figures &first = results.front();
    const QByteArray platform =
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM");
    std::printf("\n%d cards in %d file%s (%.1f MB) into a store of %d tasks and %.0f contacts, app wiring\n"
                "  window shown (%s); median and worst of %d fresh processes; load %s before, %s after\n",
                cards, files, files == 1 ? "" : "s", double(bytes) / 1e6, kStoreTasks, first.at("before"),
                platform.constData(), runs, qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("  %-44s %9s %9s\n", "", "median", "worst");
    row("Peak memory with the store open", "open_peak_mb", "MB", 0);
    row("Read into the import window", "read_ms", "ms", listOnly ? kHugeReadGoalMs : kReadGoalMs);
    row("Longest event of the loop while reading", "read_event_ms", "ms", kEventGoalMs);
    row("Moves of the bar while reading", "read_moves", "  ", 0);
    row("Resident memory with the list read", "listed_mb", "MB", 0);
    if (listOnly) {
        row("Peak memory of the process", "listed_peak_mb", "MB", kHugePeakGoalMb);
        std::printf("  listed %.0f\n", first.at("listed"));
        return 0;
    }
    row("Import with Done until the window is gone", "import_window_ms", "ms", 0);
    row("The same until the app's work after it ends", "import_ms", "ms", kImportGoalMs);
    row("CPU time of the import", "import_cpu_ms", "ms", 0);
    row("The same on the window's thread", "import_thread_cpu_ms", "ms", 0);
    row("Longest event of the loop while importing", "import_event_ms", "ms", kEventGoalMs);
    row("The same in the thread's CPU time", "import_event_cpu_ms", "ms", 0);
    row("Moves of the bar while importing", "import_moves", "  ", 0);
    row("Peak memory of the process", "peak_mb", "MB", kPeakGoalMb);
    std::printf("  listed %.0f, contacts %.0f -> %.0f in every run\n", first.at("listed"), first.at("before"),
                first.at("after"));
    return 0;
}
