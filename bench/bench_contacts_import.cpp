// Contacts import benchmark: an address book of N cards (100,000 by
// default) in one .vcf file (or in F files), every card with a phone and an
// e-mail, one in four with a postal address, one in ten with a company, one
// in a hundred with a small photo, all of them marked in the import window
// and imported with Done into a store of 100,000 tasks and 10,000 contacts
// (bench/SeedStore.h), with the app's wiring installed as the app does (its
// search rows and counts kept up on every save). Prints the time to read the
// address book into the window, the time of the import (its saves included),
// the longest the event loop was held while each ran, how often the bar
// moved, and the process's peak memory, each beside its goal.
//   bench_contacts_import [cards] [files] [note bytes per card] [--list-only]
// A file just under the 512 MiB limit, listed only (by hand):
//   bench_contacts_import 1200000 1 245 --list-only

#include "BenchSupport.h"
#include "SeedStore.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "calendar_sync/windows/ImportContactWindowController.h"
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
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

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

void figure(const char *what, double value, const char *unit, double goal)
{
    std::printf("  %-44s %9.0f %s   goal %5.0f %s   %s\n", what, value, unit, goal, unit,
                bench::verdict(value, goal));
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    qunsetenv("QUILLMATE_CLOUD_DIR");
    const int cards = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int noteBytes = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool listOnly = argc > 4 && std::strcmp(argv[4], "--list-only") == 0;

    // The store is made in a child process: what making it takes stays out
    // of this process's peak memory.
    const pid_t child = fork();
    if (child == 0) {
        QCoreApplication maker(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), kStoreTasks);
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("cannot make the store");

    bench::TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    // Every upward slot, as main() sets them before the first store access.
    AppWiring::install();
    // Names sort as a user's would, by the locale's collation.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString root = dir.path() + QStringLiteral("/contacts");
    QDir().mkpath(root);
    qint64 bytes = 0;
    for (int f = 0; f < files; ++f) {
        QFile out(root + QStringLiteral("/book-%1.vcf").arg(f));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (int i = f; i < cards; i += files)
            bytes += out.write(card(i, noteBytes));
    }

    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open the seeded store");
    const size_t before = store->all<EntityContacts>().size();
    const double openMb = bench::peakMb();

    // Read on the window's thread: timed until listed, with the loop's
    // longest event and the bar's moves meanwhile.
    double t0 = bench::clockMs();
    app.longestNs = 0;
    QPointer<ImportContactWindowController> window = new ImportContactWindowController(root);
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
    const double readMs = bench::clockMs() - t0;
    const double readEventMs = double(app.longestNs) / 1e6;
    const double listedMb = bench::residentMb();
    const double listedPeakMb = bench::peakMb();
    const int listed = window->countContacts();
    if (listOnly) {
        std::printf("\n%d cards in %d file%s (%.1f MB), listed only\n", cards, files, files == 1 ? "" : "s",
                    double(bytes) / 1e6);
        figure("Read into the import window", readMs, "ms", kHugeReadGoalMs);
        figure("Longest event of the loop while reading", readEventMs, "ms", kEventGoalMs);
        std::printf("  %-44s %9d\n", "Moves of the bar while reading", readMoves);
        std::printf("  %-44s %9.0f MB\n", "Resident memory with the list read", listedMb);
        figure("Peak memory of the process", listedPeakMb, "MB", kHugePeakGoalMb);
        std::printf("  listed %d\n", listed);
        delete window;
        StoreStacks::closeAll();
        return listed > 0 ? 0 : 1;
    }
    window->clickButtonMarkAll();
    t0 = bench::clockMs();
    const double cpu0 = bench::cpuMs();
    const qint64 threadCpu0 = bench::TimedApplication::threadCpuNs();
    app.longestNs = 0;
    app.longestCpuNs = 0;
    window->clickButtonSave();
    int importMoves = 0;
    lastValue = -1;
    while (window) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window && window->progressBar()->value() != lastValue) {
            lastValue = window->progressBar()->value();
            ++importMoves;
        }
    }
    const double importMs = bench::clockMs() - t0;
    const double importEventMs = double(app.longestNs) / 1e6;
    // What the machine's load does not change: the work done.
    const double importCpuMs = bench::cpuMs() - cpu0;
    // The window's thread alone: the import's other threads read ahead of it.
    const double importThreadCpuMs = double(bench::TimedApplication::threadCpuNs() - threadCpu0) / 1e6;
    const double importEventCpuMs = double(app.longestCpuNs) / 1e6;
    const size_t after = store->all<EntityContacts>().size();

    std::printf("\n%d cards in %d file%s (%.1f MB) into a store of %d tasks and %zu contacts, app wiring\n",
                cards, files, files == 1 ? "" : "s", double(bytes) / 1e6, kStoreTasks, before);
    std::printf("  %-44s %9.0f MB\n", "Peak memory with the store open", openMb);
    figure("Read into the import window", readMs, "ms", kReadGoalMs);
    figure("Longest event of the loop while reading", readEventMs, "ms", kEventGoalMs);
    std::printf("  %-44s %9d\n", "Moves of the bar while reading", readMoves);
    std::printf("  %-44s %9.0f MB\n", "Resident memory with the list read", listedMb);
    figure("Import with Done (its saves included)", importMs, "ms", kImportGoalMs);
    std::printf("  %-44s %9.0f ms\n", "CPU time of the import", importCpuMs);
    std::printf("  %-44s %9.0f ms\n", "The same on the window's thread", importThreadCpuMs);
    figure("Longest event of the loop while importing", importEventMs, "ms", kEventGoalMs);
    std::printf("  %-44s %9.0f ms\n", "The same in the thread's CPU time", importEventCpuMs);
    std::printf("  %-44s %9d\n", "Moves of the bar while importing", importMoves);
    figure("Peak memory of the process", bench::peakMb(), "MB", kPeakGoalMb);
    std::printf("  listed %d, contacts %zu -> %zu\n", listed, before, after);
    StoreStacks::closeAll();
    return after == before + size_t(listed) ? 0 : 1;
}
