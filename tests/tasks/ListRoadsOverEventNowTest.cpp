// A series' task changed through the task lists (the context menu's
// Priority, Category and Status, the row's check box), deleted (this one
// or all future ones), and a change that
// waited (a folder that could not be written, a disk full at its first
// rename) and is finished at the next launch, each after another program
// changed the series since the app last read it: the written folder, read
// by another reader (khal where installed), keeps what the other program
// wrote and has the user's change, nothing doubled or brought back, and
// the store agrees after a relaunch.

#include "OverEventFolderFixture.h"

#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/PutBackJournal.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Clock.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/CloudDefaults.h"
#include "store/EntityCategory.h"
#include "support/ScriptedAlerts.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskRowDelegate.h"

#include "support/KhalListing.h"
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

namespace list_roads_over_event_now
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

// Another program's change of the series, made after the app's last read.
// Overridden: a later occurrence moved with a note; EditedOverridden: the
// occurrence the user changes moved by the other program; EndedBefore: the
// series ended before the occurrence the user changes.
enum class Theirs { Moved, EndedEarly, Extended, Overridden, EditedOverridden, Renamed, EndedBefore };

const char *nameOf(Theirs t)
{
    switch (t) {
    case Theirs::Moved:
        return "the series moved to 11:00";
    case Theirs::EndedEarly:
        return "the series ended early";
    case Theirs::Extended:
        return "the series extended";
    case Theirs::Overridden:
        return "an occurrence overridden";
    case Theirs::EditedOverridden:
        return "the occurrence changed overridden";
    case Theirs::Renamed:
        return "the series renamed";
    case Theirs::EndedBefore:
        return "the series ended before the occurrence";
    }
    return "";
}

QByteArray theirVersion(Theirs t)
{
    QByteArray text = kRead;
    switch (t) {
    case Theirs::Moved:
        // Every time of the series with it, as a phone writes it.
        return text.replace("DTSTART:20261209T100000Z", "DTSTART:20261209T110000Z")
            .replace("DTEND:20261209T110000Z", "DTEND:20261209T120000Z")
            .replace("EXDATE:20261230T100000Z", "EXDATE:20261230T110000Z")
            .replace("RECURRENCE-ID:20270106T100000Z", "RECURRENCE-ID:20270106T110000Z");
    case Theirs::EndedEarly:
        return text.replace("COUNT=10", "COUNT=4");
    case Theirs::Extended:
        return text.replace("COUNT=10", "COUNT=12");
    case Theirs::Overridden:
        return text.replace("END:VCALENDAR",
                            "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:20261223T100000Z\r\nSUMMARY:Gym\r\n"
                            "DTSTART:20261223T150000Z\r\nDTEND:20261223T160000Z\r\n"
                            "DESCRIPTION:Late today\r\nEND:VEVENT\r\nEND:VCALENDAR");
    case Theirs::EditedOverridden:
        return text.replace("END:VCALENDAR",
                            "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:20261216T100000Z\r\nSUMMARY:Gym\r\n"
                            "DTSTART:20261216T140000Z\r\nDTEND:20261216T150000Z\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR");
    case Theirs::Renamed:
        return text.replace("SUMMARY:Gym\r\nDTSTART:20261209", "SUMMARY:Workout\r\nDTSTART:20261209");
    case Theirs::EndedBefore:
        // Its one occurrence left, the later override dropped with the rest.
        return text.replace("COUNT=10", "COUNT=1")
            .replace("BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:20270106T100000Z\r\nSUMMARY:Gym late\r\n"
                     "DTSTART:20270106T120000Z\r\nDTEND:20270106T130000Z\r\nEND:VEVENT\r\n",
                     "");
    }
    return text;
}

// The user's change, through its road.
enum class Road {
    Priority,           // the menu's Priority > High
    Category,           // the menu's Category
    Status,             // the menu's Status > In Progress
    CheckBox,           // the row's check box: Done
    WaitReadOnly,       // a rename "Swim" refused by a folder that cannot be written
    WaitDiskFull,       // the same refused by a full disk at its first rename
    Delete,             // the task deleted: "Delete This Task Only" or "Delete All Future Tasks"
    WaitDelete,         // the same refused by a read-only folder, finished at launch
    WaitDeleteDiskFull, // the same refused by a full disk at its first rename
};

const char *nameOf(Road r)
{
    switch (r) {
    case Road::Priority:
        return "the menu's Priority";
    case Road::Category:
        return "the menu's Category";
    case Road::Status:
        return "the menu's Status";
    case Road::CheckBox:
        return "the check box";
    case Road::WaitReadOnly:
        return "a rename waiting for a read-only folder, finished at launch";
    case Road::WaitDiskFull:
        return "a rename waiting for a full disk, finished at launch";
    case Road::Delete:
        return "a delete";
    case Road::WaitDelete:
        return "a delete waiting for a read-only folder, finished at launch";
    case Road::WaitDeleteDiskFull:
        return "a delete waiting for a full disk, finished at launch";
    }
    return "";
}

bool waits(Road r)
{
    return r == Road::WaitReadOnly || r == Road::WaitDiskFull || r == Road::WaitDelete ||
           r == Road::WaitDeleteDiskFull;
}

bool deletes(Road r)
{
    return r == Road::Delete || r == Road::WaitDelete || r == Road::WaitDeleteDiskFull;
}

using over_event_folder::describe;
using over_event_folder::Occurrence;

class ListRoadsOverEventNowTest : public OverEventFolderFixture, public ::testing::WithParamInterface<Road>
{
protected:
    // A launch of the app over the folder as it is, the store as it was.
    void launch()
    {
        ASSERT_NE(store(), nullptr);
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

    // The occurrences another reader lists for the folder: khal where it is
    // installed, else a fresh store of our own.
    std::vector<Occurrence> listed()
    {
        std::vector<Occurrence> out;
        const QString khal = QStandardPaths::findExecutable(QStringLiteral("khal"));
        if (khal.isEmpty()) {
            VdirEventStore fresh(root);
            for (const Event &e :
                 fresh.events(QDateTime(QDate(2026, 12, 1), QTime(), Qt::UTC),
                              QDateTime(QDate(2027, 4, 1), QTime(), Qt::UTC), {QStringLiteral("work")}))
                out.push_back({e.start, e.end, e.title});
            std::sort(out.begin(), out.end());
            return out;
        }
        const auto rows = khalListing(root, {QStringLiteral("work")}, QDate(2026, 12, 1), QDate(2027, 4, 1),
                                      {QStringLiteral("title")});
        for (const KhalRow &r : *rows)
            out.push_back({r.start, r.end, r.fields[0]});
        std::sort(out.begin(), out.end());
        return out;
    }
    // The store's open tasks, as occurrences, and the listed ones it is to
    // hold: those in its window up to 9 February (whether a later one is a
    // task depends on how many occurrences of its series come before it).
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
};
} // namespace

// Each road × each change another program made: the folder keeps theirs
// and has the user's change; after a relaunch the store agrees.
TEST_P(ListRoadsOverEventNowTest, WritesOverTheEventAsItIsNow)
{
    std::vector<Theirs> changes = {Theirs::Moved,      Theirs::EndedEarly,       Theirs::Extended,
                                   Theirs::Overridden, Theirs::EditedOverridden, Theirs::Renamed};
    const QDate edited(2026, 12, 16);
    const Road road = GetParam();
    // A delete of an occurrence no longer in the series: the task goes.
    if (deletes(road))
        changes.push_back(Theirs::EndedBefore);
    {
        for (const bool future : {true, false}) {
            for (const Theirs theirs : changes) {
                SCOPED_TRACE(std::string(nameOf(road)) + ", " + nameOf(theirs) +
                             (future ? ", all future ones" : ", this one only"));
                TearDown();
                SetUp();
                write(QStringLiteral("work/gym.ics"), kRead);
                launch();
                EntityTask *record = taskOn(edited);
                ASSERT_NE(record, nullptr);
                EntityCategory *category = store()->create<EntityCategory>();
                category->setTitle(QStringLiteral("Sport"));
                ASSERT_TRUE(DBWorker::saveContext().ok());
                const QString answer = deletes(road) ? (future ? QStringLiteral("Delete All Future Tasks")
                                                               : QStringLiteral("Delete This Task Only"))
                                                     : (future ? QStringLiteral("Save All Future Tasks")
                                                               : QStringLiteral("Save This Task Only"));

                ScriptedAlerts alerts;
                std::vector<Occurrence> theirsListed;
                if (!waits(road)) {
                    // Written meanwhile; the app reads the folder again only
                    // when it is active again.
                    write(QStringLiteral("work/gym.ics"), theirVersion(theirs));
                    theirsListed = listed();
                    alerts.answer(answer);
                    std::optional<TaskContextMenu> menu;
                    if (road != Road::Delete)
                        menu.emplace(record);
                    switch (road) {
                    case Road::Priority:
                        ASSERT_TRUE(menu->pick(QStringLiteral("Priority/High")));
                        break;
                    case Road::Category:
                        ASSERT_TRUE(menu->pick(QStringLiteral("Category/Sport")));
                        break;
                    case Road::Status:
                        ASSERT_TRUE(menu->pick(QStringLiteral("Status/In Progress")));
                        break;
                    case Road::CheckBox:
                        TaskRowDelegate::toggleDone(record);
                        break;
                    case Road::Delete:
                        TaskManager::deleteTasks({record}, {});
                        break;
                    default:
                        break;
                    }
                } else {
                    // Refused before the first file, then another program's
                    // change, then a launch that can write.
                    if (road == Road::WaitReadOnly || road == Road::WaitDelete) {
                        disk.readOnly = true;
                        CalendarEvent::reset(); // the folder looked at afresh
                        sync();
                        record = taskOn(edited);
                        ASSERT_NE(record, nullptr);
                    } else {
                        disk.failFrom = disk.writes + 1;
                    }
                    alerts.answer(answer);
                    if (road == Road::WaitDelete || road == Road::WaitDeleteDiskFull) {
                        TaskManager::deleteTasks({record}, {});
                    } else {
                        QMTask copy(record);
                        copy.setTitle(QStringLiteral("Swim"));
                        EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
                    }
                    EXPECT_EQ(failures.size(), 1) << failures.join(QLatin1Char('|')).toStdString();
                    ASSERT_TRUE(DBWorker::saveContext().ok());
                    disk.readOnly = false;
                    disk.failFrom = 0;
                    write(QStringLiteral("work/gym.ics"), theirVersion(theirs));
                    theirsListed = listed();
                }
                EXPECT_EQ(alerts.pending(), 0);
                ASSERT_TRUE(DBWorker::saveContext().ok());
                relaunch();

                // The edited occurrence as the other program left it.
                const auto editedOne = [&](const Occurrence &o) { return o.start.toUTC().date() == edited; };
                const bool renames = waits(road) && !deletes(road);
                const bool renamedByBoth = renames && theirs == Theirs::Renamed;
                std::vector<Occurrence> expected;
                for (Occurrence o : theirsListed) {
                    const bool later = o.start.toUTC().date() > edited;
                    if ((road == Road::CheckBox || deletes(road)) && (editedOne(o) || (future && later)))
                        continue; // done or deleted: out of the calendar
                    if (renames && !renamedByBoth && (editedOne(o) || (future && later)) &&
                        o.title == QLatin1String("Gym"))
                        o.title = QStringLiteral("Swim");
                    expected.push_back(o);
                }
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(describe(listed()), describe(expected));
                // Nothing to take out: nothing written, no exclusion of a
                // time the series no longer has.
                if (theirs == Theirs::EndedBefore) {
                    QFile file(root + QStringLiteral("/work/gym.ics"));
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    EXPECT_EQ(file.readAll().toStdString(), theirVersion(theirs).toStdString());
                }
                // Both renamed it: the calendar keeps theirs, as told.
                if (renamedByBoth) {
                    ASSERT_EQ(told.size(), 1);
                    EXPECT_TRUE(
                        told[0].contains(QStringLiteral("The calendar keeps what the other program wrote")))
                        << told[0].toStdString();
                } else {
                    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
                }
                EXPECT_TRUE(PutBackJournal::entries().empty());
                EXPECT_TRUE(CalendarWritePending::pendingTasks().isEmpty());

                // The store agrees with the files, the user's change kept.
                EXPECT_EQ(describe(openTasks()), describe(keptOf(expected)));
                if (road == Road::Priority || road == Road::Category || road == Road::Status) {
                    const EntityTask *t = taskOn(edited);
                    ASSERT_NE(t, nullptr);
                    if (road == Road::Priority)
                        EXPECT_EQ(t->priority(), TaskPriority::High);
                    else if (road == Road::Category)
                        EXPECT_EQ(t->category() ? t->category()->title() : QString(),
                                  QStringLiteral("Sport"));
                    else
                        EXPECT_EQ(t->status(), TaskStatus::InProgress);
                }
            }
        }
    }
}

// A single event renamed, moved and given a place by another program:
// each of the menu's changes leaves what it wrote, and the task shows it
// with the user's choice.
TEST_F(ListRoadsOverEventNowTest, TheMenuKeepsAnotherProgramsChangeOfASingleEvent)
{
    const QByteArray read = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist\r\nDTSTART:20261217T140000Z\r\n"
                            "DTEND:20261217T150000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QByteArray theirs = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                              "BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist Dr. Li\r\n"
                              "LOCATION:Room 2\r\nDTSTART:20261217T160000Z\r\n"
                              "DTEND:20261217T170000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const char *pick : {"Priority/High", "Category/Sport", "Status/In Progress"}) {
        SCOPED_TRACE(pick);
        TearDown();
        SetUp();
        write(QStringLiteral("work/dentist.ics"), read);
        launch();
        EntityCategory *category = store()->create<EntityCategory>();
        category->setTitle(QStringLiteral("Sport"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EntityTask *record = taskOn(QDate(2026, 12, 17));
        ASSERT_NE(record, nullptr);
        write(QStringLiteral("work/dentist.ics"), theirs);
        const std::vector<Occurrence> listedTheirs = listed();
        {
            TaskContextMenu menu(record);
            ASSERT_TRUE(menu.pick(QString::fromUtf8(pick)));
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(describe(listed()), describe(listedTheirs));
        QFile file(root + QStringLiteral("/work/dentist.ics"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("LOCATION:Room 2"));
        relaunch();
        EXPECT_EQ(describe(openTasks()), describe(listedTheirs));
        const EntityTask *t = taskOn(QDate(2026, 12, 17));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->title(), QStringLiteral("Dentist Dr. Li"));
        if (QByteArray(pick).startsWith("Priority"))
            EXPECT_EQ(t->priority(), TaskPriority::High);
        else if (QByteArray(pick).startsWith("Category"))
            EXPECT_EQ(t->category() ? t->category()->title() : QString(), QStringLiteral("Sport"));
        else
            EXPECT_EQ(t->status(), TaskStatus::InProgress);
    }
}

// The same, then Undo and Redo: Undo takes back the user's choice alone,
// never the other program's rename and move (the task's copy from before
// it); Redo makes the choice again over the file as it is.
TEST_F(ListRoadsOverEventNowTest, UndoOfAMenuChangeTakesBackTheUsersStepOnly)
{
    const QByteArray read = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist\r\nDTSTART:20261217T083000Z\r\n"
                            "DTEND:20261217T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QByteArray theirs = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                              "BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist - room 2\r\n"
                              "DTSTART:20261217T113000Z\r\n"
                              "DTEND:20261217T123000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QObject follows; // as the app's wiring has it, for this test
    StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    const QString renamed = QStringLiteral("Dentist check-up");
    for (const char *pick : {"Priority/High", "Category/Sport", "Status/In Progress", "rename"}) {
        SCOPED_TRACE(pick);
        TearDown();
        SetUp();
        write(QStringLiteral("work/dentist.ics"), read);
        launch();
        EntityCategory *category = store()->create<EntityCategory>();
        category->setTitle(QStringLiteral("Sport"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents(); // the category is a step of its own
        EntityTask *record = taskOn(QDate(2026, 12, 17));
        ASSERT_NE(record, nullptr);
        const TaskPriority priority = record->priority();
        const TaskStatus status = record->status();
        write(QStringLiteral("work/dentist.ics"), theirs);
        const bool rename = QByteArray(pick) == "rename";
        if (rename) {
            QMTask copy(record);
            copy.setTitle(renamed);
            ASSERT_TRUE(TaskManager::saveTaskOverEvent(copy));
        } else {
            TaskContextMenu menu(record);
            ASSERT_TRUE(menu.pick(QString::fromUtf8(pick)));
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
        StoreUndoLog *log = StoreUndoLog::of(store());
        ASSERT_NE(log, nullptr);
        const auto fileText = [this] {
            QFile file(root + QStringLiteral("/work/dentist.ics"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "Undo" : "Redo");
            ASSERT_TRUE(undo ? log->undo() : log->redo());
            ASSERT_TRUE(DBWorker::saveContext().ok());
            QCoreApplication::processEvents();
            const QByteArray now = fileText();
            EXPECT_TRUE(now.contains("DTSTART:20261217T113000Z")) << now.toStdString();
            const QByteArray title = rename && !undo ? renamed.toUtf8() : QByteArray("Dentist - room 2");
            EXPECT_TRUE(now.contains("SUMMARY:" + title + "\r\n")) << now.toStdString();
            EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
            const EntityTask *t = taskOn(QDate(2026, 12, 17));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->startDate(), QDateTime(QDate(2026, 12, 17), QTime(11, 30), Qt::UTC));
            EXPECT_EQ(t->title(), QString::fromUtf8(title));
            if (undo) {
                EXPECT_EQ(t->priority(), priority);
                EXPECT_EQ(t->category(), nullptr);
                EXPECT_EQ(t->status(), status);
            }
        }
        relaunch();
        const EntityTask *t = taskOn(QDate(2026, 12, 17));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->title(), rename ? renamed : QStringLiteral("Dentist - room 2"));
        if (QByteArray(pick).startsWith("Priority"))
            EXPECT_EQ(t->priority(), TaskPriority::High);
    }
}

// Another program deleted the series' file while the app was active; the
// user ticks a stale task, or deletes this or all future ones. The step
// wrote and removed no file: Undo and Redo write none either, and no new
// file brings the series back.
TEST_F(ListRoadsOverEventNowTest, UndoAndRedoOverASeriesAnotherProgramDeletedWriteNoFile)
{
    QObject follows; // as the app's wiring has it, for this test
    StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    const struct {
        const char *name;
        Road road;
        const char *answer;
    } steps[] = {{"the check box", Road::CheckBox, "Save This Task Only"},
                 {"Delete This Task Only", Road::Delete, "Delete This Task Only"},
                 {"Delete All Future Tasks", Road::Delete, "Delete All Future Tasks"}};
    for (const auto &c : steps) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write(QStringLiteral("work/gym.ics"), kRead);
        launch();
        QCoreApplication::processEvents();
        EntityTask *record = taskOn(QDate(2026, 12, 16));
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/gym.ics")));
        ScriptedAlerts alerts;
        alerts.answer(QString::fromUtf8(c.answer));
        if (c.road == Road::CheckBox)
            TaskRowDelegate::toggleDone(record);
        else
            TaskManager::deleteTasks({record}, {});
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
        StoreUndoLog *log = StoreUndoLog::of(store());
        ASSERT_NE(log, nullptr);
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "Undo" : "Redo");
            ASSERT_TRUE(undo ? log->undo() : log->redo());
            ASSERT_TRUE(DBWorker::saveContext().ok());
            QCoreApplication::processEvents();
            EXPECT_EQ(QDir(root + QStringLiteral("/work"))
                          .entryList({QStringLiteral("*.ics")}, QDir::Files)
                          .join(QLatin1Char(' '))
                          .toStdString(),
                      "")
                << "no file brings the deleted series back";
        }
    }
}

// A split waiting on a full disk, another program's extension of the
// series or its move, then the user's next edit of the same task: both
// edits are written over the series as the other program left it.
TEST_F(ListRoadsOverEventNowTest, ANextEditOfAWaitingSplitIsWrittenWithItOverTheFileAsItIsNow)
{
    for (const Theirs theirs : {Theirs::Extended, Theirs::Moved}) {
        SCOPED_TRACE(nameOf(theirs));
        TearDown();
        SetUp();
        write(QStringLiteral("work/gym.ics"), kRead);
        launch();
        EntityTask *record = taskOn(QDate(2026, 12, 16));
        ASSERT_NE(record, nullptr);
        ScriptedAlerts alerts;
        disk.failFrom = disk.writes + 1;
        {
            QMTask copy(record);
            copy.setTitle(QStringLiteral("Swim"));
            alerts.answer(QStringLiteral("Save All Future Tasks"));
            EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_EQ(failures.size(), 1);
        disk.failFrom = 0;
        write(QStringLiteral("work/gym.ics"), theirVersion(theirs));
        std::vector<Occurrence> expected = listed();
        {
            QMTask copy(record);
            copy.setLocation(nullptr);
            copy.setDetails(QStringLiteral("Bring a towel"));
            alerts.answer(QStringLiteral("Save All Future Tasks"));
            EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
        }
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(alerts.pending(), 0);
        for (Occurrence &o : expected)
            if (o.start.toUTC().date() >= QDate(2026, 12, 16) && o.title == QLatin1String("Gym"))
                o.title = QStringLiteral("Swim");
        EXPECT_EQ(describe(listed()), describe(expected));
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(PutBackJournal::entries().empty());
        relaunch();
        EXPECT_EQ(describe(openTasks()), describe(keptOf(expected)));
        const EntityTask *t = taskOn(QDate(2026, 12, 16));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->details(), QStringLiteral("Bring a towel"));
    }
}

// Another program moved the whole series just before "Save All Future
// Tasks" from a later occurrence (the menu's Priority, a rename as the
// panel's Done saves it): the earlier occurrences stand once in the store, at the
// series' new time, as a fresh read of the folder has them, before any
// later activation; and so in the app, whose series save runs in steps.
TEST_F(ListRoadsOverEventNowTest, SaveAllFutureAfterAnotherProgramMovedTheSeriesDoublesNothing)
{
    const QDate edited(2026, 12, 23);
    for (const bool inSteps : {false, true}) {
        for (const char *road : {"Priority/High", "Category/Sport", "rename"}) {
            SCOPED_TRACE(std::string(road) + (inSteps ? ", in steps" : ", at once"));
            TearDown();
            SetUp();
            SeriesSaveSteps::setEnabled(inSteps);
            write(QStringLiteral("work/gym.ics"), kRead);
            launch();
            EntityCategory *category = store()->create<EntityCategory>();
            category->setTitle(QStringLiteral("Sport"));
            ASSERT_TRUE(DBWorker::saveContext().ok());
            QCoreApplication::processEvents();
            EntityTask *record = taskOn(edited);
            ASSERT_NE(record, nullptr);
            write(QStringLiteral("work/gym.ics"), theirVersion(Theirs::Moved));
            ScriptedAlerts alerts;
            alerts.answer(QStringLiteral("Save All Future Tasks"));
            if (QByteArray(road) == "rename") {
                QMTask copy(record);
                copy.setTitle(QStringLiteral("Swim"));
                EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
            } else {
                TaskContextMenu menu(record);
                ASSERT_TRUE(menu.pick(QString::fromUtf8(road)));
            }
            SeriesSaveSteps::finishNow();
            QCoreApplication::processEvents();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            SeriesSaveSteps::setEnabled(false);
            EXPECT_EQ(alerts.pending(), 0);
            std::vector<Occurrence> expected = keptOf(listed());
            EXPECT_EQ(describe(openTasks()), describe(expected));
            relaunch();
            EXPECT_EQ(describe(openTasks()), describe(expected));
        }
    }
}

std::string roadName(const ::testing::TestParamInfo<Road> &info)
{
    static const char *const names[] = {"MenuPriority", "MenuCategory",    "MenuStatus",
                                        "CheckBox",     "WaitingReadOnly", "WaitingDiskFull",
                                        "Delete",       "WaitingDelete",   "WaitingDeleteDiskFull"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Roads, ListRoadsOverEventNowTest,
                         ::testing::Values(Road::Priority, Road::Category, Road::Status, Road::CheckBox,
                                           Road::WaitReadOnly, Road::WaitDiskFull, Road::Delete,
                                           Road::WaitDelete, Road::WaitDeleteDiskFull),
                         roadName);

} // namespace list_roads_over_event_now
