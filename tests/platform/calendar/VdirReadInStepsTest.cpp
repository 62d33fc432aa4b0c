#include "CalendarTree.h"

#include "platform/calendar/VdirEventStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// A refresh read in steps (refreshInSteps) ends where a whole refresh ends,
// and answers as before until then: no half-read folder is ever seen.

namespace
{
const QDateTime From = CalendarTree::local(QStringLiteral("2026-03-01T00:00"));
const QDateTime To = CalendarTree::local(QStringLiteral("2026-04-01T00:00"));
// Over one read-ahead chunk, so that reading takes several steps.
const int ManyFiles = int(VdirEventStore::ReadAheadChunk) + 8;

QByteArray titled(const QString &uid, const QString &title)
{
    return CalendarTree::eventFile(
        uid, QStringLiteral(":20260310T100000Z"),
        {QStringLiteral("DTEND:20260310T110000Z"), QStringLiteral("SUMMARY:") + title});
}

QString many(int i)
{
    return QStringLiteral("cal/m%1.ics").arg(i);
}

// Everything a pass reads of the store: events, each calendar with its read
// errors and held UIDs, and where each UID is found.
std::string described(VdirEventStore &store)
{
    QStringList identifiers;
    QStringList out;
    for (const SystemCalendar &c : store.calendars()) {
        identifiers << c.identifier;
        out << QStringLiteral("[%1 errors=%2 known=%3 held=%4 unreadable=%5 untold=%6]")
                   .arg(c.identifier)
                   .arg(c.readErrors)
                   .arg(c.heldUidsKnown)
                   .arg(c.heldUids.join(QLatin1Char('|')), c.unreadableFiles.join(QLatin1Char('|')),
                        c.untoldFiles.join(QLatin1Char('|')));
    }
    QStringList events;
    QStringList uids;
    for (const Event &e : store.events(From, To, identifiers)) {
        events << e.uid + QLatin1Char(' ') + e.title;
        uids << e.uid;
    }
    events.sort();
    uids << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("bad");
    uids.removeDuplicates();
    uids.sort();
    for (const QString &uid : std::as_const(uids))
        out << QStringLiteral("%1 in %2").arg(uid).arg(store.eventsWithExternalIdentifier(uid).size());
    return (out + events).join(QStringLiteral(", ")).toStdString();
}

struct WatchKind {
    const char *name;
    std::function<std::unique_ptr<VdirFolderWatch>()> make;
};

const std::vector<WatchKind> watchKinds = {
    {"watched", [] { return std::make_unique<VdirFolderWatch>(); }},
    {"no watch", [] { return std::unique_ptr<VdirFolderWatch>(); }},
};

// a, b and ManyFiles more in "cal".
void writeTree(CalendarTree &tree)
{
    tree.addCalendar(QStringLiteral("cal"));
    tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A")));
    tree.write(QStringLiteral("cal/b.ics"), titled(QStringLiteral("b"), QStringLiteral("B")));
    for (int i = 0; i < ManyFiles; ++i)
        tree.write(many(i), titled(QStringLiteral("m%1").arg(i), QStringLiteral("M")));
}

struct ChangeRow {
    const char *name;
    std::function<void(CalendarTree &, FailingFileSystem &)> change;
    bool needsNotice = false; // seen through a notice only
};

// Files that other programs change while the app runs.
const std::vector<ChangeRow> changeRows = {
    {"new files",
     [](CalendarTree &t, FailingFileSystem &) {
         for (int i = 0; i < ManyFiles; ++i)
             t.write(QStringLiteral("cal/n%1.ics").arg(i),
                     titled(QStringLiteral("n%1").arg(i), QStringLiteral("N")));
     }},
    {"changed files",
     [](CalendarTree &t, FailingFileSystem &) {
         for (int i = 0; i < ManyFiles; ++i)
             t.write(many(i), titled(QStringLiteral("m%1").arg(i), QStringLiteral("Changed")));
     }},
    {"deleted files",
     [](CalendarTree &t, FailingFileSystem &) {
         for (int i = 0; i < ManyFiles; i += 2)
             QFile::remove(t.path(many(i)));
         QFile::remove(t.path(QStringLiteral("cal/a.ics")));
     }},
    {"a file that cannot be opened",
     [](CalendarTree &t, FailingFileSystem &fs) {
         t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("A changed")));
         fs.unreadable.insert(t.path(QStringLiteral("cal/a.ics")));
     }},
    {"a file that cannot be parsed, naming its UID",
     [](CalendarTree &t, FailingFileSystem &) {
         t.write(QStringLiteral("cal/a.ics"),
                 CalendarTree::eventFile(QStringLiteral("a"), QStringLiteral(":2026XX10T100000Z")));
     }},
    {"a new file that cannot be parsed",
     [](CalendarTree &t, FailingFileSystem &) {
         t.write(QStringLiteral("cal/bad.ics"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:bad\r\nDTSTA");
     }},
    {"a UID moved to another file",
     [](CalendarTree &t, FailingFileSystem &) {
         QFile::remove(t.path(QStringLiteral("cal/a.ics")));
         t.write(QStringLiteral("cal/a-moved.ics"), titled(QStringLiteral("a"), QStringLiteral("A moved")));
     }},
    {"a new calendar",
     [](CalendarTree &t, FailingFileSystem &) {
         t.addCalendar(QStringLiteral("cal2"));
         for (int i = 0; i < ManyFiles; ++i)
             t.write(QStringLiteral("cal2/o%1.ics").arg(i),
                     titled(QStringLiteral("o%1").arg(i), QStringLiteral("O")));
     }},
    {"calendar folder replaced",
     [](CalendarTree &t, FailingFileSystem &) {
         QDir().rename(t.path(QStringLiteral("cal")), t.path(QStringLiteral(".old")));
         t.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("Replaced")));
     }},
    {"whole tree replaced",
     [](CalendarTree &t, FailingFileSystem &) {
         // No notice reaches the calendar folder when its parent moves.
         QDir().rename(t.root(), t.root() + QStringLiteral("-old"));
         t.addCalendar(QStringLiteral("cal"));
         t.write(QStringLiteral("cal/b.ics"), titled(QStringLiteral("b"), QStringLiteral("Replaced")));
     }},
    {"a linked file's target edited",
     [](CalendarTree &t, FailingFileSystem &) {
         t.write(QStringLiteral(".elsewhere/b.ics"), titled(QStringLiteral("b"), QStringLiteral("Linked")));
         QFile::remove(t.path(QStringLiteral("cal/b.ics")));
         QFile::link(t.path(QStringLiteral(".elsewhere/b.ics")), t.path(QStringLiteral("cal/b.ics")));
         QTest::qWait(10);
         t.write(QStringLiteral(".elsewhere/b.ics"),
                 titled(QStringLiteral("b"), QStringLiteral("Linked, edited")));
     }},
    {"rewritten in place, same size and mtime",
     [](CalendarTree &t, FailingFileSystem &) {
         // Its title turned to as many Zs, in place.
         const struct timespec old = mtimeOf(t.path(QStringLiteral("cal/a.ics")));
         QByteArray bytes = t.read(QStringLiteral("cal/a.ics"));
         const qsizetype from = bytes.indexOf("SUMMARY:") + 8;
         for (qsizetype i = from; bytes.at(i) != '\r'; ++i)
             bytes[i] = 'Z';
         t.write(QStringLiteral("cal/a.ics"), bytes);
         setMtime(t.path(QStringLiteral("cal/a.ics")), old);
     },
     true},
};

// Steps of no time at all (one listing or chunk each) until the refresh is
// whole; between runs after every step that did not end it, once the chunk
// it handed to another thread is read.
int refreshInSteps(VdirEventStore &store, const std::function<void(int step)> &between = {})
{
    int steps = 1;
    for (; !store.refreshInSteps(QDeadlineTimer(0)); ++steps) {
        while (store.isReadingAhead())
            QThread::yieldCurrentThread();
        if (between)
            between(steps);
        if (steps > 1000)
            break;
    }
    return steps;
}
} // namespace

TEST(VdirReadInSteps, EndsAsAWholeRefreshAndAnswersAsBeforeUntilThen)
{
    for (const WatchKind &kind : watchKinds) {
        for (const ChangeRow &row : changeRows) {
            if (row.needsNotice && QLatin1String(kind.name) != QLatin1String("watched"))
                continue;
            SCOPED_TRACE(std::string(kind.name) + ": " + row.name);
            CalendarTree tree;
            writeTree(tree);
            FailingFileSystem files;
            VdirEventStore whole(tree.root(), &files, kind.make());
            VdirEventStore stepped(tree.root(), &files, kind.make());
            whole.refresh();
            ASSERT_GT(refreshInSteps(stepped), 2) << "a listing, the chunks, then taking them in";
            const std::string before = described(stepped);
            ASSERT_EQ(described(whole), before);

            QTest::qWait(10); // a new mtime even on coarse clocks
            row.change(tree, files);
            whole.refresh();
            const int steps = refreshInSteps(
                stepped, [&](int step) { EXPECT_EQ(described(stepped), before) << "after step " << step; });
            EXPECT_GT(steps, 1);
            EXPECT_EQ(described(stepped), described(whole));
            EXPECT_NE(described(stepped), before);
            EXPECT_EQ(stepped.parseCount(), whole.parseCount()) << "every changed file read once";
        }
    }
}

// What changes while the read goes on is read as it is at the end: the
// store then answers as one refreshed whole at the end.
TEST(VdirReadInSteps, AFileChangedBetweenStepsIsReadAsItIsAtTheEnd)
{
    for (const WatchKind &kind : watchKinds) {
        for (const ChangeRow &row : changeRows) {
            if (row.needsNotice && QLatin1String(kind.name) != QLatin1String("watched"))
                continue;
            // After the listing (the files not read yet), then after the
            // first chunk was read.
            for (int afterStep : {1, 2}) {
                SCOPED_TRACE(std::string(kind.name) + ": " + row.name + ", after step " +
                             std::to_string(afterStep));
                CalendarTree tree;
                writeTree(tree);
                FailingFileSystem files;
                VdirEventStore stepped(tree.root(), &files, kind.make());
                VdirEventStore whole(tree.root(), &files, kind.make());
                stepped.refresh();
                whole.refresh();
                QTest::qWait(10);
                // Every file changed once, so that each is read ahead.
                for (int i = 0; i < ManyFiles; ++i)
                    tree.write(many(i), titled(QStringLiteral("m%1").arg(i), QStringLiteral("First")));
                tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("First")));
                tree.write(QStringLiteral("cal/b.ics"), titled(QStringLiteral("b"), QStringLiteral("First")));
                refreshInSteps(stepped, [&](int step) {
                    if (step == afterStep)
                        row.change(tree, files);
                });
                whole.refresh();
                EXPECT_EQ(described(stepped), described(whole));
            }
        }
    }
}

// A refresh asked for at once takes in what was read ahead, and it alone.
TEST(VdirReadInSteps, AWholeRefreshMeanwhileTakesTheReadAheadIn)
{
    CalendarTree tree;
    writeTree(tree);
    VdirEventStore store(tree.root());
    store.refresh();
    QTest::qWait(10);
    for (int i = 0; i < ManyFiles; ++i)
        tree.write(many(i), titled(QStringLiteral("m%1").arg(i), QStringLiteral("Changed")));
    const int parsesBefore = store.parseCount();
    ASSERT_FALSE(store.refreshInSteps(QDeadlineTimer(0))); // listed
    ASSERT_FALSE(store.refreshInSteps(QDeadlineTimer(0))); // a chunk read
    tree.write(QStringLiteral("cal/b.ics"), titled(QStringLiteral("b"), QStringLiteral("Later")));
    store.refresh();
    VdirEventStore fresh(tree.root());
    fresh.refresh();
    EXPECT_EQ(described(store), described(fresh));
    EXPECT_EQ(store.parseCount() - parsesBefore, ManyFiles + 1) << "no file read twice";
    // The next read in steps starts afresh: nothing changed, one step.
    EXPECT_TRUE(store.refreshInSteps(QDeadlineTimer(0)));
    EXPECT_EQ(store.parseCount() - parsesBefore, ManyFiles + 1);
}

// A linked file changes through a path outside its folder, with no notice
// on the folder: its folder's listing from before is never taken for now.
TEST(VdirReadInSteps, ALinkedFilesTargetEditedBetweenStepsIsReadAtTheEnd)
{
    CalendarTree tree;
    writeTree(tree);
    tree.write(QStringLiteral(".elsewhere/b.ics"), titled(QStringLiteral("b"), QStringLiteral("Linked")));
    QFile::remove(tree.path(QStringLiteral("cal/b.ics")));
    QFile::link(tree.path(QStringLiteral(".elsewhere/b.ics")), tree.path(QStringLiteral("cal/b.ics")));
    VdirEventStore store(tree.root());
    store.refresh();
    QTest::qWait(10);
    tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("Changed")));
    refreshInSteps(store, [&](int step) {
        if (step == 1)
            tree.write(QStringLiteral(".elsewhere/b.ics"),
                       titled(QStringLiteral("b"), QStringLiteral("Linked, edited")));
    });
    VdirEventStore whole(tree.root());
    whole.refresh();
    EXPECT_EQ(described(store), described(whole));
    EXPECT_NE(described(store).find("b Linked, edited"), std::string::npos);
}

namespace
{
// Holds the read of one file until let go, as libical's line reader holds
// on a line of megabytes.
class HeldFileSystem : public FailingFileSystem
{
public:
    QString held;
    QSemaphore letGo;
    std::atomic<bool> reading = false;
    std::optional<QByteArray> read(const QString &path, qint64 maxBytes, FileStat *stat, QString *error) override
    {
        if (path == held) {
            reading = true;
            letGo.acquire();
        }
        return FailingFileSystem::read(path, maxBytes, stat, error);
    }
};
} // namespace

// A file slow to read is read on another thread: every step returns by its
// deadline meanwhile, answering as before, and the read ends whole.
TEST(VdirReadInSteps, AFileSlowToReadHoldsNoStep)
{
    CalendarTree tree;
    writeTree(tree);
    // A summary line of 300,000 characters.
    tree.write(QStringLiteral("cal/long.ics"), titled(QStringLiteral("long"), QString(300000, QLatin1Char('x'))));
    HeldFileSystem files;
    files.held = tree.path(QStringLiteral("cal/long.ics"));
    VdirEventStore stepped(tree.root(), &files);
    const auto release = qScopeGuard([&] { files.letGo.release(); });
    int steps = 0;
    for (; !files.reading && steps < 1000; ++steps)
        ASSERT_FALSE(stepped.refreshInSteps(QDeadlineTimer(5)));
    ASSERT_TRUE(files.reading);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(stepped.refreshInSteps(QDeadlineTimer(5))) << "held, the step ends by its deadline";
    EXPECT_TRUE(stepped.isReadingAhead());
    EXPECT_TRUE(stepped.calendars().isEmpty()) << "answers as before: never refreshed";
    files.letGo.release();
    for (steps = 0; !stepped.refreshInSteps(QDeadlineTimer(5)) && steps < 1000; ++steps) {
    }
    VdirEventStore whole(tree.root());
    whole.refresh();
    EXPECT_EQ(described(stepped), described(whole));
    const QList<Event> longEvent = stepped.eventsWithExternalIdentifier(QStringLiteral("long"));
    ASSERT_EQ(longEvent.size(), 1);
    EXPECT_EQ(longEvent.first().title.size(), 300000);
    EXPECT_EQ(stepped.parseCount(), ManyFiles + 3);
}

// A store never refreshed tells its calendars without reading an event
// file; its first question about events reads them all.
TEST(VdirReadInSteps, TheCalendarsAloneReadNoEventFile)
{
    CalendarTree tree;
    writeTree(tree);
    tree.addCalendar(QStringLiteral("other"));
    VdirEventStore store(tree.root());
    store.refreshCalendars();
    QStringList identifiers;
    for (const SystemCalendar &c : store.calendars())
        identifiers << c.identifier;
    identifiers.sort();
    EXPECT_EQ(identifiers, QStringList({QStringLiteral("cal"), QStringLiteral("other")}));
    for (const SystemCalendar &c : store.calendars())
        EXPECT_FALSE(c.heldUidsKnown) << "what a calendar not read holds is not known";
    EXPECT_EQ(store.parseCount(), 0);
    EXPECT_EQ(store.eventsWithExternalIdentifier(QStringLiteral("a")).size(), 1)
        << "the first question reads every file";
    VdirEventStore whole(tree.root());
    whole.refresh();
    EXPECT_EQ(described(store), described(whole));
    EXPECT_EQ(store.parseCount(), ManyFiles + 2);

    // Once read, the calendars alone change nothing.
    QTest::qWait(10);
    tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("Later")));
    store.refreshCalendars();
    EXPECT_EQ(store.parseCount(), ManyFiles + 2);
}
