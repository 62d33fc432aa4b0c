// A change of a series' occurrence refused by a full disk ("Your change is
// kept and written to the calendar as soon as it can be"), then another
// program (a phone's sync tool: a temporary file and a rename) gives the
// series' file a new name, or deletes it. At the next activation, or the
// next launch, the waiting change is written to the file that holds the
// series' UID now, and only there; what the other program wrote stays,
// nothing is doubled, and the store equals a fresh read of the folder.
// Where no file holds the UID any more nothing is written, the user is
// told, and the tasks follow the folder.

#include "OverEventFolderFixture.h"

#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/PutBackJournal.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Clock.h"
#include "store/CloudDefaults.h"
#include "support/ScriptedAlerts.h"
#include "tasks/table/TaskRowDelegate.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>

namespace waiting_change_over_renamed_file
{
namespace
{
// Weekly, ten Wednesdays from 9 December 2026 10:00 UTC, 30 December
// cancelled, 6 January moved to 12:00 as "Gym late".
const QByteArray kRead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                         "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nDTSTART:20261209T100000Z\r\n"
                         "DTEND:20261209T110000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n"
                         "EXDATE:20261230T100000Z\r\nEND:VEVENT\r\n"
                         "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:20270106T100000Z\r\nSUMMARY:Gym late\r\n"
                         "DTSTART:20270106T120000Z\r\nDTEND:20270106T130000Z\r\nEND:VEVENT\r\n"
                         "END:VCALENDAR\r\n";
const QDate kEdited(2026, 12, 16);

enum class Road { DeleteThis, DeleteFuture, CheckBox, RenameThis, RenameFuture, Drag };

struct RoadCase {
    Road road;
    const char *name;
    const char *answer;
};

const RoadCase kRoads[] = {
    {Road::DeleteThis, "Delete This Task Only", "Delete This Task Only"},
    {Road::DeleteFuture, "Delete All Future Tasks", "Delete All Future Tasks"},
    {Road::CheckBox, "the check box", "Save This Task Only"},
    {Road::RenameThis, "the panel's rename, this one", "Save This Task Only"},
    {Road::RenameFuture, "the panel's rename, all future ones", "Save All Future Tasks"},
    {Road::Drag, "a drag two hours on", "Save This Task Only"},
};

// The other program's act while the change waits.
enum class Theirs { Renamed, RenamedWithPlace, Deleted };

const char *nameOf(Theirs t)
{
    switch (t) {
    case Theirs::Renamed:
        return "the file renamed";
    case Theirs::RenamedWithPlace:
        return "the file renamed, a place added";
    case Theirs::Deleted:
        return "the file deleted";
    }
    return "";
}

using over_event_folder::describe;
using over_event_folder::Occurrence;

class WaitingChangeOverRenamedFileTest : public OverEventFolderFixture,
                                         public ::testing::WithParamInterface<int>
{
protected:
    void launch()
    {
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        choose(QStringLiteral("Work"));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    void relaunch()
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        CalendarWritePending::noteSuccess();
        launch();
    }
    EntityTask *taskOn(const QDate &day)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate().toUTC().date() == day)
                return t;
        return nullptr;
    }
    // The folder as a fresh reader lists it.
    std::vector<Occurrence> listed()
    {
        std::vector<Occurrence> out;
        VdirEventStore fresh(root);
        for (const Event &e :
             fresh.events(QDateTime(QDate(2026, 12, 1), QTime(), Qt::UTC),
                          QDateTime(QDate(2027, 4, 1), QTime(), Qt::UTC), {QStringLiteral("work")}))
            out.push_back({e.start, e.end, e.title});
        std::sort(out.begin(), out.end());
        return out;
    }
    static QDateTime lastKept() { return QDateTime(QDate(2027, 2, 10), QTime(), Qt::UTC); }
    std::vector<Occurrence> openTasks()
    {
        std::vector<Occurrence> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().isValid() &&
                t->startDate() < lastKept())
                out.push_back({t->startDate(), t->dueDate(), t->title()});
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<Occurrence> keptOf(const std::vector<Occurrence> &all)
    {
        std::vector<Occurrence> out;
        for (const Occurrence &o : all)
            if (o.start >= CalendarEvent::syncWindowStart() && o.start < lastKept())
                out.push_back(o);
        return out;
    }
    int tasksOn(const QDate &day)
    {
        int n = 0;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate().toUTC().date() == day)
                ++n;
        return n;
    }
    QStringList files()
    {
        QStringList out;
        for (QDirIterator it(root + QStringLiteral("/work"), QDir::Files | QDir::Hidden); it.hasNext();) {
            const QString name = it.nextFileInfo().fileName();
            if (name != QLatin1String("displayname"))
                out << name;
        }
        out.sort();
        return out;
    }
    QByteArray text(const QString &name)
    {
        QFile f(root + QStringLiteral("/work/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The road's change, refused by a full disk at its first rename: it
    // waits, told once.
    // A folder that cannot be written refuses it before any plan.
    void makeWaiting(const RoadCase &road, bool readOnly = false)
    {
        if (readOnly) {
            disk.readOnly = true;
            CalendarEvent::reset(); // the folder looked at afresh
            sync();
        }
        EntityTask *record = taskOn(kEdited);
        ASSERT_NE(record, nullptr);
        ScriptedAlerts alerts;
        alerts.answer(QString::fromUtf8(road.answer));
        if (!readOnly)
            disk.failFrom = disk.writes + 1;
        switch (road.road) {
        case Road::DeleteThis:
        case Road::DeleteFuture:
            TaskManager::deleteTasks({record}, {});
            break;
        case Road::CheckBox:
            TaskRowDelegate::toggleDone(record);
            break;
        case Road::RenameThis:
        case Road::RenameFuture: {
            QMTask copy(record);
            copy.setTitle(QStringLiteral("Swim"));
            EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
            break;
        }
        case Road::Drag: {
            QMTask copy(record);
            copy.setStartDate(record->startDate().addSecs(7200));
            copy.setDueDate(record->dueDate().addSecs(7200));
            EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
            break;
        }
        }
        EXPECT_EQ(alerts.pending(), 0);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(failures.size(), 1) << failures.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(text(QStringLiteral("gym.ics")), kRead) << "nothing written yet";
        disk.failFrom = 0;
        disk.readOnly = false;
        failures.clear();
        told.clear();
    }
    // The other program's temporary file and rename (or delete); answers
    // the folder as it left it.
    std::vector<Occurrence> actOfTheirs(Theirs theirs)
    {
        QByteArray theirText = kRead;
        if (theirs == Theirs::RenamedWithPlace)
            theirText.replace("EXDATE", "LOCATION:Hall B\r\nEXDATE");
        if (theirs != Theirs::Deleted) {
            write(QStringLiteral("work/.gym-phone.ics.tmp"), theirText);
            EXPECT_TRUE(QFile::rename(root + QStringLiteral("/work/.gym-phone.ics.tmp"),
                                      root + QStringLiteral("/work/gym-phone.ics")));
        }
        EXPECT_TRUE(QFile::remove(root + QStringLiteral("/work/gym.ics")));
        return theirs == Theirs::Deleted ? std::vector<Occurrence>() : listed();
    }
    // The other program's occurrences with the road's change.
    static std::vector<Occurrence> withChange(const RoadCase &road, const std::vector<Occurrence> &theirs)
    {
        std::vector<Occurrence> expected;
        for (Occurrence o : theirs) {
            const bool edited = o.start.toUTC().date() == kEdited;
            const bool later = o.start.toUTC().date() > kEdited;
            switch (road.road) {
            case Road::DeleteThis:
            case Road::CheckBox:
                if (edited)
                    continue;
                break;
            case Road::DeleteFuture:
                if (edited || later)
                    continue;
                break;
            case Road::RenameThis:
                if (edited)
                    o.title = QStringLiteral("Swim");
                break;
            case Road::RenameFuture:
                if ((edited || later) && o.title == QLatin1String("Gym"))
                    o.title = QStringLiteral("Swim");
                break;
            case Road::Drag:
                if (edited) {
                    o.start = o.start.addSecs(7200);
                    o.end = o.end.addSecs(7200);
                }
                break;
            }
            expected.push_back(o);
        }
        std::sort(expected.begin(), expected.end());
        return expected;
    }
    // The folder and the store once the waiting change was written (or,
    // with no file of the UID left, told): the file that holds the UID
    // now has it and no other, no temporary file is left, nothing waits,
    // and the store equals a fresh read of the folder, then and after a
    // launch.
    void expectWritten(const RoadCase &road, Theirs theirs, const std::vector<Occurrence> &expected)
    {
        EXPECT_EQ(describe(listed()), describe(expected));
        QStringList left = files();
        if (theirs == Theirs::Deleted) {
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
            ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("A change could not be written to the calendar")))
                << told[0].toStdString();
        } else {
            EXPECT_TRUE(left.removeOne(QStringLiteral("gym-phone.ics")));
            // Its occurrence alone out of the series, or the series from
            // it on: an event of its own.
            if (road.road == Road::RenameFuture || road.road == Road::RenameThis || road.road == Road::Drag)
                EXPECT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
            else
                EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
            for (const QString &name : std::as_const(left))
                EXPECT_TRUE(name.endsWith(QLatin1String(".ics")) && !name.startsWith(QLatin1Char('.')))
                    << name.toStdString();
            const QByteArray now = text(QStringLiteral("gym-phone.ics"));
            EXPECT_TRUE(now.contains("UID:gym\r\n")) << now.toStdString();
            if (theirs == Theirs::RenamedWithPlace)
                EXPECT_TRUE(now.contains("LOCATION:Hall B")) << now.toStdString();
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_TRUE(PutBackJournal::entries().empty()) << "nothing waits";
        EXPECT_TRUE(CalendarWritePending::pendingTasks().isEmpty());

        // Nothing doubled.
        EXPECT_EQ(describe(openTasks()), describe(keptOf(expected)));
        EXPECT_LE(tasksOn(kEdited), 1);
        relaunch();
        EXPECT_EQ(describe(listed()), describe(expected)) << "written once";
        EXPECT_EQ(describe(openTasks()), describe(keptOf(expected)));
        EXPECT_LE(tasksOn(kEdited), 1);
        if (road.road == Road::CheckBox && theirs != Theirs::Deleted) {
            const EntityTask *done = taskOn(kEdited);
            ASSERT_NE(done, nullptr);
            EXPECT_EQ(done->status(), TaskStatus::Done);
        }
    }
};
} // namespace

// Each road × each act of the other program × {the next activation, the
// next launch} × how it came to wait.
TEST_P(WaitingChangeOverRenamedFileTest, IsWrittenToTheFileThatHoldsItsUidNow)
{
    const RoadCase &road = kRoads[GetParam()];
    for (const Theirs theirs : {Theirs::Renamed, Theirs::RenamedWithPlace, Theirs::Deleted}) {
        for (const bool atLaunch : {false, true}) {
            for (const bool readOnly : {false, true}) {
                SCOPED_TRACE(std::string(road.name) + ", " + nameOf(theirs) +
                             (atLaunch ? ", the next launch" : ", the next activation") +
                             (readOnly ? ", refused by a read-only folder" : ", refused by a full disk"));
                TearDown();
                SetUp();
                write(QStringLiteral("work/gym.ics"), kRead);
                launch();
                makeWaiting(road, readOnly);
                const std::vector<Occurrence> theirsListed = actOfTheirs(theirs);
                if (atLaunch) {
                    relaunch();
                } else {
                    sync();
                    ASSERT_TRUE(DBWorker::saveContext().ok());
                }
                expectWritten(road, theirs, withChange(road, theirsListed));
            }
        }
    }
}

// The new step, the change written into the renamed file, killed at its
// file write (before the rename) and refused by a full disk, at the next
// activation and at the next launch: the file is left as the other program
// wrote it, the change still waits, and the launch or activation after
// that writes it once.
class WaitingChangeOverRenamedFileFaultTest : public WaitingChangeOverRenamedFileTest
{
};
class WaitingChangeOverRenamedFileKilled : public WaitingChangeOverRenamedFileTest
{
};

constexpr char kChild[] = "QM_TEST_WAITING_CHANGE_RENAMED_FILE_KILL";

// Run by the kill table below only, as a process of its own: a launch that
// writes the waiting change, killed at its file write.
TEST_F(WaitingChangeOverRenamedFileKilled, Child)
{
    const QStringList args = qEnvironmentVariable(kChild).split(QLatin1Char('|'));
    if (args.size() != 2)
        GTEST_SKIP() << "run as another process by the kill table";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[1].toLocal8Bit());
    root = args[0];
    CalendarEvent::reset();
    disk.killAt = 1;
    launch();
    ASSERT_TRUE(false) << "the process was to die at its write";
}

// The roads whose plan holds the user's change (a removal, a tick): the
// edits are planned again from their task.
TEST_P(WaitingChangeOverRenamedFileFaultTest, AKillOrAFullDiskAtItsWriteLeavesItWaiting)
{
    {
        const RoadCase &road = kRoads[GetParam()];
        for (const Theirs theirs : {Theirs::Renamed, Theirs::RenamedWithPlace}) {
            for (const bool readOnly : {false, true}) {
                for (const char *fault :
                     {"a kill", "a full disk, the next activation", "a full disk, the next launch"}) {
                    SCOPED_TRACE(std::string(road.name) + ", " + nameOf(theirs) + ", " + fault +
                                 (readOnly ? ", first refused by a read-only folder"
                                           : ", first refused by a full disk"));
                    TearDown();
                    SetUp();
                    write(QStringLiteral("work/gym.ics"), kRead);
                    launch();
                    makeWaiting(road, readOnly);
                    const std::vector<Occurrence> theirsListed = actOfTheirs(theirs);
                    const QByteArray theirText = text(QStringLiteral("gym-phone.ics"));
                    if (QByteArray(fault) == "a kill") {
                        StoreStacks::closeAll();
                        CalendarEvent::reset();
                        QProcess child;
                        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                        env.insert(
                            QString::fromLatin1(kChild),
                            QStringList{root, qEnvironmentVariable("XDG_DATA_HOME")}.join(QLatin1Char('|')));
                        child.setProcessEnvironment(env);
                        child.start(
                            QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=WaitingChangeOverRenamedFileKilled.Child")});
                        ASSERT_TRUE(child.waitForFinished(120000));
                        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
                            << child.readAllStandardOutput().toStdString();
                        // (Refused by a read-only folder, it waits unplanned:
                        // planned then over the renamed file.)
                        if (!readOnly)
                            EXPECT_TRUE(child.readAllStandardError().contains("the change is written there"))
                                << "killed at the write into the renamed file";
                    } else {
                        disk.failFrom = disk.writes + 1;
                        if (QByteArray(fault).endsWith("launch")) {
                            relaunch();
                        } else {
                            sync();
                            ASSERT_TRUE(DBWorker::saveContext().ok());
                        }
                        // Told once a run of failures: at a launch again.
                        EXPECT_EQ(failures.size(), QByteArray(fault).endsWith("launch") ? 1 : 0)
                            << failures.join(QLatin1Char('|')).toStdString();
                        EXPECT_FALSE(PutBackJournal::entries().empty() &&
                                     CalendarWritePending::pendingTasks().isEmpty())
                            << "it still waits";
                        disk.failFrom = 0;
                    }
                    EXPECT_EQ(text(QStringLiteral("gym-phone.ics")), theirText)
                        << "left as the other program wrote it";
                    EXPECT_EQ(files(), QStringList{QStringLiteral("gym-phone.ics")});
                    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();

                    // Written at the next launch, or the next activation.
                    if (QByteArray(fault).endsWith("activation")) {
                        sync();
                        ASSERT_TRUE(DBWorker::saveContext().ok());
                    } else {
                        relaunch();
                    }
                    expectWritten(road, theirs, withChange(road, theirsListed));
                }
            }
        }
    }
}

std::string roadName(const ::testing::TestParamInfo<int> &info)
{
    static const char *const names[] = {"DeleteThis", "DeleteFuture", "CheckBox",
                                        "RenameThis", "RenameFuture", "Drag"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Roads, WaitingChangeOverRenamedFileTest, ::testing::Range(0, int(std::size(kRoads))),
                         roadName);

INSTANTIATE_TEST_SUITE_P(Roads, WaitingChangeOverRenamedFileFaultTest, ::testing::Range(0, 3), roadName);

} // namespace waiting_change_over_renamed_file
