/*
 * Kills a copy of the test program in the middle of a calendar change and checks that the next
 * launch completes it. For each case the parent empties its folders and starts itself again as a
 * child, which opens the parent's event folder and data home, syncs, makes the change and dies at
 * a file write. The parent then checks that the file is untouched, launches on the same store and
 * compares files and tasks with the expected rows. The two processes meet only on disk and in one
 * environment variable, so the parent keeps its stores closed while the child runs.
 */
#include "FaultyDisk.h"
#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/PutBackJournal.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/UserDefaults.h"
#include "store/CloudDefaults.h"
#include "support/ScriptedAlerts.h"

#include <QProcess>
#include <QProcessEnvironment>

// A change that writes one event file (a single event's edit, an
// occurrence deleted or done alone, "Delete All Future Tasks") commits its
// plan with the change in the store before the file is touched: killed
// between that commit and the file's rename, the next launch finishes the
// file from the plan, and the store holds the change the file shows (a
// series cut keeps no task with its old rule, so no later edit writes the
// deleted occurrences back).
namespace one_file_plan_kill
{
namespace
{
// Carries three parts joined by '|': the event folder, the Change as a number and the parent's
// XDG_DATA_HOME. A '|' inside a path would break the split in KilledChild.
constexpr char kChild[] = "QM_TEST_ONE_FILE_PLAN_KILL";

// Ten weekly occurrences from 9 December to 10 February, less 30 December taken out by EXDATE,
// leave the nine days of kAllDays. If a rewrite lost the EXDATE, a 12-30 row would appear and the
// comparison would fail.
const QByteArray kSeries = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nDTSTART:20261209T100000Z\r\n"
                           "DTEND:20261209T110000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n"
                           "EXDATE:20261230T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const QByteArray kSingle = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist\r\nDTSTART:20261217T140000Z\r\n"
                           "DTEND:20261217T150000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

enum class Change { RenameSingle, DeleteThisOnly, DoneThisOnly, DeleteAllFuture };

struct Case {
    const char *name;
    Change change;
    QStringList after; // the occurrences once the change is whole
};

QStringList series(const QStringList &days)
{
    QStringList out;
    for (const QString &d : days)
        out << d + QStringLiteral(" 10:00 Gym");
    out << QStringLiteral("12-17 14:00 Dentist");
    // Rows carry no year, so December is put first by hand: 12-23 of 2026 yields false and sorts
    // before 01-06 of 2027, which yields true. sortRows must use the same order, or equal sets
    // would compare as different.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return std::pair(!a.startsWith(QLatin1String("12-")), a) <
               std::pair(!b.startsWith(QLatin1String("12-")), b);
    });
    return out;
}

const QStringList kAllDays{QStringLiteral("12-09"), QStringLiteral("12-16"), QStringLiteral("12-23"),
                           QStringLiteral("01-06"), QStringLiteral("01-13"), QStringLiteral("01-20"),
                           QStringLiteral("01-27"), QStringLiteral("02-03"), QStringLiteral("02-10")};

QStringList without16th()
{
    QStringList days = kAllDays;
    days.removeAll(QStringLiteral("12-16"));
    return series(days);
}

// Must stay below kAllDays, which it reads at start-up: globals of one file are initialised in the
// order they are written. The last row keeps 9 December alone, since its cut begins at 16
// December.
const Case cases[] = {
    {"a single event renamed", Change::RenameSingle,
     QStringList(series(kAllDays))
         .replaceInStrings(QStringLiteral("Dentist"), QStringLiteral("Dentist Dr. Li"))},
    {"Delete This Task Only", Change::DeleteThisOnly, without16th()},
    {"an occurrence done alone", Change::DoneThisOnly, without16th()},
    {"Delete All Future Tasks", Change::DeleteAllFuture, series({QStringLiteral("12-09")})},
};

void sortRows(QStringList &rows)
{
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return std::pair(!a.startsWith(QLatin1String("12-")), a) <
               std::pair(!b.startsWith(QLatin1String("12-")), b);
    });
}

std::string lines(const QStringList &l)
{
    return l.join(QLatin1Char('\n')).toStdString();
}

class OneFilePlanKillTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        // The clock stands between the first occurrence, 9 December, and the second, 16 December,
        // so a cut from the second still leaves one.
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
        useRoot(root);
    }
    void useRoot(const QString &path)
    {
        root = path;
        // The event store gets the address of disk. startOver() therefore assigns a new value to
        // the same object instead of making another one.
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
    }
    void startOver()
    {
        // Stores are closed before their folder is deleted, and stay closed until launch(), so the
        // child can open the same store on its own.
        StoreStacks::closeAll();
        CalendarEvent::reset();
        QDir(root + QStringLiteral("/work")).removeRecursively();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().remove(QString::fromLatin1(CalendarWritePending::DefaultsKey));
        disk = FaultyDisk();
        QDir().mkpath(root + QStringLiteral("/work"));
        write(QStringLiteral("work/displayname"), "Work");
        write(QStringLiteral("work/gym.ics"), kSeries);
        write(QStringLiteral("work/dentist.ics"), kSingle);
    }
    void launch()
    {
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        choose(QStringLiteral("Work"));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    EntityTask *taskOn(const QDate &day, const QString &title)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().toUTC().date() == day &&
                t->title().startsWith(title))
                return t;
        return nullptr;
    }
    QStringList occurrences()
    {
        // A separate store without the FaultyDisk reads the folder anew, so the rows show what is
        // on disk and not what the app's event store may hold in memory.
        VdirEventStore fresh(root);
        QStringList out;
        for (const Event &e :
             fresh.events(QDateTime(QDate(2026, 12, 1), QTime(), Qt::UTC),
                          QDateTime(QDate(2027, 4, 1), QTime(), Qt::UTC), {QStringLiteral("work")}))
            out << e.start.toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + e.title;
        sortRows(out);
        return out;
    }
    // The store's open tasks, and the rows of those listed that its window holds.
    QStringList taskRows()
    {
        QStringList out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().isValid() &&
                t->startDate().toUTC().date() < QDate(2027, 2, 10))
                out << t->startDate().toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + t->title();
        sortRows(out);
        return out;
    }
    QStringList inWindow(const QStringList &rows)
    {
        QStringList out;
        for (const QString &row : rows) {
            // Fixed columns are cut from the row: "12-16 10:00 Gym" gives month 12, day 16 and
            // 10:00. The year follows from the month, 2026 for December and 2027 for the others.
            const int month = row.left(2).toInt();
            const QDateTime at(QDate(month == 12 ? 2026 : 2027, month, row.mid(3, 2).toInt()),
                               QTime::fromString(row.mid(6, 5), QStringLiteral("HH:mm")), Qt::UTC);
            // (Whether the last, 10 February, is a task depends on how many
            // occurrences of its series come before it.)
            if (at >= CalendarEvent::syncWindowStart() && at <= CalendarEvent::syncWindowEnd() &&
                at.date() < QDate(2027, 2, 10))
                out << row;
        }
        return out;
    }

    // The change with the process killed at its first file write, after
    // its plan's commit.
    void make(Change c)
    {
        // Counts on from the writes launch() has already made: after two of them killAt is 3, the
        // first write of the change.
        disk.killAt = disk.writes + 1;
        switch (c) {
        case Change::RenameSingle: {
            EntityTask *task = taskOn(QDate(2026, 12, 17), QStringLiteral("Dentist"));
            ASSERT_NE(task, nullptr);
            QMTask copy(task);
            copy.setTitle(QStringLiteral("Dentist Dr. Li"));
            std::ignore = TaskManager::saveTaskOverEvent(copy);
            break;
        }
        case Change::DeleteThisOnly:
        case Change::DeleteAllFuture: {
            EntityTask *task = taskOn(QDate(2026, 12, 16), QStringLiteral("Gym"));
            ASSERT_NE(task, nullptr);
            CalendarEvent::removeEventCalendarFromTask(
                task, c == Change::DeleteThisOnly ? RepeatSpan::ThisEvent : RepeatSpan::FutureEvents, true);
            break;
        }
        case Change::DoneThisOnly: {
            EntityTask *task = taskOn(QDate(2026, 12, 16), QStringLiteral("Gym"));
            ASSERT_NE(task, nullptr);
            // The status is set before the call, so it goes into the same save as the occurrence's
            // removal. The last argument false keeps the record, where the deletions above pass
            // true.
            task->setStatus(TaskStatus::Done);
            CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, false);
            break;
        }
        }
        // A write that waits for the commit happens in here. Should the process outlive this too,
        // KilledChild fails.
        std::ignore = DBWorker::saveContext();
    }

    FaultyDisk disk;
};
} // namespace

// Run by the table below only, as a process of its own.
TEST_F(OneFilePlanKillTest, KilledChild)
{
    // Without the variable the text is empty and splits into one empty part, so an ordinary run of
    // the test program skips here.
    const QStringList args = qEnvironmentVariable(kChild).split(QLatin1Char('|'));
    if (args.size() != 3)
        GTEST_SKIP() << "run as another process by the kill table";
    // SetUp has already pointed this process at a folder of its own. Stores are closed first, then
    // data home and event folder are turned to the parent's, before launch() opens anything.
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[2].toLocal8Bit());
    useRoot(args[0]);
    CalendarEvent::reset();
    launch();
    make(Change(args[1].toInt()));
    // A child that survives fails here and exits normally, which the parent's CrashExit check then
    // reports.
    ASSERT_TRUE(false) << "the process was to die at its write";
}

TEST_F(OneFilePlanKillTest, AKillBetweenThePlansCommitAndTheFileLeavesBothWholeAfterTheNextLaunch)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(
            QString::fromLatin1(kChild),
            QStringList{root, QString::number(int(c.change)), qEnvironmentVariable("XDG_DATA_HOME")}.join(
                QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=OneFilePlanKillTest.KilledChild")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        QStringList before = series(kAllDays);
        EXPECT_EQ(lines(occurrences()), lines(before)) << "killed before the file was touched";

        // The next launch finishes the file from the plan the store kept.
        CalendarEvent::reset();
        launch();
        EXPECT_TRUE(PutBackJournal::entries().empty());
        EXPECT_EQ(lines(occurrences()), lines(c.after));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(lines(taskRows()), lines(inWindow(c.after))) << "the store agrees";

        // The series cut keeps no task of the old rule: an edit of what is
        // left, for all future occurrences, writes none of them back.
        if (c.change == Change::DeleteAllFuture) {
            EntityTask *left = taskOn(QDate(2026, 12, 9), QStringLiteral("Gym"));
            ASSERT_NE(left, nullptr);
            EXPECT_FALSE(left->repeat().contains(QStringLiteral("COUNT=10"))) << left->repeat().toStdString();
            ScriptedAlerts alerts;
            // What is left may be a plain event, so the answer is scripted only if the task still
            // repeats or its event is still a series.
            if (!left->repeat().isEmpty() || CalendarEvent::isSeriesEvent(left->calendarID()))
                alerts.answer(QStringLiteral("Save All Future Tasks"));
            QMTask copy(left);
            copy.setTitle(QStringLiteral("Gym early"));
            EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
            ASSERT_TRUE(DBWorker::saveContext().ok());
            // Had the old rule come back with this edit, 12-16 and later days would show up as
            // further rows.
            EXPECT_EQ(lines(occurrences()), lines({QStringLiteral("12-09 10:00 Gym early"),
                                                   QStringLiteral("12-17 14:00 Dentist")}));
        }
    }
}

} // namespace one_file_plan_kill
