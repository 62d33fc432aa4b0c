/*
 * Exercises the path from task to event file against a real folder of .ics files. The tests make
 * tasks in the object store, pass them to CalendarEvent to be written or removed, and then compare
 * two views: the folder as a fresh VdirEventStore reads it, and the task records left in the
 * store. Several also run an inbound pass afterwards, because a write that the next sync undoes or
 * doubles is no use. The fixture's folder, the active store and the StoreHooks are shared by these
 * steps; SetUp installs the hooks and TearDown takes them out again.
 */
#include "BridgeFixture.h"

#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "calendar_sync/windows/settings/QMSetiingsWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityLocation.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace
{
constexpr RepeatSpan ThisOnly = RepeatSpan::ThisEvent;
constexpr RepeatSpan Future = RepeatSpan::FutureEvents;

// Local time in 2026, the same kind of time that event files without a trailing Z are read as.
// Dates in other years are built by hand where they are needed.
QDateTime at(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

QDateTime withTime(const QDateTime &date, const QTime &time)
{
    return QDateTime(date.date(), time);
}
} // namespace

// Tasks written to and removed from a real vdir folder ("work", titled
// "Work", chosen), read back by a reader of its own.
class OutboundSyncTest : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // The stores are closed before their folder is deleted, and the new one is opened by the
        // store() call at the end, when hooks, event folder and chosen calendar are in place.
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        StoreHooks::chosenCalendarIdentifiers = [] { return CalendarEvent::chosenIdentifierTexts(); };
        StoreHooks::hasCalendarAccess = [] { return CalendarEvent::hasAccesToCalendar(); };
        StoreHooks::hasAppleCalendarAccess = [] { return CalendarEvent::hasAccesToAppleCalendar(); };
        StoreHooks::eventExists = [](const QString &uid) { return CalendarEvent::eventExists(uid); };
        root = dir.path() + QStringLiteral("/calendars");
        QDir().mkpath(root + QStringLiteral("/work"));
        // The folder is called "work" but its title is "Work". choose() and typeCalendarID below
        // go by the title, while reading the folder back goes by the folder's name.
        write(QStringLiteral("work/displayname"), "Work");
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root); });
        choose(QStringLiteral("Work"));
        // Seven future occurrences of a series become tasks.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        ASSERT_NE(store(), nullptr);
    }
    void TearDown() override
    {
        // Closing comes first, while the hooks still lead to the calendar; only then are they
        // reset and the base fixture taken down.
        StoreStacks::closeAll();
        StoreHooks::reset();
        BridgeFixture::TearDown();
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }

    void write(const QString &relative, const QByteArray &bytes)
    {
        // Opening with WriteOnly empties an existing file, so the bytes replace its whole content.
        // The parent folder must exist already. The file is flushed and closed when f goes out of
        // scope, before a sync can read it.
        QFile f(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList files() const
    {
        // The filter leaves out displayname, so the size of this list is the number of event
        // files: one for a whole series, two after a split.
        return QDir(root + QStringLiteral("/work"))
            .entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    }
    QByteArray file(const QString &name) const
    {
        QFile f(root + QStringLiteral("/work/") + name);
        // A file that is missing or can't be opened gives an empty array, so a check for contained
        // text fails instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What another reader of the folder sees: the occurrences in a range.
    QList<Event> reread(const QDateTime &from = at(1, 1),
                        const QDateTime &to = QDateTime(QDate(2028, 1, 1), QTime()))
    {
        // A new store is made for each call, so nothing the app's own event store holds in memory
        // can hide a missing write. A series comes back as one Event per occurrence: a weekly rule
        // with COUNT=5 gives five, and a rule without an end is cut off by the range.
        VdirEventStore fresh(root);
        QList<Event> out = fresh.events(from, to, {QStringLiteral("work")});
        // Sorted by start, so that first() in the tests is the earliest occurrence.
        std::sort(out.begin(), out.end(), [](const Event &a, const Event &b) { return a.start < b.start; });
        return out;
    }
    QList<Event> rereadTitled(const QString &title)
    {
        QList<Event> out;
        // The title must match exactly: "Standup" does not count "Standup (demo)", which lets a
        // test tell a series from the occurrence taken out of it.
        for (const Event &e : reread())
            if (e.title == title)
                out << e;
        return out;
    }
    EntityTask *newTask(const QString &title, TaskType type, const QDateTime &start, const QDateTime &due)
    {
        // The record goes into whichever store is active, the sample store included. It has no
        // calendarID until the writer links it, and its content-modification flag is left unset,
        // as one test below requires.
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStatus(TaskStatus::Open);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setTypeCalendarID(QStringLiteral("Work"));
        t->setCreationDate(Clock::now());
        t->setLastModificationDate(Clock::now());
        return t;
    }
    // A weekly series made the way the app makes one: a new repeating task
    // written for all future occurrences; its occurrences become tasks.
    EntityTask *weekly(const QString &title, const QDateTime &first, int count)
    {
        // Each occurrence lasts an hour. The returned task stands for the first occurrence, and
        // the others exist as records when the call returns. The callers ask for four or five,
        // within the seven that the fixture's period turns into tasks, so the number of tasks
        // equals the count.
        EntityTask *t = newTask(title, TaskType::Appointment, first, first.addSecs(3600));
        t->setRepeat(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=%1").arg(count));
        CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
        return t;
    }
    std::vector<EntityTask *> tasksTitled(const QString &title)
    {
        std::vector<EntityTask *> out;
        // Records marked deleted are still met in this walk and have to be skipped. Done tasks are
        // kept in, which the test about finishing a series relies on.
        for (EntityTask *t : store()->all<EntityTask>())
            if (t->title() == title && !t->isDeleted())
                out.push_back(t);
        // Sorted by start, so an index is the place in the series: with a first date of 16 March,
        // series[2] is the occurrence of 30 March.
        std::sort(out.begin(), out.end(),
                  [](EntityTask *a, EntityTask *b) { return a->startDate() < b->startDate(); });
        return out;
    }

    QTemporaryDir dir;
    // The event store factory reads this member each time it runs, so it has to be set before the
    // first use of the calendar.
    QString root;
};

TEST_F(OutboundSyncTest, ASingleTaskIsWrittenWithEveryFieldAndFoundAgain)
{
    EntityTask *t = newTask(QStringLiteral("Dentist"), TaskType::Appointment, at(3, 20, 9), at(3, 20, 10, 30));
    t->setDetails(QStringLiteral("Bring the card"));
    t->setAlert(at(3, 20, 8, 45));
    t->setSecondAlert(at(3, 20, 8, 55));
    auto *place = store()->create<EntityLocation>();
    place->setTitle(QStringLiteral("Main Street 1"));
    place->setLatitude(52.5);
    place->setLongitude(13.25);
    t->setLocation(place);

    // The third argument is the start the task had before the edit; a new task has none, so it is
    // null.
    CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
    ASSERT_FALSE(t->calendarID().isEmpty());
    ASSERT_EQ(files().size(), 1);
    QList<Event> events = reread();
    ASSERT_EQ(events.size(), 1);
    const Event &e = events.first();
    EXPECT_EQ(e.uid, t->calendarID());
    EXPECT_EQ(e.title, QStringLiteral("Dentist"));
    EXPECT_EQ(e.notes, QStringLiteral("Bring the card"));
    EXPECT_EQ(e.start, at(3, 20, 9));
    EXPECT_EQ(e.end, at(3, 20, 10, 30));
    EXPECT_FALSE(e.allDay);
    EXPECT_EQ(e.location, QStringLiteral("Main Street 1"));
    EXPECT_DOUBLE_EQ(e.latitude, 52.5);
    // Alerts are absolute times on the task but offsets in the event: 8:45 against a start at 9:00
    // gives -900 seconds, and 8:55 gives -300.
    EXPECT_EQ(e.alarms, (QList<EventAlarm>{EventAlarm::relative(-900), EventAlarm::relative(-300)}));

    // A second save updates the same file.
    const QString uid = t->calendarID();
    t->setTitle(QStringLiteral("Dentist (moved)"));
    t->setStartDate(at(3, 21, 9));
    t->setDueDate(at(3, 21, 10));
    // The former start, 20 March 9:00, is passed along with the moved task. The uid and the number
    // of files must stay as they were, or the move would leave the old event behind.
    CalendarEvent::initEventCalendarFromTask(t, Future, at(3, 20, 9), false);
    EXPECT_EQ(t->calendarID(), uid);
    ASSERT_EQ(files().size(), 1);
    events = reread();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().title, QStringLiteral("Dentist (moved)"));
    EXPECT_EQ(events.first().start, at(3, 21, 9));
}

TEST_F(OutboundSyncTest, DatesByType)
{
    // The first three fields are what the task holds, the last three what the event must show once
    // it is read back.
    struct Row {
        TaskType type;
        QDateTime start, due;
        bool allDay;
        QDateTime eventStart, eventEnd;
    };
    // A to-do from 2 April 9:00 to 3 April 23:59 becomes an all-day event from 2 April to midnight
    // of 4 April, since the end is exclusive. An appointment keeps its times. A call without a
    // start takes its due time, 15:00, for both start and end.
    const Row rows[] = {
        {TaskType::ToDo, at(4, 2, 9), at(4, 3, 23, 59), true, at(4, 2), at(4, 4)},
        {TaskType::Appointment, at(4, 2, 9), at(4, 2, 11), false, at(4, 2, 9), at(4, 2, 11)},
        {TaskType::EmailCall, QDateTime(), at(4, 2, 15), false, at(4, 2, 15), at(4, 2, 15)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(storedNumber(row.type));
        // The rows share one folder, so the type's number in the title tells their events apart.
        const QString title = QStringLiteral("type %1").arg(storedNumber(row.type));
        EntityTask *t = newTask(title, row.type, row.start, row.due);
        CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
        const QList<Event> events = rereadTitled(title);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.first().allDay, row.allDay);
        EXPECT_EQ(events.first().start, row.eventStart);
        EXPECT_EQ(events.first().end, row.eventEnd);
    }
}

// An event file another program writes while the app runs becomes a task
// at the next sync pass, the one closing Preferences runs included.
TEST_F(OutboundSyncTest, ClosingPreferencesReadsAnEventWrittenMeanwhile)
{
    // The times have no zone and are read as local time. Only uid and title differ, so the two
    // events fall on the same hour and must still become two tasks.
    const auto event = [](const char *uid, const char *title) {
        return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                              "UID:%1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260318T090000\r\n"
                              "DTEND:20260318T100000\r\nSUMMARY:%2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
            .arg(QString::fromLatin1(uid), QString::fromLatin1(title))
            .toUtf8();
    };
    write(QStringLiteral("work/first.ics"), event("first", "First"));
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    ASSERT_EQ(tasksTitled(QStringLiteral("First")).size(), 1u);

    write(QStringLiteral("work/meanwhile.ics"), event("meanwhile", "Meanwhile"));
    // The function handed to the controller is the sync pass. It must run on closing and not on
    // showing, which the two checks around close() separate.
    QMSetiingsWindowController preferences([] { CalendarEvent::syncCalendarToAppWithTask(nullptr); });
    preferences.show();
    EXPECT_TRUE(tasksTitled(QStringLiteral("Meanwhile")).empty()) << "opening syncs nothing";
    preferences.close();
    EXPECT_EQ(tasksTitled(QStringLiteral("Meanwhile")).size(), 1u);
    EXPECT_EQ(tasksTitled(QStringLiteral("First")).size(), 1u);

    // Once read, the next pass adds nothing.
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    EXPECT_EQ(tasksTitled(QStringLiteral("Meanwhile")).size(), 1u);
}

TEST_F(OutboundSyncTest, AlertsMakeTheFirstTwoAlarmsOnly)
{
    // An event from elsewhere: a timed night, three alarms.
    write(QStringLiteral("work/night.ics"),
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:night\r\n"
          "DTSTAMP:20260101T000000Z\r\nDTSTART:20260320T220000\r\nDTEND:20260321T010000\r\nSUMMARY:Night\r\n"
          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT20M\r\nEND:VALARM\r\n"
          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n"
          "END:VEVENT\r\nEND:VCALENDAR\r\n");
    // The inbound pass makes the task, so the test starts from an event whose times and alarms the
    // app did not write itself.
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    const auto found = tasksTitled(QStringLiteral("Night"));
    ASSERT_EQ(found.size(), 1u);
    EntityTask *t = found.front();
    // An event from 22:00 to 01:00 of the next day comes in as a to-do, although it has times of
    // day.
    EXPECT_EQ(t->type(), TaskType::ToDo);

    // A retitle keeps the event's own times and its third alarm; the first
    // alarm follows the task's alert, the second is gone with its alert.
    t->setTitle(QStringLiteral("Night shift"));
    // An hour before the event's DTSTART (the task starts at its day's start).
    t->setAlert(at(3, 20, 21));
    t->setSecondAlert(QDateTime());
    CalendarEvent::initEventCalendarFromTask(t, Future, t->startDate(), false);
    QList<Event> events = reread();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().title, QStringLiteral("Night shift"));
    // A to-do made in the app is written as an all-day event, as DatesByType shows. This one came
    // from a timed event and must stay timed, or the retitle would lose 22:00 and 01:00.
    EXPECT_FALSE(events.first().allDay);
    EXPECT_EQ(events.first().start, at(3, 20, 22));
    EXPECT_EQ(events.first().end, at(3, 21, 1));
    // The alarms were 10, 20 and 30 minutes before the start. The alert at 21:00 turns the first
    // into -3600 seconds, the cleared second alert removes the -1200, and the third, for which the
    // task has no field, stays at -1800.
    EXPECT_EQ(events.first().alarms,
              (QList<EventAlarm>{EventAlarm::relative(-3600), EventAlarm::relative(-1800)}));

    // Without a first alert the event keeps no alarm (a second alert alone too).
    t->setAlert(QDateTime());
    // The second alert is a valid time, one minute before the due date, so the empty alarm list
    // can only come from the missing first alert.
    t->setSecondAlert(t->dueDate().addSecs(-60));
    CalendarEvent::initEventCalendarFromTask(t, Future, t->startDate(), false);
    events = reread();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.first().alarms.isEmpty());
}

// Another program's event moved with its alert (as a drag in the calendar
// moves it): the alarm stays as that program wrote it, 30 minutes before.
TEST_F(OutboundSyncTest, AnEventMovedWithItsAlertKeepsItsAlarm)
{
    write(QStringLiteral("work/dentist.ics"),
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:dentist\r\n"
          "DTSTAMP:20260101T000000Z\r\nDTSTART:20260316T081500\r\nDTEND:20260316T091500\r\n"
          "SUMMARY:Dentist\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Dentist\r\n"
          "TRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    const auto found = tasksTitled(QStringLiteral("Dentist"));
    ASSERT_EQ(found.size(), 1u);
    EntityTask *t = found.front();
    // 30 minutes before the event's start at 8:15.
    ASSERT_EQ(t->alert(), at(3, 16, 7, 45));

    // From 16 March 8:15 to 17 March 9:58 is one day, one hour and 43 minutes, 92580 seconds.
    // Start, due date and alert move by the same amount, so the distance of the alert to the start
    // stays at 30 minutes.
    const qint64 shift = t->startDate().secsTo(at(3, 17, 9, 58));
    t->setStartDate(t->startDate().addSecs(shift));
    t->setDueDate(t->dueDate().addSecs(shift));
    t->setAlert(t->alert().addSecs(shift));
    CalendarEvent::initEventCalendarFromTask(t, Future, t->startDate(), false);
    // The raw bytes are checked as well as the parsed alarm: another spelling of the same offset
    // would parse to -1800 too but would change what the other program wrote.
    const QByteArray written = file(QStringLiteral("dentist.ics"));
    EXPECT_TRUE(written.contains("\r\nTRIGGER:-PT30M\r\n")) << written.constData();
    const QList<Event> events = reread();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().start, at(3, 17, 9, 58));
    EXPECT_EQ(events.first().alarms, QList<EventAlarm>{EventAlarm::relative(-1800)});

    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    // The inbound pass works the alert out from the file again: 9:58 less 30 minutes is 9:28, the
    // value the task was given by hand.
    EXPECT_EQ(t->alert(), at(3, 17, 9, 28));
}

TEST_F(OutboundSyncTest, ATaskBeyondTheWindowKeepsOneEvent)
{
    const QDateTime far(QDate(2027, 9, 1), QTime(9, 0));
    EntityTask *t = newTask(QStringLiteral("Far away"), TaskType::Appointment, far, far.addSecs(3600));
    CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
    const QString uid = t->calendarID();
    // Repeated saves are the point: a writer that could not find an event this far ahead would add
    // a file on every round, and the uid would change with it.
    for (int i = 0; i < 3; ++i) {
        t->setDetails(QStringLiteral("edit %1").arg(i));
        CalendarEvent::initEventCalendarFromTask(t, Future, far, false);
    }
    EXPECT_EQ(t->calendarID(), uid);
    EXPECT_EQ(files().size(), 1);
    // Marked Done there too: the event goes, the record stays, unlinked.
    const QDateTime created = t->creationDate();
    t->setStatus(TaskStatus::Done);
    // With false as the last argument the record outlives its event. It loses its calendarID, so
    // nothing ties it to the file that is gone.
    CalendarEvent::removeEventCalendarFromTask(t, Future, false);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(t->isDeleted());
    EXPECT_TRUE(t->calendarID().isEmpty());
    EXPECT_EQ(t->creationDate(), created);
}

TEST_F(OutboundSyncTest, ASeriesIsWrittenWithItsRuleAndItsOccurrencesBecomeTasks)
{
    EntityTask *t = newTask(QStringLiteral("Weekly sync"), TaskType::Appointment, at(3, 16, 9), at(3, 16, 10));
    // 16 March 2026 is a Monday, so BYDAY=MO says no more than the start date does. The rule has
    // no end either, so the number of tasks depends on the sync window and is checked only as more
    // than two.
    t->setRepeat(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"));
    CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
    ASSERT_FALSE(t->calendarID().isEmpty());
    // A single weekday follows the start.
    EXPECT_FALSE(t->repeat().contains(QStringLiteral("BYDAY")));
    EXPECT_EQ(files().size(), 1);
    const auto series = tasksTitled(QStringLiteral("Weekly sync"));
    ASSERT_GT(series.size(), 2u);
    for (EntityTask *s : series) {
        // The occurrences share the uid of their one file; what tells their records apart is the
        // start date.
        EXPECT_EQ(s->calendarID(), t->calendarID());
        EXPECT_EQ(s->startDate().time(), QTime(9, 0));
    }
}

TEST_F(OutboundSyncTest, TheRuleEndsAtTheEndOfTheEndRepeatDayNeverBeforeTheStartDay)
{
    struct Row {
        QDateTime start;
        QDate endRepeat;
        QDateTime expected;
    };
    // An end on 10 June is stretched to 23:59:59, so an occurrence on that day still counts. In
    // the second row the end lies before the start of 12 June, and the end of that start day is
    // used instead.
    const Row rows[] = {
        {at(6, 1, 9), QDate(2026, 6, 10), QDateTime(QDate(2026, 6, 10), QTime(23, 59, 59))},
        {at(6, 12, 9), QDate(2026, 6, 10), QDateTime(QDate(2026, 6, 12), QTime(23, 59, 59))},
    };
    for (const Row &row : rows) {
        EntityTask *t =
            newTask(QStringLiteral("Daily"), TaskType::Appointment, row.start, row.start.addSecs(600));
        t->setRepeat(QStringLiteral("RRULE:FREQ=DAILY"));
        t->setEndRepeat(QDateTime(row.endRepeat, QTime(0, 0)));
        Event e;
        // Works in both directions without touching a file: the event receives the rule, and the
        // task's endRepeat is set to the end that was actually used.
        CalendarEvent::setRecurrenceRuleFromEvent(e, t);
        ASSERT_TRUE(e.recurrenceRule);
        ASSERT_TRUE(e.recurrenceRule->recurrenceEnd());
        EXPECT_EQ(e.recurrenceRule->recurrenceEnd()->endDate(), row.expected);
        EXPECT_EQ(t->endRepeat(), row.expected);
        // Saved again, the end does not move.
        CalendarEvent::setRecurrenceRuleFromEvent(e, t);
        EXPECT_EQ(t->endRepeat(), row.expected);
    }
}

TEST_F(OutboundSyncTest, SaveAllFutureTasksSplitsTheSeries)
{
    EntityTask *first = weekly(QStringLiteral("Weekly sync"), at(3, 16, 9), 5);
    const QString oldUid = first->calendarID();
    auto series = tasksTitled(QStringLiteral("Weekly sync"));
    ASSERT_EQ(series.size(), 5u);
    EntityTask *third = series[2];
    // Taken before the edit, since it tells the writer which occurrence of the old series the task
    // stood for, and so where to cut.
    const QDateTime former = third->startDate();
    third->setTitle(QStringLiteral("Weekly review"));
    CalendarEvent::initEventCalendarFromTask(third, Future, former, true);

    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(rereadTitled(QStringLiteral("Weekly sync")).size(), 2);
    const QList<Event> later = rereadTitled(QStringLiteral("Weekly review"));
    ASSERT_EQ(later.size(), 3);
    EXPECT_NE(later.first().uid, oldUid);
    // The five occurrences fall on 16, 23 and 30 March and 6 and 13 April. Cutting at the third
    // leaves two in the old file and starts a new series of three, with a uid of its own, on 30
    // March.
    EXPECT_EQ(later.first().start, at(3, 30, 9));
    EXPECT_EQ(tasksTitled(QStringLiteral("Weekly sync")).size(), 2u);
    const auto review = tasksTitled(QStringLiteral("Weekly review"));
    ASSERT_EQ(review.size(), 3u);
    for (EntityTask *t : review)
        EXPECT_EQ(t->calendarID(), later.first().uid);
}

// "Save All Future Tasks" as the running app makes it: the series' tasks
// are rebuilt by a pass in steps of the loop and the rest of the save
// follows. Whatever comes between the steps (another save, a quit, a switch
// of stores), the series ends as the save at once leaves it, saved, and
// one Undo takes the whole save back as it takes the save at once.
TEST_F(OutboundSyncTest, SaveAllFutureTasksInStepsEndsAsTheSaveAtOnce)
{
    // What happens while the rest of the save is still waiting. AtOnce is the measure for the
    // others and has no steps at all.
    enum class Between { AtOnce, Nothing, AnotherSave, Quit, StoreSwitch };
    struct Case {
        const char *name;
        Between between;
        int hour; // each case's series at an hour of its own
    };
    const Case cases[] = {
        {"at once", Between::AtOnce, 8},
        {"in steps", Between::Nothing, 10},
        {"another save between the steps", Between::AnotherSave, 12},
        {"a quit between the steps", Between::Quit, 14},
        {"a switch of stores between the steps", Between::StoreSwitch, 16},
    };
    // These settings are static and would outlive the test, also when an ASSERT leaves it early.
    // The hook is cleared before the switch back to the user store, so that switch no longer calls
    // into SeriesSaveSteps.
    const auto restore = qScopeGuard([] {
        SeriesSaveSteps::setEnabled(false);
        InboundSyncRun::setSliceMs(InboundSyncRun::SliceMs);
        StoreHooks::activeStoreWillChange = nullptr;
        StoreStacks::switchTo(StoreStacks::User);
    });
    // The wiring's: a switch of stores ends the save first.
    StoreHooks::activeStoreWillChange = &SeriesSaveSteps::finishNow;
    // One event or task a step: the pass takes many turns of the loop.
    InboundSyncRun::setSliceMs(0);
    auto *place = store()->create<EntityLocation>();
    place->setTitle(QStringLiteral("Room 4"));
    // What a task of the series holds, its hour left out.
    const auto described = [](EntityTask *t, const QString &oldUid, const QString &uid) {
        // Uids differ from case to case, so they are replaced by "new uid" and "old uid" to make
        // the texts comparable. An unexpected link is left as it is and breaks the comparison.
        const QString link = t->calendarID();
        return QStringList{t->startDate().date().toString(Qt::ISODate),
                           link == uid      ? QStringLiteral("new uid")
                           : link == oldUid ? QStringLiteral("old uid")
                                            : link,
                           QString::number(int(t->priority())),
                           t->location() ? t->location()->title() : QStringLiteral("no place"),
                           t->typeCalendarID(),
                           t->calendarTitle(),
                           t->lastModificationDate().toString(Qt::ISODate),
                           QString::number(t->allowsContentModifications()),
                           QString::number(int(t->status())),
                           t->repeat()}
            .join(QLatin1Char('|'))
            .toStdString();
    };
    // Filled by the "at once" case and compared with by the others, so that case has to stay first
    // in the table.
    std::vector<std::string> expected, expectedUndone;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Sync %1").arg(c.hour);
        const QString renamed = QStringLiteral("Review %1").arg(c.hour);
        // The series itself is made at once in every case; only the edit that follows is meant to
        // run in steps.
        SeriesSaveSteps::setEnabled(false);
        weekly(title, at(3, 16, c.hour), 5);
        auto series = tasksTitled(title);
        ASSERT_EQ(series.size(), 5u);
        const QString oldUid = series.front()->calendarID();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents(); // the series' making is a step of Undo of its own
        SeriesSaveSteps::setEnabled(c.between != Between::AtOnce);

        EntityTask *third = series[2];
        const QDateTime former = third->startDate();
        third->setTitle(renamed);
        // Priority, place and modification date are changed besides the title, because described()
        // reads them from each task: a field that the steps failed to carry to the later
        // occurrences would show there.
        third->setPriority(TaskPriority::High);
        third->setLocation(place);
        third->setLastModificationDate(Clock::now().addSecs(60));
        CalendarEvent::initEventCalendarFromTask(third, Future, former, true);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // In steps, the first save returns while the series' tasks are still to be rebuilt. At
        // once, nothing is left to do by now.
        EXPECT_EQ(SeriesSaveSteps::isUnderWay(), c.between != Between::AtOnce);
        const QString uid = third->calendarID();

        EntityTask *other = nullptr;
        switch (c.between) {
        case Between::AtOnce:
        case Between::Nothing:
            break;
        case Between::AnotherSave: {
            // A few turns bring the pass into the middle of its work. The check after them makes
            // sure it has not ended already, or the other save would not fall between two steps.
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
            ASSERT_TRUE(SeriesSaveSteps::isUnderWay());
            other = newTask(QStringLiteral("Dentist"), TaskType::Appointment, at(3, 18, c.hour),
                            at(3, 18, c.hour + 1));
            CalendarEvent::initEventCalendarFromTask(other, Future, QDateTime(), false);
            ASSERT_TRUE(DBWorker::saveContext().ok());
            QCoreApplication::processEvents();
            break;
        }
        case Between::Quit:
            // Calls the signal by name, so whatever is connected to it runs as at a real quit
            // while the test program goes on.
            ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
            EXPECT_FALSE(SeriesSaveSteps::isUnderWay());
            EXPECT_FALSE(store()->hasChanges()) << "the rest is saved at the quit";
            break;
        case Between::StoreSwitch: {
            // The pointer is kept to look at the user store after the switch. The hook has to
            // finish the save before the active store changes, or the rest would go into the
            // sample store.
            ObjectStore *user = store();
            StoreStacks::switchTo(StoreStacks::Sample);
            EXPECT_FALSE(SeriesSaveSteps::isUnderWay());
            EXPECT_FALSE(user->hasChanges()) << "the rest is saved in its own store";
            StoreStacks::switchTo(StoreStacks::User);
            ASSERT_EQ(store(), user);
            break;
        }
        }
        // Gives the remaining steps up to ten seconds of event loop. Where the save is whole
        // already, the condition holds at once.
        ASSERT_TRUE(QTest::qWaitFor([] { return !SeriesSaveSteps::isUnderWay(); }, 10000));
        EXPECT_FALSE(store()->hasChanges());
        if (other) {
            // The task saved in between is no part of the series, so the rebuilding pass must
            // neither delete it nor take its link away.
            EXPECT_FALSE(other->isDeleted());
            EXPECT_FALSE(other->calendarID().isEmpty());
        }

        EXPECT_EQ(tasksTitled(title).size(), 2u);
        std::vector<std::string> now;
        for (EntityTask *t : tasksTitled(renamed))
            now.push_back(described(t, oldUid, uid));
        EXPECT_EQ(now.size(), 3u);
        if (c.between == Between::AtOnce)
            expected = now;
        EXPECT_EQ(now, expected);

        // Undo: the other save first, then the whole series' save in one step.
        QCoreApplication::processEvents();
        StoreUndoLog *log = StoreUndoLog::of(store());
        ASSERT_NE(log, nullptr);
        if (other) {
            // The other save came last as a step of its own, so the first Undo takes back that
            // task alone and leaves the series renamed.
            ASSERT_TRUE(log->undo());
            EXPECT_TRUE(other->isDeleted());
            EXPECT_EQ(third->title(), renamed);
        }
        // A single Undo has to cover both the edit and what the later steps saved; were they
        // separate steps of Undo, fewer than five tasks would carry the old title here.
        ASSERT_TRUE(log->undo());
        EXPECT_EQ(third->title(), title);
        EXPECT_EQ(tasksTitled(title).size(), 5u);
        std::vector<std::string> undone;
        for (EntityTask *t : tasksTitled(title))
            undone.push_back(described(t, oldUid, uid));
        // Tasks that kept the new title after the Undo are listed as well, so a leftover shows as
        // an extra row in the comparison.
        for (EntityTask *t : tasksTitled(renamed))
            undone.push_back(described(t, oldUid, uid));
        if (c.between == Between::AtOnce)
            expectedUndone = undone;
        EXPECT_EQ(undone, expectedUndone);
        // The undone state is saved, so the next case begins without unsaved changes and its Undo
        // does not reach into this one.
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
    }
}

// The lists learn of the series' new tasks once a save in steps is whole:
// after its rest ran and was saved, once; a save at once is told by the
// task services themselves.
TEST_F(OutboundSyncTest, ASaveInStepsIsToldOnceWhole)
{
    const auto restore = qScopeGuard([] {
        SeriesSaveSteps::setEnabled(false);
        InboundSyncRun::setSliceMs(InboundSyncRun::SliceMs);
    });
    InboundSyncRun::setSliceMs(0);
    // Taken at the moment the notice arrives. Looking afterwards could not show whether it came
    // before the tasks were complete or before they were saved.
    struct Told {
        size_t renamed;
        bool unsaved;
    };
    std::vector<Told> told;
    QObject observer;
    NotificationCenter::defaultCenter().observe(
        QStringLiteral("CoreDataAddNewTask"), &observer,
        [&](const Notification &) { told.push_back({tasksTitled(QStringLiteral("Review")).size(), store()->hasChanges()}); });
    for (const bool inSteps : {false, true}) {
        SCOPED_TRACE(inSteps ? "in steps" : "at once");
        told.clear();
        SeriesSaveSteps::setEnabled(false);
        weekly(QStringLiteral("Sync"), at(3, 16, inSteps ? 9 : 14), 5);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
        SeriesSaveSteps::setEnabled(inSteps);
        auto series = tasksTitled(QStringLiteral("Sync"));
        ASSERT_EQ(series.size(), 5u);
        EntityTask *third = series[2];
        const QDateTime former = third->startDate();
        third->setTitle(QStringLiteral("Review"));
        CalendarEvent::initEventCalendarFromTask(third, Future, former, true);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // In steps the first save has returned, but the later tasks are not rebuilt, so a notice
        // now would make the lists show half a series.
        EXPECT_TRUE(told.empty()) << "not before the rest ran";
        ASSERT_TRUE(QTest::qWaitFor([] { return !SeriesSaveSteps::isUnderWay(); }, 10000));
        QCoreApplication::processEvents();
        if (inSteps) {
            // One notice for the whole save, sent when the three tasks from 30 March on carry the
            // new title and the store has nothing left to save.
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told.front().renamed, 3u);
            EXPECT_FALSE(told.front().unsaved);
        } else {
            EXPECT_TRUE(told.empty());
        }
        // The next series of this loop starts from an empty folder and store.
        for (const QString &name : files())
            QFile::remove(root + QStringLiteral("/work/") + name);
        // Both rounds use the titles "Sync" and "Review", so tasks left from the first would be
        // counted in the second. Records already marked deleted are passed over.
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted())
                store()->deleteRecord(t);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
    }
}

TEST_F(OutboundSyncTest, SaveThisTaskOnlyMakesItAnEventOfItsOwn)
{
    weekly(QStringLiteral("Standup"), at(3, 16, 9), 4);
    auto series = tasksTitled(QStringLiteral("Standup"));
    ASSERT_EQ(series.size(), 4u);
    EntityTask *second = series[1];
    const QString oldUid = second->calendarID();
    const QDateTime former = second->startDate();
    second->setTitle(QStringLiteral("Standup (demo)"));
    // The second occurrence, 23 March, moves from 9:00 to 10:00 and ends at 11:00. The new times
    // are worked out from the former start, which the writer also needs to find the occurrence in
    // the old series.
    second->setStartDate(former.addSecs(3600));
    second->setDueDate(former.addSecs(7200));
    CalendarEvent::initEventCalendarFromTask(second, ThisOnly, former, true);

    EXPECT_TRUE(second->repeat().isEmpty());
    EXPECT_FALSE(second->calendarID().isEmpty());
    EXPECT_NE(second->calendarID(), oldUid);
    EXPECT_EQ(files().size(), 2);
    // Three of the four stay in the old file and one goes into a file of its own; were the old
    // occurrence not taken out there, four would be counted.
    EXPECT_EQ(rereadTitled(QStringLiteral("Standup")).size(), 3);
    const QList<Event> own = rereadTitled(QStringLiteral("Standup (demo)"));
    ASSERT_EQ(own.size(), 1);
    EXPECT_FALSE(own.first().hasRecurrenceRules());
    EXPECT_EQ(own.first().start, former.addSecs(3600));
    // The next sync leaves it a single task and the others in their series.
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    // An inbound pass could join the task to the series again or bring the removed occurrence back
    // as a new task. The counts of three and one rule out both.
    EXPECT_TRUE(second->repeat().isEmpty());
    EXPECT_EQ(tasksTitled(QStringLiteral("Standup")).size(), 3u);
    EXPECT_EQ(tasksTitled(QStringLiteral("Standup (demo)")).size(), 1u);
}

TEST_F(OutboundSyncTest, DeletingOccurrences)
{
    struct Row {
        const char *name;
        RepeatSpan span;
        int index;
        int eventsLeft;
        size_t tasksLeft;
    };
    // From five occurrences, removing the second alone leaves four. Cutting from the third leaves
    // two, and cutting from the first leaves neither events nor tasks.
    const Row rows[] = {
        {"this only", ThisOnly, 1, 4, 4u},
        {"all future from the third", Future, 2, 2, 2u},
        {"all future from the first", Future, 0, 0, 0u},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString title = QString::fromLatin1(row.name);
        weekly(title, at(3, 16, 9), 5);
        auto series = tasksTitled(title);
        ASSERT_EQ(series.size(), 5u);
        EntityTask *doomed = series[size_t(row.index)];
        // Copied beforehand, because the call deletes the record it is given.
        const QDateTime start = doomed->startDate();
        CalendarEvent::removeEventCalendarFromTask(doomed, row.span, true);
        EXPECT_EQ(rereadTitled(title).size(), row.eventsLeft);
        const auto left = tasksTitled(title);
        EXPECT_EQ(left.size(), row.tasksLeft);
        for (const Event &e : rereadTitled(title))
            EXPECT_NE(e.start, start);
        // A cut changes the rule, and the tasks that stay must carry the new end: for the third
        // row that is 30 March 23:59:59, the day of the first occurrence removed. When the whole
        // series goes, there is no task to check.
        if (row.span == Future)
            for (EntityTask *t : left) {
                EXPECT_FALSE(t->repeat().isEmpty());
                EXPECT_EQ(t->endRepeat(), QDateTime(start.date(), QTime(23, 59, 59)));
            }
    }
}

TEST_F(OutboundSyncTest, DoneForAllFutureTasksEndsTheSeriesAndUnlinksTheRest)
{
    weekly(QStringLiteral("Report"), at(3, 16, 9), 5);
    auto series = tasksTitled(QStringLiteral("Report"));
    ASSERT_EQ(series.size(), 5u);
    EntityTask *third = series[2];
    third->setStatus(TaskStatus::Done);
    third->setAlert(third->startDate().addSecs(-600));
    // The status is already Done when the call is made, and false keeps the records. From the
    // third on they lose their link but stay as finished tasks.
    CalendarEvent::removeEventCalendarFromTask(third, Future, false);

    EXPECT_EQ(rereadTitled(QStringLiteral("Report")).size(), 2);
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(series[i]->status(), TaskStatus::Done);
        EXPECT_EQ(series[i]->expirationDate(), Clock::now());
        EXPECT_TRUE(series[i]->calendarID().isEmpty());
        // The alert is spread as a distance from the start and not as a fixed time: the fourth
        // task starts on 6 April at 9:00 and gets its alert at 8:50 that day.
        EXPECT_EQ(series[i]->alert(), series[i]->startDate().addSecs(-600));
    }
    // The next sync keeps them and the first two.
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    // Two tasks still linked to the series and three without a link. A pass that dropped unlinked
    // tasks or read the ended occurrences in again would change the number.
    EXPECT_EQ(tasksTitled(QStringLiteral("Report")).size(), 5u);
}

TEST_F(OutboundSyncTest, AnOccurrenceRemovedStopsTheRuleOnlyWhenOneInstanceIsLeft)
{
    struct Row {
        const char *rule;
        bool repeatsAfter;
    };
    // What counts is how many instances the rule still has, not how many are tasks. A yearly rule
    // with COUNT=5 keeps four after the removal, though they lie a year and more ahead. A weekly
    // one with COUNT=2 keeps one, and its rule is dropped.
    const Row rows[] = {
        {"RRULE:FREQ=YEARLY", true},
        {"RRULE:FREQ=YEARLY;COUNT=5", true},
        {"RRULE:FREQ=WEEKLY;COUNT=2", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rule);
        const QString title = QString::fromLatin1(row.rule);
        EntityTask *t = newTask(title, TaskType::Appointment, at(3, 16, 9), at(3, 16, 10));
        t->setRepeat(QString::fromLatin1(row.rule));
        CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
        const QString uid = t->calendarID();
        auto series = tasksTitled(title);
        ASSERT_FALSE(series.empty());
        CalendarEvent::removeEventCalendarFromTask(series.front(), ThisOnly, true);
        const QList<Event> left = rereadTitled(title);
        ASSERT_FALSE(left.isEmpty());
        EXPECT_EQ(left.first().hasRecurrenceRules(), row.repeatsAfter);
        // The event is changed in place: even when the rule goes, the file keeps its uid and does
        // not turn into a new event.
        EXPECT_EQ(left.first().uid, uid);
    }
}

TEST_F(OutboundSyncTest, TheSampleStoreDeletesWithoutTheCalendar)
{
    EntityTask *t = newTask(QStringLiteral("Kept off"), TaskType::Appointment, at(3, 20, 9), at(3, 20, 10));
    CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
    ASSERT_EQ(files().size(), 1);
    StoreStacks::switchTo(StoreStacks::Sample);
    ASSERT_TRUE(DBWorker::isSample());
    EntityTask *sample = newTask(QStringLiteral("Sample"), TaskType::Appointment, at(3, 20, 9), at(3, 20, 10));
    // The sample task carries the uid of a real event, so a deletion that reached the calendar
    // would remove that event's file. The record goes and the file stays.
    sample->setCalendarID(t->calendarID());
    CalendarEvent::removeEventCalendarFromTask(sample, ThisOnly, true);
    EXPECT_TRUE(sample->isDeleted());
    EXPECT_EQ(files().size(), 1);
}

TEST_F(OutboundSyncTest, WithoutAccessAnEditSpreadsOverTheLaterOccurrences)
{
    weekly(QStringLiteral("Gym"), at(3, 16, 10), 4);
    auto series = tasksTitled(QStringLiteral("Gym"));
    ASSERT_EQ(series.size(), 4u);
    for (EntityTask *t : series)
        t->setAlert(t->startDate().addSecs(-900));
    // Switched off only after the series is made, since weekly() needs the calendar to turn the
    // occurrences into tasks.
    UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("NO"));
    ASSERT_FALSE(CalendarEvent::hasAccesToCalendar());

    EntityTask *second = series[1];
    second->setTitle(QStringLiteral("Gym (late)"));
    // Only the time of day is changed and the day is kept, because the other occurrences take over
    // the time on days of their own.
    second->setStartDate(withTime(second->startDate(), QTime(14, 0)));
    second->setDueDate(withTime(second->dueDate(), QTime(15, 30)));
    second->setAlert(second->startDate().addSecs(-900));
    CalendarEvent::initEventCalendarFromTask(second, Future, QDateTime(), true);

    EXPECT_EQ(series[0]->title(), QStringLiteral("Gym"));
    EXPECT_EQ(series[0]->startDate().time(), QTime(10, 0));
    // The edited occurrence and those after it take the title and times, each on its own date:
    // index 2 runs on 30 March from 14:00 to 15:30, with its alert at 13:45. The first one, on 16
    // March, stays as it was.
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(series[i]->title(), QStringLiteral("Gym (late)"));
        EXPECT_EQ(series[i]->startDate(), QDateTime(at(3, 16).date().addDays(7 * int(i)), QTime(14, 0)));
        EXPECT_EQ(series[i]->dueDate(), QDateTime(at(3, 16).date().addDays(7 * int(i)), QTime(15, 30)));
        EXPECT_EQ(series[i]->alert(), series[i]->startDate().addSecs(-900));
    }
}

namespace
{
// Where a repeating task's series comes from, and whether its occurrences
// are read-only.
enum class SeriesFrom { NewTask, ReadOnlyCalendar, ReadOnlyEvent };
struct ReadOnlyCase {
    const char *name;
    SeriesFrom from;
    // What isReadOnly() must give for each occurrence, both right after the sync and after a
    // relaunch.
    bool readOnly;
};
} // namespace

// A task is read-only only when its calendar or its event says so: the
// occurrences of one's own new series are writable at once and after a
// relaunch; those of a read-only calendar or of someone else's invitation
// are read-only.
TEST_F(OutboundSyncTest, EveryOccurrenceIsAsWritableAsItsCalendarAndEvent)
{
    // This file in the root, not in a calendar's folder, names the folders that are read-only.
    write(QStringLiteral(".system-calendar.json"), R"({"readOnly": ["shared"]})");
    QDir().mkpath(root + QStringLiteral("/shared"));
    write(QStringLiteral("shared/displayname"), "Shared");
    choose(QStringLiteral("WorkΩShared[<±>]shared"));
    const ReadOnlyCase cases[] = {
        {"one's own new task, Monday, Wednesday and Friday", SeriesFrom::NewTask, false},
        {"a series of a read-only calendar", SeriesFrom::ReadOnlyCalendar, true},
        {"an invitation from someone else", SeriesFrom::ReadOnlyEvent, true},
    };
    // The text in extra goes in just before END:VEVENT, so its lines must each end in CRLF; an
    // empty one adds nothing.
    auto series = [](const QByteArray &uid, const QByteArray &title, const QByteArray &extra) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
               "\r\nSUMMARY:" + title +
               "\r\nDTSTART:20260316T090000Z\r\nDTEND:20260316T100000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n" +
               extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    for (const ReadOnlyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromLatin1(c.name);
        switch (c.from) {
        case SeriesFrom::NewTask: {
            // As the new-task window leaves it: no content-modification flag.
            EntityTask *t = newTask(title, TaskType::Appointment, at(3, 16, 9), at(3, 16, 10));
            t->setRepeat(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR"));
            // The case depends on this: an unset flag has to be read as writable. A record that
            // started with a value would not test that.
            ASSERT_FALSE(t->allowsContentModificationsFlag().has_value());
            CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
            break;
        }
        case SeriesFrom::ReadOnlyCalendar:
            write(QStringLiteral("shared/ro.ics"), series("ro", title.toUtf8(), {}));
            break;
        case SeriesFrom::ReadOnlyEvent:
            // The event lies in the writable "work" folder, so only its organizer and attendee
            // lines can make it read-only.
            write(QStringLiteral("work/invite.ics"),
                  series("invite", title.toUtf8(),
                         "ORGANIZER:mailto:boss@example.org\r\nATTENDEE:mailto:me@example.org\r\n"));
            break;
        }
        CalendarEvent::refreshSourcesIfNecessary();
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
        auto occurrences = tasksTitled(title);
        ASSERT_GT(occurrences.size(), 3u);
        for (EntityTask *t : occurrences)
            EXPECT_EQ(t->isReadOnly(), c.readOnly) << t->startDate().toString(Qt::ISODate).toStdString();

        // Saved first, so that the store opened next finds the tasks on disk. The pointers in
        // occurrences belong to the store being closed, so the list is fetched again afterwards.
        ASSERT_TRUE(DBWorker::saveContext().ok());
        StoreStacks::closeAll();
        CalendarEvent::reset();
        ASSERT_NE(store(), nullptr);
        CalendarEvent::refreshSourcesIfNecessary();
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
        occurrences = tasksTitled(title);
        ASSERT_GT(occurrences.size(), 3u);
        for (EntityTask *t : occurrences)
            EXPECT_EQ(t->isReadOnly(), c.readOnly)
                << "after a relaunch: " << t->startDate().toString(Qt::ISODate).toStdString();
    }
}

// What the writer spreads over a series copies the flag as it is: an unset
// flag stays unset (writable), never becomes false.
TEST_F(OutboundSyncTest, SpreadingOverASeriesKeepsAnUnsetFlagUnset)
{
    auto unsetSeries = [&](const QString &title) {
        weekly(title, at(3, 16, 10), 4);
        auto series = tasksTitled(title);
        // The flag is cleared after the series is made, whatever the writer or the sync put there,
        // so each check below starts from an unset one.
        for (EntityTask *t : series)
            t->setAllowsContentModificationsFlag(std::nullopt);
        return series;
    };
    // Done for all future occurrences: the later ones live on unlinked.
    auto swim = unsetSeries(QStringLiteral("Swim"));
    ASSERT_EQ(swim.size(), 4u);
    // The third of four is finished. The last one is reached only by the spreading, so it is the
    // one whose flag could have been filled in on the way.
    swim[2]->setStatus(TaskStatus::Done);
    CalendarEvent::removeEventCalendarFromTask(swim[2], Future, false);
    EXPECT_TRUE(swim[3]->calendarID().isEmpty());
    EXPECT_FALSE(swim[3]->allowsContentModificationsFlag().has_value());

    // Without the calendar, an edit spreads over the series.
    auto gym = unsetSeries(QStringLiteral("Gym"));
    ASSERT_EQ(gym.size(), 4u);
    // Access is taken away only here, as both series were made through the calendar and the first
    // part had to change its file.
    UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("NO"));
    gym[1]->setTitle(QStringLiteral("Gym (late)"));
    CalendarEvent::initEventCalendarFromTask(gym[1], Future, QDateTime(), true);
    // Starts at the edited task, since the first occurrence is not touched. The check is that the
    // flag has no value: a stored false would make the tasks read-only.
    for (size_t i = 1; i < gym.size(); ++i) {
        EXPECT_EQ(gym[i]->title(), QStringLiteral("Gym (late)"));
        EXPECT_FALSE(gym[i]->allowsContentModificationsFlag().has_value());
    }
}
