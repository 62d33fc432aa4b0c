#include "FaultyDisk.h"
#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/PutBackJournal.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/CloudDefaults.h"
#include "store/StoreHooks.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <grp.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "support/TestEnvironment.h"

// Every change that writes calendar files, as a whole: a crash at any of its
// file writes leaves, after the next launch, the files as before the change
// or as after it (never a series cut short or doubled), the store agreeing;
// a write that fails is told once, waits, and is written later exactly as
// planned. The series is another program's: weekly, ten times from
// Wednesday 9 December 2026 10:00 UTC, 30 December cancelled (EXDATE), the
// 6 January occurrence moved to 12:00 as "Gym late".
namespace whole_writes_test
{

namespace
{
constexpr char kCrashChild[] = "QM_TEST_WHOLE_WRITES_CRASH";

const QByteArray seriesFile =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
    "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nDTSTART:20261209T100000Z\r\n"
    "DTEND:20261209T110000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n"
    "EXDATE:20261230T100000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:20270106T100000Z\r\nSUMMARY:Gym late\r\n"
    "DTSTART:20270106T120000Z\r\nDTEND:20270106T130000Z\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

enum class Change {
    SplitByPanel, // a rename from 16 December on, "Save All Future Tasks"
    SplitByDrag,  // 16 December dragged an hour later, all future
    SaveThisOnly, // 16 December renamed and moved, "Save This Task Only"
    DeleteThisOnly,
    DeleteAllFuture,
    DoneThisOnly, // Status > Done, "Save This Task Only"
    PendingRetry, // the split, first refused by a full disk, then retried
    Undo,         // of the split
    Redo,         // of the split
};

struct ChangeCase {
    const char *name;
    Change change;
    int writes; // the file writes it makes
};

const ChangeCase changes[] = {
    {"split by the panel", Change::SplitByPanel, 2},
    {"split by a drag", Change::SplitByDrag, 2},
    {"Save This Task Only", Change::SaveThisOnly, 2},
    {"Delete This Task Only", Change::DeleteThisOnly, 1},
    // Then the one occurrence left is made a single event.
    {"Delete All Future Tasks", Change::DeleteAllFuture, 2},
    {"an occurrence done alone", Change::DoneThisOnly, 1},
    {"the retry of a pending split", Change::PendingRetry, 2},
    {"Undo of a split", Change::Undo, 2},
    {"Redo of a split", Change::Redo, 2},
};

// The occurrences, in UTC, as every reader of the folder is to see them.
QStringList unchanged()
{
    return {QStringLiteral("12-09 10:00 Gym"), QStringLiteral("12-16 10:00 Gym"),
            QStringLiteral("12-23 10:00 Gym"), QStringLiteral("01-06 12:00 Gym late"),
            QStringLiteral("01-13 10:00 Gym"), QStringLiteral("01-20 10:00 Gym"),
            QStringLiteral("01-27 10:00 Gym"), QStringLiteral("02-03 10:00 Gym"),
            QStringLiteral("02-10 10:00 Gym")};
}

QStringList renamedFrom16th()
{
    QStringList out = unchanged();
    for (qsizetype i = 1; i < out.size(); ++i)
        out[i]
            .replace(QStringLiteral(" Gym"), QStringLiteral(" Swim"))
            .replace(QStringLiteral("Swim late"), QStringLiteral("Gym late"));
    return out;
}

QStringList before(Change c)
{
    return c == Change::Undo ? renamedFrom16th() : unchanged();
}

QStringList after(Change c)
{
    QStringList out = unchanged();
    switch (c) {
    case Change::SplitByPanel:
    case Change::PendingRetry:
    case Change::Redo:
        return renamedFrom16th();
    case Change::Undo:
        return unchanged();
    case Change::SplitByDrag:
        // The moved occurrence stays as far from its week's start as before.
        return {QStringLiteral("12-09 10:00 Gym"), QStringLiteral("12-16 11:00 Gym"),
                QStringLiteral("12-23 11:00 Gym"), QStringLiteral("01-06 13:00 Gym late"),
                QStringLiteral("01-13 11:00 Gym"), QStringLiteral("01-20 11:00 Gym"),
                QStringLiteral("01-27 11:00 Gym"), QStringLiteral("02-03 11:00 Gym"),
                QStringLiteral("02-10 11:00 Gym")};
    case Change::SaveThisOnly:
        out[1] = QStringLiteral("12-16 12:00 Swim");
        return out;
    case Change::DeleteThisOnly:
    case Change::DoneThisOnly:
        out.removeAt(1);
        return out;
    case Change::DeleteAllFuture:
        return {QStringLiteral("12-09 10:00 Gym")};
    }
    return out;
}

// Rows by date: December 2026 before the next year's.
void sortRows(QStringList &rows)
{
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return std::pair(!a.startsWith(QLatin1String("12-")), a) <
               std::pair(!b.startsWith(QLatin1String("12-")), b);
    });
}

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

class WholeWritesTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
        useRoot(root);
        // The series' occurrences become tasks for two months ahead.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        CalendarWritePending::writeFailed = [this](const QString &title, const QString &) {
            failures << title;
        };
        CalendarWritePending::writeRefused = [this](const QString &title, const QString &) {
            refused << title;
        };
        StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        CalendarWritePending::writeRefused = nullptr;
        VdirSyncFixture::TearDown();
    }
    void useRoot(const QString &path)
    {
        root = path;
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
    }
    // A fresh launch over the series as the other program wrote it.
    void startOver()
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        QDir(root + QStringLiteral("/work")).removeRecursively();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().remove(QString::fromLatin1(CalendarWritePending::DefaultsKey));
        CalendarWritePending::noteSuccess();
        disk = FaultyDisk();
        failures.clear();
        refused.clear();
        QDir().mkpath(root + QStringLiteral("/work"));
        write(QStringLiteral("work/displayname"), "Work");
        write(QStringLiteral("work/gym.ics"), seriesFile);
    }
    void launch()
    {
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        choose(QStringLiteral("Work"));
        sync();
    }
    void saveStep()
    {
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
    }
    EntityTask *taskOn(int month, int day)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done &&
                t->startDate().toUTC().date() == QDate(month == 12 ? 2026 : 2027, month, day))
                return t;
        return nullptr;
    }
    // Each occurrence in the folder as another program reads it.
    QStringList occurrences()
    {
        VdirEventStore fresh(root);
        QStringList out;
        for (const Event &e :
             fresh.events(QDateTime(QDate(2026, 12, 1), QTime(), Qt::UTC),
                          QDateTime(QDate(2027, 3, 1), QTime(), Qt::UTC), {QStringLiteral("work")}))
            out << e.start.toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + e.title;
        sortRows(out);
        return out;
    }
    // The same of the store's open tasks, and the occurrences its window
    // holds; the last, 10 February, is left out of both (whether it is a
    // task depends on how many occurrences of its series come before it).
    QStringList taskRows()
    {
        QStringList out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().isValid() &&
                t->startDate() < QDateTime(QDate(2027, 2, 10), QTime(), Qt::UTC))
                out << t->startDate().toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + t->title();
        sortRows(out);
        return out;
    }
    QStringList inWindow(const QStringList &list)
    {
        const QDate start = CalendarEvent::syncWindowStart().toUTC().date();
        const QDate end = std::min(CalendarEvent::syncWindowEnd().toUTC().date(), QDate(2027, 2, 9));
        QStringList out;
        for (const QString &row : list) {
            const int month = row.left(2).toInt();
            const QDate day(month == 12 ? 2026 : 2027, month, row.mid(3, 2).toInt());
            if (day >= start && day <= end)
                out << row;
        }
        return out;
    }
    bool waits() { return !PutBackJournal::entries().empty(); }

    // In a process a kill table began: the change it names, made in the
    // parent's folders until the process dies at the chosen write. False
    // when run as a test of its own.
    bool makeChangeAsTheParentAsks()
    {
        const QStringList args = qEnvironmentVariable(kCrashChild).split(QLatin1Char('|'));
        if (args.size() != 4)
            return false;
        StoreStacks::closeAll();
        qputenv("XDG_DATA_HOME", args[3].toLocal8Bit());
        useRoot(args[0]);
        CalendarEvent::reset();
        launch();
        make(Change(args[1].toInt()), args[2].toInt(), true, false);
        return true;
    }

    // The change, its last stage with the fault set at its n-th write
    // (counted from there; the stages before it are made and saved).
    void make(Change c, int n, bool kill, bool ioError)
    {
        auto arm = [&] {
            if (n <= 0)
                return;
            disk.ioError = ioError;
            (kill ? disk.killAt : disk.failFrom) = disk.writes + n;
        };
        EntityTask *task = taskOn(12, 16);
        ASSERT_NE(task, nullptr);
        const QDateTime former = task->startDate();
        switch (c) {
        case Change::SplitByPanel:
        case Change::PendingRetry:
        case Change::Undo:
        case Change::Redo:
            if (c == Change::SplitByPanel)
                arm();
            if (c == Change::PendingRetry)
                disk.failFrom = disk.writes + 1;
            task->setTitle(QStringLiteral("Swim"));
            CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, former, true);
            saveStep();
            if (c == Change::PendingRetry) {
                ASSERT_TRUE(waits());
                disk.failFrom = 0;
                disk.ioError = false;
                arm();
                sync();
            } else if (c == Change::Undo) {
                arm();
                ASSERT_TRUE(log()->undo());
            } else if (c == Change::Redo) {
                ASSERT_TRUE(log()->undo());
                saveStep();
                arm();
                ASSERT_TRUE(log()->redo());
            }
            break;
        case Change::SplitByDrag:
            arm();
            task->setStartDate(former.addSecs(3600));
            task->setDueDate(task->dueDate().addSecs(3600));
            CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, former, true);
            break;
        case Change::SaveThisOnly:
            arm();
            task->setTitle(QStringLiteral("Swim"));
            task->setStartDate(former.addSecs(2 * 3600));
            task->setDueDate(former.addSecs(3 * 3600));
            CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::ThisEvent, former, true);
            break;
        case Change::DeleteThisOnly:
            arm();
            CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, true);
            break;
        case Change::DeleteAllFuture:
            arm();
            CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::FutureEvents, true);
            break;
        case Change::DoneThisOnly:
            arm();
            task->setStatus(TaskStatus::Done);
            CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, false);
            break;
        }
    }
    StoreUndoLog *log() { return StoreUndoLog::of(store()); }

    FaultyDisk disk;
    QObject follows;
    QStringList failures;
    QStringList refused; // told with no promise of a later write
};

} // namespace

// Each change without a fault: what the tables below compare with.
TEST_F(WholeWritesTest, EachChangeWritesItsFiles)
{
    for (const ChangeCase &c : changes) {
        SCOPED_TRACE(c.name);
        startOver();
        launch();
        ASSERT_EQ(lines(occurrences()), lines(unchanged()));
        make(c.change, 0, false, false);
        saveStep();
        EXPECT_EQ(lines(occurrences()), lines(after(c.change)));
        EXPECT_FALSE(waits());
        // Only the retry's first attempt was refused.
        EXPECT_EQ(failures.size(), c.change == Change::PendingRetry ? 1 : 0) << lines(failures);
        sync();
        EXPECT_EQ(lines(taskRows()), lines(inWindow(after(c.change))));
    }
}

// Run by the crash table only, as a process of its own: the change is made
// in the parent's folders and the process dies at the chosen write.
TEST_F(WholeWritesTest, ChangeKilledChild)
{
    if (!makeChangeAsTheParentAsks())
        GTEST_SKIP() << "run as another process by the crash table";
    ASSERT_TRUE(false) << "the process was to die at its write";
}

// Every change killed at each of its file writes: after the next launch the
// files are as before the change or as after it, the store agrees, and
// nothing is left to finish.
TEST_F(WholeWritesTest, AChangeKilledAtAnyWriteIsWholeAfterTheNextLaunch)
{
    for (const ChangeCase &c : changes) {
        for (int n = 1; n <= c.writes; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", killed at write " + std::to_string(n));
            startOver();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kCrashChild),
                       QStringList{root, QString::number(int(c.change)), QString::number(n),
                                   qEnvironmentVariable("XDG_DATA_HOME")}
                           .join(QLatin1Char('|')));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=WholeWritesTest.ChangeKilledChild")});
            ASSERT_TRUE(child.waitForFinished(120000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

            launch();
            EXPECT_FALSE(waits());
            const QStringList now = occurrences();
            EXPECT_TRUE(now == before(c.change) || now == after(c.change)) << lines(now);
            // A change's write cut short after its first file is finished;
            // a put-back the store never kept is rolled back.
            if (n > 1 && c.change != Change::Undo && c.change != Change::Redo) {
                EXPECT_EQ(lines(now), lines(after(c.change)));
            }
            sync();
            EXPECT_EQ(lines(taskRows()), lines(inWindow(now))) << "the store agrees with the files";
        }
    }
}

// Every change with a failed write at each of its files (a full disk, an
// I/O error): told once, the change waits (its tasks kept as the user left
// them through an activation), and once the disk has room the next
// activation writes exactly the planned files, once.
TEST_F(WholeWritesTest, AFailedWriteIsToldWaitsAndIsWrittenAsPlanned)
{
    for (const bool ioError : {false, true}) {
        for (const ChangeCase &c : changes) {
            for (int n = 1; n <= c.writes; ++n) {
                SCOPED_TRACE(std::string(c.name) + (ioError ? ", an I/O error" : ", a full disk") +
                             " at write " + std::to_string(n));
                startOver();
                launch();
                make(c.change, n, false, ioError);
                saveStep();
                EXPECT_EQ(failures.size(), 1) << lines(failures);
                EXPECT_TRUE(waits());
                // Never a series cut short: the files are whole or as the
                // change's first file left them.
                const QStringList now = occurrences();
                EXPECT_TRUE(n > 1 || now == before(c.change)) << lines(now);

                // An activation while the disk stays full: nothing deleted
                // comes back, nothing edited goes back, nothing told again.
                if (!ioError) {
                    sync();
                    EXPECT_EQ(failures.size(), 1) << lines(failures);
                    EXPECT_TRUE(waits());
                    switch (c.change) {
                    case Change::DeleteThisOnly:
                    case Change::DoneThisOnly:
                    case Change::DeleteAllFuture:
                        EXPECT_EQ(taskOn(12, 16), nullptr);
                        break;
                    case Change::SplitByPanel:
                    case Change::SaveThisOnly:
                    case Change::PendingRetry:
                        ASSERT_NE(taskOn(12, 16), nullptr);
                        EXPECT_EQ(taskOn(12, 16)->title(), QStringLiteral("Swim"));
                        break;
                    default:
                        break;
                    }
                    disk.failFrom = 0;
                }
                sync();
                EXPECT_FALSE(waits());
                EXPECT_EQ(lines(occurrences()), lines(after(c.change)));
                EXPECT_EQ(failures.size(), 1) << lines(failures);
                sync();
                EXPECT_EQ(lines(taskRows()), lines(inWindow(after(c.change)))) << "the store agrees";
            }
        }
    }
}

// A change of several files is never begun without its plan, and the plan
// is the store's: with a store that cannot be written the change writes
// nothing, the store's failure is told once (as every failed save), the
// change and its plan stay pending together, and once the store can save
// the plan is written whole. A quit meanwhile loses both: the files and the
// store agree after the next launch.
TEST_F(WholeWritesTest, NoWriteOfSeveralFilesStartsWithoutItsPlanInTheStore)
{
    QStringList storeFailures;
    StoreHooks::saveFailed = [&](const StoreError &e) { storeFailures << e.message; };
    for (const bool quit : {false, true}) {
        for (const Change change : {Change::SplitByPanel, Change::SaveThisOnly, Change::Undo}) {
            SCOPED_TRACE(std::to_string(int(change)) + (quit ? ", then a quit" : ""));
            startOver();
            launch();
            storeFailures.clear();
            auto readOnly = [&](bool on) {
                ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()),
                                       on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", nullptr,
                                       nullptr, nullptr),
                          SQLITE_OK);
            };
            if (change == Change::Undo) {
                make(Change::SplitByPanel, 0, false, false);
                saveStep();
                readOnly(true);
                ASSERT_TRUE(log()->undo());
            } else if (change == Change::SplitByPanel) {
                // As make() does it, without its save.
                readOnly(true);
                EntityTask *task = taskOn(12, 16);
                ASSERT_NE(task, nullptr);
                const QDateTime former = task->startDate();
                task->setTitle(QStringLiteral("Swim"));
                CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, former, true);
            } else {
                readOnly(true);
                make(change, 0, false, false);
            }
            EXPECT_FALSE(DBWorker::saveContext().ok());
            EXPECT_EQ(lines(occurrences()), lines(before(change))) << "nothing written";
            EXPECT_EQ(storeFailures.size(), 1) << lines(storeFailures);
            EXPECT_TRUE(failures.isEmpty()) << lines(failures);
            EXPECT_EQ(disk.writes, change == Change::Undo ? 2 : 0);
            if (quit) {
                // The app gone without its pending changes: nothing of the
                // change is anywhere.
                StoreStacks::closeAll();
                CalendarEvent::reset();
                launch();
                EXPECT_FALSE(waits());
                EXPECT_EQ(lines(occurrences()), lines(before(change)));
                sync();
                EXPECT_EQ(lines(taskRows()), lines(inWindow(before(change))));
                saveStep(); // a run of failed saves ends
                continue;
            }
            readOnly(false);
            saveStep();
            sync();
            EXPECT_EQ(lines(occurrences()), lines(after(change)));
            EXPECT_FALSE(waits());
            sync();
            EXPECT_EQ(lines(taskRows()), lines(inWindow(after(change))));
            EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        }
    }
    StoreHooks::saveFailed = nullptr;
}

// The calendars' root cannot be listed for a while (out of file
// descriptors): never taken for "no calendars". An edit is told and waits,
// nothing is deleted on the strength of it, and once it can be read again
// the edit is written and nothing the user did is undone.
TEST_F(WholeWritesTest, AnUnreadableRootIsNoEmptyCalendar)
{
    for (const Change change :
         {Change::SaveThisOnly, Change::DeleteThisOnly, Change::DeleteAllFuture, Change::DoneThisOnly}) {
        SCOPED_TRACE(int(change));
        startOver();
        launch();
        ASSERT_EQ(lines(taskRows()), lines(inWindow(unchanged())));
        disk.unlistable = root;
        sync();
        EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()), QStringList{QStringLiteral("work")});
        EXPECT_EQ(lines(taskRows()), lines(inWindow(unchanged()))) << "nothing deleted";

        make(change, 0, false, false);
        saveStep();
        EXPECT_EQ(failures.size(), 1) << lines(failures);
        EXPECT_TRUE(waits() || CalendarWritePending::pendingTasks().size() == 1);
        // Activations while it stays unreadable: nothing deleted comes
        // back, nothing edited goes back, nothing told again.
        for (int activation = 0; activation < 2; ++activation) {
            sync();
            saveStep();
            if (change == Change::SaveThisOnly) {
                ASSERT_NE(taskOn(12, 16), nullptr);
                EXPECT_EQ(taskOn(12, 16)->title(), QStringLiteral("Swim"));
            } else {
                EXPECT_EQ(taskOn(12, 16), nullptr);
            }
        }
        EXPECT_EQ(failures.size(), 1) << lines(failures);

        disk.unlistable.clear();
        sync();
        EXPECT_EQ(lines(occurrences()), lines(after(change)));
        EXPECT_FALSE(waits());
        sync();
        EXPECT_EQ(lines(taskRows()), lines(inWindow(after(change))));
    }
}

// The same when the root cannot be listed already at launch: the
// calendars are the ones the last run listed or, with no listing
// remembered, those its tasks name; their files unknown. Nothing is deleted
// or unlinked, an edit is told once and waits, and once the root can be
// read the edit is written, nothing the user did undone.
enum class Memory {
    Listing, // the last run's listing of the root
    Titles,  // no listing (a store from before it was kept), the titles the sync recorded
    Nothing, // neither: only the tasks name their calendar
};

struct LaunchCase {
    const char *name;
    Memory memory;
};

const LaunchCase launchCases[] = {
    {"the last listing remembered", Memory::Listing},
    {"no listing remembered", Memory::Titles},
    {"nothing remembered", Memory::Nothing},
};

const Change launchChanges[] = {Change::SplitByPanel, Change::SaveThisOnly, Change::DeleteThisOnly,
                                Change::DeleteAllFuture, Change::DoneThisOnly};

class UnreadableAtLaunchTest : public WholeWritesTest
{
protected:
    // An activation as the app makes it: the calendars read, renamed and
    // removed ones reconciled, then the inbound sync.
    void activate()
    {
        CalendarEvent::forgetAuthorization();
        if (CalendarEvent::hasAccesToAppleCalendar()) {
            CalendarEvent::refreshSourcesIfNecessary();
            CalendarEvent::handleChangedCalendars();
        }
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
    }
    QStringList chosenTitles()
    {
        QStringList out;
        for (const SystemCalendar &c : CalendarEvent::getAllAccessCalendars())
            out << c.title;
        return out;
    }
    // unreadable(true) makes the root unlistable, unreadable(false) undoes it.
    void run(Memory memory, Change change, const std::function<void(bool)> &unreadable)
    {
        startOver();
        launch();
        activate();
        ASSERT_EQ(lines(taskRows()), lines(inWindow(unchanged())));
        // A task of the calendar with no event (no date).
        auto *undated = store()->create<EntityTask>();
        undated->setTitle(QStringLiteral("Call Ann"));
        undated->setTypeCalendarID(QStringLiteral("Work"));
        undated->setCalendarTitle(QStringLiteral("Work"));
        saveStep();
        // The next launch finds the root unlistable.
        StoreStacks::closeAll();
        CalendarEvent::reset();
        if (memory != Memory::Listing)
            UserDefaults::standard().remove(QStringLiteral("calendarFoldersListed"));
        if (memory == Memory::Nothing)
            UserDefaults::standard().remove(QStringLiteral("dictionaryCalendarsData"));
        unreadable(true);
        ASSERT_NE(store(), nullptr);
        activate();
        EXPECT_EQ(chosenTitles(), QStringList{QStringLiteral("Work")});
        EXPECT_EQ(lines(taskRows()), lines(inWindow(unchanged()))) << "nothing deleted";
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);

        make(change, 0, false, false);
        saveStep();
        EXPECT_EQ(failures.size(), 1) << lines(failures);
        EXPECT_TRUE(waits() || !CalendarWritePending::pendingTasks().isEmpty());
        for (int activation = 0; activation < 2; ++activation) {
            activate();
            saveStep();
            if (change == Change::SaveThisOnly || change == Change::SplitByPanel) {
                ASSERT_NE(taskOn(12, 16), nullptr);
                EXPECT_EQ(taskOn(12, 16)->title(), QStringLiteral("Swim"));
            } else {
                EXPECT_EQ(taskOn(12, 16), nullptr);
            }
        }
        EXPECT_EQ(failures.size(), 1) << lines(failures);
        // (An occurrence done alone leaves its series as planned.)
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().isValid())
                EXPECT_FALSE(t->calendarID().isEmpty()) << "unlinked: " << t->title().toStdString();

        unreadable(false);
        activate();
        saveStep();
        activate();
        EXPECT_EQ(lines(occurrences()), lines(after(change)));
        EXPECT_FALSE(waits());
        EXPECT_TRUE(CalendarWritePending::pendingTasks().isEmpty());
        activate();
        EXPECT_EQ(lines(taskRows()), lines(inWindow(after(change))));
        EXPECT_EQ(tasksTitled(QStringLiteral("Call Ann")).size(), 1u);
    }
};

// Out of file descriptors (the disk's listing fails with EMFILE).
TEST_F(UnreadableAtLaunchTest, OutOfFileDescriptorsIsNoEmptyCalendar)
{
    for (const LaunchCase &c : launchCases)
        for (const Change change : launchChanges) {
            SCOPED_TRACE(std::string(c.name) + ", change " + std::to_string(int(change)));
            run(c.memory, change, [this](bool on) { disk.unlistable = on ? root : QString(); });
        }
}

constexpr char kPermissionChild[] = "QM_TEST_UNREADABLE_ROOT_PERMISSIONS";

// Run by the permissions table only, as a process of its own that drops
// root's privileges first (root lists any folder whatever its mode): the
// root is made unlistable by its mode (EACCES).
TEST_F(UnreadableAtLaunchTest, PermissionsChild)
{
    const QStringList args = qEnvironmentVariable(kPermissionChild).split(QLatin1Char('|'));
    if (args.size() != 2)
        GTEST_SKIP() << "run as another process by the permissions table";
    if (::geteuid() == 0) {
        // Everything this process made so far becomes the user's it turns into.
        constexpr uid_t nobody = 65534;
        for (const QString &path : {TestEnvironment::root(), dir.path()}) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
            QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), nobody, nobody), 0);
        }
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setresgid(nobody, nobody, nobody), 0);
        ASSERT_EQ(::setresuid(nobody, nobody, nobody), 0);
    }
    const QByteArray path = QFile::encodeName(root);
    run(Memory(args[0].toInt()), Change(args[1].toInt()), [&path](bool on) {
        ASSERT_EQ(::chmod(path.constData(), on ? 0 : 0755), 0);
        QString error;
        // The mode holds for this process: nothing of the root can be listed.
        ASSERT_EQ(VdirFileSystem().list(QString::fromLocal8Bit(path), &error).has_value(), !on)
            << qPrintable(error);
    });
}

TEST_F(UnreadableAtLaunchTest, ItsPermissionsAreNoEmptyCalendar)
{
    for (const LaunchCase &c : launchCases)
        for (const Change change : launchChanges) {
            SCOPED_TRACE(std::string(c.name) + ", change " + std::to_string(int(change)));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kPermissionChild),
                       QStringLiteral("%1|%2").arg(int(c.memory)).arg(int(change)));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=UnreadableAtLaunchTest.PermissionsChild")});
            ASSERT_TRUE(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
            EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
        }
}

} // namespace whole_writes_test

namespace whole_writes_test
{
// Another program removes the task's whole calendar while the task is
// being edited (a panel in Edit, a New Task window with that calendar
// chosen): the save keeps what was typed as a task outside the calendar,
// told once by the calendar's title, with no promise of a later write; the
// next activations delete nothing and tell nothing more.
TEST_F(WholeWritesTest, ACalendarRemovedWhileEditedIsToldAndWhatWasTypedStays)
{
    const struct {
        const char *name;
        bool newTask;
        bool otherCalendar; // another calendar is chosen too
    } cases[] = {
        {"an edit, the only calendar", false, false},
        {"an edit, another calendar chosen", false, true},
        {"a new task, the only calendar", true, false},
        {"a new task, another calendar chosen", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        QDir(root + QStringLiteral("/home")).removeRecursively();
        if (c.otherCalendar) {
            QDir().mkpath(root + QStringLiteral("/home"));
            write(QStringLiteral("home/displayname"), "Home");
        }
        write(QStringLiteral("work/dentist.ics"),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\nUID:dentist\r\n"
              "SUMMARY:Dentist\r\nDTSTART:20261217T080000Z\r\nDTEND:20261217T090000Z\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n");
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        choose(c.otherCalendar
                   ? CalendarEvent::joinIdentifierList({QStringLiteral("Work"), QStringLiteral("Home")})
                   : QStringLiteral("Work"));
        sync();
        saveStep();
        EntityTask *task = nullptr;
        if (c.newTask) {
            task = store()->create<EntityTask>();
            task->setType(TaskType::Appointment);
            task->setStatus(TaskStatus::Open);
            task->setStartDate(QDateTime(QDate(2026, 12, 18), QTime(8, 0), Qt::UTC));
            task->setDueDate(QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC));
            task->setTypeCalendarID(QStringLiteral("Work"));
            task->setCreationDate(Clock::now());
        } else {
            ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
            task = tasksTitled(QStringLiteral("Dentist")).front();
        }
        QDir(root + QStringLiteral("/work")).removeRecursively();
        task->setTitle(QStringLiteral("Typed"));
        task->setLastModificationDate(Clock::now());
        CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, task->startDate(), false);
        saveStep();
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        EXPECT_EQ(lines(refused),
                  lines({QStringLiteral("The calendar “Work” no longer exists: “Typed” is kept as "
                                        "a task outside the calendar.")}));
        EXPECT_TRUE(task->typeCalendarID().isEmpty());
        for (int activation = 0; activation < 2; ++activation) {
            sync();
            saveStep();
            ASSERT_FALSE(task->isDeleted());
            EXPECT_EQ(task->title(), QStringLiteral("Typed"));
        }
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        EXPECT_EQ(refused.size(), 1) << lines(refused);
        EXPECT_FALSE(CalendarWritePending::isPending(task));
        EXPECT_TRUE(task->typeCalendarID().isEmpty());
        EXPECT_FALSE(waits());
        store()->deleteRecord(task);
        saveStep();
    }
}
} // namespace whole_writes_test

namespace whole_writes_test
{
namespace
{
constexpr char kManyCrashChild[] = "QM_TEST_WHOLE_WRITES_MANY_CRASH";

// Undo of a delete of many calendar tasks puts back a file each, written a
// few at a time on the event loop (here one a step): single events "Call
// 0", "Call 1", ... a day apart from 16 December.
class ManyPutBacksTest : public WholeWritesTest
{
protected:
    static constexpr int Many = int(CalendarFileUndo::AtOnce) + 4;

    void SetUp() override
    {
        WholeWritesTest::SetUp();
        InboundSyncRun::setSliceMs(0);
    }
    void TearDown() override
    {
        CalendarFileUndo::finishWriting();
        InboundSyncRun::setSliceMs(InboundSyncRun::SliceMs);
        WholeWritesTest::TearDown();
    }
    void startOverWithMany()
    {
        startOver();
        for (int i = 0; i < Many; ++i) {
            const QDate day = QDate(2026, 12, 16).addDays(i);
            const QByteArray date = day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            writeEvent(QStringLiteral("call-%1").arg(i), QStringLiteral("Call %1").arg(i), date + "T100000Z",
                       date + "T110000Z");
        }
    }
    std::vector<EntityTask *> calls()
    {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->title().startsWith(QLatin1String("Call ")))
                out.push_back(t);
        return out;
    }
    int callFiles()
    {
        return int(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("call-*.ics")}).size());
    }
    // Every task and its event deleted in one step, as the task list's
    // Delete does.
    void deleteCalls()
    {
        for (EntityTask *t : calls())
            CalendarEvent::removeEventCalendarFromTask(t, RepeatSpan::FutureEvents, true);
        saveStep();
    }
    // The writer stops at the n-th file it writes from now on: the files
    // before it are written, none after.
    void holdAt(int n) { disk.hold->at = disk.writes + n; }
    // The event loop runs until the writer is held there.
    bool waitUntilHeld()
    {
        QElapsedTimer t;
        t.start();
        while (!disk.hold->reached.tryAcquire() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return t.elapsed() < 60000;
    }
    void letGo()
    {
        disk.hold->go.release();
        EXPECT_FALSE(disk.hold->heldTooLong);
    }
    // The event loop runs until the put-back is written (or stopped).
    void writeToTheEnd()
    {
        QElapsedTimer t;
        t.start();
        while (CalendarFileUndo::isWriting() && t.elapsed() < 60000)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The folder and the store agree: each file has its task, no other.
    void expectCalls(int count)
    {
        EXPECT_EQ(callFiles(), count);
        EXPECT_EQ(int(calls().size()), count);
        const QStringList rows = occurrences();
        EXPECT_EQ(
            int(std::count_if(rows.begin(), rows.end(),
                              [](const QString &row) { return row.contains(QLatin1String(" Call ")); })),
            count);
    }
};
} // namespace

// The put-back is written apart from the window's thread, after the store
// kept the replay: meanwhile the record keeps it, the window's thread goes
// on (here: while the writer is held at its middle file), an activation
// deletes none of its tasks, and it is whole at its end.
TEST_F(ManyPutBacksTest, APutBackOfManyFilesIsWrittenApartAndEndsWhole)
{
    startOverWithMany();
    launch();
    ASSERT_EQ(int(calls().size()), Many);
    deleteCalls();
    ASSERT_EQ(callFiles(), 0);
    holdAt(Many / 2);
    ASSERT_TRUE(log()->undo());
    EXPECT_TRUE(CalendarFileUndo::isWriting());
    EXPECT_EQ(callFiles(), 0) << "nothing renamed in Undo's own event";
    EXPECT_TRUE(waits());
    saveStep();
    ASSERT_TRUE(waitUntilHeld());
    EXPECT_EQ(callFiles(), Many / 2 - 1);
    EXPECT_TRUE(CalendarFileUndo::isWriting());
    sync();
    EXPECT_EQ(int(calls().size()), Many) << "an activation meanwhile deletes nothing";
    EXPECT_TRUE(waits());
    letGo();
    writeToTheEnd();
    EXPECT_FALSE(CalendarFileUndo::isWriting());
    EXPECT_FALSE(waits());
    EXPECT_TRUE(failures.isEmpty()) << lines(failures);
    sync();
    expectCalls(Many);
}

// A change that touches the files while the writer writes them comes after
// them, never between, and the window never waits for the writer: an edit
// of a task put back, Redo (the writer is let
// go on from its middle file just before it; nothing it wrote is taken in
// yet).
TEST_F(ManyPutBacksTest, AChangeWhileAPutBackIsWrittenComesAfterIt)
{
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "Redo" : "an edit");
        startOverWithMany();
        launch();
        deleteCalls();
        holdAt(Many / 2);
        ASSERT_TRUE(log()->undo());
        saveStep();
        ASSERT_TRUE(waitUntilHeld());
        letGo();
        ASSERT_TRUE(CalendarFileUndo::isWriting());
        if (redo) {
            ASSERT_TRUE(log()->redo());
        } else {
            EntityTask *last = nullptr;
            for (EntityTask *t : calls())
                if (t->title() == QStringLiteral("Call %1").arg(Many - 1))
                    last = t;
            ASSERT_NE(last, nullptr);
            last->setTitle(QStringLiteral("Call back"));
            CalendarEvent::initEventCalendarFromTask(last, RepeatSpan::FutureEvents, last->startDate(),
                                                     false);
            // The window did not wait for the writer: the edit joined the
            // queue behind it.
            EXPECT_TRUE(CalendarFileUndo::isWriting());
        }
        saveStep();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        sync();
        expectCalls(redo ? 0 : Many);
        if (!redo) {
            EXPECT_EQ(tasksTitled(QStringLiteral("Call back")).size(), 1u);
            EXPECT_TRUE(occurrences().join(QLatin1Char('\n')).contains(QStringLiteral("Call back")));
        }
    }
}

// Run by the crash table below only, as a process of its own.
TEST_F(ManyPutBacksTest, KilledChild)
{
    const QStringList args = qEnvironmentVariable(kManyCrashChild).split(QLatin1Char('|'));
    if (args.size() != 3)
        GTEST_SKIP() << "run as another process by the crash table";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[2].toLocal8Bit());
    useRoot(args[0]);
    CalendarEvent::reset();
    launch();
    deleteCalls();
    disk.killAt = disk.writes + args[1].toInt();
    ASSERT_TRUE(log()->undo());
    // 0: killed before the caller's save (the replay kept with the put-back's plan).
    if (args[1].toInt() == 0)
        std::raise(SIGKILL);
    saveStep();
    writeToTheEnd();
    ASSERT_TRUE(false) << "the process was to die at its write";
}

// Killed before its first write (0: the caller's save not made yet), at
// its first, part way or at its last: the store kept the tasks put back
// with the put-back's plan, in one transaction before the first file, so
// after the next launch the put-back is finished, and the store agrees.
TEST_F(ManyPutBacksTest, KilledPartWayItIsWholeAfterTheNextLaunch)
{
    for (const int n : {0, 1, 2, Many / 2, Many}) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        startOverWithMany();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kManyCrashChild),
                   QStringList{root, QString::number(n), qEnvironmentVariable("XDG_DATA_HOME")}.join(
                       QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ManyPutBacksTest.KilledChild")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        ASSERT_LT(callFiles(), Many);

        launch();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        sync();
        expectCalls(Many);
    }
}

// A write that fails part way (a full disk) is told once; the put-back
// waits, its tasks kept through an activation, and is written whole once
// there is room.
TEST_F(ManyPutBacksTest, AFailedWritePartWayIsToldAndWaits)
{
    startOverWithMany();
    launch();
    deleteCalls();
    disk.failFrom = disk.writes + Many / 2;
    ASSERT_TRUE(log()->undo());
    saveStep();
    writeToTheEnd();
    EXPECT_EQ(failures.size(), 1) << lines(failures);
    EXPECT_TRUE(waits());
    EXPECT_EQ(callFiles(), Many / 2 - 1);
    sync();
    saveStep();
    writeToTheEnd();
    EXPECT_EQ(int(calls().size()), Many) << "kept while the disk is full";
    EXPECT_EQ(failures.size(), 1) << lines(failures);
    EXPECT_TRUE(waits());

    disk.failFrom = 0;
    sync();
    writeToTheEnd();
    EXPECT_FALSE(waits());
    EXPECT_EQ(failures.size(), 1) << lines(failures);
    sync();
    expectCalls(Many);
}

namespace
{
constexpr char kManyDeleteChild[] = "QM_TEST_WHOLE_WRITES_MANY_DELETE";

// The task list's Delete of every call task, as the user answers it: one
// event, their files one plan committed with the delete, removed apart
// from the window.
class ManyDeletesTest : public ManyPutBacksTest
{
protected:
    void TearDown() override
    {
        Alert::setAnswerer(nullptr);
        ManyPutBacksTest::TearDown();
    }
    void deleteTogether()
    {
        Alert::setAnswerer([](const AlertRequest &request) {
            return request.buttons.value(0) == QStringLiteral("Delete") ? int(Alert::FirstButton)
                                                                        : Alert::escapeAnswer(request);
        });
        const std::vector<EntityTask *> tasks = calls();
        ASSERT_EQ(int(tasks.size()), Many);
        bool done = false;
        TaskManager::deleteTasks(std::vector<Record *>(tasks.begin(), tasks.end()), [&done] { done = true; });
        ASSERT_TRUE(done);
    }
    QByteArray read(const QString &relative)
    {
        QFile f(root + QLatin1Char('/') + relative);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
        return f.readAll();
    }
    // The delete (redo: its Redo, the delete made and undone first), its
    // writer held at the middle file, then Undo once it is held there, the
    // writer let go of while Undo waits for that file: disk.writes before
    // the delete (or Redo); -1 when it went otherwise.
    int undoWhileRemoved(bool redo)
    {
        if (redo) {
            deleteTogether();
            writeToTheEnd();
            if (!log()->undo())
                return -1;
            saveStep();
            writeToTheEnd();
        }
        const int base = disk.writes;
        holdAt(Many / 2);
        if (redo) {
            if (!log()->redo())
                return -1;
            saveStep();
        } else {
            deleteTogether();
        }
        if (!waitUntilHeld() || callFiles() != Many - (Many / 2 - 1))
            return -1;
        return whileLetGo([this] { return log()->undo(); }) ? base : -1;
    }
    // Runs a step that waits for the writer held at its file (Undo, another
    // delete), the writer let go of from another thread meanwhile (a while
    // after the step began: on a busy machine it may get on a few files
    // before the step stops it).
    template <typename Step> bool whileLetGo(Step step)
    {
        std::thread letGo([this] {
            QThread::msleep(200);
            disk.hold->go.release();
        });
        const bool ran = step();
        letGo.join();
        EXPECT_FALSE(disk.hold->heldTooLong);
        return ran;
    }
    std::vector<Record *> lunches()
    {
        std::vector<Record *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->title() == QStringLiteral("Lunch"))
                out.push_back(t);
        return out;
    }
    // Every call's file as before, byte for byte, each with its task, and
    // nothing told.
    void expectEveryCallAsBefore(const QMap<QString, QByteArray> &before)
    {
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        EXPECT_TRUE(refused.isEmpty()) << lines(refused);
        EXPECT_EQ(callTexts(), before);
        sync();
        expectCalls(Many);
    }
    QMap<QString, QByteArray> callTexts()
    {
        QMap<QString, QByteArray> out;
        QDir folder(root + QStringLiteral("/work"));
        for (const QString &name : folder.entryList({QStringLiteral("call-*.ics")})) {
            QFile f(folder.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            out.insert(name, f.readAll());
        }
        return out;
    }
};
} // namespace

// The delete's own event removes no file: its plan is in the store with the
// delete, and the files go apart from the window (here held at the middle
// one), while an activation brings back none of the tasks whose files are
// still there; at its end the folder and the store agree.
TEST_F(ManyDeletesTest, ADeleteOfManyIsWrittenApartAndEndsWhole)
{
    startOverWithMany();
    launch();
    holdAt(Many / 2);
    deleteTogether();
    EXPECT_EQ(calls().size(), 0u);
    EXPECT_EQ(callFiles(), Many) << "nothing removed in the delete's own event";
    EXPECT_TRUE(waits());
    EXPECT_TRUE(CalendarFileUndo::isWriting());
    ASSERT_TRUE(waitUntilHeld());
    EXPECT_EQ(callFiles(), Many - (Many / 2 - 1));
    sync();
    EXPECT_EQ(calls().size(), 0u) << "an activation meanwhile brings back nothing";
    letGo();
    writeToTheEnd();
    EXPECT_FALSE(CalendarFileUndo::isWriting());
    EXPECT_FALSE(waits());
    EXPECT_TRUE(failures.isEmpty()) << lines(failures);
    sync();
    expectCalls(0);
}

// Undo while the files are still being removed takes the delete's place:
// every file as it was before, byte for byte, and every task back.
TEST_F(ManyDeletesTest, UndoWhileItIsWrittenPutsEveryFileBackAsItWas)
{
    startOverWithMany();
    launch();
    const QMap<QString, QByteArray> before = callTexts();
    ASSERT_EQ(before.size(), Many);
    holdAt(Many / 2);
    deleteTogether();
    ASSERT_TRUE(waitUntilHeld());
    letGo();
    ASSERT_TRUE(log()->undo());
    saveStep();
    writeToTheEnd();
    EXPECT_FALSE(waits());
    EXPECT_TRUE(failures.isEmpty()) << lines(failures);
    EXPECT_EQ(callTexts(), before);
    sync();
    expectCalls(Many);
}

// Undo right after the delete, or right after its Redo, while the files
// are still being removed: the writer stops at the file it is at (here
// held at the middle one, let go of while the Undo waits) and removes no
// other; the put-back writes back only the files removed, byte for byte,
// and the store and the folder agree, after a relaunch too.
TEST_F(ManyDeletesTest, UndoWhileTheFilesAreRemovedStopsTheirWriterWhereItIs)
{
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "Undo of the Redo" : "Undo of the delete");
        startOverWithMany();
        launch();
        const QMap<QString, QByteArray> before = callTexts();
        ASSERT_EQ(before.size(), Many);
        const int base = undoWhileRemoved(redo);
        ASSERT_GE(base, 0);
        const int removed = disk.writes - base;
        EXPECT_LT(removed, Many) << "the Undo stopped the removals part way";
        saveStep();
        writeToTheEnd();
        EXPECT_EQ(disk.writes - base, 2 * removed) << "only the files removed are written back";
        EXPECT_FALSE(waits());
        expectEveryCallAsBefore(before);

        StoreStacks::closeAll();
        CalendarEvent::reset();
        launch();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        EXPECT_EQ(callTexts(), before);
        expectCalls(Many);
    }
}

// The removals stopped by Undo are not waited for to the disk: the writer
// syncs its folder after the file it was at (held there until let go of),
// and the put-back, written after that sync, ends whole.
TEST_F(ManyDeletesTest, UndoWhileTheFilesAreRemovedDoesNotWaitForTheirFolderSync)
{
    startOverWithMany();
    launch();
    const QMap<QString, QByteArray> before = callTexts();
    holdAt(Many / 2);
    disk.syncHold->at = disk.syncs + 1;
    deleteTogether();
    ASSERT_TRUE(waitUntilHeld());
    ASSERT_TRUE(whileLetGo([this] { return log()->undo(); }));
    saveStep();
    EXPECT_FALSE(disk.syncHold->heldTooLong) << "the Undo waited for the folder's sync";
    EXPECT_TRUE(disk.syncHold->reached.tryAcquire(1, 60000));
    EXPECT_TRUE(CalendarFileUndo::isWriting()) << "the put-back is written after the sync";
    disk.syncHold->go.release();
    writeToTheEnd();
    EXPECT_FALSE(waits());
    expectEveryCallAsBefore(before);
}

// A second delete while the first one's files are still being removed
// does not wait for them: the writer stops at the file it is at (held
// there until the delete waits for it), the second delete's file goes,
// and the rest of the first are removed after it. An activation meanwhile
// brings none of their tasks back; all is whole after a relaunch too.
TEST_F(ManyDeletesTest, ASecondDeleteWhileTheFilesAreRemovedDoesNotWaitForThem)
{
    // undo: both deletes taken back right after the second, the first's
    // rest still stopped: every file as before, byte for byte.
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "both undone at once" : "left to the end");
        startOverWithMany();
        writeEvent(QStringLiteral("lunch"), QStringLiteral("Lunch"), "20261217T120000Z", "20261217T130000Z");
        launch();
        const QMap<QString, QByteArray> before = callTexts();
        const QByteArray lunchText = read(QStringLiteral("work/lunch.ics"));
        ASSERT_EQ(lunches().size(), 1u);
        const int base = disk.writes;
        holdAt(Many / 2);
        deleteTogether();
        ASSERT_TRUE(waitUntilHeld());
        ASSERT_TRUE(whileLetGo([this] {
            bool done = false;
            TaskManager::deleteTasks(lunches(), [&done] { done = true; });
            return done;
        }));
        const int removed = Many - callFiles();
        EXPECT_LT(removed, Many) << "the second delete stopped the removals part way";
        EXPECT_EQ(disk.writes - base, removed + 1) << "the lunch's file removed besides";
        EXPECT_FALSE(QFile::exists(root + QStringLiteral("/work/lunch.ics")));
        EXPECT_TRUE(CalendarFileUndo::isWriting());
        EXPECT_TRUE(waits());
        if (undo) {
            ASSERT_TRUE(log()->undo());
            saveStep();
            ASSERT_TRUE(log()->undo());
            saveStep();
            writeToTheEnd();
            EXPECT_FALSE(waits());
            EXPECT_TRUE(failures.isEmpty()) << lines(failures);
            EXPECT_TRUE(refused.isEmpty()) << lines(refused);
            EXPECT_EQ(callTexts(), before);
            EXPECT_EQ(read(QStringLiteral("work/lunch.ics")), lunchText);
            sync();
            expectCalls(Many);
            EXPECT_EQ(lunches().size(), 1u);
            continue;
        }
        sync();
        EXPECT_EQ(calls().size(), 0u) << "an activation meanwhile brings back nothing";
        EXPECT_TRUE(lunches().empty());
        writeToTheEnd();
        EXPECT_FALSE(waits());
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        sync();
        expectCalls(0);
        EXPECT_TRUE(lunches().empty());

        StoreStacks::closeAll();
        CalendarEvent::reset();
        launch();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        expectCalls(0);
        EXPECT_TRUE(lunches().empty());
    }
}

// Run by the crash table below only, as a process of its own.
TEST_F(ManyDeletesTest, KilledChild)
{
    const QStringList args = qEnvironmentVariable(kManyDeleteChild).split(QLatin1Char('|'));
    if (args.size() != 3)
        GTEST_SKIP() << "run as another process by the crash table";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[2].toLocal8Bit());
    useRoot(args[0]);
    CalendarEvent::reset();
    launch();
    // undo:N: Undo while the files are removed, then killed at the N-th
    // file it writes back (0: right after its save).
    if (args[1].startsWith(QLatin1String("undo:"))) {
        ASSERT_GE(undoWhileRemoved(false), 0);
        saveStep();
        if (args[1].mid(5).toInt() == 0)
            std::raise(SIGKILL);
        disk.killAt = disk.writes + args[1].mid(5).toInt();
        writeToTheEnd();
        ASSERT_TRUE(false) << "the process was to die at its write";
    }
    // second: a second delete (the lunch) while the files are removed,
    // killed right after its event.
    if (args[1] == QLatin1String("second")) {
        holdAt(Many / 2);
        deleteTogether();
        ASSERT_TRUE(waitUntilHeld());
        whileLetGo([this] {
            TaskManager::deleteTasks(lunches(), nullptr);
            return true;
        });
        std::raise(SIGKILL);
    }
    disk.killAt = disk.writes + args[1].toInt();
    deleteTogether();
    // 0: killed right after the delete's event.
    if (args[1].toInt() == 0)
        std::raise(SIGKILL);
    writeToTheEnd();
    ASSERT_TRUE(false) << "the process was to die at its write";
}

// Undo while the files are removed (the writer stopped at the middle
// file), killed right after its save or part way through the files it
// writes back: after the next launch every file is as before the delete,
// byte for byte, and every task is back once.
TEST_F(ManyDeletesTest, AnUndoThatStoppedTheRemovalsKilledIsWholeAfterTheNextLaunch)
{
    for (const int n : {0, 1, Many / 4}) {
        SCOPED_TRACE("killed at write " + std::to_string(n) + " of the put-back");
        startOverWithMany();
        const QMap<QString, QByteArray> before = callTexts();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(
            QString::fromLatin1(kManyDeleteChild),
            QStringList{root, QStringLiteral("undo:%1").arg(n), qEnvironmentVariable("XDG_DATA_HOME")}.join(
                QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ManyDeletesTest.KilledChild")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        ASSERT_LT(callFiles(), Many);

        launch();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        EXPECT_EQ(callTexts(), before);
        sync();
        expectCalls(Many);
    }
}

// A second delete while the first one's files are removed, killed right
// after its event (the first one's rest stopped for later): after the next
// launch every file of both is removed and the store agrees.
TEST_F(ManyDeletesTest, ASecondDeleteKilledRightAfterItIsWholeAfterTheNextLaunch)
{
    startOverWithMany();
    writeEvent(QStringLiteral("lunch"), QStringLiteral("Lunch"), "20261217T120000Z", "20261217T130000Z");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kManyDeleteChild),
               QStringList{root, QStringLiteral("second"), qEnvironmentVariable("XDG_DATA_HOME")}.join(
                   QLatin1Char('|')));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ManyDeletesTest.KilledChild")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    ASSERT_GT(callFiles(), 0);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/work/lunch.ics")));

    launch();
    writeToTheEnd();
    EXPECT_FALSE(waits());
    sync();
    expectCalls(0);
    for (EntityTask *t : store()->all<EntityTask>())
        EXPECT_TRUE(t->isDeleted() || t->title() != QStringLiteral("Lunch"));
}

// Killed right after the delete's event, at the first file, part way or at
// the last: the store kept the delete with its plan, so after the next
// launch every file is removed and the store agrees.
TEST_F(ManyDeletesTest, KilledPartWayItIsWholeAfterTheNextLaunch)
{
    for (const int n : {0, 1, Many / 2, Many}) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        startOverWithMany();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kManyDeleteChild),
                   QStringList{root, QString::number(n), qEnvironmentVariable("XDG_DATA_HOME")}.join(
                       QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ManyDeletesTest.KilledChild")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        ASSERT_GT(callFiles(), 0);

        launch();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        sync();
        expectCalls(0);
    }
}

// A removal that fails part way (a full disk) is told once; the rest wait,
// their tasks never brought back by an activation, and are removed once
// there is room.
TEST_F(ManyDeletesTest, AFailedRemovalPartWayIsToldOnceAndWaits)
{
    startOverWithMany();
    launch();
    disk.failFrom = disk.writes + Many / 2;
    deleteTogether();
    writeToTheEnd();
    EXPECT_EQ(failures.size(), 1) << lines(failures);
    EXPECT_TRUE(waits());
    EXPECT_EQ(callFiles(), Many - (Many / 2 - 1));
    sync();
    saveStep();
    writeToTheEnd();
    EXPECT_EQ(calls().size(), 0u) << "nothing brought back while the disk is full";
    EXPECT_EQ(failures.size(), 1) << lines(failures);
    EXPECT_TRUE(waits());

    disk.failFrom = 0;
    sync();
    writeToTheEnd();
    EXPECT_FALSE(waits());
    EXPECT_EQ(failures.size(), 1) << lines(failures);
    sync();
    expectCalls(0);
}

// Files another program changed after they were read, before the delete
// (its plan expects them as they were read) or while the others are
// removed (past the one the writer is at): a line it only added goes with
// its event, as the merge of a removal has it; a field it changed keeps its
// file as that program wrote it, and the user hears of that alone, never
// is it removed in silence. Every other file goes.
TEST_F(ManyDeletesTest, FilesAnotherProgramChangedMeanwhileAreMerged)
{
    for (const bool beforeTheDelete : {true, false}) {
        SCOPED_TRACE(beforeTheDelete ? "changed before the delete" : "changed while the files are removed");
        startOverWithMany();
        launch();
        QStringList told;
        CalendarFileUndo::told = [&told](const QString &message, const QString &) { told << message; };
        const QString added = QStringLiteral("work/call-%1.ics").arg(Many - 2);
        const QString changed = QStringLiteral("work/call-%1.ics").arg(Many - 1);
        const QByteArray moved = read(changed).replace("SUMMARY:Call", "SUMMARY:Moved call");
        const auto change = [&] {
            write(added, read(added).replace("SUMMARY:", "COMMENT:phone edit\r\nSUMMARY:"));
            write(changed, moved);
        };
        if (beforeTheDelete) {
            change();
            deleteTogether();
        } else {
            holdAt(Many / 2);
            deleteTogether();
            ASSERT_TRUE(waitUntilHeld());
            change();
            letGo();
        }
        writeToTheEnd();
        CalendarFileUndo::told = nullptr;
        EXPECT_FALSE(waits());
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        EXPECT_EQ(told.size(), 1) << lines(told);
        EXPECT_EQ(callFiles(), 1);
        EXPECT_EQ(read(changed), moved);
    }
}

// Among the many, tasks whose event files another program removed since the
// last sync: a single event's and a series' (its occurrences deleted alone).
// The delete removes the calls' files only; Undo writes back those alone,
// none for the tasks whose events were gone, and brings those tasks back as
// they were (linked, the occurrences repeating); Redo removes the calls'
// files again and writes nothing else.
TEST_F(ManyDeletesTest, UndoOfADeleteOfTasksWhoseFilesWereGoneWritesNoFile)
{
    startOverWithMany();
    writeEvent(QStringLiteral("lunch"), QStringLiteral("Lunch"), "20261217T120000Z", "20261217T130000Z");
    launch();
    std::vector<Record *> going;
    std::map<std::string, std::string> before; // identifier: link and rule
    const auto rowOf = [](const EntityTask *t) {
        return (t->title() + QLatin1Char(' ') + t->calendarID() + QLatin1Char(' ') + t->repeat())
            .toStdString();
    };
    for (EntityTask *t : store()->all<EntityTask>())
        if (!t->isDeleted()) {
            going.push_back(t);
            if (!t->title().startsWith(QLatin1String("Call ")))
                before[t->identifier().toStdString()] = rowOf(t);
        }
    ASSERT_GT(before.size(), 2) << "the lunch and the series' occurrences";
    const QDir folder(root + QStringLiteral("/work"));
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("lunch.ics"))));
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("gym.ics"))));
    const QMap<QString, QByteArray> calls = callTexts();
    const std::string none;
    const auto eventFiles = [&folder] {
        return lines(folder.entryList({QStringLiteral("*.ics")}, QDir::Files));
    };

    Alert::setAnswerer([](const AlertRequest &) { return int(Alert::FirstButton); });
    bool done = false;
    TaskManager::deleteTasks(going, [&done] { done = true; });
    ASSERT_TRUE(done);
    saveStep();
    writeToTheEnd();
    EXPECT_EQ(eventFiles(), none);

    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "Undo" : "Redo");
        ASSERT_TRUE(undo ? log()->undo() : log()->redo());
        saveStep();
        writeToTheEnd();
        EXPECT_FALSE(waits());
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        if (undo) {
            EXPECT_EQ(callTexts(), calls) << "the calls' files as they were";
            EXPECT_EQ(eventFiles(), lines(calls.keys())) << "and no other file";
            std::map<std::string, std::string> now;
            for (EntityTask *t : store()->all<EntityTask>())
                if (!t->isDeleted() && !t->title().startsWith(QLatin1String("Call ")))
                    now[t->identifier().toStdString()] = rowOf(t);
            EXPECT_EQ(now, before) << "the tasks whose events were gone, as they were";
        } else {
            EXPECT_EQ(eventFiles(), none);
        }
    }
}
} // namespace whole_writes_test

namespace whole_writes_test
{
// The record as the next launch reads it: every name and text as it was
// written (quotes, backslashes, control characters, other scripts; texts
// absent, empty or not text at all; the store's fields of its tasks and a
// waiting removal), whether this build put it or an earlier one kept it in
// the store as a QJsonDocument's text (stores on disk hold such plans).
PutBackJournal::Entry wholeWritesOddEntry()
{
    PutBackJournal::Entry entry;
    entry.id = QStringLiteral("id-1");
    entry.run = QStringLiteral("an earlier run");
    entry.toBefore = true;
    entry.changes = {
        {QStringLiteral("wo\"rk\\"),
         QStringLiteral("a\nb\tc\x01.ics"),
         QByteArray("BEGIN:VCALENDAR\r\n"),
         std::nullopt,
         {QStringLiteral("uid-\"1\""), QStringLiteral("ünï")}},
        {QStringLiteral("日本"), QStringLiteral("plain.ics"), QByteArray(), QByteArray("\0\xff\x80", 3), {}},
    };
    entry.planned = {
        {QStringLiteral("wo\"rk\\"), QStringLiteral("a\nb\tc\x01.ics"), std::nullopt, QByteArray("text")}};
    entry.storeAfter = {{QStringLiteral("t1|deleted"), false},
                        {QStringLiteral("t1|3"), QStringLiteral("vGym \"late\"\\\n\x1f日本")},
                        {QStringLiteral("t\"2\\|deleted"), true},
                        {QStringLiteral("t2|7"), QString()}};
    entry.waiting = true;
    entry.saved = true;
    entry.write = true;
    entry.tasks = {QStringLiteral("t1"), QStringLiteral("t\"2\\")};
    entry.link = QStringLiteral("uid-\"1\"\t");
    entry.removal = {{QStringLiteral("uid"), QStringLiteral("gym\"2")},
                     {QStringLiteral("calendar"), QStringLiteral("work")},
                     {QStringLiteral("start"), QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC)},
                     {QStringLiteral("occurrence"), true},
                     {QStringLiteral("span"), 1}};
    return entry;
}

// The entry's text as the earlier build kept it: every field through a
// QJsonObject (its keys in its own order), texts in base64.
QString wholeWritesEarlierText(const PutBackJournal::Entry &e)
{
    const auto text = [](const std::optional<QByteArray> &t) {
        return t ? QJsonValue(QString::fromLatin1(t->toBase64())) : QJsonValue();
    };
    QJsonArray changes, planned;
    for (const EventFileChange &c : e.changes)
        changes.append(QJsonObject{{QStringLiteral("calendar"), c.calendar},
                                   {QStringLiteral("file"), c.fileName},
                                   {QStringLiteral("before"), text(c.before)},
                                   {QStringLiteral("after"), text(c.after)},
                                   {QStringLiteral("uids"), QJsonArray::fromStringList(c.uids)}});
    for (const EventFileWrite &w : e.planned)
        planned.append(QJsonObject{{QStringLiteral("calendar"), w.calendar},
                                   {QStringLiteral("file"), w.fileName},
                                   {QStringLiteral("expect"), text(w.expect)},
                                   {QStringLiteral("text"), text(w.text)}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("id"), e.id},
                                  {QStringLiteral("run"), e.run},
                                  {QStringLiteral("toBefore"), e.toBefore},
                                  {QStringLiteral("changes"), changes},
                                  {QStringLiteral("planned"), planned},
                                  {QStringLiteral("storeAfter"), QJsonObject::fromVariantMap(e.storeAfter)},
                                  {QStringLiteral("waiting"), e.waiting},
                                  {QStringLiteral("saved"), e.saved},
                                  {QStringLiteral("write"), e.write},
                                  {QStringLiteral("tasks"), QJsonArray::fromStringList(e.tasks)},
                                  {QStringLiteral("link"), e.link},
                                  {QStringLiteral("removal"), QJsonObject::fromVariantMap(e.removal)}})
            .toJson(QJsonDocument::Compact));
}

TEST_F(WholeWritesTest, TheRecordIsReadBackAsItWasWritten)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "kept by an earlier build" : "put by this one");
        startOver();
        const PutBackJournal::Entry entry = wholeWritesOddEntry();
        ASSERT_NE(store(), nullptr);
        if (earlier) {
            store()->setKeptText(QStringLiteral("calendarPlan:") + entry.id, wholeWritesEarlierText(entry));
            store()->setKeptText(QStringLiteral("calendarPlans"), entry.id);
            saveStep();
        } else {
            ASSERT_TRUE(PutBackJournal::put(entry, PutBackJournal::Commit::Now));
        }
        // As the next launch reads it from the store.
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);

        const std::vector<PutBackJournal::Entry> read = PutBackJournal::entries();
        ASSERT_EQ(read.size(), 1u);
        const PutBackJournal::Entry &e = read.front();
        EXPECT_EQ(e.id, entry.id);
        EXPECT_EQ(e.run, entry.run);
        EXPECT_TRUE(e.toBefore);
        EXPECT_TRUE(e.waiting);
        EXPECT_TRUE(e.saved);
        EXPECT_TRUE(e.write);
        EXPECT_EQ(e.tasks, entry.tasks);
        EXPECT_EQ(e.link, entry.link);
        EXPECT_EQ(e.storeAfter, entry.storeAfter);
        // A date as JSON keeps it: as text, read back as the date.
        EXPECT_EQ(e.removal.value(QStringLiteral("uid")), entry.removal.value(QStringLiteral("uid")));
        EXPECT_EQ(e.removal.value(QStringLiteral("calendar")),
                  entry.removal.value(QStringLiteral("calendar")));
        EXPECT_EQ(e.removal.value(QStringLiteral("start")).toDateTime(),
                  entry.removal.value(QStringLiteral("start")).toDateTime());
        EXPECT_EQ(e.removal.value(QStringLiteral("occurrence")).toBool(), true);
        EXPECT_EQ(e.removal.value(QStringLiteral("span")).toInt(), 1);
        ASSERT_EQ(e.changes.size(), entry.changes.size());
        for (size_t i = 0; i < e.changes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(e.changes[i].calendar, entry.changes[i].calendar);
            EXPECT_EQ(e.changes[i].fileName, entry.changes[i].fileName);
            EXPECT_EQ(e.changes[i].before, entry.changes[i].before);
            EXPECT_EQ(e.changes[i].after, entry.changes[i].after);
            EXPECT_EQ(e.changes[i].uids, entry.changes[i].uids);
        }
        ASSERT_EQ(e.planned.size(), 1u);
        EXPECT_EQ(e.planned[0].calendar, entry.planned[0].calendar);
        EXPECT_EQ(e.planned[0].fileName, entry.planned[0].fileName);
        EXPECT_EQ(e.planned[0].expect, std::nullopt);
        EXPECT_EQ(e.planned[0].text, QByteArray("text"));
        PutBackJournal::remove(entry.id);
        EXPECT_FALSE(waits());
        saveStep();
        StoreStacks::closeAll();
        EXPECT_FALSE(waits());
    }
}

// The record an earlier version left in the application folder (a change
// that waited or was cut short by a crash) is taken into the store at the
// next launch and then removed: its change is written, once.
TEST_F(WholeWritesTest, TheEarlierVersionsRecordIsTakenIntoTheStore)
{
    startOver();
    launch();
    // The split's plan, waiting: the series cut at the 16th, the new series
    // not written yet.
    make(Change::SplitByPanel, 0, false, false);
    saveStep();
    const QByteArray cut = [&] {
        QFile f(root + QStringLiteral("/work/gym.ics"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QString created;
    QByteArray createdText;
    for (const QString &name : QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}))
        if (name != QStringLiteral("gym.ics")) {
            created = name;
            QFile f(root + QStringLiteral("/work/") + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            createdText = f.readAll();
        }
    ASSERT_FALSE(created.isEmpty());
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + created));
    const auto base64 = [](const QByteArray &b) { return QString::fromLatin1(b.toBase64()); };
    const auto uidOf = [](const QByteArray &text) {
        const qsizetype at = text.indexOf("\nUID:") + 5;
        return QString::fromUtf8(text.mid(at, text.indexOf('\r', at) - at));
    };
    const QJsonArray record{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("from-before")},
                    {QStringLiteral("run"), QStringLiteral("an earlier run")},
                    {QStringLiteral("write"), true},
                    {QStringLiteral("waiting"), true},
                    {QStringLiteral("changes"),
                     QJsonArray{QJsonObject{{QStringLiteral("calendar"), QStringLiteral("work")},
                                            {QStringLiteral("file"), QStringLiteral("gym.ics")},
                                            {QStringLiteral("before"), base64(seriesFile)},
                                            {QStringLiteral("after"), base64(cut)},
                                            {QStringLiteral("uids"), QJsonArray{QStringLiteral("gym")}}},
                                QJsonObject{{QStringLiteral("calendar"), QStringLiteral("work")},
                                            {QStringLiteral("file"), created},
                                            {QStringLiteral("before"), QJsonValue()},
                                            {QStringLiteral("after"), base64(createdText)},
                                            {QStringLiteral("uids"), QJsonArray{uidOf(createdText)}}}}},
                    {QStringLiteral("planned"),
                     QJsonArray{QJsonObject{{QStringLiteral("calendar"), QStringLiteral("work")},
                                            {QStringLiteral("file"), QStringLiteral("gym.ics")},
                                            {QStringLiteral("expect"), base64(seriesFile)},
                                            {QStringLiteral("text"), base64(cut)}},
                                QJsonObject{{QStringLiteral("calendar"), QStringLiteral("work")},
                                            {QStringLiteral("file"), created},
                                            {QStringLiteral("expect"), QJsonValue()},
                                            {QStringLiteral("text"), base64(createdText)}}}}}};
    StoreStacks::closeAll();
    CalendarEvent::reset();
    {
        QFile f(PutBackJournal::path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(record).toJson());
    }
    launch();
    EXPECT_FALSE(QFile::exists(PutBackJournal::path())) << "taken into the store";
    EXPECT_FALSE(waits());
    EXPECT_EQ(lines(occurrences()), lines(after(Change::SplitByPanel)));
    sync();
    EXPECT_EQ(lines(taskRows()), lines(inWindow(after(Change::SplitByPanel))));
    StoreStacks::closeAll();
    launch();
    EXPECT_EQ(lines(occurrences()), lines(after(Change::SplitByPanel))) << "written once";
}
} // namespace whole_writes_test

namespace whole_writes_test
{
constexpr char kWrittenPlanChild[] = "QM_TEST_WHOLE_WRITES_WRITTEN_PLAN";

// Run by the test below only, as a process of its own: the split's second
// file fails, the retry writes the plan to its end, and the process dies
// at once (the activation that retried it not over, nothing else saved).
TEST_F(WholeWritesTest, WrittenPlanKilledChild)
{
    const QStringList args = qEnvironmentVariable(kWrittenPlanChild).split(QLatin1Char('|'));
    if (args.size() != 2)
        GTEST_SKIP() << "run as another process by the test below";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[1].toLocal8Bit());
    useRoot(args[0]);
    CalendarEvent::reset();
    launch();
    make(Change::SplitByPanel, 2, false, false);
    ASSERT_TRUE(waits());
    disk.failFrom = 0;
    CalendarWritePending::retry();
    ASSERT_EQ(lines(occurrences()), lines(after(Change::SplitByPanel)));
    ::raise(SIGKILL);
    ASSERT_TRUE(false) << "the process was to die after the retry";
}

// Run by the test below only: the split, its Undo refused by a full disk
// and saved, its files put back by the retry, and the process dies at once
// (the activation that retried it not over, nothing else saved).
TEST_F(WholeWritesTest, PutBackOverKilledChild)
{
    const QStringList args = qEnvironmentVariable(kWrittenPlanChild).split(QLatin1Char('|'));
    if (args.size() != 3)
        GTEST_SKIP() << "run as another process by the test below";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[1].toLocal8Bit());
    useRoot(args[0]);
    CalendarEvent::reset();
    launch();
    make(Change::Undo, 1, false, false);
    saveStep();
    ASSERT_TRUE(waits());
    disk.failFrom = 0;
    CalendarWritePending::retry();
    ASSERT_FALSE(waits());
    ASSERT_EQ(lines(occurrences()), lines(unchanged()));
    ::raise(SIGKILL);
    ASSERT_TRUE(false) << "the process was to die after the put-back";
}

// The same of a put-back: after a kill once it is over, and another
// program's change of the series' end, the next launch neither puts the
// files back again nor tells of a conflict ("Undo could not change the
// calendar: another program changed the repeat …").
TEST_F(WholeWritesTest, APutBackOverIsNotAppliedAgainAfterAKill)
{
    CalendarFileUndo::told = [this](const QString &message, const QString &) { failures << message; };
    const auto untold = qScopeGuard([] { CalendarFileUndo::told = nullptr; });
    startOver();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWrittenPlanChild),
               QStringList{root, qEnvironmentVariable("XDG_DATA_HOME"), QStringLiteral("put-back")}.join(
                   QLatin1Char('|')));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WholeWritesTest.PutBackOverKilledChild")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    QFile f(root + QStringLiteral("/work/gym.ics"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray theirs = f.readAll();
    f.close();
    ASSERT_TRUE(theirs.contains("COUNT=10"));
    theirs.replace("COUNT=10", "COUNT=5");
    write(QStringLiteral("work/gym.ics"), theirs);
    const QStringList shortened = occurrences();

    launch();
    EXPECT_FALSE(waits());
    EXPECT_TRUE(failures.isEmpty()) << lines(failures);
    QFile now(root + QStringLiteral("/work/gym.ics"));
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), theirs) << "the other program's file as it wrote it";
    sync();
    EXPECT_EQ(lines(taskRows()), lines(inWindow(shortened))) << "the store agrees";
}

// A plan written to its end leaves the store with its write: after a kill
// right then, and another program's removal of the future part (deleted on
// a phone), the next launch neither writes the plan again nor tells of it.
TEST_F(WholeWritesTest, AWrittenPlanIsNotAppliedAgainAfterAKill)
{
    CalendarFileUndo::told = [this](const QString &message, const QString &) { failures << message; };
    const auto untold = qScopeGuard([] { CalendarFileUndo::told = nullptr; });
    startOver();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWrittenPlanChild),
               QStringList{root, qEnvironmentVariable("XDG_DATA_HOME")}.join(QLatin1Char('|')));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WholeWritesTest.WrittenPlanKilledChild")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    QStringList theirs = QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")});
    theirs.removeAll(QStringLiteral("gym.ics"));
    ASSERT_EQ(theirs.size(), 1) << lines(theirs);
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + theirs.front()));
    const QStringList cut = occurrences();

    launch();
    EXPECT_FALSE(waits());
    EXPECT_EQ(lines(occurrences()), lines(cut)) << "the removed file stays removed";
    EXPECT_TRUE(failures.isEmpty()) << lines(failures);
    EXPECT_TRUE(CalendarWritePending::pendingTasks().isEmpty());
    sync();
    EXPECT_EQ(lines(taskRows()), lines(inWindow(cut))) << "the store agrees";
}
} // namespace whole_writes_test

namespace whole_writes_test
{
// Undo of "Delete This Task Only" in a series with thousands of EXDATE
// lines, after another program added one: the file is read and merged
// apart from the window (nothing is written in Undo's own event), the
// occurrence comes back and the other program's line stays.
TEST_F(ManyPutBacksTest, AFileOfLongListsIsMergedApartFromTheWindow)
{
    startOver();
    QFile::remove(root + QStringLiteral("/work/gym.ics"));
    QByteArray exdates;
    for (QDate day(1990, 1, 1); exdates.size() <= CalendarFileUndo::PlanApartBytes; day = day.addDays(1))
        exdates += "EXDATE:" + day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T090000Z\r\n";
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:Long\r\nDTSTART:20261209T090000Z\r\n"
                            "DTEND:20261209T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n";
    write(QStringLiteral("work/long.ics"), head + exdates + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    launch();
    EntityTask *task = taskOn(12, 16);
    ASSERT_NE(task, nullptr);
    CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, true);
    saveStep();
    ASSERT_EQ(taskOn(12, 16), nullptr);
    // Another program takes out 23 December as well.
    auto text = [this] {
        QFile f(root + QStringLiteral("/work/long.ics"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray other = text();
    ASSERT_TRUE(other.contains("EXDATE:20261216T090000Z"));
    other.replace("END:VEVENT", "EXDATE:20261223T090000Z\r\nEND:VEVENT");
    write(QStringLiteral("work/long.ics"), other);

    ASSERT_TRUE(log()->undo());
    EXPECT_TRUE(CalendarFileUndo::isWriting());
    EXPECT_EQ(text(), other) << "nothing written in Undo's own event";
    saveStep();
    writeToTheEnd();
    EXPECT_FALSE(waits());
    EXPECT_TRUE(failures.isEmpty()) << lines(failures);
    const QByteArray now = text();
    EXPECT_FALSE(now.contains("EXDATE:20261216T090000Z"));
    EXPECT_TRUE(now.contains("EXDATE:20261223T090000Z"));
    EXPECT_TRUE(now.contains(exdates.left(200)));
    sync();
    ASSERT_NE(taskOn(12, 16), nullptr);
    EXPECT_EQ(taskOn(12, 23), nullptr);
}
} // namespace whole_writes_test

namespace whole_writes_test
{
// What comes after a change stopped between its files (a full disk, or
// the process killed there), before its plan is written.
enum class Then {
    Nothing,
    Touched,      // another program adds a line to the series' file
    Reserialised, // another program writes the file again with LF line ends
    Undone,       // the user's Undo of the change
};

struct LifeCase {
    const char *name;
    Change change;
    int at; // the write that fails or kills
};

const LifeCase lifeCases[] = {
    {"split by the panel", Change::SplitByPanel, 2},
    {"split by a drag", Change::SplitByDrag, 2},
    {"Save This Task Only", Change::SaveThisOnly, 2},
    {"Delete This Task Only", Change::DeleteThisOnly, 1},
    {"an occurrence done alone", Change::DoneThisOnly, 1},
};

class PlanLifeTest : public WholeWritesTest
{
protected:
    void SetUp() override
    {
        WholeWritesTest::SetUp();
        CalendarFileUndo::told = [this](const QString &message, const QString &) { told << message; };
    }
    void TearDown() override
    {
        CalendarFileUndo::told = nullptr;
        WholeWritesTest::TearDown();
    }
    QByteArray seriesNow()
    {
        QFile f(root + QStringLiteral("/work/gym.ics"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Another program's write of the series' file.
    void otherProgram(Then then)
    {
        QByteArray text = seriesNow();
        ASSERT_FALSE(text.isEmpty());
        if (then == Then::Touched)
            text.replace(text.indexOf("BEGIN:VEVENT\r\n"), 14, "BEGIN:VEVENT\r\nCOMMENT:phone edit\r\n");
        else if (then == Then::Reserialised)
            text.replace("\r\n", "\n");
        write(QStringLiteral("work/gym.ics"), text);
    }
    // After the next launch (or activation): the change whole, another
    // program's line kept, the store agreeing, nothing told but the one
    // failure.
    void expectWhole(const LifeCase &c, Then then)
    {
        EXPECT_FALSE(waits());
        EXPECT_EQ(lines(occurrences()), lines(after(c.change)));
        if (then == Then::Touched)
            EXPECT_TRUE(seriesNow().contains("COMMENT:phone edit")) << seriesNow().toStdString();
        EXPECT_TRUE(told.isEmpty()) << lines(told);
        sync();
        EXPECT_EQ(lines(taskRows()), lines(inWindow(after(c.change)))) << "the store agrees";
    }
    QStringList told;
};

// A change whose write failed part way waits as its plan; whatever another
// program writes meanwhile, the plan is finished over the file as it is,
// field by field; an Undo takes its place, the files as before the change
// byte for byte.
TEST_F(PlanLifeTest, AFailedChangeIsFinishedOverTheFilesAsTheyAreOrUndone)
{
    for (const LifeCase &c : lifeCases) {
        for (const Then then : {Then::Nothing, Then::Touched, Then::Reserialised, Then::Undone}) {
            SCOPED_TRACE(std::string(c.name) + ", then " + std::to_string(int(then)));
            startOver();
            launch();
            told.clear();
            make(c.change, c.at, false, false);
            saveStep();
            ASSERT_EQ(failures.size(), 1) << lines(failures);
            ASSERT_TRUE(waits() || !CalendarWritePending::pendingTasks().isEmpty());
            if (then == Then::Undone) {
                ASSERT_TRUE(log()->undo());
                saveStep();
                disk.failFrom = 0;
                sync();
                EXPECT_EQ(seriesNow(), seriesFile) << "as before the change, byte for byte";
                EXPECT_EQ(lines(occurrences()), lines(unchanged()));
                EXPECT_TRUE(told.isEmpty()) << lines(told);
                EXPECT_FALSE(waits());
                sync();
                EXPECT_EQ(lines(taskRows()), lines(inWindow(unchanged()))) << "the store agrees";
                int on16th = 0;
                for (EntityTask *t : store()->all<EntityTask>())
                    on16th += !t->isDeleted() && t->startDate().toUTC().date() == QDate(2026, 12, 16);
                EXPECT_EQ(on16th, 1) << "the 16th once, open";
                continue;
            }
            if (then != Then::Nothing)
                otherProgram(then);
            disk.failFrom = 0;
            sync();
            expectWhole(c, then);
        }
    }
}

// Tasks of the calendar whose events are in no file (a store made
// elsewhere, an event file gone): deleted ("Delete This Task Only") and
// brought back by Undo, they are given no file. A step that removed no file
// puts back none; Redo removes none.
TEST_F(PlanLifeTest, UndoOfADeleteThatRemovedNoFileWritesNone)
{
    startOver();
    launch();
    const QStringList filesBefore = QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")});
    std::vector<EntityTask *> meetings;
    for (int i = 0; i < 3; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("Meeting %1").arg(i));
        t->setStartDate(QDateTime(QDate(2026, 12, 17), QTime(9 + i, 0), Qt::UTC));
        t->setDueDate(QDateTime(QDate(2026, 12, 17), QTime(10 + i, 0), Qt::UTC));
        t->setTypeCalendarID(QStringLiteral("Work"));
        t->setCalendarTitle(QStringLiteral("Work"));
        t->setCalendarID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        meetings.push_back(t);
    }
    saveStep();
    log()->closeGroup();
    for (EntityTask *t : meetings)
        CalendarEvent::removeEventCalendarFromTask(t, RepeatSpan::ThisEvent, true);
    saveStep();
    EXPECT_TRUE(tasksTitled(QStringLiteral("Meeting 1")).empty());
    ASSERT_TRUE(log()->undo());
    saveStep();
    EXPECT_EQ(tasksTitled(QStringLiteral("Meeting 1")).size(), 1u);
    EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}), filesBefore);
    ASSERT_TRUE(log()->redo());
    saveStep();
    EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}), filesBefore);
    EXPECT_EQ(lines(occurrences()), lines(unchanged()));
    EXPECT_TRUE(told.isEmpty()) << lines(told);
}

// Split (by the panel, or "Save This Task Only"), then another program
// deletes the file the change made (the later part deleted on a phone):
// Undo is refused and told; Redo writes nothing over the files as they
// are, the deleted file stays deleted, told, and the store follows.
TEST_F(PlanLifeTest, RedoAfterARefusedUndoLeavesWhatAnotherProgramDeleted)
{
    for (const Change change : {Change::SplitByPanel, Change::SaveThisOnly}) {
        SCOPED_TRACE(int(change));
        startOver();
        launch();
        told.clear();
        make(change, 0, false, false);
        saveStep();
        QStringList made = QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")});
        made.removeAll(QStringLiteral("gym.ics"));
        ASSERT_EQ(made.size(), 1) << lines(made);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + made.front()));
        const QStringList left = occurrences();
        ASSERT_TRUE(log()->undo());
        saveStep();
        ASSERT_EQ(told.size(), 1) << "the Undo refused, told";
        ASSERT_TRUE(log()->redo());
        saveStep();
        EXPECT_EQ(told.size(), 2) << lines(told);
        EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}),
                  QStringList{QStringLiteral("gym.ics")});
        EXPECT_EQ(lines(occurrences()), lines(left));
        sync();
        EXPECT_EQ(lines(taskRows()), lines(inWindow(left))) << "the store follows the files";
    }
}

// A change waits (a full disk), then another program removes its whole
// calendar: the next activation keeps the edited task as a task outside
// the calendar, told once by the calendar's title; the calendar's other
// tasks go with it, and nothing waits for it any more.
TEST_F(PlanLifeTest, ACalendarRemovedWhileAChangeWaitsKeepsTheTaskOutsideIt)
{
    for (const Change change : {Change::SplitByPanel, Change::SaveThisOnly}) {
        SCOPED_TRACE(int(change));
        startOver();
        QDir().mkpath(root + QStringLiteral("/other"));
        write(QStringLiteral("other/displayname"), "Other");
        launch();
        const auto activate = [] {
            CalendarEvent::forgetAuthorization();
            CalendarEvent::refreshSourcesIfNecessary();
            CalendarEvent::handleChangedCalendars();
            CalendarEvent::syncCalendarToAppWithTask(nullptr);
        };
        activate();
        make(change, 2, false, false);
        saveStep();
        ASSERT_EQ(failures.size(), 1) << lines(failures);
        ASSERT_TRUE(QDir(root + QStringLiteral("/work")).removeRecursively());
        activate();
        saveStep();
        EXPECT_EQ(failures.size(), 1) << lines(failures);
        EXPECT_EQ(lines(refused),
                  lines({QStringLiteral("The calendar “Work” no longer exists: “Swim” is kept as a "
                                        "task outside the calendar.")}));
        const std::vector<EntityTask *> kept = tasksTitled(QStringLiteral("Swim"));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(kept.front()->typeCalendarID().isEmpty());
        EXPECT_TRUE(tasksTitled(QStringLiteral("Gym")).empty());
        EXPECT_FALSE(waits());
        // Nothing more at the next launch.
        StoreStacks::closeAll();
        CalendarEvent::reset();
        ASSERT_NE(store(), nullptr);
        activate();
        EXPECT_EQ(tasksTitled(QStringLiteral("Swim")).size(), 1u);
        EXPECT_EQ(failures.size(), 1) << lines(failures);
        EXPECT_EQ(refused.size(), 1) << lines(refused);
    }
}

// A second edit of the series while the first one's split waits (its
// second file refused by a full disk), made while the disk is still full
// or once it has room: the second is planned over what the first leaves,
// and the last edit wins whole, in the files and in the store.
TEST_F(PlanLifeTest, ASecondEditWhileTheFirstWaitsIsWrittenOverItsResult)
{
    for (const bool stillFull : {true, false}) {
        SCOPED_TRACE(stillFull ? "the disk still full" : "the disk has room again");
        startOver();
        launch();
        make(Change::SplitByPanel, 2, false, false);
        saveStep();
        ASSERT_EQ(failures.size(), 1) << lines(failures);
        if (!stillFull)
            disk.failFrom = 0;
        EntityTask *task = taskOn(12, 16);
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(task->title(), QStringLiteral("Swim"));
        task->setTitle(QStringLiteral("Run"));
        CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, task->startDate(), true);
        saveStep();
        disk.failFrom = 0;
        sync();
        QStringList expected = renamedFrom16th();
        for (QString &row : expected)
            row.replace(QStringLiteral(" Swim"), QStringLiteral(" Run"));
        EXPECT_EQ(lines(occurrences()), lines(expected));
        EXPECT_FALSE(waits());
        EXPECT_TRUE(told.isEmpty()) << lines(told);
        sync();
        EXPECT_EQ(lines(taskRows()), lines(inWindow(expected))) << "the store agrees";
    }
}

// A split (or "Save This Task Only") that could not be written at all (the
// folder read-only), then undone: nothing of it is written once the folder
// can be written again, the series stays one, the store as before it.
TEST_F(PlanLifeTest, AnUndoneEditThatWasNeverWrittenIsNeverWritten)
{
    for (const Change change : {Change::SplitByPanel, Change::SaveThisOnly, Change::DoneThisOnly}) {
        SCOPED_TRACE(int(change));
        startOver();
        launch();
        disk.readOnly = true;
        CalendarEvent::reset(); // the folder looked at afresh
        sync();
        if (change == Change::SplitByPanel) {
            EntityTask *task = taskOn(12, 16);
            ASSERT_NE(task, nullptr);
            task->setTitle(QStringLiteral("Swim"));
            CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, task->startDate(), true);
        } else {
            make(change, 0, false, false);
        }
        saveStep();
        ASSERT_EQ(failures.size(), 1) << lines(failures);
        log()->closeGroup();
        ASSERT_TRUE(log()->undo());
        saveStep();
        disk.readOnly = false;
        CalendarEvent::reset();
        sync();
        sync();
        EXPECT_EQ(seriesNow(), seriesFile) << "never written";
        EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}),
                  QStringList{QStringLiteral("gym.ics")});
        EXPECT_FALSE(waits());
        EXPECT_TRUE(CalendarWritePending::pendingTasks().isEmpty());
        EXPECT_EQ(lines(taskRows()), lines(inWindow(unchanged())));
        int on16th = 0;
        for (EntityTask *t : store()->all<EntityTask>())
            on16th += !t->isDeleted() && t->startDate().toUTC().date() == QDate(2026, 12, 16);
        EXPECT_EQ(on16th, 1) << "the 16th once, open";
    }
}

// Run by the kill table only, as a process of its own.
TEST_F(PlanLifeTest, KilledChild)
{
    if (!makeChangeAsTheParentAsks())
        GTEST_SKIP() << "run as another process by the kill table";
    ASSERT_TRUE(false) << "the process was to die at its write";
}

// A change killed between its files, then another program writes the
// file the change wrote first: the next launch finishes the plan over it.
TEST_F(PlanLifeTest, AChangeKilledBetweenItsFilesIsFinishedOverTheFilesAsTheyAre)
{
    for (const LifeCase &c : lifeCases) {
        if (c.at < 2)
            continue;
        for (const Then then : {Then::Nothing, Then::Touched, Then::Reserialised}) {
            SCOPED_TRACE(std::string(c.name) + ", then " + std::to_string(int(then)));
            startOver();
            told.clear();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kCrashChild),
                       QStringList{root, QString::number(int(c.change)), QString::number(c.at),
                                   qEnvironmentVariable("XDG_DATA_HOME")}
                           .join(QLatin1Char('|')));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=PlanLifeTest.KilledChild")});
            ASSERT_TRUE(child.waitForFinished(120000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
            if (then != Then::Nothing)
                otherProgram(then);
            launch();
            expectWhole(c, then);
        }
    }
}
} // namespace whole_writes_test
