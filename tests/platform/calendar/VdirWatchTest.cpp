/*
 * Changes calendar folders behind a VdirEventStore's back and checks that its next refresh() sees
 * them, whether its folder watch works, is absent, loses notices or cannot watch. The tests build
 * a CalendarTree, let a store read it through a first query, alter files and compare the answer
 * with a fixed text or with a store built afresh. Counters of listings and parses show that what
 * did not change is not read again. One test drives the watch itself, past the length of the
 * kernel's notice queue.
 */
#include "CalendarTree.h"

#include "platform/calendar/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vdir_watch_test
{

// The rescan lists only folders the watch does not vouch for: every change
// made outside must still be seen, whatever the watch knows.

namespace
{
// A whole month in local time around the events of titled(), which are at 10:00 UTC on 10 March,
// so no time zone pushes them out of the window.
const QDateTime From = CalendarTree::local(QStringLiteral("2026-03-01T00:00"));
const QDateTime To = CalendarTree::local(QStringLiteral("2026-04-01T00:00"));

// Two files with the same UID and titles of the same length have the same size, which the row with
// an unchanged size and mtime needs: there only A turns into Z.
QByteArray titled(const QString &uid, const QString &title)
{
    return CalendarTree::eventFile(
        uid, QStringLiteral(":20260310T100000Z"),
        {QStringLiteral("DTEND:20260310T110000Z"), QStringLiteral("SUMMARY:") + title});
}

// Notices are lost (the queue overflowed): the watch says so.
class LosingWatch : public VdirFolderWatch
{
public:
    Changes take() override
    {
        // Takes the real notices off the queue and drops them, so what comes back names no folder
        // or file and says only that everything may have changed.
        VdirFolderWatch::take();
        Changes lost;
        lost.all = true;
        return lost;
    }
};

// A folder on a file system whose changes cannot be watched.
class UnwatchableWatch : public VdirFolderWatch
{
public:
    bool watch(const QString &, const VdirFileSystem::FileStat &) override { return false; }
};

// Counts folder listings and passes each on to the real file system, so a test can tell whether
// refresh() listed a folder or relied on the watch.
class CountingFileSystem : public VdirFileSystem
{
public:
    int listings = 0;
    std::optional<QList<Entry>> listWithStats(const QString &directory, QString *error) override
    {
        ++listings;
        return VdirFileSystem::listWithStats(directory, error);
    }
};

// One way for the store to be watched or not. make is a function because the store takes over the
// watch it is given, and each run needs a new one.
struct WatchKind {
    const char *name;
    std::function<std::unique_ptr<VdirFolderWatch>()> make;
    bool noticesKept; // a same-size rewrite with its old mtime can be seen
};

const std::vector<WatchKind> watchKinds = {
    {"watched", [] { return std::make_unique<VdirFolderWatch>(); }, true},
    {"no watch", [] { return std::unique_ptr<VdirFolderWatch>(); }, false},
    {"notices lost", [] { return std::make_unique<LosingWatch>(); }, false},
    {"unwatchable folder", [] { return std::make_unique<UnwatchableWatch>(); }, false},
};

// One outside change and what the store must then hold. before may be null; expected has to be in
// sorted order, as seen() sorts its side. A row with needsNotice runs only with a watch that keeps
// its notices.
struct ChangeRow {
    const char *name;
    std::function<void(CalendarTree &)> before; // before the first scan
    std::function<void(CalendarTree &)> change;
    QStringList expected; // "uid title" over calendars cal and cal2
    bool needsNotice = false;
};

// "uid title, ..." sorted.
std::string seen(VdirEventStore &store)
{
    QStringList out;
    for (const Event &e : store.events(From, To, {QStringLiteral("cal"), QStringLiteral("cal2")}))
        out << e.uid + QLatin1Char(' ') + e.title;
    out.sort();
    return out.join(QStringLiteral(", ")).toStdString();
}
} // namespace

// Every change runs with every kind of watch on a new folder and store: ten rows for the plain
// watch and nine for each of the other three, 37 runs in all.
TEST(VdirWatch, EveryOutsideChangeIsSeen)
{
    const std::vector<ChangeRow> rows = {
        {"edited in place, same size and mtime",
         nullptr,
         [](CalendarTree &t) {
             // The old mtime is read before the write and put back after it, so a look at size and
             // mtime finds nothing and a notice is needed.
             const struct timespec old = mtimeOf(t.path(QStringLiteral("cal/a.ics")));
             t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("Z")));
             setMtime(t.path(QStringLiteral("cal/a.ics")), old);
         },
         {"a Z", "b B"},
         true},
        {"edited in place, longer",
         nullptr,
         [](CalendarTree &t) {
             t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A longer")));
         },
         {"a A longer", "b B"}},
        {"mtime set back a year (clock skew)",
         nullptr,
         [](CalendarTree &t) {
             struct timespec old = mtimeOf(t.path(QStringLiteral("cal/a.ics")));
             t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("Y")));
             // The file now looks older than when it was read, by nearly 365 * 86400 = 31,536,000
             // seconds. A check for a newer mtime would miss it; the mtime has to be compared for
             // being different.
             old.tv_sec -= 365 * 86400;
             setMtime(t.path(QStringLiteral("cal/a.ics")), old);
         },
         {"a Y", "b B"}},
        {"file added",
         nullptr,
         [](CalendarTree &t) {
             t.write(QStringLiteral("cal/c.ics"), titled(QStringLiteral("c"), QStringLiteral("C")));
         },
         {"a A", "b B", "c C"}},
        {"file removed",
         nullptr,
         [](CalendarTree &t) { QFile::remove(t.path(QStringLiteral("cal/b.ics"))); },
         {"a A"}},
        {"file renamed over another",
         nullptr,
         [](CalendarTree &t) {
             // QFile::rename does not overwrite, so the target goes first. Afterwards a.ics holds
             // the UID b: the store must drop a and find b in that file.
             QFile::remove(t.path(QStringLiteral("cal/a.ics")));
             QFile::rename(t.path(QStringLiteral("cal/b.ics")), t.path(QStringLiteral("cal/a.ics")));
         },
         {"b B"}},
        {"calendar added",
         nullptr,
         [](CalendarTree &t) {
             t.addCalendar(QStringLiteral("cal2"));
             t.write(QStringLiteral("cal2/d.ics"), titled(QStringLiteral("d"), QStringLiteral("D")));
         },
         {"a A", "b B", "d D"}},
        {"calendar folder replaced",
         nullptr,
         [](CalendarTree &t) {
             // The old folder stays under the root as .old with its events. They must not be
             // counted, or the lookup of a by UID at the end would find two.
             QDir().rename(t.path(QStringLiteral("cal")), t.path(QStringLiteral(".old")));
             t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("N")));
         },
         {"a N"}},
        {"whole tree replaced",
         nullptr,
         [](CalendarTree &t) {
             // No notice reaches the calendar folder when its parent moves.
             QDir().rename(t.root(), t.root() + QStringLiteral("-old"));
             t.addCalendar(QStringLiteral("cal"));
             t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("M")));
         },
         {"a M"}},
        {"linked file's target edited",
         [](CalendarTree &t) {
             t.write(QStringLiteral(".elsewhere/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A")));
             QFile::remove(t.path(QStringLiteral("cal/a.ics")));
             // On Unix this makes a symbolic link. The later edit changes the target in another
             // folder, so nothing in cal itself changes and a watch on cal alone is not told.
             QFile::link(t.path(QStringLiteral(".elsewhere/a.ics")), t.path(QStringLiteral("cal/a.ics")));
         },
         [](CalendarTree &t) {
             t.write(QStringLiteral(".elsewhere/a.ics"),
                     titled(QStringLiteral("a"), QStringLiteral("Linked")));
         },
         {"a Linked", "b B"}},
    };
    for (const WatchKind &kind : watchKinds) {
        for (const ChangeRow &row : rows) {
            if (row.needsNotice && !kind.noticesKept)
                continue;
            SCOPED_TRACE(std::string(kind.name) + ": " + row.name);
            CalendarTree tree;
            tree.addCalendar(QStringLiteral("cal"));
            tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A")));
            tree.write(QStringLiteral("cal/b.ics"), titled(QStringLiteral("b"), QStringLiteral("B")));
            if (row.before)
                row.before(tree);
            VdirEventStore store(tree.root(), &VdirFileSystem::standard(), kind.make());
            ASSERT_EQ(seen(store), "a A, b B");
            // A refresh with nothing changed comes first, so the change meets a store that has
            // already had the chance to rely on its watch.
            store.refresh();
            ASSERT_EQ(seen(store), "a A, b B");
            QTest::qWait(10); // a new mtime even on coarse clocks
            row.change(tree);
            store.refresh();
            EXPECT_EQ(seen(store), row.expected.join(QStringLiteral(", ")).toStdString());
            // Found again by UID, in the file that holds it now.
            for (const QString &line : row.expected) {
                const QString uid = line.section(QLatin1Char(' '), 0, 0);
                EXPECT_EQ(store.eventsWithExternalIdentifier(uid).size(), 1) << qPrintable(uid);
            }
        }
    }
}

TEST(VdirWatch, AnUnchangedFolderIsNotListedAgain)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    tree.addCalendar(QStringLiteral("cal2"));
    tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A")));
    tree.write(QStringLiteral("cal2/b.ics"), titled(QStringLiteral("b"), QStringLiteral("B")));
    // Declared before the store, which is given its address, so that it is destroyed after the
    // store.
    CountingFileSystem files;
    VdirEventStore store(tree.root(), &files);
    ASSERT_EQ(seen(store), "a A, b B");
    ASSERT_EQ(files.listings, 2);
    if (!VdirFolderWatch::isLocalFileSystem(tree.root()))
        GTEST_SKIP() << "the temporary folder's file system cannot be watched";

    store.refresh();
    // Still the two listings and two parses of the first read: one for each calendar and one for
    // each file.
    EXPECT_EQ(files.listings, 2);
    EXPECT_EQ(store.parseCount(), 2);

    // A change lists its own folder alone.
    tree.write(QStringLiteral("cal2/c.ics"), titled(QStringLiteral("c"), QStringLiteral("C")));
    store.refresh();
    EXPECT_EQ(files.listings, 3);
    EXPECT_EQ(seen(store), "a A, b B, c C");

    // The store's own write is not read back.
    Event e = store.events(From, To, {QStringLiteral("cal")}).at(0);
    e.title = QStringLiteral("Mine");
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << qPrintable(error);
    // Taken after the save, so a parse made while saving is not counted. The first refresh() meets
    // the notices of the store's own write, the second shows that nothing was put off.
    const int parses = store.parseCount();
    store.refresh();
    store.refresh();
    EXPECT_EQ(store.parseCount(), parses);
    EXPECT_EQ(seen(store), "a Mine, b B, c C");
}

TEST(VdirWatch, NoticesPastTheKernelsQueueCountAsEveryFolderChanged)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A")));
    tree.write(QStringLiteral("cal/b.ics"), titled(QStringLiteral("b"), QStringLiteral("B")));
    const QString folder = tree.path(QStringLiteral("cal"));
    if (!VdirFolderWatch::isLocalFileSystem(folder))
        GTEST_SKIP() << "the temporary folder's file system cannot be watched";
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    // The limit is 0 if the file cannot be opened or holds no number, and the test is then
    // skipped.
    const int limit = limitFile.open(QIODevice::ReadOnly) ? limitFile.readAll().trimmed().toInt() : 0;
    if (limit <= 0 || limit > 100000)
        GTEST_SKIP() << "the notice queue's length is unknown or too long to fill here";

    VdirFolderWatch watch;
    bool missing = false;
    const auto identity = VdirFileSystem::standard().stat(folder, &missing);
    ASSERT_TRUE(identity);
    ASSERT_TRUE(watch.watch(folder, *identity));
    EXPECT_TRUE(watch.isWatched(folder, *identity));
    EXPECT_FALSE(watch.take().all);

    // Alternating files: the kernel merges only repeats of the last notice.
    const struct timespec at = mtimeOf(tree.path(QStringLiteral("cal/a.ics")));
    // Makes limit + 1 changes, one more than the queue holds, with no take() in between; a limit
    // of 16384 gives 16385. Setting the mtime to the value it already has still counts as an
    // attribute change.
    for (int i = 0; i <= limit; ++i)
        setMtime(tree.path(i % 2 ? QStringLiteral("cal/a.ics") : QStringLiteral("cal/b.ics")), at);
    const VdirFolderWatch::Changes changes = watch.take();
    EXPECT_TRUE(changes.all);
    EXPECT_TRUE(changes.folders.contains(folder));
    // The folder stays watched: later notices come again.
    tree.write(QStringLiteral("cal/c.ics"), titled(QStringLiteral("c"), QStringLiteral("C")));
    const VdirFolderWatch::Changes later = watch.take();
    // The overflow is reported once: the take() above used it up, so all is false again.
    EXPECT_FALSE(later.all);
    EXPECT_TRUE(later.folders.contains(folder));
    EXPECT_TRUE(later.rewritten.contains(tree.path(QStringLiteral("cal/c.ics"))));
}

TEST(VdirWatch, AFolderOfManyFilesReadsAsOneOfFew)
{
    // Many files are read on several threads: the same events, the same
    // unreadable files, on the first scan and after every file changed.
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    auto writeAll = [&](const QString &prefix) {
        for (int i = 0; i < 150; ++i) {
            const QString uid = QStringLiteral("e%1").arg(i);
            QByteArray bytes = titled(uid, prefix + QString::number(i));
            // Files 7, 57 and 107 are cut short and 9, 59 and 109 have XX for a month, so six of
            // the 150 cannot be read and 144 events remain.
            if (i % 50 == 7)
                bytes = bytes.left(60); // cut short
            if (i % 50 == 9)
                bytes = CalendarTree::eventFile(uid, QStringLiteral(":2026XX10T100000Z"));
            tree.write(QStringLiteral("cal/%1.ics").arg(uid), bytes);
        }
    };
    auto expected = [](const QString &prefix) {
        QStringList out;
        for (int i = 0; i < 150; ++i)
            if (i % 50 != 7 && i % 50 != 9)
                out << QStringLiteral("e%1 ").arg(i) + prefix + QString::number(i);
        out.sort();
        return out.join(QStringLiteral(", ")).toStdString();
    };
    writeAll(QStringLiteral("First "));
    VdirEventStore store(tree.root());
    EXPECT_EQ(seen(store), expected(QStringLiteral("First ")));
    EXPECT_EQ(store.parseCount(), 150);
    EXPECT_TRUE(store.calendars().at(0).hasReadErrors());
    EXPECT_EQ(store.eventsWithExternalIdentifier(QStringLiteral("e149")).size(), 1);

    QTest::qWait(10);
    writeAll(QStringLiteral("Second "));
    store.refresh();
    // 150 + 150: every file was written again, so every one is parsed again, the unreadable ones
    // included.
    EXPECT_EQ(store.parseCount(), 300);
    // The unreadable keep nothing (they never read well); the others change.
    EXPECT_EQ(seen(store), expected(QStringLiteral("Second ")));
}

namespace
{
// Every field a query answers with, in the answer's order.
QStringList answer(const QList<Event> &events)
{
    // Not sorted, so that comparing two answers also checks their order.
    QStringList out;
    for (const Event &e : events)
        out << QStringList{e.calendarIdentifier,
                           e.fileName,
                           e.uid,
                           e.title,
                           e.start.toString(Qt::ISODateWithMs),
                           e.end.toString(Qt::ISODateWithMs)}
                   .join(QLatin1Char('|'));
    return out;
}
} // namespace

TEST(VdirWatch, AQueryAfterChangesAnswersAsAFreshStore)
{
    CalendarTree tree;
    const QStringList calendars{QStringLiteral("cal"), QStringLiteral("cal2")};
    tree.addCalendar(QStringLiteral("cal"));
    tree.addCalendar(QStringLiteral("cal2"));
    // All twelve events have the same start and end, so the order of an answer has to come from
    // something other than time, and both stores have to settle it alike.
    for (int i = 0; i < 6; ++i) {
        tree.write(QStringLiteral("cal/%1.ics").arg(i),
                   titled(QStringLiteral("a%1").arg(i), QStringLiteral("A")));
        tree.write(QStringLiteral("cal2/%1.ics").arg(i),
                   titled(QStringLiteral("b%1").arg(i), QStringLiteral("B")));
    }
    VdirEventStore store(tree.root());
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"one file changed",
         [&] {
             tree.write(QStringLiteral("cal/2.ics"), titled(QStringLiteral("a2"), QStringLiteral("A2")));
         }},
        {"one added, one removed",
         [&] {
             tree.write(QStringLiteral("cal/10.ics"), titled(QStringLiteral("a10"), QStringLiteral("A10")));
             QFile::remove(tree.path(QStringLiteral("cal2/3.ics")));
         }},
        {"own write",
         [&] {
             // After the step before there are 7 + 5 = 12 events, so index 4 exists.
             Event e = store.events(From, To, calendars).at(4);
             e.title = QStringLiteral("Mine");
             QString error;
             ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << qPrintable(error);
         }},
        {"changed while the last answer is held",
         [&] {
             tree.write(QStringLiteral("cal2/0.ics"), titled(QStringLiteral("b0"), QStringLiteral("B0")));
         }},
    };
    QList<Event> held = store.events(From, To, calendars);
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        // QList copies share their data, so a held answer may share it with the store. It is let
        // go before every step but the last, which checks that an update goes right while someone
        // still holds the old answer.
        if (std::string(name) != "changed while the last answer is held")
            held.clear();
        QTest::qWait(10);
        step();
        store.refresh();
        // Reads the folder for the first time in the query below, so its answer owes nothing to
        // earlier steps.
        VdirEventStore fresh(tree.root());
        EXPECT_EQ(answer(store.events(From, To, calendars)), answer(fresh.events(From, To, calendars)));
        // Asked again with nothing changed: still the same.
        EXPECT_EQ(answer(store.events(From, To, calendars)), answer(fresh.events(From, To, calendars)));
        held = store.events(From, To, calendars);
    }
}

} // namespace vdir_watch_test
