#include "CalendarTree.h"

#include "platform/Clock.h"
#include "platform/calendar/VdirEventStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <algorithm>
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
// More files than one slice of the take-in puts together.
const int LotsOfFiles = 100;

void writeLots(CalendarTree &tree, const QString &title)
{
    for (int i = 0; i < LotsOfFiles; ++i)
        tree.write(QStringLiteral("cal/l%1.ics").arg(i), titled(QStringLiteral("l%1").arg(i), title));
}
} // namespace

// The take-in of what was read is put together a slice at a time (thousands
// of new files taken in at once held the window): it ends where a whole
// refresh ends, whatever other programs change between its slices, into a
// store never read (cold) or one whose every file changed.
TEST(VdirReadInSteps, ATakeInInSlicesEndsAsAWholeRefreshWhateverChangesMeanwhile)
{
    for (const bool cold : {true, false}) {
        for (const ChangeRow &row : changeRows) {
            SCOPED_TRACE(std::string(cold ? "cold: " : "all changed: ") + row.name);
            CalendarTree tree;
            writeTree(tree);
            writeLots(tree, QStringLiteral("L"));
            FailingFileSystem files;
            VdirEventStore stepped(tree.root(), &files);
            // Read as the stepped one was: an unreadable file keeps its
            // last good parse.
            VdirEventStore whole(tree.root(), &files);
            if (!cold) {
                stepped.refresh();
                whole.refresh();
                QTest::qWait(10);
                writeTree(tree);
                writeLots(tree, QStringLiteral("L changed"));
            }
            int slices = 0;
            refreshInSteps(stepped, [&](int) {
                if (stepped.isStaging() && slices++ == 0)
                    row.change(tree, files);
            });
            EXPECT_GT(slices, 1) << "put together over several steps";
            whole.refresh();
            EXPECT_EQ(described(stepped), described(whole));
        }
    }
}

// Nothing changing meanwhile, the take-in put together in slices reads every
// file once; the store's own write or a whole refresh between its slices
// ends as a whole refresh after them.
TEST(VdirReadInSteps, ATakeInInSlicesAfterTheStoresOwnWriteOrRefresh)
{
    struct Meanwhile {
        const char *name;
        std::function<void(VdirEventStore &)> act;
        int parses; // of the changed files; -1: not told
    };
    const std::vector<Meanwhile> rows = {
        {"nothing", [](VdirEventStore &) {}, LotsOfFiles + 1},
        {"a write of the store's own",
         [](VdirEventStore &s) {
             QList<Event> found = s.eventsWithExternalIdentifier(QStringLiteral("l7"));
             ASSERT_EQ(found.size(), 1);
             found.first().title = QStringLiteral("Written");
             QString error;
             ASSERT_TRUE(s.save(found.first(), RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
         },
         -1}, // the store reads the file it edits
        {"a whole refresh", [](VdirEventStore &s) { s.refresh(); }, LotsOfFiles + 1},
    };
    for (const Meanwhile &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        writeTree(tree);
        writeLots(tree, QStringLiteral("L"));
        VdirEventStore stepped(tree.root());
        stepped.refresh();
        QTest::qWait(10);
        writeLots(tree, QStringLiteral("L changed"));
        tree.write(QStringLiteral("cal/new.ics"), titled(QStringLiteral("new"), QStringLiteral("New")));
        const int parsesBefore = stepped.parseCount();
        int slices = 0;
        refreshInSteps(stepped, [&](int) {
            if (stepped.isStaging() && slices++ == 1)
                row.act(stepped);
        });
        EXPECT_GT(slices, 1);
        VdirEventStore whole(tree.root());
        whole.refresh();
        EXPECT_EQ(described(stepped), described(whole));
        if (row.parses >= 0)
            EXPECT_EQ(stepped.parseCount() - parsesBefore, row.parses) << "every changed file read once";
    }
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
    std::optional<QByteArray> read(const QString &path, qint64 maxBytes, FileStat *stat,
                                   QString *error) override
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
    tree.write(QStringLiteral("cal/long.ics"),
               titled(QStringLiteral("long"), QString(300000, QLatin1Char('x'))));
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

namespace
{
// Holds the first listing of one folder until let go.
class HeldListingFileSystem : public FailingFileSystem
{
public:
    QString held;
    QSemaphore letGo;
    std::atomic<bool> listing = false;
    std::optional<QList<Entry>> listWithStats(const QString &directory, QString *error) override
    {
        if (directory == held && !listing.exchange(true))
            letGo.acquire();
        return FailingFileSystem::listWithStats(directory, error);
    }
};
} // namespace

// A folder is listed on another thread (thousands of stats): a whole
// refresh meanwhile lists it itself, though the watch watches it since.
TEST(VdirReadInSteps, AWholeRefreshWhileAFolderIsListedListsItAgain)
{
    CalendarTree tree;
    writeTree(tree);
    HeldListingFileSystem files;
    VdirEventStore store(tree.root(), &files);
    store.refresh();
    // A new folder in its place, with no notice (its parent moved): not
    // watched, listed by the read.
    QDir().rename(tree.root(), tree.root() + QStringLiteral("-old"));
    tree.addCalendar(QStringLiteral("cal"));
    tree.write(QStringLiteral("cal/a.ics"), titled(QStringLiteral("a"), QStringLiteral("Replaced")));
    files.held = tree.path(QStringLiteral("cal"));
    const auto release = qScopeGuard([&] { files.letGo.release(); });
    for (int steps = 0; !files.listing && steps < 1000; ++steps)
        ASSERT_FALSE(store.refreshInSteps(QDeadlineTimer(5)));
    ASSERT_TRUE(files.listing);
    EXPECT_FALSE(store.refreshInSteps(QDeadlineTimer(5))) << "held, the step ends by its deadline";
    store.refresh();
    VdirEventStore whole(tree.root());
    whole.refresh();
    EXPECT_EQ(described(store), described(whole));
    EXPECT_NE(described(store).find("a Replaced"), std::string::npos);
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

namespace
{
// Every field a pass takes from the events, in the order given.
QStringList everyField(const QList<Event> &events)
{
    QStringList out;
    for (const Event &e : events) {
        QStringList alarms;
        for (const EventAlarm &a : e.alarms)
            alarms << (a.offsetSeconds ? QString::number(*a.offsetSeconds)
                                       : a.absoluteDate.toString(Qt::ISODate));
        out << QStringList{e.calendarIdentifier,
                           e.fileName,
                           e.uid,
                           e.recurrenceId ? e.recurrenceId->originalStart.toUTC().toString(Qt::ISODate) +
                                                QString::number(int(e.recurrenceId->valueType)) +
                                                e.recurrenceId->timeZoneId
                                          : QStringLiteral("-"),
                           QString::number(e.isDetached),
                           e.start.toUTC().toString(Qt::ISODate),
                           e.end.toUTC().toString(Qt::ISODate),
                           QString::number(e.allDay),
                           e.title,
                           alarms.join(QLatin1Char(',')),
                           QString::number(e.repeats),
                           QString::number(e.hasRecurrenceRules())}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Runaway series (counted out, and walked by libical's iterator), a series
// with a moved and a cancelled instance, an excluded and an added date, and
// a file of several events.
void writeSeries(CalendarTree &tree, const QString &minutelyTitle)
{
    tree.addCalendar(QStringLiteral("cal"));
    const QString everyMonth = QStringLiteral(";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12");
    tree.write(QStringLiteral("cal/a-iterated.ics"),
               CalendarTree::eventFile(
                   QStringLiteral("iterated"), QStringLiteral(";TZID=Europe/Berlin:20260101T080000"),
                   {QStringLiteral("DURATION:PT1S"), QStringLiteral("SUMMARY:") + minutelyTitle,
                    QStringLiteral("RRULE:FREQ=MINUTELY;INTERVAL=10") + everyMonth}));
    tree.write(QStringLiteral("cal/b-seconds.ics"),
               CalendarTree::eventFile(QStringLiteral("seconds"), QStringLiteral(":20260311T000000Z"),
                                       {QStringLiteral("DTEND:20260311T000001Z"),
                                        QStringLiteral("RRULE:FREQ=SECONDLY;COUNT=1000000000")}));
    tree.write(QStringLiteral("cal/c-berlin.ics"),
               CalendarTree::eventFile(
                   QStringLiteral("berlin"), QStringLiteral(";TZID=Europe/Berlin:20260301T100000"),
                   {QStringLiteral("DURATION:PT1S"), QStringLiteral("SUMMARY:") + minutelyTitle,
                    QStringLiteral("RRULE:FREQ=MINUTELY")}));
    tree.write(
        QStringLiteral("cal/d-tokyo.ics"),
        CalendarTree::eventFile(QStringLiteral("tokyo"), QStringLiteral(";TZID=Asia/Tokyo:20260311T170000"),
                                {QStringLiteral("DURATION:PT1S"), QStringLiteral("RRULE:FREQ=SECONDLY")}));
    tree.write(
        QStringLiteral("cal/e-weekly.ics"),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Tree//EN\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20260105T090000\r\n"
        "DTEND;TZID=Europe/Berlin:20260105T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\n"
        "EXDATE;TZID=Europe/Berlin:20260316T090000\r\nRDATE;TZID=Europe/Berlin:20260321T150000\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:R\r\nTRIGGER;RELATED=END:PT5M\r\nEND:VALARM\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly, moved\r\n"
        "RECURRENCE-ID;TZID=Europe/Berlin:20260312T090000\r\n"
        "DTSTART;TZID=Europe/Berlin:20260313T110000\r\nDTEND;TZID=Europe/Berlin:20260313T120000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly\r\nSTATUS:CANCELLED\r\n"
        "RECURRENCE-ID;TZID=Europe/Berlin:20260319T090000\r\n"
        "DTSTART;TZID=Europe/Berlin:20260319T090000\r\nDTEND;TZID=Europe/Berlin:20260319T100000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:single\r\nSUMMARY:Single\r\nDTSTART:20260314T080000Z\r\n"
        "DTEND:20260314T090000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
}

// prepareEvents in steps of no time at all until it is done; between runs
// after each step that did not end it. The steps taken.
int prepareInSteps(VdirEventStore &store, const QDateTime &from, const QDateTime &to,
                   const std::function<void(int step)> &between = {})
{
    int steps = 1;
    for (; !store.prepareEvents(from, to, {QStringLiteral("cal")}, QDeadlineTimer(0)); ++steps) {
        if (between)
            between(steps);
        if (steps > 100000)
            break;
    }
    return steps;
}
} // namespace

// A series is expanded a few instances a step, a runaway one over many
// steps, and ends with the same events, field for field and in the same
// order, as expanded in one go; a file rewritten meanwhile is expanded
// afresh as it is then.
TEST(VdirReadInSteps, SeriesExpandedInSlicesGiveTheEventsOfOneGo)
{
    Clock::setFixed(CalendarTree::local(QStringLiteral("2026-03-11T10:00")));
    const auto reset = qScopeGuard([] { Clock::reset(); });
    const QDateTime from = CalendarTree::local(QStringLiteral("2026-02-08T00:00"));
    const QDateTime to = CalendarTree::local(QStringLiteral("2026-06-12T23:59"));
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "a file rewritten between steps" : "unchanged");
        CalendarTree tree;
        writeSeries(tree, QStringLiteral("Every minute"));
        VdirEventStore stepped(tree.root());
        stepped.refresh();
        const int steps = prepareInSteps(stepped, from, to, [&](int step) {
            if (rewritten && step == 10) {
                // Inside the first file's expansion: it is dropped where it stood.
                QTest::qWait(10); // a new mtime even on coarse clocks
                writeSeries(tree, QStringLiteral("Every minute, renamed"));
                stepped.refresh();
            }
        });
        // Some 4,700 instances walked, 1,000 kept, in each of four series.
        EXPECT_GT(steps, 300);
        VdirEventStore whole(tree.root());
        const QList<Event> expected = whole.events(from, to, {QStringLiteral("cal")});
        const int parses = stepped.parseCount();
        const QList<Event> got = stepped.events(from, to, {QStringLiteral("cal")});
        EXPECT_EQ(stepped.parseCount(), parses);
        EXPECT_GT(expected.size(), 4000);
        EXPECT_EQ(everyField(got).join(QLatin1Char('\n')).toStdString(),
                  everyField(expected).join(QLatin1Char('\n')).toStdString());
        const qsizetype renamed = std::count_if(got.begin(), got.end(), [](const Event &e) {
            return e.title == QStringLiteral("Every minute, renamed");
        });
        EXPECT_EQ(renamed > 0, rewritten);
    }
}

// An answer put together in steps after the files changed lets go of the
// last one a part a step: it ends as the answer of one go, and a copy of the
// last answer held elsewhere stays as it was.
TEST(VdirReadInSteps, TheLastAnswerIsLetGoOfInStepsAndAHeldCopyStays)
{
    Clock::setFixed(CalendarTree::local(QStringLiteral("2026-03-11T10:00")));
    const auto reset = qScopeGuard([] { Clock::reset(); });
    const QDateTime from = CalendarTree::local(QStringLiteral("2026-02-08T00:00"));
    const QDateTime to = CalendarTree::local(QStringLiteral("2026-06-12T23:59"));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the last answer held elsewhere" : "the last answer ours alone");
        CalendarTree tree;
        writeSeries(tree, QStringLiteral("Every minute"));
        VdirEventStore stepped(tree.root());
        stepped.refresh();
        prepareInSteps(stepped, from, to);
        QList<Event> last = stepped.events(from, to, {QStringLiteral("cal")});
        const QString lastFields = everyField(last).join(QLatin1Char('\n'));
        if (!held)
            last = {};
        QTest::qWait(10); // a new mtime even on coarse clocks
        writeSeries(tree, QStringLiteral("Every minute, renamed"));
        stepped.refresh();
        prepareInSteps(stepped, from, to);
        VdirEventStore whole(tree.root());
        const QList<Event> expected = whole.events(from, to, {QStringLiteral("cal")});
        const QList<Event> got = stepped.events(from, to, {QStringLiteral("cal")});
        EXPECT_EQ(everyField(got).join(QLatin1Char('\n')).toStdString(),
                  everyField(expected).join(QLatin1Char('\n')).toStdString());
        if (held)
            EXPECT_EQ(everyField(last).join(QLatin1Char('\n')), lastFields);
    }
}

// One file of thousands of events (a whole calendar exported into one, read
// on the reading thread) read in steps that end at once: every UID is
// indexed once, however the UIDs of the file were split over the steps, and
// the events are those a whole refresh reads.
TEST(VdirReadInSteps, AFileOfThousandsOfEventsIsIndexedWhole)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    constexpr int Events = 3000;
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n";
    for (int i = 0; i < Events; ++i)
        text += "BEGIN:VEVENT\r\nUID:export-" + QByteArray::number(i) + "@example.org\r\nDTSTART:202603" +
                QByteArray::number(10 + i % 15) + "T100000Z\r\nDURATION:PT1H\r\nSUMMARY:Exported event " +
                QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    ASSERT_GE(text.size(), 256 * 1024) << "large enough to be read on the reading thread";
    tree.write(QStringLiteral("cal/export.ics"), text);
    tree.write(QStringLiteral("cal/small.ics"), titled(QStringLiteral("small"), QStringLiteral("Small")));

    VdirEventStore whole(tree.root());
    whole.refresh();
    VdirEventStore stepped(tree.root());
    EXPECT_GT(refreshInSteps(stepped), 2);
    EXPECT_EQ(stepped.events(From, To, {QStringLiteral("cal")}).size(), Events + 1);
    for (int i : {0, 1, 255, 256, 1024, Events - 1}) {
        const QString uid = QStringLiteral("export-%1@example.org").arg(i);
        SCOPED_TRACE(uid.toStdString());
        const QList<Event> found = stepped.eventsWithExternalIdentifier(uid);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().title, QStringLiteral("Exported event %1").arg(i));
        EXPECT_EQ(found.first().fileName, QStringLiteral("export.ics"));
        EXPECT_EQ(whole.eventsWithExternalIdentifier(uid).size(), 1);
    }
    EXPECT_EQ(stepped.eventsWithExternalIdentifier(QStringLiteral("small")).size(), 1);
}

// Files of hundreds of events each (a calendar exported in parts) are read
// out on the reading thread and taken in a file a step: read in steps that
// end at once, the store holds what a whole refresh reads, whether a chunk
// holds a few such files or more than one chunk's worth.
TEST(VdirReadInSteps, FilesOfManyEventsAreTakenInAFileAStep)
{
    struct Row {
        int files;
        int eventsPerFile;
    };
    const std::vector<Row> rows = {
        {1, 1000},
        {3, 400},
        {int(VdirEventStore::ReadAheadChunk) + 3, 150},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1 files of %2 events").arg(row.files).arg(row.eventsPerFile).toStdString());
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("cal"));
        for (int f = 0; f < row.files; ++f) {
            QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n";
            for (int i = 0; i < row.eventsPerFile; ++i)
                text += "BEGIN:VEVENT\r\nUID:p" + QByteArray::number(f) + "-" + QByteArray::number(i) +
                        "\r\nDTSTART:202603" + QByteArray::number(10 + i % 15) + "T1" +
                        QByteArray::number(i % 10) + "0000Z\r\nSUMMARY:Part " + QByteArray::number(f) +
                        " event " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
            text += "END:VCALENDAR\r\n";
            ASSERT_LT(text.size(), 256 * 1024) << "below the size read whole on the reading thread anyway";
            tree.write(QStringLiteral("cal/part%1.ics").arg(f), text);
        }
        VdirEventStore whole(tree.root());
        whole.refresh();
        VdirEventStore stepped(tree.root());
        // The steps before the take-in is put together: the listing, the
        // chunks handed out and the files taken in.
        int readingSteps = 0;
        bool staging = false;
        const int steps = refreshInSteps(stepped, [&](int) {
            staging = staging || stepped.isStaging();
            readingSteps += staging ? 0 : 1;
        });
        EXPECT_GE(readingSteps, row.files) << "no step takes in two files";
        EXPECT_LT(steps, 1000) << "ended by its steps";
        EXPECT_EQ(stepped.calendars().size(), 1) << "ended by its steps, before any answer";
        // described() looks every UID up, each a walk of its file's events:
        // too slow for thousands.
        const auto eventsOf = [](VdirEventStore &store) {
            QStringList out;
            for (const SystemCalendar &c : store.calendars())
                out << QStringLiteral("[%1 errors=%2]").arg(c.identifier).arg(c.readErrors);
            for (const Event &e : store.events(From, To, {QStringLiteral("cal")}))
                out << e.uid + QLatin1Char(' ') + e.title + QLatin1Char(' ') + e.start.toString(Qt::ISODate);
            std::sort(out.begin() + 1, out.end());
            return out;
        };
        const QStringList got = eventsOf(stepped);
        EXPECT_EQ(got.size(), 1 + row.files * row.eventsPerFile);
        EXPECT_EQ(got, eventsOf(whole));
        const int last = row.files - 1;
        const int lastEvent = row.eventsPerFile - 1;
        for (const auto &[uid, title] :
             {std::pair{QStringLiteral("p0-0"), QStringLiteral("Part 0 event 0")},
              std::pair{QStringLiteral("p%1-%2").arg(last).arg(lastEvent),
                        QStringLiteral("Part %1 event %2").arg(last).arg(lastEvent)}}) {
            const QList<Event> found = stepped.eventsWithExternalIdentifier(uid);
            ASSERT_EQ(found.size(), 1) << uid.toStdString();
            EXPECT_EQ(found.first().title, title);
        }
        EXPECT_EQ(stepped.parseCount(), row.files) << "every file read once";
    }
}
