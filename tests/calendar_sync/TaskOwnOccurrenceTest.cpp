// A delete, a Done or a drag of a task reaches the occurrence and the file
// its event was read from, as they are now: a series another program moved
// since the last read, an occurrence ending at the user's midnight, one UID
// in two files (two calendars, a sync tool's conflict copy), a file another
// program rewrote while it was being written. Another reader (khal, where
// installed) lists what the files give.

#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/EventTaskDates.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "store/CloudDefaults.h"
#include "support/ScriptedAlerts.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include "support/KhalListing.h"

namespace task_own_occurrence
{
namespace
{
const QByteArray kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n";
const QByteArray kTail = "END:VCALENDAR\r\n";

QByteArray utcText(const QDateTime &at)
{
    return at.toUTC().toString(QStringLiteral("yyyyMMddTHHmmssZ")).toLatin1();
}

QDateTime utc(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// "Gym": weekly from first, an hour long, COUNT=10, the third week's
// occurrence excluded and the fifth's moved four hours later.
QByteArray gym(const QDateTime &first)
{
    return kHead +
           "BEGIN:VEVENT\r\nUID:gym\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:Gym\r\nDTSTART:" + utcText(first) +
           "\r\nDTEND:" + utcText(first.addSecs(3600)) +
           "\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\nEXDATE:" + utcText(first.addDays(21)) +
           "\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:gym\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:Gym late\r\n"
           "RECURRENCE-ID:" +
           utcText(first.addDays(28)) + "\r\nDTSTART:" + utcText(first.addDays(28).addSecs(4 * 3600)) +
           "\r\nDTEND:" + utcText(first.addDays(28).addSecs(5 * 3600)) + "\r\nEND:VEVENT\r\n" + kTail;
}

// A weekly series of ten from start to end.
QByteArray weekly(const QString &uid, const QDateTime &start, const QDateTime &end)
{
    return kHead + "BEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
           "\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:Shift\r\nDTSTART:" + utcText(start) +
           "\r\nDTEND:" + utcText(end) + "\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\nEND:VEVENT\r\n" + kTail;
}

QByteArray single(const QString &uid, const QString &title, const QDateTime &start,
                  const QByteArray &extra = {})
{
    return kHead + "BEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
           "\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:" + title.toUtf8() + "\r\nDTSTART:" + utcText(start) +
           "\r\nDTEND:" + utcText(start.addSecs(3600)) + "\r\n" + extra + "END:VEVENT\r\n" + kTail;
}

enum class Road { DeleteThis, DeleteFuture, DoneThis };

const char *nameOf(Road road)
{
    switch (road) {
    case Road::DeleteThis:
        return "Delete This Task Only";
    case Road::DeleteFuture:
        return "Delete All Future Tasks";
    case Road::DoneThis:
        return "Done, Save This Task Only";
    }
    return "";
}

class TaskOwnOccurrenceTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
        // Seven future occurrences of a series become tasks.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        Clock::setFixed(utc(2026, 12, 8, 8));
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        VdirSyncFixture::TearDown();
    }

    // Every occurrence the files give from 1 December to 1 March, as
    // "start–end title (calendar)" in UTC: by khal where it is installed,
    // else by a fresh store of our own.
    QStringList listed()
    {
        QStringList out;
        const QStringList calendars = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const QString khal = QStandardPaths::findExecutable(QStringLiteral("khal"));
        const auto line = [](const QDateTime &start, const QDateTime &end, const QString &title,
                             const QString &calendar) {
            return QStringLiteral("%1–%2 %3 (%4)")
                .arg(start.toUTC().toString(QStringLiteral("MM-dd HH:mm")),
                     end.toUTC().toString(QStringLiteral("MM-dd HH:mm")), title, calendar);
        };
        if (khal.isEmpty()) {
            VdirEventStore fresh(root);
            for (const Event &e : fresh.events(utc(2026, 12, 1, 0), utc(2027, 3, 1, 0), calendars))
                out << line(e.start, e.end, e.title, e.calendarIdentifier);
            out.sort();
            return out;
        }
        const auto rows = khalListing(root, calendars, QDate(2026, 12, 1), QDate(2027, 3, 1),
                                      {QStringLiteral("title"), QStringLiteral("calendar")});
        for (const KhalRow &r : *rows)
            out << line(r.start, r.end, r.fields[0], r.fields[1]);
        out.sort();
        return out;
    }
    QByteArray read(const QString &relative) const
    {
        QFile f(root + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every event file under the root, by its path below it.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    std::vector<EntityTask *> openTasksOn(const QDate &day)
    {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done &&
                EventTaskDates::dateOfTask(t).toLocalTime().date() == day)
                out.push_back(t);
        return out;
    }
    int doneTasks()
    {
        int n = 0;
        for (EntityTask *t : store()->all<EntityTask>())
            n += !t->isDeleted() && t->status() == TaskStatus::Done;
        return n;
    }
    // The app quits and is launched again: the store read back, the
    // calendar read afresh and synced.
    void relaunch()
    {
        ASSERT_TRUE(DBWorker::saveContext().ok());
        StoreStacks::closeAll();
        CalendarEvent::reset();
        ASSERT_NE(store(), nullptr);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    void take(EntityTask *record, Road road)
    {
        ScriptedAlerts alerts;
        switch (road) {
        case Road::DeleteThis:
        case Road::DeleteFuture:
            alerts.answer(road == Road::DeleteThis ? QStringLiteral("Delete This Task Only")
                                                   : QStringLiteral("Delete All Future Tasks"));
            TaskManager::deleteTasks({record}, {});
            break;
        case Road::DoneThis: {
            QMTask copy(record);
            copy.setStatus(TaskStatus::Done);
            alerts.answer(QStringLiteral("Save This Task Only"));
            EXPECT_TRUE(TaskManager::saveTaskTemp(copy, true));
            break;
        }
        }
        EXPECT_EQ(alerts.pending(), 0);
    }
    // The listing without the occurrences of the day (and, for all future
    // ones, every later one).
    static QStringList without(const QStringList &listing, const QDate &day, bool future)
    {
        QStringList out;
        for (const QString &l : listing) {
            const QDate at =
                QDate::fromString(QStringLiteral("2026-") + l.left(5), QStringLiteral("yyyy-MM-dd"));
            const QDate on = at.month() < 6 ? at.addYears(1) : at;
            if (on == day || (future && on > day))
                continue;
            out << l;
        }
        return out;
    }
};
} // namespace

// Another program moves the whole series (an hour later; a day later, to
// Thursdays), its exclusion and override with it, after the app read it.
// Each road takes out the occurrence the user saw, where it is now: no
// EXDATE of the old time, nothing brought back by the next launch.
TEST_F(TaskOwnOccurrenceTest, AnOccurrenceOfASeriesMovedByAnotherProgramIsTheOneTakenOut)
{
    struct Move {
        const char *name;
        qint64 seconds;
    };
    const Move moves[] = {{"an hour later", 3600}, {"a day later", 86400}, {"not moved", 0}};
    for (const Move &move : moves) {
        for (const Road road : {Road::DeleteThis, Road::DeleteFuture, Road::DoneThis}) {
            SCOPED_TRACE(std::string(move.name) + ", " + nameOf(road));
            TearDown();
            SetUp();
            write(QStringLiteral("work/gym.ics"), gym(utc(2026, 12, 9, 10)));
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            std::vector<EntityTask *> shown = openTasksOn(QDate(2026, 12, 16));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown.front()->startDate(), utc(2026, 12, 16, 10));

            // The phone moves the series while the app is open.
            write(QStringLiteral("work/gym.ics"), gym(utc(2026, 12, 9, 10).addSecs(move.seconds)));
            const QStringList theirs = listed();
            const QDate day = utc(2026, 12, 16, 10).addSecs(move.seconds).date();
            ASSERT_EQ(theirs.size(), without(theirs, day, false).size() + 1)
                << theirs.join('\n').toStdString();

            take(shown.front(), road);
            const QStringList expected = without(theirs, day, road == Road::DeleteFuture);
            EXPECT_EQ(listed(), expected);
            if (move.seconds != 0) {
                EXPECT_FALSE(read(QStringLiteral("work/gym.ics")).contains("20261216T100000Z"));
            }

            relaunch();
            EXPECT_EQ(listed(), expected);
            EXPECT_TRUE(openTasksOn(day).empty());
            EXPECT_EQ(doneTasks(), road == Road::DoneThis ? 1 : 0);
            EXPECT_EQ(openTasksOn(day.addDays(7)).size(), road == Road::DeleteFuture ? 0u : 1u);
        }
    }
}

// A weekly occurrence 16:00 to 24:00 of the user's day, in UTC and in New
// York: each road takes it out like one that ends before midnight.
TEST_F(TaskOwnOccurrenceTest, AnOccurrenceEndingAtTheUsersMidnightIsTakenOut)
{
    struct Zone {
        QByteArray tz;
        QDateTime start; // of the series, 16:00 there
    };
    const Zone zones[] = {{"UTC", utc(2026, 12, 9, 16)}, {"America/New_York", utc(2026, 12, 9, 21)}};
    const auto restore = qScopeGuard([] { TestEnvironment::setTimeZone("Europe/Berlin"); });
    for (const Zone &zone : zones) {
        TestEnvironment::setTimeZone(zone.tz);
        for (const int week : {0, 1}) {
            for (const Road road : {Road::DeleteThis, Road::DeleteFuture, Road::DoneThis}) {
                SCOPED_TRACE(zone.tz.toStdString() + ", week " + std::to_string(week) + ", " + nameOf(road));
                TearDown();
                SetUp();
                write(QStringLiteral("work/shift.ics"),
                      weekly(QStringLiteral("shift"), zone.start, zone.start.addSecs(8 * 3600)));
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
                const QDate day = QDate(2026, 12, 9).addDays(7 * week);
                std::vector<EntityTask *> shown = openTasksOn(day);
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown.front()->dueDate().toLocalTime().time(), QTime(0, 0));
                const QStringList theirs = listed();

                take(shown.front(), road);
                const QDate utcDay = zone.start.addDays(7 * week).date();
                const QStringList expected = without(theirs, utcDay, road == Road::DeleteFuture);
                EXPECT_EQ(listed(), expected);
                // (khal lists an occurrence over two days of UTC on both.)
                QStringList gone = theirs;
                for (const QString &l : expected)
                    gone.removeOne(l);
                ASSERT_FALSE(gone.isEmpty());
                if (road != Road::DeleteFuture) {
                    for (const QString &l : gone)
                        EXPECT_TRUE(l.startsWith(utcDay.toString(QStringLiteral("MM-dd "))))
                            << l.toStdString();
                }

                relaunch();
                EXPECT_EQ(listed(), expected);
                EXPECT_TRUE(openTasksOn(day).empty());
                EXPECT_EQ(doneTasks(), road == Road::DoneThis ? 1 : 0);
            }
        }
    }
}

// One UID in two files: an invitation kept in two calendars, a sync
// tool's conflict copy beside the other machine's file. The delete and the
// drag of each file's task touch that file alone.
TEST_F(TaskOwnOccurrenceTest, EachFileOfOneUidKeepsItsOwnTask)
{
    struct Pair {
        const char *name;
        QString first;  // path below the root
        QString second; // the other file of the UID
        QByteArray firstText;
        QByteArray secondText;
    };
    const QDateTime at = utc(2026, 12, 10, 10);
    const Pair pairs[] = {
        {"two calendars", QStringLiteral("work/invite.ics"), QStringLiteral("home/invite.ics"),
         single(QStringLiteral("invite"), QStringLiteral("Kick-off"), at),
         single(QStringLiteral("invite"), QStringLiteral("Kick-off"), at)},
        {"a conflict copy of another time", QStringLiteral("work/ev1.ics"),
         QStringLiteral("work/ev1.sync-conflict-20261207-101112-ABCDEFG.ics"),
         single(QStringLiteral("ev1"), QStringLiteral("Review"), at),
         single(QStringLiteral("ev1"), QStringLiteral("Review"), at.addSecs(1800))},
        {"a conflict copy of another title", QStringLiteral("work/ev1.ics"),
         QStringLiteral("work/ev1 (conflicted copy 2026-12-07).ics"),
         single(QStringLiteral("ev1"), QStringLiteral("Review"), at),
         single(QStringLiteral("ev1"), QStringLiteral("Review on the other machine"), at)},
        {"a conflict copy of other notes alone", QStringLiteral("work/ev1.ics"),
         QStringLiteral("work/ev1 (conflicted copy 2026-12-07).ics"),
         single(QStringLiteral("ev1"), QStringLiteral("Review"), at, "DESCRIPTION:first\r\n"),
         single(QStringLiteral("ev1"), QStringLiteral("Review"), at, "DESCRIPTION:second\r\n")},
    };
    for (const Pair &pair : pairs) {
        for (const bool ofSecond : {false, true}) {
            for (const bool drag : {false, true}) {
                SCOPED_TRACE(std::string(pair.name) +
                             (ofSecond ? ", the second file's task" : ", the first's") +
                             (drag ? ", dragged" : ", deleted"));
                TearDown();
                SetUp();
                QDir().mkpath(root + QStringLiteral("/home"));
                write(QStringLiteral("home/displayname"), "Home");
                choose(QStringLiteral("WorkΩHome"));
                write(pair.first, pair.firstText);
                write(pair.second, pair.secondText);
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
                const QString own = ofSecond ? pair.second : pair.first;
                const QString other = ofSecond ? pair.first : pair.second;
                const QByteArray otherText = ofSecond ? pair.firstText : pair.secondText;
                // The task that file made: its own title, time and notes.
                const Event mine = [&] {
                    VdirEventStore fresh(root);
                    for (const Event &e : fresh.storedEvents(own.section(QLatin1Char('/'), 0, 0)))
                        if (e.fileName == own.section(QLatin1Char('/'), 1))
                            return e;
                    return Event();
                }();
                std::vector<EntityTask *> tasks;
                for (EntityTask *t : store()->all<EntityTask>())
                    if (!t->isDeleted())
                        tasks.push_back(t);
                ASSERT_EQ(tasks.size(), 2u);
                EntityTask *record = nullptr;
                for (EntityTask *t : tasks)
                    if (t->eventFile() == own.section(QLatin1Char('/'), 1) &&
                        t->calendarTitle() == (own.startsWith(QLatin1String("home")) ? "Home" : "Work"))
                        record = t;
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->title(), mine.title);
                EXPECT_EQ(record->startDate(), mine.start);
                EXPECT_EQ(record->details(), mine.notes);
                const QStringList before = files();

                ScriptedAlerts alerts;
                if (drag) {
                    QMTask copy(record);
                    copy.setStartDate(utc(2026, 12, 10, 13));
                    copy.setDueDate(utc(2026, 12, 10, 14));
                    EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
                } else {
                    alerts.answer(QStringLiteral("Delete"));
                    TaskManager::deleteTasks({record}, {});
                }
                EXPECT_EQ(alerts.pending(), 0);
                EXPECT_EQ(read(other), otherText);
                if (drag) {
                    EXPECT_EQ(files(), before);
                    const QString calendar = own.section(QLatin1Char('/'), 0, 0);
                    EXPECT_TRUE(listed().contains(
                        QStringLiteral("12-10 13:00–12-10 14:00 %1 (%2)").arg(mine.title, calendar)))
                        << listed().join(QLatin1Char('\n')).toStdString();
                    EXPECT_TRUE(read(own).contains("SUMMARY:" + mine.title.toUtf8()));
                } else {
                    QStringList left = before;
                    left.removeAll(own);
                    EXPECT_EQ(files(), left);
                }

                relaunch();
                EXPECT_EQ(read(other), otherText);
                std::vector<EntityTask *> after;
                for (EntityTask *t : store()->all<EntityTask>())
                    if (!t->isDeleted())
                        after.push_back(t);
                ASSERT_EQ(after.size(), drag ? 2u : 1u);
                int moved = 0;
                for (EntityTask *t : after)
                    moved += t->startDate() == utc(2026, 12, 10, 13);
                EXPECT_EQ(moved, drag ? 1 : 0);
                // The other file's task is as that file has it.
                int others = 0;
                for (EntityTask *t : after)
                    others +=
                        t->calendarTitle() == (other.startsWith(QLatin1String("home")) ? "Home" : "Work") &&
                        t->eventFile() == other.section(QLatin1Char('/'), 1);
                EXPECT_EQ(others, 1);
            }
        }
    }
}

namespace
{
// A series of one UID with its title and notes: weekly by a rule, or by
// listed dates (kept as tasks without a rule).
QByteArray seriesText(const QString &title, const QByteArray &notes, bool listed)
{
    const QDateTime first = utc(2026, 12, 9, 10);
    QByteArray repeats = "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
    if (listed) {
        repeats = "RDATE:";
        for (int week = 1; week < 5; ++week)
            repeats += (week > 1 ? "," : "") + utcText(first.addDays(7 * week));
        repeats += "\r\n";
    }
    return kHead + "BEGIN:VEVENT\r\nUID:shift\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:" + title.toUtf8() +
           "\r\nDESCRIPTION:" + notes + "\r\nDTSTART:" + utcText(first) +
           "\r\nDTEND:" + utcText(first.addSecs(3600)) + "\r\n" + repeats + "END:VEVENT\r\n" + kTail;
}

enum class SeriesRoad { Read, EditFuture, EditThis, EditWaits, Delete };

// The calendar folders, none of them writable for a while.
class FoldersWritableAtWill : public VdirFileSystem
{
public:
    bool unwritable = false;
    bool isWritableDirectory(const QString &directory) override
    {
        return !unwritable && VdirFileSystem::isWritableDirectory(directory);
    }
};
} // namespace

// One series' UID in two calendars' files, each with its own title and
// notes, their occurrences at the same times. A task of either file reads
// its occurrence from its own file, and a panel edit or a delete of it
// changes that file (or takes the occurrence out into a new one) and leaves
// the other one byte for byte.
TEST_F(TaskOwnOccurrenceTest, EachFileOfOneSeriesUidKeepsItsOwnOccurrence)
{
    struct RoadCase {
        const char *name;
        SeriesRoad road;
    };
    const RoadCase roads[] = {{"read before an edit", SeriesRoad::Read},
                              {"Save All Future Tasks", SeriesRoad::EditFuture},
                              {"Save This Task Only", SeriesRoad::EditThis},
                              {"Save All Future Tasks written at the next activation", SeriesRoad::EditWaits},
                              {"deleted", SeriesRoad::Delete}};
    const QDateTime at = utc(2026, 12, 16, 10);
    for (const bool listedDates : {false, true}) {
        for (const RoadCase &road : roads) {
            for (const bool ofHome : {false, true}) {
                SCOPED_TRACE(std::string(listedDates ? "listed dates" : "a rule") + ", " + road.name +
                             (ofHome ? ", the home file's task" : ", the work file's task"));
                TearDown();
                SetUp();
                // (Outlives every store made of it.)
                static FoldersWritableAtWill disk;
                disk.unwritable = false;
                CalendarEvent::setEventStoreFactory(
                    [this] { return std::make_shared<VdirEventStore>(root, &disk); });
                CalendarEvent::reset();
                QStringList told;
                CalendarWritePending::writeFailed = [&told](const QString &title, const QString &) {
                    told << title;
                };
                QDir().mkpath(root + QStringLiteral("/home"));
                write(QStringLiteral("home/displayname"), "Home");
                choose(QStringLiteral("WorkΩHome"));
                const QByteArray workText = seriesText(QStringLiteral("Shift at work"), "badge", listedDates);
                const QByteArray homeText = seriesText(QStringLiteral("Shift at home"), "keys", listedDates);
                write(QStringLiteral("work/shift.ics"), workText);
                write(QStringLiteral("home/shift.ics"), homeText);
                sync();
                ASSERT_TRUE(DBWorker::saveContext().ok());
                const QString own =
                    ofHome ? QStringLiteral("home/shift.ics") : QStringLiteral("work/shift.ics");
                const QString other =
                    ofHome ? QStringLiteral("work/shift.ics") : QStringLiteral("home/shift.ics");
                const QByteArray ownText = ofHome ? homeText : workText;
                const QByteArray otherText = ofHome ? workText : homeText;
                const QString ownTitle =
                    ofHome ? QStringLiteral("Shift at home") : QStringLiteral("Shift at work");
                const QString ownNotes = ofHome ? QStringLiteral("keys") : QStringLiteral("badge");
                const QString calendarTitle = ofHome ? QStringLiteral("Home") : QStringLiteral("Work");

                std::vector<EntityTask *> shown = openTasksOn(at.date());
                ASSERT_EQ(shown.size(), 2u);
                EntityTask *record = nullptr;
                for (EntityTask *t : shown)
                    if (t->calendarTitle() == calendarTitle && t->eventFile() == QStringLiteral("shift.ics"))
                        record = t;
                ASSERT_NE(record, nullptr);
                ASSERT_EQ(record->startDate(), at);
                ASSERT_EQ(record->repeat().isEmpty(), listedDates);
                EXPECT_EQ(record->title(), ownTitle);
                const QStringList before = files();

                ScriptedAlerts alerts;
                switch (road.road) {
                case SeriesRoad::Read:
                    EXPECT_EQ(CalendarEvent::refreshTaskFromEvent(record), CalendarEvent::EventOfTask::Found);
                    EXPECT_EQ(record->title(), ownTitle);
                    EXPECT_EQ(record->details(), ownNotes);
                    EXPECT_EQ(read(own), ownText);
                    break;
                case SeriesRoad::EditFuture:
                case SeriesRoad::EditThis:
                case SeriesRoad::EditWaits: {
                    QMTask copy(record);
                    copy.setDetails(QStringLiteral("lunch box"));
                    alerts.answer(road.road == SeriesRoad::EditThis
                                      ? QStringLiteral("Save This Task Only")
                                      : QStringLiteral("Save All Future Tasks"));
                    disk.unwritable = road.road == SeriesRoad::EditWaits;
                    EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
                    if (road.road == SeriesRoad::EditWaits) {
                        EXPECT_EQ(files(), before);
                        EXPECT_EQ(read(own), ownText);
                        EXPECT_TRUE(CalendarWritePending::isPending(record));
                        EXPECT_EQ(told.size(), 1);
                        // Writable again: the next activation writes it.
                        disk.unwritable = false;
                        sync();
                        EXPECT_FALSE(CalendarWritePending::isPending(record));
                    }
                    EXPECT_EQ(record->title(), ownTitle);
                    EXPECT_EQ(record->details(), QStringLiteral("lunch box"));
                    // Its occurrence is written in its own calendar: into
                    // its file, or a new one there that takes it (and the
                    // later ones) out.
                    QStringList added = files();
                    for (const QString &f : before)
                        added.removeAll(f);
                    QByteArray written;
                    for (const QString &f : added + QStringList{own}) {
                        EXPECT_TRUE(f.startsWith(own.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/')))
                            << f.toStdString();
                        if (read(f).contains("DESCRIPTION:lunch box"))
                            written = read(f);
                    }
                    EXPECT_TRUE(written.contains("SUMMARY:" + ownTitle.toUtf8())) << written.toStdString();
                    break;
                }
                case SeriesRoad::Delete:
                    alerts.answer(listedDates ? QStringLiteral("Delete")
                                              : QStringLiteral("Delete This Task Only"));
                    TaskManager::deleteTasks({record}, {});
                    break;
                }
                EXPECT_EQ(alerts.pending(), 0);
                EXPECT_EQ(read(other), otherText);
                // What the files give of the day: the other calendar's
                // occurrence as it was; the task's own as changed, or gone.
                const QString otherCalendar = ofHome ? QStringLiteral("work") : QStringLiteral("home");
                const QString otherTitle =
                    ofHome ? QStringLiteral("Shift at work") : QStringLiteral("Shift at home");
                QStringList day;
                for (const QString &l : listed())
                    if (l.startsWith(QLatin1String("12-16 ")))
                        day << l;
                QStringList expected{
                    QStringLiteral("12-16 10:00–12-16 11:00 %1 (%2)").arg(otherTitle, otherCalendar)};
                if (road.road != SeriesRoad::Delete)
                    expected << QStringLiteral("12-16 10:00–12-16 11:00 %1 (%2)")
                                    .arg(ownTitle, own.section(QLatin1Char('/'), 0, 0));
                expected.sort();
                EXPECT_EQ(day, expected);

                relaunch();
                EXPECT_EQ(read(other), otherText);
                EXPECT_EQ(told.size(), road.road == SeriesRoad::EditWaits ? 1 : 0);
                int others = 0;
                int owns = 0;
                for (EntityTask *t : openTasksOn(at.date())) {
                    if (t->calendarTitle() != calendarTitle) {
                        ++others;
                        EXPECT_EQ(t->title(), otherTitle);
                        EXPECT_EQ(t->details(), QString::fromLatin1(ofHome ? "badge" : "keys"));
                    } else {
                        ++owns;
                        EXPECT_EQ(t->title(), ownTitle);
                        EXPECT_EQ(t->details(),
                                  road.road == SeriesRoad::Read ? ownNotes : QStringLiteral("lunch box"));
                    }
                }
                EXPECT_EQ(others, 1);
                EXPECT_EQ(owns, road.road == SeriesRoad::Delete ? 0 : 1);
            }
        }
    }
}

// One event's UID in two calendars' files. An edit of either file's task
// that has to wait is written at the next activation over its own file as
// another program left it meanwhile: what that program wrote there is kept,
// the other file is left byte for byte.
TEST_F(TaskOwnOccurrenceTest, AWaitingEditOfOneFileOfAUidKeepsWhatAnotherProgramWroteThere)
{
    const QDateTime at = utc(2026, 12, 10, 10);
    const QByteArray text = single(QStringLiteral("ev1"), QStringLiteral("Review"), at);
    for (const bool ofHome : {false, true}) {
        SCOPED_TRACE(ofHome ? "the home file's task" : "the work file's task");
        TearDown();
        SetUp();
        // (Outlives every store made of it.)
        static FoldersWritableAtWill disk;
        disk.unwritable = false;
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
        CalendarEvent::reset();
        QStringList told;
        CalendarWritePending::writeFailed = [&told](const QString &title, const QString &) { told << title; };
        QDir().mkpath(root + QStringLiteral("/home"));
        write(QStringLiteral("home/displayname"), "Home");
        choose(QStringLiteral("WorkΩHome"));
        write(QStringLiteral("work/ev1.ics"), text);
        write(QStringLiteral("home/ev1.ics"), text);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QString own = ofHome ? QStringLiteral("home/ev1.ics") : QStringLiteral("work/ev1.ics");
        const QString other = ofHome ? QStringLiteral("work/ev1.ics") : QStringLiteral("home/ev1.ics");
        EntityTask *record = nullptr;
        for (EntityTask *t : tasksTitled(QStringLiteral("Review")))
            if (t->calendarTitle() == (ofHome ? "Home" : "Work"))
                record = t;
        ASSERT_NE(record, nullptr);

        QMTask copy(record);
        copy.setDetails(QStringLiteral("agenda"));
        disk.unwritable = true;
        EXPECT_TRUE(TaskManager::saveTaskOverEvent(copy));
        ASSERT_TRUE(CalendarWritePending::isPending(record));
        EXPECT_EQ(told.size(), 1);
        // Another program renames the event in the task's own file meanwhile.
        write(own, single(QStringLiteral("ev1"), QStringLiteral("Review moved"), at));
        disk.unwritable = false;
        sync();
        EXPECT_FALSE(CalendarWritePending::isPending(record));
        EXPECT_EQ(read(other), text);
        EXPECT_TRUE(read(own).contains("SUMMARY:Review moved")) << read(own).toStdString();
        EXPECT_TRUE(read(own).contains("DESCRIPTION:agenda")) << read(own).toStdString();
        EXPECT_EQ(record->title(), QStringLiteral("Review moved"));
        EXPECT_EQ(record->details(), QStringLiteral("agenda"));

        relaunch();
        EXPECT_EQ(read(other), text);
        EXPECT_EQ(told.size(), 1);
        ASSERT_EQ(tasksTitled(QStringLiteral("Review")).size(), 1u);
        EXPECT_EQ(tasksTitled(QStringLiteral("Review")).front()->calendarTitle(), ofHome ? "Work" : "Home");
        ASSERT_EQ(tasksTitled(QStringLiteral("Review moved")).size(), 1u);
        EXPECT_EQ(tasksTitled(QStringLiteral("Review moved")).front()->details(), QStringLiteral("agenda"));
    }
}

namespace
{
// The calendar's disk, where another program writes a chosen file just
// before ours replaces it (after the change was planned over it); the
// write after it may fail (a full disk).
class AnotherWriter : public VdirFileSystem
{
public:
    QString path;
    std::optional<QByteArray> theirs;
    bool failNext = false;
    bool writeAtomically(const QString &at, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        if (at == path && theirs) {
            QFile f(at);
            if (f.open(QIODevice::WriteOnly))
                f.write(*std::exchange(theirs, std::nullopt));
        } else if (at == path && std::exchange(failNext, false)) {
            *error = at + QStringLiteral(": No space left on device");
            return false;
        }
        return VdirFileSystem::writeAtomically(at, bytes, newStat, error);
    }
};
} // namespace

// A drag while another program rewrites the event's file: the drop lands
// over the file as that program left it, what it wrote kept; where both
// changed the time, its file stays as it wrote it and the user is told. A
// merged write that fails is told and waits, and the next activation
// writes it over that program's file.
TEST_F(TaskOwnOccurrenceTest, AFileRewrittenWhileItIsWrittenGetsTheChangeMergedOverIt)
{
    const QDateTime at = utc(2026, 12, 10, 10);
    enum class Case { PlaceAdded, MovedToo, PlaceAddedThenDiskFull };
    for (const Case c : {Case::PlaceAdded, Case::MovedToo, Case::PlaceAddedThenDiskFull}) {
        SCOPED_TRACE(c == Case::PlaceAdded ? "the other program added a place"
                     : c == Case::MovedToo ? "the other program moved it too"
                                           : "a place added, then the disk full");
        TearDown();
        SetUp();
        // (Outlives every store made of it.)
        static AnotherWriter disk;
        disk = AnotherWriter();
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
        CalendarEvent::reset();
        write(QStringLiteral("work/ev1.ics"), single(QStringLiteral("ev1"), QStringLiteral("Review"), at));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        std::vector<EntityTask *> shown = tasksTitled(QStringLiteral("Review"));
        ASSERT_EQ(shown.size(), 1u);
        QStringList told;
        CalendarWritePending::writeFailed = [&told](const QString &title, const QString &) { told << title; };

        const QByteArray theirs =
            c == Case::MovedToo
                ? single(QStringLiteral("ev1"), QStringLiteral("Review"), at.addSecs(1800))
                : single(QStringLiteral("ev1"), QStringLiteral("Review"), at, "LOCATION:Room 4\r\n");
        disk.path = root + QStringLiteral("/work/ev1.ics");
        disk.theirs = theirs;
        disk.failNext = c == Case::PlaceAddedThenDiskFull;
        QMTask copy(shown.front());
        copy.setStartDate(utc(2026, 12, 10, 13));
        copy.setDueDate(utc(2026, 12, 10, 14));
        ScriptedAlerts alerts;
        (void)TaskManager::saveDroppedTask(copy);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(alerts.shown().size(), 0);
        EXPECT_FALSE(disk.theirs.has_value());
        EXPECT_FALSE(disk.failNext);
        if (c != Case::PlaceAdded) {
            EXPECT_EQ(read(QStringLiteral("work/ev1.ics")), theirs);
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().contains(QStringLiteral("“Review”"))) << told.first().toStdString();
        }
        if (c == Case::PlaceAddedThenDiskFull)
            sync();
        const QByteArray now = read(QStringLiteral("work/ev1.ics"));
        if (c == Case::MovedToo) {
            sync();
            EXPECT_EQ(read(QStringLiteral("work/ev1.ics")), theirs);
        } else {
            EXPECT_TRUE(now.contains("LOCATION:Room 4")) << now.toStdString();
            EXPECT_EQ(told.size(), c == Case::PlaceAdded ? 0 : 1);
            EXPECT_EQ(listed(), QStringList{QStringLiteral("12-10 13:00–12-10 14:00 Review (work)")});
        }
        EXPECT_EQ(files(), QStringList{QStringLiteral("work/ev1.ics")});
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root); });
        CalendarEvent::reset();
    }
}
} // namespace task_own_occurrence
