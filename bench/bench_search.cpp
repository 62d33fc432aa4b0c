// Global search at 10k and 100k tasks (with contacts, companies, projects
// and notes): the first keystroke after a fresh open of the store (query and
// popover, right after the open and three seconds after it, once the texts
// the open prepares are read), until its first answer is shown and until its
// whole answer is (the same when the rows were read by then), with the memory
// the search texts add, building the in-memory search texts,
// scripted typing against the query core and the results popover, keys
// typed while a calendar sync's pass runs, and the index upkeep of one task
// save; each beside its goal at 100k.
//
//   bench_search [tasks...]     (default: 10000 100000)
//
// The second keystroke is meant halfway through the read: on a machine
// whose load makes the read slower, QM_BENCH_SEARCH_WAIT=ms moves it.
// QM_BENCH_SEARCH_ONLY=pass runs only the keys typed during a pass,
// QM_BENCH_SEARCH_ONLY=first only the first keystroke once the rows are
// read (five fresh opens: its median and worst, and those of later keys).

#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedCalendar.h"
#include "SeedStore.h"
#include "SeenFigures.h"

#include "calendar_sync/CalendarEvent.h"
#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/SearchQuery.h"
#include "notes_search/SearchResultsModel.h"
#include "notes_search/popover/SearchViewController.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/objectstore/ObjectStore.h"
#include "shell/search/RightToolbar.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <ctime>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <memory>

namespace
{

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The CPU time of this thread (the window's) in milliseconds.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Every prefix of each text, typed one character after the other.
std::vector<QStringList> scripts()
{
    const QString paste = QStringLiteral("report budget review for the quarter ab");
    std::vector<QStringList> out;
    for (const QString &word : {QStringLiteral("smith"), QStringLiteral("555"), QStringLiteral("résumé"),
                                QStringLiteral("report"), QStringLiteral("zzqx")}) {
        QStringList keys;
        for (int i = 1; i <= word.size(); ++i)
            keys << word.left(i);
        out.push_back(keys);
    }
    out.push_back({QStringLiteral("e")});
    out.push_back({QStringLiteral("é")});
    out.push_back({QStringLiteral(" ")});
    out.push_back({paste});
    return out;
}

void typing(const char *what, int tasks,
            const std::function<void(const QStringList &, std::vector<double> *)> &run)
{
    std::vector<double> all;
    double worst = 0;
    QString worstText;
    for (const QStringList &keys : scripts()) {
        for (int rep = 0; rep < 5; ++rep) {
            std::vector<double> times;
            run(keys, &times);
            for (int i = 0; i < int(times.size()); ++i)
                if (times[size_t(i)] > worst) {
                    worst = times[size_t(i)];
                    worstText = keys[i];
                }
            all.insert(all.end(), times.begin(), times.end());
        }
    }
    std::printf("%-34s %7d tasks: p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms (\"%s\")", what, tasks,
                percentile(all, 0.5), percentile(all, 0.95), worst, qPrintable(worstText));
    if (tasks == 100000)
        std::printf("  goal <= 10 (p95) %s", bench::verdict(percentile(all, 0.95), 10));
    std::printf("\n");
}

// A key pressed and released in the widget, as the keyboard sends it.
void pressKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// The seeded store copied to where the app opens the user's store, nothing
// of an earlier open left beside it.
void putSeededStoreInPlace(const QString &path)
{
    SearchCache::clear();
    StoreStacks::closeAll();
    QDir().mkpath(FileManager::appFolderURL());
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(StoreStacks::userStorePath() + QLatin1String(suffix));
    if (!QFile::copy(path, StoreStacks::userStorePath()))
        qFatal("cannot copy the seeded store");
}

// The first keystroke after a fresh open, typed in the app's own search
// bar: until the results popover is painted with its first answer, and
// until its whole answer is; with the memory the process holds more after.
void firstKeystroke(const QString &path, int tasks, int waitMs)
{
    // Opened as the app opens the user's store, with its hook.
    putSeededStoreInPlace(path);
    // The search bar of the main window's toolbar, as wide as there.
    QWidget window;
    window.resize(1060, 52);
    auto *bar = new RightToolbar(&window);
    bar->setGeometry(window.rect());
    auto *field = bar->findChild<QLineEdit *>(QStringLiteral("mainSearchField"));
    auto *results = dynamic_cast<SearchViewController *>(bar->popoverSearchViewController());
    if (!field || !results)
        qFatal("no search bar");
    window.show();
    bench::quietFor(50);
    // The memory the open store holds: what the search adds (the texts read
    // beside the open included) is measured from here, once what the open
    // freed is given back.
    const double opened = bench::residentMb();
    const double open0 = bench::clockMs();
    ObjectStore *const store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open the seeded store");
#ifdef __GLIBC__
    // What the open freed goes back first: only what the search adds counts.
    malloc_trim(0);
#endif
    const double before = bench::residentMb() - opened; // the graph's own
    const auto waited = std::chrono::steady_clock::now();
    while (since(waited) < waitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    field->setFocus();
    SearchCache *const cache = SearchCache::of(store);
    const bool reading = cache && !cache->ready();
    // As the search field does: an answer from part of the rows is
    // completed once they are read.
    const int slices = SearchCache::slicesRead(store);
    const double threadCpu0 = threadCpuMs();
    const bench::Complete first = bench::untilComplete(
        "first keystroke", [&] { pressKey(field, Qt::Key_R, QStringLiteral("r")); },
        [](QObject *o) { return bench::inside(o, "Popover"); }, {}, reading ? 0 : 250);
    const double threadCpu = threadCpuMs() - threadCpu0;
    const bool partial = results->partialResults();
    const bench::Complete whole =
        partial ? bench::untilComplete(
                      "whole answer", {}, [](QObject *o) { return bench::inside(o, "Popover"); },
                      [&] { return !results->partialResults(); })
                : first;
    const double wholeMs = whole.endMs - (first.endMs - first.ms);
    const double fromOpen = whole.endMs - open0;
    const double added = bench::residentMb() - opened - before;
    SearchCache *cache2 = SearchCache::of(store);
    const double held = cache2 ? double(cache2->bytesHeld()) / (1024 * 1024) : 0;
    const bool goals = tasks == 100000;
    char what[64];
    std::snprintf(what, sizeof what, "first keystroke, %d ms after open", waitMs);
    // Painted before every row was read, the popover shows part of the
    // answer (often none): that paint meets no goal; the whole answer's
    // does, below.
    std::printf("%-34s %7d tasks: %8.2f ms until painted  %s  memory added %6.1f MB  goal <= 30 %s\n", what,
                tasks, first.ms,
                !goals    ? ""
                : reading ? "(a partial answer: no goal)"
                          : (first.ms <= 50 ? "goal <= 50 ok    " : "goal <= 50 MISSED"),
                added, goals ? bench::verdict(added, 30) : "");
    std::printf("%-34s %7d tasks: CPU on the window's thread %.2f ms; %s\n", "  its first answer", tasks,
                threadCpu,
                !reading     ? "every row was read before the key"
                : slices < 0 ? "no row in order yet at the key"
                             : qPrintable(QStringLiteral("%1 slices of rows read at the key").arg(slices)));
    if (partial)
        std::printf(
            "%-34s %7d tasks: %8.2f ms from the key, %8.2f ms from the open  goal <= 1000 %-6s; the texts "
            "hold %.1f MB\n",
            "  its whole answer painted", tasks, wholeMs, fromOpen,
            goals ? bench::verdict(fromOpen, 1000) : "", held);
    else
        std::printf("%-34s %7d tasks: the first answer was whole; the texts hold %.1f MB\n",
                    "  its whole answer", tasks, held);
    if (!partial) {
        // Later keystrokes, each until the popover is painted.
        std::vector<double> later;
        std::vector<double> paints;
        for (const char *key : {"e", "p", "o", "r", "t"}) {
            const QString text = QString::fromLatin1(key);
            const bench::Complete step = bench::untilComplete(
                "later keystroke", [&] { pressKey(field, Qt::Key_A + (text[0].unicode() - 'a'), text); },
                [](QObject *o) { return bench::inside(o, "Popover"); }, {}, 50);
            later.push_back(step.ms);
            paints.push_back(step.paints);
        }
        std::printf(
            "%-34s %7d tasks: %8.2f ms until painted (median of %zu, %.0f paints each)  goal <= 10 %s\n",
            "  later keystrokes", tasks, bench::median(later), later.size(), bench::median(paints),
            goals ? bench::verdict(bench::median(later), 10) : "");
    }
    pressKey(field, Qt::Key_Escape, QString());
    bench::quietFor(50);
    SearchCache::clear();
    StoreStacks::closeAll();
}

// The first keystroke as the user meets it once the rows are read (the
// search field focused first), until the popover's last paint of its
// answer, then three more keys; each over five fresh opens of the store.
void firstKeystrokeSeen(const QString &path, int tasks)
{
    std::vector<double> firsts, later;
    int rows = 0;
    for (int run = 0; run < 5; ++run) {
        putSeededStoreInPlace(path);
        QWidget window;
        window.resize(1060, 52);
        auto *bar = new RightToolbar(&window);
        bar->setGeometry(window.rect());
        auto *field = bar->findChild<QLineEdit *>(QStringLiteral("mainSearchField"));
        auto *results = dynamic_cast<SearchViewController *>(bar->popoverSearchViewController());
        if (!field || !results)
            qFatal("no search bar");
        window.show();
        ObjectStore *const store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        SearchCache *const cache = SearchCache::of(store);
        while (cache && !cache->ready())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        field->setFocus();
        bench::quietFor(200);
        const auto inPopover = [](QObject *o) { return bench::inside(o, "Popover"); };
        firsts.push_back(bench::untilComplete(
                             "first keystroke", [&] { pressKey(field, Qt::Key_R, QStringLiteral("r")); },
                             inPopover, {}, 100)
                             .ms);
        rows = results->filterData()->rowCount();
        for (const char *key : {"e", "p", "o"}) {
            const QString text = QString::fromLatin1(key);
            later.push_back(bench::untilComplete(
                                "later keystroke",
                                [&] { pressKey(field, Qt::Key_A + (text[0].unicode() - 'a'), text); },
                                inPopover, {}, 100)
                                .ms);
        }
        pressKey(field, Qt::Key_Escape, QString());
        bench::quietFor(50);
        SearchCache::clear();
        StoreStacks::closeAll();
    }
    std::printf("%d tasks, the rows read, the search field focused (\"r\" gives %d rows):\n", tasks, rows);
    bench::seenLine("first keystroke, until the popover's last paint", firsts, 50);
    bench::seenLine("later keystrokes, until the popover's last paint", later, 16);
}

// Keys typed while the calendar's pass runs (the launch's, an
// activation's): 5,000 event files of chosen calendars made into tasks in
// steps, saved on the way, their search texts following. A key comes every
// 90 ms as the keyboard sends it (posted: it waits for the step under way)
// into the popover shown already; each is timed to the end of the
// popover's paint of its answer.
struct Typed {
    std::vector<double> times;  // each key until painted
    std::vector<double> keyCpu; // each key's own handling
    std::vector<double> passMs;
    int skipped = 0;
};

void typingDuringOnePass(const QString &path, int tasks, const QString &folder, Typed &out)
{
    putSeededStoreInPlace(path);
    const QString root = folder + QStringLiteral("/calendars-%1").arg(tasks);
    std::mt19937 random(7);
    const QDateTime now = QDateTime::currentDateTime();
    for (int c = 0; c < 3; ++c)
        QDir().mkpath(root + QStringLiteral("/cal-%1").arg(c));
    for (int i = 0; i < 5000; ++i) {
        QFile f(root + QStringLiteral("/cal-%1/bench-%2.ics").arg(i % 3).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the calendars");
        f.write(seed::eventText(i, QStringLiteral("Event %1").arg(i), now, random));
    }
    auto events = std::make_shared<VdirEventStore>(root);
    CalendarEvent::setEventStoreFactory([events] { return events; });

    QWidget window;
    window.resize(1060, 52);
    auto *bar = new RightToolbar(&window);
    bar->setGeometry(window.rect());
    auto *field = bar->findChild<QLineEdit *>(QStringLiteral("mainSearchField"));
    if (!field)
        qFatal("no search bar");
    window.show();
    ObjectStore *const store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open the seeded store");
    SearchCache::of(store)->finish();
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    field->setFocus();
    bench::untilComplete(
        "popover shown", [&] { pressKey(field, Qt::Key_R, QStringLiteral("r")); },
        [](QObject *o) { return bench::inside(o, "Popover"); }, {}, 100);

    // "report" typed on from "r", then taken back to "r", over and over.
    const QString word = QStringLiteral("report");
    int typed = 1;
    bool growing = true;
    std::vector<double> &times = out.times;
    std::vector<double> &keyCpu = out.keyCpu;
    double postedAt = 0;
    bool waiting = false;
    int &skipped = out.skipped;
    bench::ScreenApp *app = bench::ScreenApp::instance();
    app->painted = [&](QObject *o) {
        if (waiting && bench::inside(o, "Popover")) {
            times.push_back(bench::clockMs() - postedAt);
            waiting = false;
            if (app->trace)
                std::fprintf(stderr, "%.3f key painted, %.2f ms after it came\n", bench::clockMs(),
                             times.back());
        }
    };
    QTimer typist;
    typist.setInterval(90);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (waiting) {
            ++skipped; // the last key is still not painted
            return;
        }
        const bool add = growing;
        const QString text = add ? word.mid(typed, 1) : QString();
        const int key = add ? Qt::Key_A + (text[0].unicode() - 'a') : Qt::Key_Backspace;
        typed += add ? 1 : -1;
        growing = add ? typed < word.size() : typed <= 1;
        postedAt = bench::clockMs();
        waiting = true;
        if (app->trace)
            std::fprintf(stderr, "%.3f key comes\n", postedAt);
        // Queued as the window system's key would be; its own CPU time noted.
        QMetaObject::invokeMethod(
            field,
            [&, key, text] {
                const double cpu0 = threadCpuMs();
                pressKey(field, key, text);
                keyCpu.push_back(threadCpuMs() - cpu0);
            },
            Qt::QueuedConnection);
    });
    bool over = false;
    const double t0 = bench::clockMs();
    CalendarEvent::syncCalendarToAppInSteps([&] {
        (void)DBWorker::saveContext();
        over = true;
    });
    typist.start();
    while (!over || waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    typist.stop();
    app->painted = nullptr;
    out.passMs.push_back(bench::clockMs() - t0);
    pressKey(field, Qt::Key_Escape, QString());
    bench::quietFor(50);
    CalendarEvent::setEventStoreFactory(nullptr);
    SearchCache::clear();
    StoreStacks::closeAll();
    QDir(root).removeRecursively();
}

// A pass takes a few hundred milliseconds: several, each on the store as
// seeded, give enough keys.
void typingDuringAPass(const QString &path, int tasks, const QString &folder)
{
    constexpr int Passes = 4;
    Typed typed;
    for (int pass = 0; pass < Passes; ++pass)
        typingDuringOnePass(path, tasks, folder, typed);
    const std::vector<double> &times = typed.times;
    const double worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    std::printf("%-34s %7d tasks: p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms (%zu keys in %d passes, %d not "
                "painted before the next, pass %.0f ms median)",
                "keystroke during a calendar pass", tasks, percentile(times, 0.5), percentile(times, 0.95),
                worst, times.size(), Passes, typed.skipped, percentile(typed.passMs, 0.5));
    if (tasks == 100000)
        std::printf("  goal <= 16 (max) %s", bench::verdict(worst, 16));
    std::printf("\n%-34s %7d tasks: CPU of the key's own handling p50 %6.2f ms  max %6.2f ms\n", "", tasks,
                percentile(typed.keyCpu, 0.5),
                typed.keyCpu.empty() ? 0 : *std::max_element(typed.keyCpu.begin(), typed.keyCpu.end()));
}

void runSize(int tasks, const QString &folder)
{
    const QString path = folder + QStringLiteral("/search-%1.sqlite").arg(tasks);
    seed::generate(path, tasks);
    if (qgetenv("QM_BENCH_SEARCH_ONLY") == "first") {
        firstKeystrokeSeen(path, tasks);
        return;
    }
    if (qgetenv("QM_BENCH_SEARCH_ONLY") == "pass") {
        typingDuringAPass(path, tasks, folder);
        return;
    }
    // Right after the open, halfway through the read and after it.
    const int halfway = qEnvironmentVariableIsSet("QM_BENCH_SEARCH_WAIT")
                            ? qEnvironmentVariableIntValue("QM_BENCH_SEARCH_WAIT")
                            : 150;
    for (const int waitMs : {0, halfway, 3000})
        firstKeystroke(path, tasks, waitMs);
    firstKeystrokeSeen(path, tasks);
    typingDuringAPass(path, tasks, folder);
    ObjectStore store(StoreSchema::schema());
    if (store.open(path).failed())
        qFatal("cannot open %s", qPrintable(path));
    DidSaveHandling::attach(&store);
    // The search rows read from the file as after an open (its rows not in
    // the store's graph), and by one reader beside the order: wall time and
    // the CPU time of every thread.
    for (const int parts : {0, 1}) {
        SearchCache::readInParts(parts);
        std::vector<double> wall, cpu;
        for (int run = 0; run < 3; ++run) {
            SearchCache::clear();
            const double t0 = bench::clockMs(), cpu0 = bench::cpuMs();
            SearchCache::of(&store)->finish();
            wall.push_back(bench::clockMs() - t0);
            cpu.push_back(bench::cpuMs() - cpu0);
        }
        std::printf("%-34s %7d tasks: %8.2f ms, CPU %8.2f ms\n",
                    parts == 0 ? "search rows read, as at open" : "search rows read, by one reader", tasks,
                    bench::median(wall), bench::median(cpu));
    }
    SearchCache::readInParts(0);
    SearchCache::clear();
    std::printf("%d tasks: %zu search rows\n", tasks, store.records(StoreEntity::SearchIndex).size());

    const double build = bench::medianMs(3, [&] {
        SearchCache::clear();
        SearchCache::of(&store)->finish();
    });
    std::printf("%-34s %7d tasks: %8.2f ms (%zu records)\n", "search texts built at open", tasks, build,
                SearchCache::of(&store)->size());

    typing("query core, per keystroke", tasks, [&](const QStringList &keys, std::vector<double> *times) {
        SearchQuery query;
        for (const QString &k : keys) {
            const auto t0 = std::chrono::steady_clock::now();
            const auto groups = query.run(k, &store);
            times->push_back(since(t0));
        }
    });
    typing("query core, no narrowing", tasks, [&](const QStringList &keys, std::vector<double> *times) {
        for (const QString &k : keys) {
            SearchQuery query;
            const auto t0 = std::chrono::steady_clock::now();
            const auto groups = query.run(k, &store);
            times->push_back(since(t0));
        }
    });

    // The popover's own work on each keystroke: its table model and row
    // heights for the results.
    {
        SearchViewController popover;
        SearchQuery query;
        typing("keystroke: query + popover", tasks, [&](const QStringList &keys, std::vector<double> *times) {
            SearchQuery query;
            for (const QString &k : keys) {
                const auto t0 = std::chrono::steady_clock::now();
                popover.showResults(query.run(k, &store));
                times->push_back(since(t0));
            }
        });
        typing("popover table refill", tasks, [&](const QStringList &keys, std::vector<double> *times) {
            for (const QString &k : keys) {
                auto groups = query.run(k, &store);
                const auto t0 = std::chrono::steady_clock::now();
                popover.showResults(std::move(groups));
                times->push_back(since(t0));
            }
        });
    }

    // One task save: its rows rewritten and its search text followed.
    auto *task = static_cast<EntityTask *>(store.records(StoreEntity::Task)[size_t(tasks / 2)]);
    int n = 0;
    const double upkeep = bench::medianMs(21, [&] {
        task->setTitle(QStringLiteral("renamed task %1").arg(++n));
        SearchIndex::deleteIndexWithObjects(task);
        SearchIndex::addIndexWithObject(task);
    });
    if (store.save().failed())
        qFatal("save failed");
    std::printf("%-34s %7d tasks: %8.3f ms\n", "task save: rows and search text", tasks, upkeep);

    // The first keystroke after a saved change: the search texts follow it
    // (a new title moves the task in the order, new details keep its place).
    for (const bool retitle : {true, false}) {
        SearchQuery query;
        const double after = bench::medianMs(11, [&] {
            if (retitle)
                task->setTitle(QStringLiteral("renamed task %1").arg(++n));
            else
                task->setDetails(QStringLiteral("details %1").arg(++n));
            SearchIndex::deleteIndexWithObjects(task);
            SearchIndex::addIndexWithObject(task);
            query.run(QStringLiteral("report"), &store);
        });
        std::printf("%-34s %7d tasks: %8.3f ms\n",
                    retitle ? "keystroke after a title save" : "keystroke after a details save", tasks,
                    after);
    }
    if (store.save().failed())
        qFatal("save failed");
    const double save = bench::medianMs(11, [&] {
        task->setTitle(QStringLiteral("renamed task %1").arg(++n));
        if (store.save().failed())
            qFatal("save failed");
    });
    std::printf("%-34s %7d tasks: %8.3f ms\n", "task save with upkeep (2 commits)", tasks, save);
    SearchCache::clear();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8() + "/config");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScreenApp app(argc, argv);
    // Its look, its wiring and its store-open hook, as the app's.
    bench::setUpAsApp();
    // The search field keeps the focus: its blinking caret would repaint.
    QApplication::setCursorFlashTime(0);
    // The seed's tasks of a system calendar are hidden: the task filter runs.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Home")}; };
    // The seed's tasks of a system calendar are hidden: the task filter runs.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Home")}; };
    for (int tasks : bench::sizes(argc, argv, {10000, 100000}))
        runSize(tasks, folder.path());
    return 0;
}
