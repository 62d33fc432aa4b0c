#include "SyncFixture.h"
#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarReadErrors.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/InboundSyncPass.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/windows/CalendarChooserModel.h"
#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"

#include "store/CloudDefaults.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/LinkedTaskScan.h"
#include "store/StoreHooks.h"
#include "store/TaskValues.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "support/FailingVfs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace
{
// The activation's road: the calendar files read in steps, then the pass in
// steps, saved when over.
void readThenSyncInSteps(bool &over)
{
    CalendarEvent::readCalendarsInSteps([&over] {
        CalendarEvent::refreshSourcesIfNecessary();
        CalendarEvent::syncCalendarToAppInSteps([&over] {
            (void)DBWorker::saveContext();
            over = true;
        });
    });
}

// now is 11 March 2026 10:00 in Berlin; the window runs from 8 February.
struct RunawayCase {
    const char *name;
    QByteArray start;
    QByteArray end;
    QByteArray rule;
    size_t tasks;
};
} // namespace

// A rule that repeats without bound yields a bounded set of tasks: the
// latest MaxPastOccurrences up to today and the 3 future ones.
TEST_F(VdirSyncFixture, ARunawaySeriesYieldsBoundedTasks)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    const size_t past = size_t(CalendarEvent::MaxPastOccurrences);
    const RunawayCase cases[] = {
        {"every second, a billion times", "20260301T100000Z", "20260301T100001Z",
         "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\n", past},
        {"every minute without end", "20260301T100000Z", "20260301T100030Z", "RRULE:FREQ=MINUTELY\r\n",
         past + 3},
        {"yearly, a billion times since 1900", "19000305T090000Z", "19000305T100000Z",
         "RRULE:FREQ=YEARLY;COUNT=1000000000\r\n", 1},
        {"daily without end", "20260101T090000Z", "20260101T100000Z", "RRULE:FREQ=DAILY\r\n", 32 + 3},
        // Counted from so long ago that the count starts far more than the
        // walked steps before the window: counted out all the same.
        {"hourly, a million times since 1990", "19900101T000000Z", "19900101T003000Z",
         "RRULE:FREQ=HOURLY;COUNT=1000000\r\n", past + 3},
        {"every minute, a billion times since 1970", "19700101T000000Z", "19700101T000030Z",
         "RRULE:FREQ=MINUTELY;COUNT=1000000000\r\n", past + 3},
        {"every two hours, counted out before the window", "19900101T000000Z", "19900101T003000Z",
         "RRULE:FREQ=HOURLY;INTERVAL=2;COUNT=150000\r\n", 0},
    };
    for (const RunawayCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromLatin1(c.name);
        const QString uid = QStringLiteral("series-%1").arg(qHash(title));
        writeEvent(uid, title, c.start, c.end, c.rule);
        sync();
        const auto first = tasksTitled(title);
        EXPECT_EQ(first.size(), c.tasks);
        // A second pass finds every task again and makes none.
        sync();
        const auto second = tasksTitled(title);
        EXPECT_EQ(QSet<EntityTask *>(second.begin(), second.end()),
                  QSet<EntityTask *>(first.begin(), first.end()));
    }
}

namespace
{
struct HeldCase {
    const char *name;
    QByteArray cutTo;   // what is left of b.ics
    bool relaunch;      // a new event store: no good parse of b.ics to fall back on
    bool aDeleted;      // the task of the removed a.ics
};
} // namespace

// Deletions wait per file: the task of a removed file goes even while
// another file of its calendar cannot be read; the unreadable file's task
// stays. Only a file whose events cannot be told holds the whole calendar.
TEST_F(VdirSyncFixture, DeletionsWaitForTheUnreadableFileOnly)
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:b\r\nSUMMARY:B\r\nDTSTA";
    const HeldCase cases[] = {
        {"cut after its UID", head, false, true},
        {"cut after its UID, after a relaunch", head, true, true},
        {"cut before its UID, after a relaunch", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMM", true,
         false},
        {"no event left, after a relaunch", "BEGIN:VCAL", true, false},
    };
    for (const HeldCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeEvent(QStringLiteral("a"), QStringLiteral("A"), "20260312T090000Z", "20260312T100000Z");
        writeEvent(QStringLiteral("b"), QStringLiteral("B"), "20260313T090000Z", "20260313T100000Z");
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("A")).size(), 1u);
        ASSERT_EQ(tasksTitled(QStringLiteral("B")).size(), 1u);

        write(QStringLiteral("work/b.ics"), c.cutTo);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/a.ics")));
        if (c.relaunch)
            CalendarEvent::reset();
        sync();
        EXPECT_EQ(tasksTitled(QStringLiteral("A")).empty(), c.aDeleted);
        EXPECT_EQ(tasksTitled(QStringLiteral("B")).size(), 1u);
        // Read again, b.ics brings everything back to normal.
        writeEvent(QStringLiteral("b"), QStringLiteral("B"), "20260313T090000Z", "20260313T100000Z");
        sync();
        EXPECT_TRUE(tasksTitled(QStringLiteral("A")).empty());
        EXPECT_EQ(tasksTitled(QStringLiteral("B")).size(), 1u);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/b.ics")));
        sync();
        EXPECT_TRUE(tasksTitled(QStringLiteral("B")).empty());
    }
}

// A file of several VCALENDARs back to back (an export), its tasks linked to
// a project, then cut short as a program writing it anew in place leaves it
// for a moment: inside a later VCALENDAR, inside the line that begins one,
// or right after one's end (which no line of it tells). The sync deletes
// none of its tasks and makes none anew, at once or at a second look; the
// file whole again, every task is the one it was, its link kept. A stream
// that stays shorter is taken in once it has held still for a while.
TEST_F(VdirSyncFixture, AStreamFileCutShortKeepsItsTasksAndTheirLinks)
{
    constexpr int Calendars = 6;
    QList<QByteArray> blocks;
    for (int i = 0; i < Calendars; ++i) {
        const QByteArray day = QByteArray::number(12 + i);
        blocks << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//exporter//EN\r\nBEGIN:VEVENT\r\nUID:stream-" +
                      QByteArray::number(i) + "\r\nSUMMARY:Stream " + QByteArray::number(i) +
                      "\r\nDTSTART:202603" + day + "T090000Z\r\nDTEND:202603" + day +
                      "T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    const QByteArray whole = blocks.join();
    write(QStringLiteral("work/export.ics"), whole);
    sync();
    auto *roof = store()->create<EntityProject>();
    roof->setTitle(QStringLiteral("Roof"));
    std::map<QString, EntityTask *> tasks; // by link
    for (EntityTask *t : store()->all<EntityTask>())
        if (!t->isDeleted() && t->title().startsWith(QLatin1String("Stream "))) {
            t->setProject(roof);
            tasks[t->calendarID()] = t;
        }
    ASSERT_EQ(int(tasks.size()), Calendars);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const auto expectTheSameTasks = [&] {
        std::map<QString, EntityTask *> now;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->title().startsWith(QLatin1String("Stream ")))
                now[t->calendarID()] = t;
        EXPECT_EQ(now, tasks) << "none deleted, none made anew";
        for (const auto &[link, t] : now)
            EXPECT_EQ(t->project(), roof) << link.toStdString();
    };

    const QByteArray firstTwo = blocks[0] + blocks[1];
    const struct {
        const char *name;
        QByteArray cutTo;
    } cases[] = {
        {"inside a later VCALENDAR", firstTwo + blocks[2].left(blocks[2].indexOf("SUMMARY"))},
        {"inside its END:VCALENDAR", firstTwo + blocks[2].chopped(8)},
        {"inside the line that begins one", firstTwo + "BEGIN:VCA"},
        {"right after a VCALENDAR's end", firstTwo},
        {"after the first one", blocks[0]},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("work/export.ics"), c.cutTo);
        sync();
        expectTheSameTasks();
        sync();
        expectTheSameTasks();
        write(QStringLiteral("work/export.ics"), whole);
        sync();
        expectTheSameTasks();
    }

    // Written anew in place again and again (`>`, then the text a part at a
    // time) while the app reads it: whatever part a read meets, no task goes
    // or comes.
    {
        SCOPED_TRACE("written anew while it is read");
        std::atomic<bool> stop = false;
        std::thread writer([&] {
            while (!stop) {
                QFile f(root + QStringLiteral("/work/export.ics"));
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return;
                for (qsizetype at = 0; at < whole.size() && !stop; at += 97) {
                    f.write(whole.mid(at, 97));
                    f.flush();
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            }
        });
        for (int i = 0; i < 40 && !HasFailure(); ++i) {
            QCoreApplication::processEvents();
            sync();
            expectTheSameTasks();
        }
        stop = true;
        writer.join();
        write(QStringLiteral("work/export.ics"), whole);
        QCoreApplication::processEvents();
        sync();
        expectTheSameTasks();
    }

    // The exporter left the last one out for good: taken in once the file
    // has held still so.
    write(QStringLiteral("work/export.ics"), whole.left(whole.size() - blocks.last().size()));
    sync();
    expectTheSameTasks();
    QTest::qWait(int(VdirEventStore::ShrunkStreamHoldMs) + 300);
    sync();
    const QString last = QStringLiteral("stream-%1").arg(Calendars - 1);
    tasks.erase(last);
    expectTheSameTasks();

    // Its event back: the task it was, its link kept.
    write(QStringLiteral("work/export.ics"), whole);
    sync();
    EntityTask *back = nullptr;
    for (EntityTask *t : store()->all<EntityTask>())
        if (!t->isDeleted() && t->calendarID() == last)
            back = t;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->project(), roof);
}

namespace
{
// Files that cannot be opened, whoever runs the tests (root opens anything).
class ClosedFiles : public VdirFileSystem
{
public:
    QSet<QString> closed;
    std::optional<QByteArray> read(const QString &path, qint64 maxBytes, FileStat *stat, QString *error) override
    {
        if (closed.contains(QFileInfo(path).fileName())) {
            *error = QStringLiteral("Permission denied");
            return std::nullopt;
        }
        return VdirFileSystem::read(path, maxBytes, stat, error);
    }
};

struct ToldCase {
    const char *name;
    bool closed; // x.ics cannot be opened; else it holds an event without UID
};

// The red text beside "work" in the calendar chooser.
QString chooserText()
{
    CalendarChooserModel model;
    model.load();
    for (int row = 0; row < model.rowCount(); ++row)
        if (const SystemCalendar *c = model.calendarAt(row); c && c->identifier == QLatin1String("work"))
            return model.data(model.index(row), CalendarChooserModel::ReadErrorsRole).toString();
    return QStringLiteral("(no row)");
}
} // namespace

// A file whose events cannot be told holds every deletion of its calendar:
// the user is told which, once per calendar and run of errors, and the
// chooser shows the calendar's read errors beside its name.
TEST_F(VdirSyncFixture, AFileThatHoldsBackDeletionsIsToldOncePerRun)
{
    QStringList told;
    CalendarReadErrors::deletionsHeldBack = [&](const QString &message) { told << message; };
    ClosedFiles files;
    CalendarEvent::setEventStoreFactory([&] { return std::make_shared<VdirEventStore>(root, &files); });
    auto message = [](const char *file) {
        return QStringLiteral("Events deleted from Work are kept as tasks until “%1” can be read.")
            .arg(QLatin1String(file));
    };
    const ToldCase cases[] = {{"the file cannot be opened", true}, {"the file holds no UID", false}};
    for (const ToldCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A file never read whole: its events cannot be told.
        auto breakFile = [&](const QString &uid) {
            if (c.closed) {
                writeEvent(uid, uid, "20260314T090000Z", "20260314T100000Z");
                files.closed.insert(uid + QStringLiteral(".ics"));
            } else {
                write(QStringLiteral("work/") + uid + QStringLiteral(".ics"),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:X\r\n"
                      "DTSTART:20260314T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
            }
        };
        auto mendFile = [&](const QString &uid) {
            files.closed.remove(uid + QStringLiteral(".ics"));
            writeEvent(uid, uid, "20260314T090000Z", "20260315T100000Z");
        };
        told.clear();
        CalendarEvent::reset();
        writeEvent(QStringLiteral("a"), QStringLiteral("A"), "20260312T090000Z", "20260312T100000Z");
        breakFile(QStringLiteral("x"));
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("A")).size(), 1u);
        EXPECT_EQ(told, QStringList{message("x.ics")});
        EXPECT_EQ(chooserText(), QStringLiteral("Cannot read “x.ics”"));

        // a.ics goes: its task waits for x.ics; the same run is not told again.
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/a.ics")));
        sync();
        sync();
        EXPECT_EQ(tasksTitled(QStringLiteral("A")).size(), 1u);
        EXPECT_EQ(told.size(), 1);

        // Read whole again, the deletion goes through and the run ends.
        mendFile(QStringLiteral("x"));
        sync();
        EXPECT_TRUE(tasksTitled(QStringLiteral("A")).empty());
        EXPECT_EQ(chooserText(), QString());
        // The next unreadable file starts a new run, told again.
        breakFile(QStringLiteral("z"));
        sync();
        EXPECT_EQ(told, (QStringList{message("x.ics"), message("z.ics")}));

        mendFile(QStringLiteral("z"));
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/x.ics")));
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/z.ics")));
        sync();
    }
    CalendarReadErrors::deletionsHeldBack = nullptr;
}

// A cut-short file tells its UIDs and holds only those: nothing to tell.
// A calendar whose folder cannot be listed is told as a whole.
TEST(CalendarReadErrorsText, WhatIsToldAndShown)
{
    SystemCalendar work;
    work.identifier = QStringLiteral("work");
    work.title = QStringLiteral("Work");
    EXPECT_EQ(CalendarReadErrors::summary(work), QString());
    EXPECT_EQ(CalendarReadErrors::heldBackMessage(work), QString());

    work.readErrors = true;
    work.heldUidsKnown = true;
    work.unreadableFiles = QStringList{QStringLiteral("cut.ics")};
    EXPECT_EQ(CalendarReadErrors::summary(work), QStringLiteral("Cannot read “cut.ics”"));
    EXPECT_EQ(CalendarReadErrors::heldBackMessage(work), QString());

    work.heldUidsKnown = false;
    work.unreadableFiles = QStringList{QStringLiteral("a.ics"), QStringLiteral("b.ics"), QStringLiteral("c.ics"),
                                       QStringLiteral("d.ics"), QStringLiteral("e.ics")};
    work.untoldFiles = work.unreadableFiles;
    EXPECT_EQ(CalendarReadErrors::summary(work), QStringLiteral("Cannot read 5 files"));
    EXPECT_EQ(CalendarReadErrors::heldBackMessage(work),
              QStringLiteral("Events deleted from Work are kept as tasks until “a.ics”, “b.ics”, “c.ics” and 2 "
                             "more files can be read."));

    work.unreadableFiles.clear();
    work.untoldFiles.clear();
    EXPECT_EQ(CalendarReadErrors::summary(work), QStringLiteral("Cannot read its folder"));
    EXPECT_EQ(CalendarReadErrors::heldBackMessage(work),
              QStringLiteral("Events deleted from Work are kept as tasks until its folder can be read."));
}

TEST(VdirHeldUids, TheTextOfAnUnreadableFileTellsItsUids)
{
    const struct {
        const char *name;
        QByteArray text;
        std::optional<QStringList> uids;
    } cases[] = {
        {"two events, one folded UID",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:one\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:tw\r\n o\r\nDTSTART:x",
         QStringList{QStringLiteral("one"), QStringLiteral("two")}},
        {"a parameter with a quoted colon", "BEGIN:VEVENT\nUID;X-A=\"a:b\":three\nDTSTART:2026",
         QStringList{QStringLiteral("three")}},
        {"an override shares its master's UID",
         "BEGIN:VEVENT\nUID:s\nEND:VEVENT\nBEGIN:VEVENT\nUID:s\nRECURRENCE-ID:2026", QStringList{QStringLiteral("s")}},
        {"an event without a UID", "BEGIN:VEVENT\nUID:one\nEND:VEVENT\nBEGIN:VEVENT\nSUMMARY:x\nEND:VEVENT",
         std::nullopt},
        {"cut before the UID", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:x", std::nullopt},
        {"an empty UID", "BEGIN:VEVENT\nUID:\nEND:VEVENT", std::nullopt},
        {"no event at all", "BEGIN:VCALENDAR\nVERSION:2.0", std::nullopt},
        {"a UID outside any event", "BEGIN:VTODO\nUID:t\nEND:VTODO", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VdirEventStore::heldUidsOf(c.text), c.uids);
    }
}

// A calendar write that fails (the folder's disk full) keeps the task's
// edit: marked, left alone by the inbound sync, kept over a relaunch,
// written by the next save that can write; told once per run of failures.
TEST_F(SyncFixture, AFailedCalendarWriteKeepsTheEditPending)
{
    QStringList told;
    CalendarWritePending::writeFailed = [&](const QString &title, const QString &detail) {
        told << title + QStringLiteral(" | ") + detail;
    };
    addEvent(QStringLiteral("a"), QStringLiteral("A"), at(3, 12, 9), at(3, 12, 10));
    addEvent(QStringLiteral("b"), QStringLiteral("B"), at(3, 13, 9), at(3, 13, 10));
    addEvent(QStringLiteral("c"), QStringLiteral("C"), at(3, 14, 9), at(3, 14, 10));
    sync();
    ASSERT_TRUE(task(QStringLiteral("A")) && task(QStringLiteral("B")) && task(QStringLiteral("C")));
    auto moveLater = [](EntityTask *t) {
        const QDateTime former = t->startDate();
        t->setStartDate(t->startDate().addSecs(3600));
        t->setDueDate(t->dueDate().addSecs(3600));
        CalendarEvent::writeTaskToCalendar(t, RepeatSpan::FutureEvents, former, false);
    };
    auto eventStart = [&](const char *uid) {
        for (const Event &e : events->eventList)
            if (e.uid == QLatin1String(uid))
                return e.start;
        return QDateTime();
    };

    events->failWrites = QStringLiteral("No space left on device");
    moveLater(task(QStringLiteral("A")));
    moveLater(task(QStringLiteral("B")));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0],
              QStringLiteral("“A” could not be written to the calendar “Work”. | No space left on device"));
    EXPECT_TRUE(CalendarWritePending::isPending(task(QStringLiteral("A"))));
    EXPECT_TRUE(CalendarWritePending::isPending(task(QStringLiteral("B"))));
    EXPECT_FALSE(CalendarWritePending::isPending(task(QStringLiteral("C"))));

    // The inbound sync, and a quit and relaunch, leave both edits.
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    sync();
    EXPECT_EQ(task(QStringLiteral("A"))->startDate(), at(3, 12, 10));
    EXPECT_EQ(task(QStringLiteral("B"))->startDate(), at(3, 13, 10));
    EXPECT_TRUE(CalendarWritePending::isPending(task(QStringLiteral("A"))));
    EXPECT_EQ(eventStart("a"), at(3, 12, 9));
    EXPECT_EQ(told.size(), 1); // the same run of failures

    // Space again: the next save of any task writes the waiting ones too.
    events->failWrites.clear();
    moveLater(task(QStringLiteral("C")));
    EXPECT_EQ(eventStart("a"), at(3, 12, 10));
    EXPECT_EQ(eventStart("b"), at(3, 13, 10));
    EXPECT_EQ(eventStart("c"), at(3, 14, 10));
    EXPECT_FALSE(CalendarWritePending::isPending(task(QStringLiteral("A"))));
    EXPECT_FALSE(CalendarWritePending::isPending(task(QStringLiteral("B"))));
    sync();
    EXPECT_EQ(task(QStringLiteral("A"))->startDate(), at(3, 12, 10));

    // A new run of failures is told again; the activation's sync writes it.
    events->failWrites = QStringLiteral("Read-only file system");
    moveLater(task(QStringLiteral("A")));
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].endsWith(QStringLiteral("Read-only file system")));
    events->failWrites.clear();
    sync();
    EXPECT_EQ(eventStart("a"), at(3, 12, 11));
    EXPECT_EQ(task(QStringLiteral("A"))->startDate(), at(3, 12, 11));
    EXPECT_FALSE(CalendarWritePending::isPending(task(QStringLiteral("A"))));
    CalendarWritePending::writeFailed = nullptr;
}

namespace
{
// The app's pass in steps, one event or task a step, run on the event loop
// until its save; counts the turns a 0 ms timer got meanwhile.
struct SteppedPass {
    int turns = 0;
    int saves = 0;
};

SteppedPass runStepped(ObjectStore *store, const std::function<void(int step)> &betweenSteps = {},
                       size_t saveEvery = InboundSyncRun::SaveEvery, int sliceMs = 0)
{
    SteppedPass out;
    InboundSyncRun::setSliceMs(sliceMs);
    InboundSyncRun::setSaveEvery(saveEvery);
    const int token = store->observeDidSave([&](const DidSaveInfo &) { ++out.saves; });
    bool over = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (betweenSteps)
            betweenSteps(out.turns);
        ++out.turns;
    });
    turn.start();
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::syncCalendarToAppInSteps([&] {
        (void)DBWorker::saveContext();
        over = true;
    });
    EXPECT_TRUE(InboundSyncRun::isRunning());
    QElapsedTimer waited;
    waited.start();
    while (!over && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(over);
    turn.stop();
    store->removeDidSaveObserver(token);
    InboundSyncRun::setSliceMs(InboundSyncRun::SliceMs);
    InboundSyncRun::setSaveEvery(InboundSyncRun::SaveEvery);
    return out;
}
} // namespace

// The running app's pass leaves the event loop free between its steps and
// saves what it made in parts (SaveEvery records on the way, the rest at
// its end): the same tasks the pass in one go makes, the runaway series
// bounded as there.
TEST_F(VdirSyncFixture, ThePassInStepsLetsTheEventLoopRunAndSavesOnce)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    writeEvent(QStringLiteral("runaway"), QStringLiteral("Every second"), "20260301T100000Z", "20260301T100001Z",
               "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\n");
    for (int i = 0; i < 20; ++i)
        writeEvent(QStringLiteral("single-%1").arg(i), QStringLiteral("Single %1").arg(i),
                   QByteArray("202603") + QByteArray::number(12 + i / 4) + "T0" + QByteArray::number(8 + i % 2) +
                       "0000Z",
                   QByteArray("202603") + QByteArray::number(12 + i / 4) + "T1" + QByteArray::number(i % 2) +
                       "0000Z");
    const SteppedPass pass = runStepped(store());
    // A step per event: the loop ran between them (in one go it would not).
    EXPECT_GT(pass.turns, 50);
    // 520 tasks: a part every SaveEvery at most on the way (fewer when a
    // save costs more), the rest at the end.
    EXPECT_GE(pass.saves, 1 + 520 / int(InboundSyncRun::SaveEvery));
    EXPECT_LE(pass.saves, 1 + 520 / int(InboundSyncPass::MinSavePart));
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(tasksTitled(QStringLiteral("Every second")).size(), size_t(CalendarEvent::MaxPastOccurrences));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Single %1").arg(i)).size(), 1u) << i;
    // The pass in one go finds every task again and makes none.
    const size_t before = store()->all<EntityTask>().size();
    sync();
    EXPECT_EQ(store()->all<EntityTask>().size(), before);
}

// The search rows of the tasks a pass in steps makes, kept up at every save
// on the way as the app does, go to the file without records in memory
// (tens of thousands of them grew the store's arrays inside one save), and
// the search finds the tasks.
TEST_F(VdirSyncFixture, ThePassInStepsWritesItsSearchRowsToTheFileOnly)
{
    const auto unhooked = qScopeGuard([] {
        StoreHooks::addSearchIndex = nullptr;
        StoreHooks::deleteSearchIndex = nullptr;
    });
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    SearchCache::of(store())->finish();
    for (int i = 0; i < 40; ++i)
        writeEvent(QStringLiteral("single-%1").arg(i), QStringLiteral("Findable %1").arg(i),
                   QByteArray("202603") + QByteArray::number(12 + i / 8) + "T080000Z",
                   QByteArray("202603") + QByteArray::number(12 + i / 8) + "T090000Z");
    const SteppedPass pass = runStepped(store(), {}, 10);
    EXPECT_GT(pass.saves, 2);
    EXPECT_FALSE(store()->hasChanges());
    const std::vector<EntityTask *> made = tasksTitled(QStringLiteral("Findable 39"));
    ASSERT_EQ(made.size(), 1u);
    const QString id = made.front()->identifier();
    EXPECT_TRUE(store()
                    ->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, id,
                           ObjectStore::Look::HeldOnly)
                    .empty());
    QStringList rows;
    for (Record *row : store()->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, id))
        rows << static_cast<EntitySearchIndex *>(row)->string();
    EXPECT_TRUE(rows.contains(QStringLiteral("Findable 39"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(SearchCache::of(store())->texts(SearchCache::Tasks).text.find("findable 39"), std::string::npos);
}

// The part saved next on the way fits the budget at the cost per record
// the last save showed, within its bounds.
TEST(InboundSyncPassSaves, ThePartFollowsWhatTheLastSaveCost)
{
    constexpr double budget = InboundSyncPass::SaveBudgetMs;
    constexpr size_t least = InboundSyncPass::MinSavePart;
    const struct {
        const char *name;
        size_t records;
        double ms;
        size_t most;
        size_t part;
    } cases[] = {
        {"cheap: the most", 60, budget / 4, 60, 60},
        {"at the budget", 60, budget, 60, 60},
        {"twice the budget: half", 60, budget * 2, 60, 30},
        {"three times, from a smaller part", 30, budget * 3, 60, 10},
        {"very slow: the least", 60, budget * 50, 60, least},
        {"the least above the most", 3, budget * 50, 3, 3},
        {"not timed: the most", 60, 0, 60, 60},
        {"nothing saved: the most", 0, budget, 60, 60},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InboundSyncPass::nextSavePart(c.records, c.ms, c.most), c.part) << c.name;
}

// Records changed between two steps (the user at work) start the pass
// again on what is there then: the user's change stays, no event becomes
// two tasks, and the save still comes once.
TEST_F(VdirSyncFixture, ThePassInStepsStartsAgainWhenTheRecordsChangeUnderIt)
{
    for (int i = 0; i < 30; ++i)
        writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), "20260312T090000Z",
                   "20260312T100000Z");
    EntityTask *mine = nullptr;
    const SteppedPass pass = runStepped(store(), [&](int step) {
        if (step == 10) {
            mine = store()->create<EntityTask>();
            mine->setTitle(QStringLiteral("Mine"));
        } else if (step == 20 && mine) {
            mine->setTitle(QStringLiteral("Mine, renamed"));
        }
    });
    EXPECT_EQ(pass.saves, 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->isDeleted());
    EXPECT_EQ(mine->title(), QStringLiteral("Mine, renamed"));
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Event %1").arg(i)).size(), 1u) << i;
    EXPECT_FALSE(store()->hasChanges());
}

namespace
{
// Every live task with every field and link, one line each, in order: two
// stores made alike give the same lines.
QStringList taskLines(ObjectStore *store)
{
    QStringList out;
    for (EntityTask *t : store->all<EntityTask>()) {
        if (t->isDeleted())
            continue;
        QStringList fields;
        const EntityDescription &kind = t->entity();
        for (size_t a = 0; a < kind.attributes.size(); ++a)
            fields << kind.attributes[a].name + QLatin1Char('=') + t->value(int(a)).toString();
        for (size_t r = 0; r < kind.relationships.size(); ++r) {
            if (kind.relationships[r].toMany)
                continue;
            const Record *to = t->toOne(int(r));
            fields << kind.relationships[r].name + QLatin1Char('=') +
                          (to ? to->value(0).toString() + QLatin1Char('/') + to->entity().name : QString());
        }
        out << fields.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// A calendar as the user leaves it, and what changes in it before the pass
// that is compared (nothing, or files removed and changed); the least
// steps the expansion of its window takes in slices.
struct SliceCase {
    const char *name;
    std::function<void()> before;
    std::function<void()> change;
    int expansionSteps = 1;
};

// Counts the steps the window's expansion takes.
class CountingVdirStore : public VdirEventStore
{
public:
    using VdirEventStore::VdirEventStore;
    int prepares = 0;
    bool prepareEvents(const QDateTime &start, const QDateTime &end, const QStringList &calendarIdentifiers,
                       QDeadlineTimer deadline) override
    {
        ++prepares;
        return VdirEventStore::prepareEvents(start, end, calendarIdentifiers, deadline);
    }
};

// The event stores made from now on count their expansion's steps: the
// last one made.
std::weak_ptr<CountingVdirStore> *countExpansions(const QString &root)
{
    static std::weak_ptr<CountingVdirStore> made;
    made.reset();
    CalendarEvent::setEventStoreFactory([root] {
        auto store = std::make_shared<CountingVdirStore>(root);
        made = store;
        return store;
    });
    return &made;
}

// A fresh store and an empty calendar folder.
void startAfresh(const QString &root)
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    for (const QFileInfo &file : QDir(root + QStringLiteral("/work")).entryInfoList({QStringLiteral("*.ics")}))
        ASSERT_TRUE(QFile::remove(file.filePath()));
    CalendarEvent::reset();
    ASSERT_NE(StoreStacks::managedObjectContext(), nullptr);
}

QByteArray zoned(const char *uid, const char *title, const char *zone, const char *start, const char *rule)
{
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:") + uid +
           "\r\nSUMMARY:" + title + "\r\nDTSTART;TZID=" + zone + ":" + start + "\r\nDURATION:PT1S\r\n" +
           rule + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
} // namespace

// The pass in slices (one event or task a step, saved every few records on
// the way) leaves the same tasks, field for field, as the pass done whole,
// for every kind of calendar; nothing waits unsaved once it is over. A
// runaway series is expanded over many steps.
TEST_F(VdirSyncFixture, ThePassInSlicesMakesTheSameTasksAsOneWhole)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    const std::weak_ptr<CountingVdirStore> &events = *countExpansions(root);
    auto plain = [this] {
        for (int i = 0; i < 12; ++i)
            writeEvent(QStringLiteral("plain-%1").arg(i), QStringLiteral("Plain %1").arg(i % 5),
                       "202603" + QByteArray::number(12 + i) + "T090000Z",
                       "202603" + QByteArray::number(12 + i) + "T100000Z");
        write(QStringLiteral("work/all-day.ics"),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:all-day\r\n"
              "SUMMARY:All day\r\nDTSTART;VALUE=DATE:20260314\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    };
    auto recurring = [this] {
        writeEvent(QStringLiteral("weekly"), QStringLiteral("Weekly"), "20260202T090000Z", "20260202T100000Z",
                   "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n");
        writeEvent(QStringLiteral("daily"), QStringLiteral("Daily"), "20260309T070000Z", "20260309T073000Z",
                   "RRULE:FREQ=DAILY;COUNT=10\r\n");
        writeEvent(QStringLiteral("monthly"), QStringLiteral("Weekly"), "20260115T120000Z",
                   "20260115T130000Z", "RRULE:FREQ=MONTHLY;UNTIL=20260715T120000Z\r\n");
    };
    auto runaway = [this] {
        writeEvent(QStringLiteral("seconds"), QStringLiteral("Every second"), "20260301T100000Z",
                   "20260301T100001Z", "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\n");
        write(QStringLiteral("work/berlin.ics"), zoned("berlin", "Every minute in Berlin", "Europe/Berlin",
                                                       "20260220T080000", "RRULE:FREQ=MINUTELY\r\n"));
        write(QStringLiteral("work/tokyo.ics"),
              zoned("tokyo", "Every second in Tokyo", "Asia/Tokyo", "20260305T230000",
                    "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\n"));
        // Walked by libical's iterator, ten minutes at a time.
        write(QStringLiteral("work/walked.ics"),
              zoned("walked", "Every ten minutes, walked", "Europe/Berlin", "20260201T080000",
                    "RRULE:FREQ=MINUTELY;INTERVAL=10;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12\r\n"));
    };
    // Many tasks already linked to the events (several to one, at other
    // starts), more than one step reads: the first of each by start is the
    // one the event finds, in slices as at once.
    auto linked = [this, plain] {
        plain();
        for (int i = 0; i < int(LinkedTaskScan::LookEvery) * 3; ++i) {
            auto *t = store()->create<EntityTask>();
            t->setTitle(QStringLiteral("Linked %1").arg(i));
            t->setStartDate(QDateTime(QDate(2026, 3, 1 + i % 28), QTime(8, i % 60)));
            t->setDueDate(t->startDate().addSecs(3600));
            t->setCalendarID(QStringLiteral("plain-%1").arg(i % 12));
        }
    };
    const SliceCase cases[] = {
        {"plain", plain, {}},
        {"linked", linked, {}},
        {"recurring", recurring, {}},
        {"runaway", runaway, {}, 300},
        {"deletions",
         [&] {
             plain();
             recurring();
             runaway();
         },
         [this] {
             for (const char *gone : {"plain-1", "plain-2", "plain-7", "daily", "berlin"})
                 ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + QLatin1String(gone) +
                                           QStringLiteral(".ics")));
             writeEvent(QStringLiteral("plain-3"), QStringLiteral("Plain 3, moved"), "20260320T150000Z",
                        "20260320T160000Z");
         }},
    };
    for (const SliceCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines[2];
        for (const bool sliced : {false, true}) {
            SCOPED_TRACE(sliced ? "in slices" : "whole");
            // A fresh store and folder, brought to the case's state.
            startAfresh(root);
            if (HasFatalFailure())
                return;
            c.before();
            if (c.change) {
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
                c.change();
            }
            if (sliced) {
                const SteppedPass pass = runStepped(store(), {}, 3);
                EXPECT_GT(pass.saves, 1);
                ASSERT_FALSE(events.expired());
                EXPECT_GE(events.lock()->prepares, c.expansionSteps);
            } else {
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
            }
            EXPECT_FALSE(store()->hasChanges());
            lines[sliced] = taskLines(store());
        }
        EXPECT_FALSE(lines[0].isEmpty());
        EXPECT_EQ(lines[1], lines[0]);
    }
}

// Zoned runaway series whose expansion and matching are spread over many
// steps, a file rewritten between two of them (read as the folder's watch
// has it read): once the app's passes are through (the rewrite may come
// after the pass took the window in, then the next activation's pass reads
// it), the tasks are those of one pass in one go over the folder as it
// ends, none lost or made twice where a step went on from the last.
TEST_F(VdirSyncFixture, AZonedRunawayRewrittenBetweenStepsEndsAsOneWhole)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    const std::weak_ptr<CountingVdirStore> &events = *countExpansions(root);
    const auto tokyo = [this](const char *title) {
        write(QStringLiteral("work/tokyo.ics"), zoned("tokyo", title, "Asia/Tokyo", "20260305T230000",
                                                      "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\n"));
    };
    const auto berlin = [this](const char *title, const char *start) {
        write(QStringLiteral("work/berlin.ics"),
              zoned("berlin", title, "Europe/Berlin", start, "RRULE:FREQ=MINUTELY\r\n"));
    };
    const auto before = [&] {
        tokyo("Every second in Tokyo");
        berlin("Every minute in Berlin", "20260220T080000");
        writeEvent(QStringLiteral("single"), QStringLiteral("Single"), "20260312T090000Z",
                   "20260312T100000Z");
    };
    // Renamed, and the Berlin series moved by half a minute: each
    // occurrence another instant.
    const auto after = [&] {
        tokyo("Every second in Tokyo, renamed");
        berlin("Every minute in Berlin, moved", "20260220T080030");
    };
    struct Case {
        const char *name;
        // Whether the pass is at the point where the files are rewritten.
        std::function<bool()> now;
        // Whether the pass reads the rewrite itself (else the next one does).
        bool readByThePass;
    };
    const Case cases[] = {
        {"while the window is expanded", [&] { return events.lock()->prepares == 5; }, true},
        {"while the occurrences are matched",
         [&] { return tasksTitled(QStringLiteral("Every second in Tokyo")).size() == 300; }, false},
    };
    // In one go over the folder as it was, then as it ends.
    startAfresh(root);
    ASSERT_FALSE(HasFatalFailure());
    before();
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QStringList wholeBefore = taskLines(store());
    startAfresh(root);
    ASSERT_FALSE(HasFatalFailure());
    before();
    after();
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QStringList whole = taskLines(store());
    QHash<QString, size_t> counts;
    for (EntityTask *t : store()->all<EntityTask>())
        counts[t->title()] += t->isDeleted() ? 0 : 1;
    const auto wholeCount = [&](const char *title) { return counts.value(QString::fromLatin1(title)); };
    EXPECT_EQ(wholeCount("Every second in Tokyo, renamed"), size_t(CalendarEvent::MaxPastOccurrences));
    EXPECT_GT(wholeCount("Every minute in Berlin, moved"), size_t(CalendarEvent::MaxPastOccurrences));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(root);
    ASSERT_FALSE(HasFatalFailure());
        before();
        bool rewritten = false;
        const SteppedPass first = runStepped(
            store(),
            [&](int) {
                if (rewritten || !c.now())
                    return;
                // No wait for a new mtime (the loop would run steps
                // meanwhile): the sizes change.
                after();
                CalendarEvent::eventStore()->refresh();
                rewritten = true;
            },
            3);
        ASSERT_TRUE(rewritten);
        EXPECT_GT(first.turns, 300);
        EXPECT_EQ(taskLines(store()).join(QLatin1Char('\n')).toStdString(),
                  (c.readByThePass ? whole : wholeBefore).join(QLatin1Char('\n')).toStdString());
        // The next activation's pass.
        runStepped(store(), {}, 3);
        EXPECT_FALSE(store()->hasChanges());
        // A lost or doubled occurrence shows in its series' count first.
        for (const char *title :
             {"Every second in Tokyo, renamed", "Every minute in Berlin, moved", "Single"})
            EXPECT_EQ(tasksTitled(QString::fromLatin1(title)).size(), wholeCount(title)) << title;
        EXPECT_EQ(taskLines(store()).join(QLatin1Char('\n')).toStdString(),
                  whole.join(QLatin1Char('\n')).toStdString());
    }
}

// What the user does between two slices stays, saved: a task marked done,
// a linked task edited and written to its event, a new task. The pass
// starts again on what is there then and makes no second task of an event.
TEST_F(VdirSyncFixture, EditsBetweenSlicesAreNeitherOverwrittenNorLost)
{
    for (int i = 0; i < 40; ++i)
        writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), "20260312T090000Z",
                   "20260312T100000Z");
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // The calendar changes under the app: the next pass has work to do.
    for (int i = 0; i < 40; ++i)
        writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), "20260313T090000Z",
                   "20260313T100000Z");
    EntityTask *done = tasksTitled(QStringLiteral("Event 30")).at(0);
    EntityTask *edited = tasksTitled(QStringLiteral("Event 35")).at(0);
    EntityTask *mine = nullptr;
    const SteppedPass pass = runStepped(
        store(),
        [&](int step) {
            if (step == 5) {
                done->setStatus(TaskStatus::Done);
                ASSERT_TRUE(DBWorker::saveContext().ok());
            } else if (step == 9) {
                // As the task panel saves: the task, then its event.
                const QDateTime former = edited->startDate();
                edited->setTitle(QStringLiteral("Event 35, renamed"));
                CalendarEvent::writeTaskToCalendar(edited, RepeatSpan::FutureEvents, former, false);
                ASSERT_TRUE(DBWorker::saveContext().ok());
            } else if (step == 14) {
                mine = store()->create<EntityTask>();
                mine->setTitle(QStringLiteral("Mine"));
            }
        },
        4);
    EXPECT_GT(pass.saves, 1);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(done->status(), TaskStatus::Done);
    EXPECT_EQ(edited->title(), QStringLiteral("Event 35, renamed"));
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->isDeleted());
    for (int i = 0; i < 40; ++i) {
        const QString title =
            i == 35 ? QStringLiteral("Event 35, renamed") : QStringLiteral("Event %1").arg(i);
        const auto found = tasksTitled(title);
        ASSERT_EQ(found.size(), 1u) << i;
        if (i != 35)
            EXPECT_EQ(found[0]->startDate(), QDateTime(QDate(2026, 3, 13), QTime(9, 0), Qt::UTC)) << i;
    }
    // Read back from the file: everything was saved.
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(tasksTitled(QStringLiteral("Event 30")).at(0)->status(), TaskStatus::Done);
    EXPECT_EQ(tasksTitled(QStringLiteral("Event 35, renamed")).size(), 1u);
    EXPECT_EQ(tasksTitled(QStringLiteral("Mine")).size(), 1u);
}

// Records changed under the pass again and again: past MaxRestarts the
// pass still runs in steps (after a pause), never all at once, and ends
// with every event's task.
TEST_F(VdirSyncFixture, APassChangedAgainAndAgainGoesOnInSteps)
{
    for (int i = 0; i < 30; ++i)
        writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), "20260312T090000Z",
                   "20260312T100000Z");
    EntityTask *mine = nullptr;
    const int lastChange = 3 * (InboundSyncRun::MaxRestarts + 2);
    QSet<size_t> seenAfter; // the numbers of tasks seen after the last change
    const SteppedPass pass = runStepped(store(), [&](int step) {
        if (step > 0 && step <= lastChange && step % 3 == 0) {
            if (!mine)
                mine = store()->create<EntityTask>();
            mine->setTitle(QStringLiteral("Mine %1").arg(step));
        } else if (step > lastChange) {
            seenAfter.insert(store()->all<EntityTask>().size());
        }
    });
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->title(), QStringLiteral("Mine %1").arg(lastChange));
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Event %1").arg(i)).size(), 1u) << i;
    // The tasks came a few at a time, not all in one step.
    EXPECT_GE(seenAfter.size(), 3u);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_GE(pass.saves, 1);
}

// The app quits while a pass is under way: what the pass saved on the way
// and the quit's own save hold everything it made; the next launch's pass
// finishes the work without a second task of any event.
TEST_F(VdirSyncFixture, AQuitMidPassKeepsWhatThePassMade)
{
    for (int i = 0; i < 30; ++i)
        writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), "20260312T090000Z",
                   "20260312T100000Z");
    InboundSyncRun::setSliceMs(0);
    InboundSyncRun::setSaveEvery(4);
    int saves = 0;
    const int token = store()->observeDidSave([&](const DidSaveInfo &) { ++saves; });
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::syncCalendarToAppInSteps({});
    // Until the pass made a few tasks and saved some of them (a step a turn).
    QElapsedTimer waited;
    waited.start();
    while (saves < 2 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_GE(saves, 2);
    ASSERT_TRUE(InboundSyncRun::isRunning());
    const size_t made = store()->all<EntityTask>().size();
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 30u);
    // The quit: the pass is dropped, the quit saves.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_FALSE(InboundSyncRun::isRunning());
    ASSERT_TRUE(DBWorker::saveContext().ok());
    store()->removeDidSaveObserver(token);
    InboundSyncRun::setSliceMs(InboundSyncRun::SliceMs);
    InboundSyncRun::setSaveEvery(InboundSyncRun::SaveEvery);
    // The next launch.
    StoreStacks::closeAll();
    CalendarEvent::reset();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(store()->all<EntityTask>().size(), made);
    sync();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Event %1").arg(i)).size(), 1u) << i;
}

// The activation reads the changed calendar files in steps, and the pass
// starts on the whole read only: files another program renamed (every UID
// in a new file) never make the pass delete the tasks of events not read
// yet, and what is really gone goes at the end.
TEST_F(VdirSyncFixture, ThePassWaitsForTheWholeReadOfTheCalendarFiles)
{
    const int count = int(VdirEventStore::ReadAheadChunk) * 2 + 5;
    auto day = [](int i) { return QByteArray("202603") + QByteArray::number(12 + i % 15); };
    for (int i = 0; i < count; ++i)
        writeEvent(QStringLiteral("e%1").arg(i), QStringLiteral("E%1").arg(i), day(i) + "T090000Z",
                   day(i) + "T100000Z");
    sync();
    ASSERT_EQ(tasksTitled(QStringLiteral("E0")).size(), 1u);

    // Every file renamed but the last one's, which is gone; one new event.
    for (int i = 0; i < count; ++i) {
        const QString name = root + QStringLiteral("/work/e%1.ics").arg(i);
        if (i == count - 1)
            ASSERT_TRUE(QFile::remove(name));
        else
            ASSERT_TRUE(QFile::rename(name, root + QStringLiteral("/work/renamed-e%1.ics").arg(i)));
    }
    writeEvent(QStringLiteral("new"), QStringLiteral("New"), "20260320T090000Z", "20260320T100000Z");

    InboundSyncRun::setSliceMs(0);
    int turns = 0, turnsReading = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        ++turns;
        if (CalendarEvent::isReadingCalendars())
            ++turnsReading;
        for (int i = 0; i < count - 1; ++i)
            ASSERT_EQ(tasksTitled(QStringLiteral("E%1").arg(i)).size(), 1u) << i << " at turn " << turns;
    });
    turn.start();
    bool over = false;
    readThenSyncInSteps(over);
    QElapsedTimer waited;
    waited.start();
    while (!over && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turn.stop();
    InboundSyncRun::setSliceMs(InboundSyncRun::SliceMs);
    ASSERT_TRUE(over);
    EXPECT_GT(turnsReading, 2) << "the files were read over several turns";
    for (int i = 0; i < count - 1; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("E%1").arg(i)).size(), 1u) << i;
    EXPECT_TRUE(tasksTitled(QStringLiteral("E%1").arg(count - 1)).empty());
    EXPECT_EQ(tasksTitled(QStringLiteral("New")).size(), 1u);
}

namespace
{
QByteArray calendarOf(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray vevent(const QByteArray &uid, const QByteArray &title, const QByteArray &start,
                  const QByteArray &end, const QByteArray &extra = QByteArray())
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + start +
           "\r\nDTEND:" + end + "\r\n" + extra + "END:VEVENT\r\n";
}

struct CancelledCase {
    const char *name;
    QByteArray before; // the file as first synced
    QByteArray after;  // the file once the meeting is called off
    std::vector<QDate> days;
};
} // namespace

// A cancelled occurrence yields no task, as an excluded date does: a task
// made for it before goes. A cancelled single event yields none, as a
// deleted one: its task goes too.
TEST_F(VdirSyncFixture, ACancelledOccurrenceOrEventYieldsNoTask)
{
    const QByteArray master =
        vevent("s", "Weekly", "20260216T090000", "20260216T100000", "RRULE:FREQ=WEEKLY;COUNT=3\r\n");
    const QByteArray cancelledOverride = vevent("s", "Weekly", "20260223T090000", "20260223T100000",
                                                "RECURRENCE-ID:20260223T090000\r\nSTATUS:CANCELLED\r\n");
    const QByteArray movedOverride =
        vevent("s", "Weekly", "20260224T090000", "20260224T100000", "RECURRENCE-ID:20260223T090000\r\n");
    const QDate d16(2026, 2, 16), d23(2026, 2, 23), d02(2026, 3, 2);
    const CancelledCase cases[] = {
        {"an excluded date",
         calendarOf(master),
         calendarOf(vevent("s", "Weekly", "20260216T090000", "20260216T100000",
                           "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE:20260223T090000\r\n")),
         {d16, d02}},
        {"an override cancelled", calendarOf(master), calendarOf(master + cancelledOverride), {d16, d02}},
        {"a moved override cancelled",
         calendarOf(master + movedOverride),
         calendarOf(master + cancelledOverride),
         {d16, d02}},
        {"a cancelled series",
         calendarOf(master),
         calendarOf(vevent("s", "Weekly", "20260216T090000", "20260216T100000",
                           "RRULE:FREQ=WEEKLY;COUNT=3\r\nSTATUS:CANCELLED\r\n")),
         {}},
        {"a single event cancelled",
         calendarOf(vevent("s", "Weekly", "20260223T090000", "20260223T100000")),
         calendarOf(vevent("s", "Weekly", "20260223T090000", "20260223T100000", "STATUS:CANCELLED\r\n")),
         {}},
        {"a single event tentative",
         calendarOf(vevent("s", "Weekly", "20260223T090000", "20260223T100000")),
         calendarOf(vevent("s", "Weekly", "20260223T090000", "20260223T100000", "STATUS:TENTATIVE\r\n")),
         {d23}},
    };
    auto days = [&] {
        std::vector<QDate> out;
        for (EntityTask *t : tasksTitled(QStringLiteral("Weekly")))
            out.push_back(t->startDate().date());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const CancelledCase &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("work/s.ics"), c.before);
        sync();
        ASSERT_FALSE(days().empty());
        QTest::qWait(10); // a new mtime even on coarse clocks
        write(QStringLiteral("work/s.ics"), c.after);
        sync();
        EXPECT_EQ(days(), c.days);
        // Never read in before: the same.
        for (EntityTask *t : store()->all<EntityTask>())
            store()->deleteRecord(t);
        CalendarEvent::reset();
        sync();
        EXPECT_EQ(days(), c.days);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/s.ics")));
        sync();
        for (EntityTask *t : store()->all<EntityTask>())
            store()->deleteRecord(t);
    }
}

// A file that parses but one of whose events cannot be used (an unreadable
// DTEND) still gives its good events; the bad one is told as a read error
// of that file, once per run, and the chooser shows it. A task the bad
// event made before stays as it was until the file is mended.
TEST_F(VdirSyncFixture, OneBadEventLeavesTheOthersOfItsFileRead)
{
    QStringList told;
    CalendarReadErrors::eventsUnusable = [&](const QString &message) { told << message; };
    const QByteArray goodReview = vevent("review", "Review", "20260315T100000", "20260315T110000");
    const QByteArray goodStandup = vevent("standup", "Standup", "20260316T100000", "20260316T110000");
    const QByteArray badStandup = vevent("standup", "Standup moved", "20260316T100000", "20260316T11000");
    const QString message = QStringLiteral(
        "Some events in Work cannot be read (“two.ics”); they are left as they are until mended.");
    const struct {
        const char *name;
        bool readBefore; // the file was read whole once
    } cases[] = {{"a file read whole before", true}, {"a file never read before", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        CalendarEvent::reset();
        if (c.readBefore) {
            write(QStringLiteral("work/two.ics"), calendarOf(goodReview + goodStandup));
            sync();
            ASSERT_EQ(tasksTitled(QStringLiteral("Standup")).size(), 1u);
            QTest::qWait(10);
        }
        write(
            QStringLiteral("work/two.ics"),
            calendarOf(vevent("review", "Review edited", "20260315T100000", "20260315T110000") + badStandup));
        sync();
        sync();
        EXPECT_EQ(tasksTitled(QStringLiteral("Review edited")).size(), 1u);
        EXPECT_TRUE(tasksTitled(QStringLiteral("Review")).empty());
        EXPECT_EQ(tasksTitled(QStringLiteral("Standup")).size(), c.readBefore ? 1u : 0u);
        EXPECT_TRUE(tasksTitled(QStringLiteral("Standup moved")).empty());
        EXPECT_EQ(told, QStringList{message});
        EXPECT_EQ(chooserText(), QStringLiteral("Cannot read “two.ics”"));

        // Mended: the run ends, the event is read.
        QTest::qWait(10);
        write(QStringLiteral("work/two.ics"), calendarOf(goodReview + goodStandup));
        sync();
        EXPECT_EQ(tasksTitled(QStringLiteral("Standup")).size(), 1u);
        EXPECT_EQ(tasksTitled(QStringLiteral("Review")).size(), 1u);
        EXPECT_EQ(chooserText(), QString());
        EXPECT_EQ(told.size(), 1);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/two.ics")));
        sync();
        EXPECT_TRUE(tasksTitled(QStringLiteral("Standup")).empty());
        EXPECT_TRUE(tasksTitled(QStringLiteral("Review")).empty());
    }
    CalendarReadErrors::eventsUnusable = nullptr;
}

// At launch the lists ask which calendars are chosen and the items their
// calendar's colour before the window shows: that reads no event file. The
// first read is the one in steps, whole at its end, also with a summary of
// 300,000 characters in a calendar not chosen.
TEST_F(VdirSyncFixture, TheLaunchReadsNoEventFileBeforeTheReadInSteps)
{
    writeEvent(QStringLiteral("a"), QStringLiteral("A"), "20260312T090000Z", "20260312T100000Z");
    QDir().mkpath(root + QStringLiteral("/home"));
    write(QStringLiteral("home/displayname"), "Home");
    write(QStringLiteral("home/long.ics"),
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:long\r\nSUMMARY:" +
              QByteArray(300000, 'x') +
              "\r\nDTSTART:20260312T090000Z\r\nDTEND:20260312T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    CalendarEvent::reset();
    (void)CalendarEvent::hasAccesToCalendar();
    EXPECT_EQ(CalendarEvent::chosenIdentifierTexts(), QStringList{QStringLiteral("Work")});
    EXPECT_TRUE(CalendarEvent::calendarOfIdentifier(QStringLiteral("Work")).has_value());
    auto *files = dynamic_cast<VdirEventStore *>(CalendarEvent::eventStore().get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->parseCount(), 0);

    bool over = false;
    readThenSyncInSteps(over);
    ASSERT_TRUE(QTest::qWaitFor([&] { return over; }, 20000));
    EXPECT_EQ(files->parseCount(), 2);
    EXPECT_EQ(tasksTitled(QStringLiteral("A")).size(), 1u);
    const QList<Event> longEvent = files->eventsWithExternalIdentifier(QStringLiteral("long"));
    ASSERT_EQ(longEvent.size(), 1);
    EXPECT_EQ(longEvent.first().title.size(), 300000);
    EXPECT_EQ(files->parseCount(), 2) << "read once";
}

// 30 events of one day, and the store opened again through the failing
// file layer with a task of the user's saved: the first save starts its
// log (whose header is synced whatever the save). Failed saves are told.
class PassSavesFixture : public VdirSyncFixture
{
protected:
    void thirtyEventsAndMineSaved()
    {
        for (int i = 0; i < 30; ++i)
            writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), "20260312T090000Z",
                       "20260312T100000Z");
        StoreStacks::closeAll();
        vfs.emplace();
        ASSERT_NE(store(), nullptr);
        store()->create<EntityTask>()->setTitle(QStringLiteral("Mine"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        StoreHooks::saveFailed = [this](const StoreError &e) { told.push_back(e); };
    }
    // The store's own thread's turn to write, held by another thread until
    // release (five seconds at most should the pass end first: a save
    // waiting for it).
    void holdTheWriteTurn()
    {
        WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*store());
        ASSERT_TRUE(copier);
        std::atomic<bool> held = false;
        holder = std::thread([this, copier, &held] {
            std::unique_lock turn = copier->writeTurn(true);
            held = true;
            for (int ms = 0; !release && ms < 5000; ++ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        while (!held)
            std::this_thread::yield();
    }
    void TearDown() override
    {
        release = true;
        if (holder.joinable())
            holder.join();
        VdirSyncFixture::TearDown();
    }
    std::optional<FailingVfs> vfs;
    std::vector<StoreError> told;
    std::atomic<bool> release = false;
    std::thread holder;
};

// A save on the way that comes while the store's log is being started over
// (the store's own thread holding the turn to write) is postponed: the pass
// goes on, is not over before its changes are saved, and saves them once
// the turn is free, on the way as before; nothing waits for the disk on the
// UI thread and nothing is told.
TEST_F(PassSavesFixture, ASaveOnTheWayPostponedIsMadeByALaterStep)
{
    ASSERT_NO_FATAL_FAILURE(thirtyEventsAndMineSaved());
    ASSERT_NO_FATAL_FAILURE(holdTheWriteTurn());
    int savesWhileHeld = -1;
    bool runningAtRelease = false;
    int savesTotal = 0;
    const int token = store()->observeDidSave([&](const DidSaveInfo &) { ++savesTotal; });
    const int here = FailingVfs::logSyncsHere();
    const SteppedPass pass = runStepped(
        store(),
        [&](int step) {
            if (step != 200)
                return;
            savesWhileHeld = savesTotal;
            runningAtRelease = InboundSyncRun::isRunning();
            release = true;
        },
        4);
    store()->removeDidSaveObserver(token);
    release = true;
    holder.join();
    EXPECT_EQ(savesWhileHeld, 0);
    EXPECT_TRUE(runningAtRelease);
    EXPECT_GE(pass.saves, 1);
    EXPECT_EQ(FailingVfs::logSyncsHere(), here);
    EXPECT_TRUE(told.empty());

    StoreStacks::closeAll();
    CalendarEvent::reset();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(tasksTitled(QStringLiteral("Mine")).size(), 1u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Event %1").arg(i)).size(), 1u) << i;
}

// While a save on the way is postponed, a step with time left goes on for
// one part more, not to the end of its slice: the later save holds what
// the postponed one had and a part, not a slice's worth of tasks.
TEST_F(PassSavesFixture, AStepWhoseSaveIsPostponedMakesOnePartMore)
{
    ASSERT_NO_FATAL_FAILURE(thirtyEventsAndMineSaved());
    ASSERT_NO_FATAL_FAILURE(holdTheWriteTurn());
    constexpr size_t part = 4;
    const auto made = [this] {
        size_t n = 0;
        for (EntityTask *t : store()->all<EntityTask>())
            n += t->isDeleted() ? 0 : 1;
        return n - 1; // and Mine
    };
    size_t madeWhileHeld = 0, mostInATurn = 0, before = 0;
    // A slice long enough for the whole pass: only the parts end a step.
    const SteppedPass pass = runStepped(
        store(),
        [&](int) {
            if (release)
                return;
            const size_t now = made();
            mostInATurn = std::max(mostInATurn, now - before);
            before = madeWhileHeld = now;
            // Held until the pass made them all (or long enough).
            release = now == 30;
        },
        part, 60000);
    release = true;
    holder.join();
    EXPECT_GT(madeWhileHeld, 2 * part);
    // A part before the save, a part more while it is postponed, then one
    // event a step (two steps between turns at most).
    EXPECT_LE(mostInATurn, 2 * part);
    EXPECT_GE(pass.saves, 1);
    StoreStacks::closeAll();
    CalendarEvent::reset();
    ASSERT_NE(store(), nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Event %1").arg(i)).size(), 1u) << i;
}

// The pass's saves hold only what the calendar files say: none waits for
// the disk on the UI thread; the store's own thread syncs each, and the
// pass is over only once all are synced. A sync that fails is told by the
// save at the pass's end as any failed save, and nothing is lost.
TEST_F(PassSavesFixture, ThePassIsSavedOffTheUiThreadAndSyncedBeforeItIsOver)
{
    ASSERT_NO_FATAL_FAILURE(thirtyEventsAndMineSaved());
    bool syncedWhenOver = false;
    int syncsElsewhereWhenOver = 0;
    InboundSyncRun::passOver = [&] {
        syncedWhenOver = store()->logSynced();
        syncsElsewhereWhenOver = FailingVfs::logSyncsElsewhere();
    };

    const int here = FailingVfs::logSyncsHere();
    const int elsewhere = FailingVfs::logSyncsElsewhere();
    const SteppedPass pass = runStepped(store(), {}, 4);
    EXPECT_GE(pass.saves, 3);
    EXPECT_EQ(FailingVfs::logSyncsHere(), here);
    EXPECT_TRUE(syncedWhenOver);
    EXPECT_GT(syncsElsewhereWhenOver, elsewhere);
    EXPECT_TRUE(told.empty());

    // The next pass changes every task; its syncs fail.
    for (int i = 0; i < 30; ++i)
        writeEvent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1 changed").arg(i),
                   "20260312T090000Z", "20260312T100000Z");
    FailingVfs::setFailure(FailingVfs::SyncFails);
    runStepped(store(), {}, 4);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, StoreError::SaveFailed);
    EXPECT_TRUE(told[0].message.contains(QStringLiteral("Input/output error")))
        << told[0].message.toStdString();
    FailingVfs::setFailure(FailingVfs::None);
    EXPECT_TRUE(DBWorker::saveContext().ok());
    InboundSyncRun::passOver = nullptr;

    StoreStacks::closeAll();
    CalendarEvent::reset();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(tasksTitled(QStringLiteral("Mine")).size(), 1u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(tasksTitled(QStringLiteral("Event %1 changed").arg(i)).size(), 1u) << i;
}

namespace
{
struct CountedCase {
    const char *name;
    QByteArray start;
    QByteArray counted; // the rule with COUNT
    QByteArray until;   // the same instances up to an UNTIL at or after the last
};
} // namespace

// A rule with COUNT gives the occurrences of the window as the same rule
// with UNTIL does, however far back it starts; one that cannot be counted
// out nor walked to the window is told as unreadable, never left empty
// without a word.
TEST_F(VdirSyncFixture, ACountedRuleFromLongAgoGivesTheOccurrencesOfItsUntil)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    QStringList told;
    CalendarReadErrors::eventsUnusable = [&](const QString &message) { told << message; };
    const auto restore = qScopeGuard([] { CalendarReadErrors::eventsUnusable = nullptr; });
    const CountedCase cases[] = {
        // 1,000,000 hours from 1990 end in January 2104.
        {"hourly from 1990", "19900101T000000Z", "RRULE:FREQ=HOURLY;COUNT=1000000\r\n",
         "RRULE:FREQ=HOURLY;UNTIL=21040101T000000Z\r\n"},
        {"every 7 minutes from 1970 in Berlin", "19700101T000000",
         "RRULE:FREQ=MINUTELY;INTERVAL=7;COUNT=100000000\r\n", "RRULE:FREQ=MINUTELY;INTERVAL=7\r\n"},
    };
    const auto startsOf = [this](const QString &title) {
        QStringList out;
        for (EntityTask *t : tasksTitled(title))
            out << t->startDate().toString(Qt::ISODate);
        out.sort();
        return out;
    };
    for (const CountedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString counted = QString::fromLatin1(c.name) + QStringLiteral(" counted");
        const QString until = QString::fromLatin1(c.name) + QStringLiteral(" until");
        const QByteArray end = c.start.left(8) + "T000100" + (c.start.endsWith('Z') ? "Z" : "");
        writeEvent(QStringLiteral("counted-%1").arg(qHash(counted)), counted, c.start, end, c.counted);
        writeEvent(QStringLiteral("until-%1").arg(qHash(until)), until, c.start, end, c.until);
        sync();
        const QStringList expected = startsOf(until);
        EXPECT_EQ(expected.size(), CalendarEvent::MaxPastOccurrences + 3);
        EXPECT_EQ(startsOf(counted), expected);
    }
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();

    // Every 30 minutes by BYMINUTE is walked instance by instance: two
    // million of them from 1990 cannot be walked to today. Beside another
    // event, the file is read but for it; alone, the file cannot be read.
    const QByteArray walked = vevent("walked", "Walked", "19900101T000000Z", "19900101T000100Z",
                                     "RRULE:FREQ=HOURLY;BYMINUTE=0,30;COUNT=2000000\r\n");
    write(QStringLiteral("work/walked.ics"),
          calendarOf(walked + vevent("lunch", "Lunch", "20260312T120000Z", "20260312T130000Z")));
    sync();
    EXPECT_TRUE(tasksTitled(QStringLiteral("Walked")).empty());
    EXPECT_EQ(tasksTitled(QStringLiteral("Lunch")).size(), 1u);
    EXPECT_EQ(told, QStringList{QStringLiteral("Some events in Work cannot be read (“walked.ics”); they are "
                                               "left as they are until mended.")});
    QTest::qWait(10);
    write(QStringLiteral("work/walked.ics"), calendarOf(walked));
    sync();
    EXPECT_TRUE(tasksTitled(QStringLiteral("Walked")).empty());
    EXPECT_EQ(chooserText(), QStringLiteral("Cannot read “walked.ics”"));
}

// A series every minute makes a task of each of its occurrences, whether it
// is counted, ends on a date or has no end: the one from 23:59 to midnight is
// an appointment of its minute like the others, never a task over the day.
TEST_F(VdirSyncFixture, AMinutelySeriesMakesNoTaskOverAWholeDay)
{
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
    struct Case {
        const char *name;
        QByteArray start;
        QByteArray end;
        QByteArray rule;
        size_t tasks;
    } cases[] = {
        // 23:57 to 00:02 in Berlin, today and tomorrow.
        {"counted", "20260311T225700Z", "20260311T225800Z", "RRULE:FREQ=MINUTELY;COUNT=6\r\n", 6},
        {"until", "20260311T225700Z", "20260311T225800Z", "RRULE:FREQ=MINUTELY;UNTIL=20260311T230200Z\r\n",
         6},
        // The latest MaxPastOccurrences up to the end of today and 3 after.
        {"endless", "20260310T080000Z", "20260310T080100Z", "RRULE:FREQ=MINUTELY\r\n",
         size_t(CalendarEvent::MaxPastOccurrences) + 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Every minute %1").arg(QString::fromLatin1(c.name));
        writeEvent(QStringLiteral("minutely-%1").arg(QString::fromLatin1(c.name)), title, c.start, c.end,
                   c.rule);
        sync();
        const std::vector<EntityTask *> made = tasksTitled(title);
        EXPECT_EQ(made.size(), c.tasks);
        bool sawMidnight = false;
        for (EntityTask *t : made) {
            SCOPED_TRACE(t->startDate().toString(Qt::ISODate).toStdString());
            EXPECT_EQ(t->type(), TaskType::Appointment);
            EXPECT_EQ(t->startDate().secsTo(t->dueDate()), 60);
            sawMidnight = sawMidnight || t->dueDate() == QDateTime(QDate(2026, 3, 12), QTime(0, 0));
        }
        EXPECT_TRUE(sawMidnight);
    }
}
