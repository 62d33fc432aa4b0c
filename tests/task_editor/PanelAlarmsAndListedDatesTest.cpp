// What the task panel's Done writes into another program's event: a title
// typed leaves every alarm as the file has it; a changed alert rewrites its
// alarm's trigger alone, relative to the event's DTSTART; an occurrence of
// a night series saved alone keeps its times and alarm; an occurrence given
// by RDATE (a date or a period) is asked about as a rule's is, and saved
// alone it leaves its series instead of being doubled. Each is checked in
// the file's text and in what a fresh read of the folder finds, in UTC and
// in New York.

#include "../calendar_sync/VdirSyncFixture.h"

#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/TabsViewController.h"
#include "store/CloudDefaults.h"
#include "support/PanelStackHolder.h"
#include "support/EventOccurrences.h"
#include "support/ScriptedAlerts.h"
#include "support/TestEnvironment.h"
#include "support/TestScreenHost.h"
#include "task_editor/TaskDetailViewController.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <algorithm>

namespace panel_alarms_and_listed_dates
{
namespace
{
// Gives the panel stack an opener whose dismiss call does nothing, so that a panel can be shown
// without the list screen that would open it.
class Opener : public TabsViewController
{
public:
    using TabsViewController::TabsViewController;
    void dismissDeteilViewController() override {}
};

// Puts one case in a time zone. The destructor sets Europe/Berlin, the zone prepare() falls back
// to, and not whatever was set before. Declare it ahead of restart(), so that the fixture is built
// and the file is imported in that zone.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone) { TestEnvironment::setTimeZone(zone); }
    ~ZoneScope() { TestEnvironment::setTimeZone("Europe/Berlin"); }
};

// In December New York is five hours behind UTC: 15:00 UTC is 10:00 there and 10:00 UTC is 05:00.
// The 15:00 to 10:00 events therefore span two local days in both zones.
constexpr const char *Zones[] = {"UTC", "America/New_York"};

// Month and day come first and the year last, since nearly all dates are in 2026: utc(12, 18, 11,
// 30) is 18 December 2026, 11:30 UTC.
QDateTime utc(int m, int d, int h, int min = 0, int y = 2026)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The events must be whole VEVENT blocks that end in CRLF, because the closing line is joined
// straight on.
QByteArray calendarOf(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The VALARM blocks of a file's text, in order.
QList<QByteArray> alarmBlocks(const QByteArray &text)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    // A block without its END line stops the search, and the blocks found so far are returned.
    while ((from = text.indexOf("BEGIN:VALARM", from)) >= 0) {
        const qsizetype to = text.indexOf("END:VALARM\r\n", from);
        if (to < 0)
            break;
        // 12 is the length of END:VALARM with its CRLF, so each block holds its last line break
        // and two blocks compare byte for byte.
        out << text.mid(from, to + 12 - from);
        from = to;
    }
    return out;
}

using Occurrence = EventOccurrence;

// Each test writes an .ics file, syncs it into the store, edits the task made from it and then
// compares the file's text and a fresh read of the folder with what was there before. The cases of
// a test share one fixture object, so each calls restart() first.
class PanelAlarmsAndListedDatesTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        // A restart keeps the same temporary folder, so the calendar files of the case before must
        // go, or they would be imported again and counted by occurrences() and otherFiles().
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
        // Every occurrence of a series becomes a task.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        // The fixed time is three days before 18 December 2026, the date the tests edit, so that
        // this date is still ahead whatever day the tests run on.
        Clock::setFixed(utc(12, 15, 12));
        PanelStackHolder::open(area, stack);
    }
    void TearDown() override
    {
        // The panels close while the base fixture, whose records they show, is still up.
        PanelStackHolder::close(stack);
        VdirSyncFixture::TearDown();
    }
    void restart()
    {
        // Starts over in the middle of a test. Tasks found earlier belong to the fixture that was
        // torn down, so the callers look theirs up again and carry over plain values only, such as
        // dates and file text.
        TearDown();
        SetUp();
    }
    // What another reader of the folder finds.
    std::vector<Occurrence> occurrences()
    {
        // A new store object has to read the folder itself, so the result shows what was really
        // written. The range, 1 September 2026 to 1 March 2027, takes in every event date used
        // here, from 1 October to 12 February.
        VdirEventStore fresh(root);
        std::vector<Occurrence> out;
        for (const Event &e : fresh.events(utc(9, 1, 0), utc(3, 1, 0, 0, 2027), {QStringLiteral("work")}))
            out.push_back({e.start, e.end, e.allDay, e.title, e.alarms});
        // The tests address occurrences by position, such as expected[1] for 18 December, and that
        // holds only when they are in order of start.
        std::sort(out.begin(), out.end());
        return out;
    }
    QByteArray text(const QString &name)
    {
        QFile f(root + QStringLiteral("/work/") + name);
        // A file that is missing or cannot be opened gives empty text, so a check that it contains
        // a line fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The texts of every file but the one named.
    QList<QByteArray> otherFiles(const QString &name)
    {
        QList<QByteArray> out;
        for (const QString &f : QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}))
            if (f != name)
                out << text(f);
        return out;
    }
    EntityTask *taskOn(const QString &title, const QDate &day)
    {
        // Days are compared in the local zone, so callers convert their UTC times before asking. A
        // task with no start is matched by its due date; the first match wins, and with none the
        // result is null.
        for (EntityTask *t : tasksTitled(title))
            if (t->startDate().toLocalTime().date() == day ||
                (!t->startDate().isValid() && t->dueDate().toLocalTime().date() == day))
                return t;
        return nullptr;
    }
    // Edit, "x" typed at the end of the title, Done; the question answered.
    void typeIntoTitle(EntityTask *record, const QString &answer = QString())
    {
        // Must exist before the panel saves, so that a question is answered by the script. An
        // empty answer queues nothing and means that no question is expected.
        ScriptedAlerts alerts;
        if (!answer.isEmpty())
            alerts.answer(answer);
        panel = new TaskDetailViewController(record);
        stack->showDetail(panel, &opener);
        QApplication::processEvents();
        // The same button opens Edit and finishes it: this click starts editing, and the one after
        // the typing is Done, which saves.
        panel->clickButtonEdit();
        ASSERT_TRUE(panel->editing());
        panel->textFieldTitle()->setFocus();
        // Typed keys go in at the cursor. Moved to the end, it turns Dentist into Dentistx, the
        // title the tests look for.
        panel->textFieldTitle()->moveCursor(QTextCursor::End);
        QTest::keyClicks(panel->textFieldTitle(), QStringLiteral("x"));
        panel->clickButtonEdit();
        // Nothing pending means that the queued answer was used. The list of titles also catches a
        // question that was not expected, as it must be empty when no answer was given.
        EXPECT_EQ(alerts.pending(), 0);
        EXPECT_EQ(alerts.titles(), answer.isEmpty()
                                       ? QStringList()
                                       : QStringList{QStringLiteral("This is a repeating task.")});
        // A failed ASSERT in this helper leaves the helper alone; the calling test goes on and
        // reports through its own checks.
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }

    // The area is declared before the opener because the opener is constructed with its address;
    // members are built in this order and destroyed in reverse.
    TestScreenHost area;
    Opener opener{&area};
    std::unique_ptr<DetailPanelStack> stack;
    // A QPointer turns null once the panel is deleted, so it does not dangle after the stack
    // closes.
    QPointer<TaskDetailViewController> panel;
};
} // namespace

// Every kind of alarm, alone or beside others: a title typed in the panel
// leaves each VALARM block byte for byte, and the alerts read back the same.
TEST_F(PanelAlarmsAndListedDatesTest, ATitleTypedLeavesEveryAlarmAsTheFileHasIt)
{
    // One event lies within an hour, 14:00 to 15:00 UTC; the other runs from 15:00 to 10:00 the
    // next day and so touches two dates, for which an alert could be counted from the wrong start.
    const QByteArray hour = "DTSTART:20261218T140000Z\r\nDTEND:20261218T150000Z\r\n";
    const QByteArray night = "DTSTART:20261218T150000Z\r\nDTEND:20261219T100000Z\r\n";
    // Rings at 13:30 UTC, half an hour before the event starts. Its description, identifiers,
    // acknowledgement and X- lines would be lost or reordered if the alarm were built anew from
    // the alert time.
    const QByteArray fixed = "BEGIN:VALARM\r\nTRIGGER;VALUE=DATE-TIME:20261218T133000Z\r\nACTION:DISPLAY\r\n"
                             "DESCRIPTION:Leave now for the dentist\r\nUID:alarm-uid-2\r\n"
                             "X-WR-ALARMUID:alarm-uid-2\r\nACKNOWLEDGED:20261218T133100Z\r\n"
                             "X-OTHER-DEFAULT-ALARM:FALSE\r\nEND:VALARM\r\n";
    struct Case {
        const char *name;
        QByteArray times;
        QByteArray alarms;
    };
    // The order of the lines differs on purpose: TRIGGER, ACTION or UID comes first in different
    // alarms. Writing them back in one fixed order would change some block.
    const Case cases[] = {
        {"fixed time, DISPLAY, UID, ACKNOWLEDGED, X-", hour, fixed},
        {"fixed time, AUDIO", hour,
         "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20261218T134500Z\r\n"
         "ATTACH;VALUE=URI:Basso\r\nEND:VALARM\r\n"},
        {"fixed time, AUDIO, an event over two days", night,
         "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20261218T140000Z\r\nEND:VALARM\r\n"},
        {"relative, AUDIO, an event over two days", night,
         "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nX-APPLE-DEFAULT-ALARM:TRUE\r\nEND:VALARM\r\n"},
        {"relative, DISPLAY, with UID", hour,
         "BEGIN:VALARM\r\nUID:a1\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nEND:VALARM\r\n"},
        {"RELATED=END, DISPLAY", hour,
         "BEGIN:VALARM\r\nTRIGGER;RELATED=END:-PT5M\r\nACTION:DISPLAY\r\nDESCRIPTION:Wrap up\r\n"
         "END:VALARM\r\n"},
        {"RELATED=END, an event over two days", night,
         "BEGIN:VALARM\r\nTRIGGER;RELATED=END:-PT2H\r\nACTION:DISPLAY\r\nDESCRIPTION:Home\r\nEND:VALARM\r\n"},
        {"EMAIL", hour,
         "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-P1D\r\nSUMMARY:Dentist\r\nDESCRIPTION:Tomorrow\r\n"
         "ATTENDEE:mailto:me@example.org\r\nEND:VALARM\r\n"},
        {"NONE before a fixed one", hour,
         "BEGIN:VALARM\r\nACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\nEND:VALARM\r\n" + fixed},
        {"two: fixed, then relative with X-", hour,
         fixed + "BEGIN:VALARM\r\nTRIGGER:-PT2H\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nX-MOZ-LASTACK:20261218"
                 "T120100Z\r\nEND:VALARM\r\n"},
        {"three: relative, fixed, RELATED=END", hour,
         "BEGIN:VALARM\r\nTRIGGER:-PT10M\r\nACTION:AUDIO\r\nEND:VALARM\r\n" + fixed +
             "BEGIN:VALARM\r\nTRIGGER;RELATED=END:PT0S\r\nACTION:DISPLAY\r\nDESCRIPTION:End\r\nEND:"
             "VALARM\r\n"},
    };
    // Eleven alarms in two zones make 22 runs, each from an empty calendar folder; the trace names
    // the zone and the alarm that failed.
    for (const char *zone : Zones) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zone) + ", " + c.name);
            ZoneScope scope(zone);
            restart();
            const QByteArray original = calendarOf("BEGIN:VEVENT\r\nUID:dentist\r\nSUMMARY:Dentist\r\n" +
                                                   c.times + c.alarms + "END:VEVENT\r\n");
            write(QStringLiteral("work/dentist.ics"), original);
            sync();
            const std::vector<Occurrence> before = occurrences();
            EntityTask *record = taskOn(QStringLiteral("Dentist"), before.front().start.toLocalTime().date());
            ASSERT_NE(record, nullptr);
            // Copied now, because the record is not to be used after the restart below, where the
            // same two alerts are expected again.
            const QDateTime alert = record->alert(), second = record->secondAlert();

            typeIntoTitle(record);

            const QByteArray after = text(QStringLiteral("dentist.ics"));
            EXPECT_TRUE(after.contains("SUMMARY:Dentistx\r\n")) << after.toStdString();
            // Comparing the lists checks the number and the order of the alarms as well as their
            // bytes.
            EXPECT_EQ(alarmBlocks(after), alarmBlocks(original)) << after.toStdString();
            // What was read before the edit, with the title alone changed, is what must be read
            // after it; a moved time or a changed alarm shows up as a difference.
            std::vector<Occurrence> expected = before;
            expected.front().title = QStringLiteral("Dentistx");
            EXPECT_EQ(describe(occurrences()), describe(expected));
            // A fresh store reads the same alerts.
            restart();
            // The saved text goes into a restarted fixture, so the alerts below can come only from
            // the file and not from values the edited record still held.
            write(QStringLiteral("work/dentist.ics"), after);
            sync();
            EntityTask *again = taskOn(QStringLiteral("Dentistx"), before.front().start.toLocalTime().date());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->alert(), alert);
            EXPECT_EQ(again->secondAlert(), second);
        }
    }
}

// An alert the user moves rewrites its alarm's TRIGGER alone: a fixed one
// stays fixed, a relative one counts from DTSTART (not from the start of the
// first day of an event over two days); the rest of the alarm stays.
TEST_F(PanelAlarmsAndListedDatesTest, AMovedAlertRewritesOnlyItsTrigger)
{
    struct Case {
        const char *name;
        QByteArray trigger;
        QByteArray written;
    };
    // All three ring at 14:00 UTC on 18 December and are moved to 13:00. The event starts at
    // 15:00, so one hour before the start becomes two. It ends at 10:00 on the 19th, so 20 hours
    // before the end becomes 21.
    const Case cases[] = {
        {"fixed", "TRIGGER;VALUE=DATE-TIME:20261218T140000Z", "TRIGGER;VALUE=DATE-TIME:20261218T130000Z"},
        {"relative", "TRIGGER:-PT1H", "TRIGGER:-PT2H"},
        {"RELATED=END", "TRIGGER;RELATED=END:-PT20H", "TRIGGER;RELATED=END:-PT21H"},
    };
    for (const char *zone : Zones) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zone) + ", " + c.name);
            ZoneScope scope(zone);
            restart();
            // The lines around the trigger are there to be kept; swapping the trigger text in this
            // block later gives the expected result.
            const QByteArray alarm =
                "BEGIN:VALARM\r\nACTION:AUDIO\r\n" + c.trigger +
                "\r\nUID:alarm-1\r\nACKNOWLEDGED:20261210T000000Z\r\nX-OTHER:1\r\nEND:VALARM\r\n";
            write(QStringLiteral("work/shift.ics"),
                  calendarOf("BEGIN:VEVENT\r\nUID:shift\r\nSUMMARY:Shift\r\nDTSTART:20261218T150000Z\r\n"
                             "DTEND:20261219T100000Z\r\n" +
                             alarm + "END:VEVENT\r\n"));
            sync();
            EntityTask *record = taskOn(QStringLiteral("Shift"), utc(12, 18, 15).toLocalTime().date());
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->alert(), utc(12, 18, 14));

            ScriptedAlerts alerts;
            // The alert is changed on a QMTask over the record and saved through TaskManager,
            // without a panel. No answer is queued, as the event does not repeat.
            QMTask task(record);
            task.setAlert(utc(12, 18, 13));
            ASSERT_TRUE(TaskManager::saveTaskTemp(task, true));

            QByteArray expected = alarm;
            expected.replace(c.trigger, c.written);
            const QByteArray after = text(QStringLiteral("shift.ics"));
            // A list of exactly one block also rules out a second alarm written beside the old
            // one.
            EXPECT_EQ(alarmBlocks(after), QList<QByteArray>{expected}) << after.toStdString();
            const std::vector<Occurrence> read = occurrences();
            ASSERT_EQ(read.size(), 1u);
            // The alarm tied to the end reads back relative to the start as well: the event lasts
            // 19 hours, so 21 hours before its end is 2 hours before its start, or -7200 seconds.
            // The fixed one stays a point in time.
            EXPECT_EQ(describe(read), describe({{utc(12, 18, 15),
                                                 utc(12, 19, 10),
                                                 false,
                                                 QStringLiteral("Shift"),
                                                 {c.written.contains("VALUE=DATE-TIME")
                                                      ? EventAlarm::absolute(utc(12, 18, 13))
                                                      : EventAlarm::relative(-7200)}}}));
            restart();
            write(QStringLiteral("work/shift.ics"), after);
            sync();
            EntityTask *again = taskOn(QStringLiteral("Shift"), utc(12, 18, 15).toLocalTime().date());
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->alert(), utc(12, 18, 13));
        }
    }
}

// "Save This Task Only" on an occurrence of a night series: the series gets
// an EXDATE, the occurrence keeps 15:00 to 10:00 and the series' alarm.
TEST_F(PanelAlarmsAndListedDatesTest, ANightOccurrenceSavedAloneKeepsItsTimesAndAlarm)
{
    // Six Fridays, from 11 December to 15 January, all inside the range that occurrences() reads.
    // The second, 18 December, is edited, so the series has dates on both sides of it.
    const QByteArray series =
        calendarOf("BEGIN:VEVENT\r\nUID:night\r\nSUMMARY:Night shift\r\nDTSTART:20261211T150000Z\r\n"
                   "DTEND:20261212T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n"
                   "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n");
    for (const char *zone : Zones) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        restart();
        write(QStringLiteral("work/night.ics"), series);
        sync();
        const std::vector<Occurrence> before = occurrences();
        ASSERT_EQ(before.size(), 6u);
        EntityTask *record = taskOn(QStringLiteral("Night shift"), utc(12, 18, 15).toLocalTime().date());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->alert(), utc(12, 18, 14));

        typeIntoTitle(record, QStringLiteral("Save This Task Only"));

        // The EXDATE has to name the start that the rule gives, in the UTC form of DTSTART;
        // otherwise a reader would not match it and the date would appear twice.
        EXPECT_TRUE(text(QStringLiteral("night.ics")).contains("EXDATE:20261218T150000Z\r\n"));
        // The occurrence saved alone is now an event in a file of its own, the only other one in
        // the folder.
        const QList<QByteArray> own = otherFiles(QStringLiteral("night.ics"));
        ASSERT_EQ(own.size(), 1);
        // The colon matters: VALUE=DATE: marks an all-day date, while VALUE=DATE-TIME would be a
        // time and is not meant here. An event over two days must not turn into an all-day one.
        EXPECT_FALSE(own.first().contains("VALUE=DATE:")) << own.first().toStdString();
        EXPECT_TRUE(own.first().contains("BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"))
            << own.first().toStdString();
        // The count stays at six: one occurrence leaves the series and comes back as its own
        // event, with the same times and alarm and the new title.
        std::vector<Occurrence> expected = before;
        expected[1].title = QStringLiteral("Night shiftx");
        EXPECT_EQ(describe(occurrences()), describe(expected));
        // The record that was edited keeps its alert and due time too, so file and task agree.
        EXPECT_EQ(record->alert(), utc(12, 18, 14));
        EXPECT_EQ(record->dueDate(), utc(12, 19, 10));
    }
}

// An occurrence given by an RDATE period: the question is asked; saved
// alone it leaves its series (which keeps the others), saved for all future
// tasks the series ends before it; nothing is doubled either way.
TEST_F(PanelAlarmsAndListedDatesTest, AnOccurrenceOfAPeriodLeavesItsSeries)
{
    struct Case {
        const char *name;
        QByteArray lines;
    };
    // Three spellings of one occurrence, 10:00 to 11:30 UTC on 18 December: with an end, with a
    // duration, and in Berlin time, an hour ahead. It lasts 90 minutes while the event itself
    // lasts 60, so an end taken from DTEND would show. The last two also list 15 January.
    const Case cases[] = {
        {"one period", "RDATE;VALUE=PERIOD:20261218T100000Z/20261218T113000Z\r\n"},
        {"periods by duration", "RDATE;VALUE=PERIOD:20261218T100000Z/PT1H30M,20270115T100000Z/PT1H30M\r\n"},
        {"periods in a zone", "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20261218T110000/20261218T123000,"
                              "20270115T110000/20270115T123000\r\n"},
    };
    for (const char *zone : Zones) {
        for (const Case &c : cases) {
            for (const char *answer : {"Save This Task Only", "Save All Future Tasks"}) {
                SCOPED_TRACE(std::string(zone) + ", " + c.name + ", " + answer);
                ZoneScope scope(zone);
                restart();
                write(QStringLiteral("work/workshop.ics"),
                      calendarOf(
                          "BEGIN:VEVENT\r\nUID:workshop\r\nSUMMARY:Workshop\r\nDTSTART:20261001T100000Z\r\n"
                          "DTEND:20261001T110000Z\r\n" +
                          c.lines + "END:VEVENT\r\n"));
                sync();
                const std::vector<Occurrence> before = occurrences();
                // The first case has two occurrences and the others three, counting the event's
                // own date, 1 October. The edited one is therefore at position 1 in each case.
                ASSERT_GE(before.size(), 2u);
                ASSERT_EQ(before[1].start, utc(12, 18, 10));
                ASSERT_EQ(before[1].end, utc(12, 18, 11, 30));
                EntityTask *record = taskOn(QStringLiteral("Workshop"), utc(12, 18, 10).toLocalTime().date());
                ASSERT_NE(record, nullptr);

                typeIntoTitle(record, QString::fromLatin1(answer));

                const bool alone = QByteArray(answer) == "Save This Task Only";
                std::vector<Occurrence> expected = before;
                // Starts at 1 because 1 October lies before the edited date and keeps its title
                // under both answers. Saved alone, only position 1 is renamed; saved for all
                // future tasks, 15 January is renamed as well where it is listed.
                for (size_t i = 1; i < expected.size(); ++i)
                    if (i == 1 || !alone)
                        expected[i].title = QStringLiteral("Workshopx");
                const QByteArray series = text(QStringLiteral("workshop.ics"));
                EXPECT_EQ(describe(occurrences()), describe(expected)) << series.toStdString();
                // Out of the series: an EXDATE, or the series ends before it.
                EXPECT_EQ(series.contains("EXDATE:20261218T100000Z\r\n"), alone) << series.toStdString();
                // Saved alone, the date stays in the series' text, at least in its EXDATE. When
                // the series ends before it, the date must be gone from this file altogether.
                EXPECT_EQ(series.contains("20261218"), alone) << series.toStdString();
            }
        }
    }
}

// An occurrence of a period moved by four hours (as a drag in the week view
// saves it) with "Save This Task Only": moved alone, never doubled.
TEST_F(PanelAlarmsAndListedDatesTest, APeriodOccurrenceMovedAloneIsNotDoubled)
{
    for (const char *zone : Zones) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        restart();
        write(QStringLiteral("work/workshop.ics"),
              calendarOf("BEGIN:VEVENT\r\nUID:workshop\r\nSUMMARY:Workshop\r\nDTSTART:20261001T100000Z\r\n"
                         "DTEND:20261001T110000Z\r\nRDATE;VALUE=PERIOD:20261218T100000Z/20261218T113000Z,"
                         "20270115T100000Z/PT1H\r\nEND:VEVENT\r\n"));
        sync();
        // Read before the change and then altered in place, so the first and last dates are also
        // checked to be untouched.
        std::vector<Occurrence> expected = occurrences();
        ASSERT_EQ(expected.size(), 3u);
        EntityTask *record = taskOn(QStringLiteral("Workshop"), utc(12, 18, 10).toLocalTime().date());
        ASSERT_NE(record, nullptr);

        ScriptedAlerts alerts;
        alerts.answer(QStringLiteral("Save This Task Only"));
        QMTask task(record);
        // Start and due time both move by four hours, from 10:00 to 14:00 and from 11:30 to 15:30,
        // so the length stays 90 minutes.
        task.setStartDate(utc(12, 18, 14));
        task.setDueDate(utc(12, 18, 15, 30));
        ASSERT_TRUE(TaskManager::saveTaskTemp(task, true));
        EXPECT_EQ(alerts.titles(), QStringList{QStringLiteral("This is a repeating task.")});

        // The moved occurrence still lies between 1 October and 15 January, so the expected list
        // needs no new sorting.
        expected[1].start = utc(12, 18, 14);
        expected[1].end = utc(12, 18, 15, 30);
        EXPECT_EQ(describe(occurrences()), describe(expected))
            << text(QStringLiteral("workshop.ics")).toStdString();
        // The exclusion names the old start, 10:00, and not the new one; with 14:00 the listed
        // period would still be read as an occurrence next to the moved event.
        EXPECT_TRUE(text(QStringLiteral("workshop.ics")).contains("EXDATE:20261218T100000Z\r\n"));
    }
}

// An event of listed dates (RDATE, no RRULE) is a repeating event: the
// question is asked, "Save This Task Only" renames that date alone and
// "Save All Future Tasks" the dates from it on.
TEST_F(PanelAlarmsAndListedDatesTest, ADateOfAListIsAskedAboutAsARulesIs)
{
    for (const char *zone : Zones) {
        for (const char *answer : {"Save This Task Only", "Save All Future Tasks"}) {
            SCOPED_TRACE(std::string(zone) + ", " + answer);
            ZoneScope scope(zone);
            restart();
            // DTSTART counts as the first date and the three RDATE values follow, which makes four
            // occurrences with 18 December at position 1.
            write(QStringLiteral("work/board.ics"),
                  calendarOf(
                      "BEGIN:VEVENT\r\nUID:board\r\nSUMMARY:Board meeting\r\nDTSTART:20261001T100000Z\r\n"
                      "DTEND:20261001T110000Z\r\nRDATE:20261218T100000Z,20270115T100000Z,20270212T100000Z\r\n"
                      "END:VEVENT\r\n"));
            sync();
            const std::vector<Occurrence> before = occurrences();
            ASSERT_EQ(before.size(), 4u);
            EntityTask *record =
                taskOn(QStringLiteral("Board meeting"), utc(12, 18, 10).toLocalTime().date());
            ASSERT_NE(record, nullptr);

            typeIntoTitle(record, QString::fromLatin1(answer));

            const bool alone = QByteArray(answer) == "Save This Task Only";
            std::vector<Occurrence> expected = before;
            // For the answer that covers all future tasks, positions 1 to 3 get the new title; 1
            // October, before the edited date, never does.
            for (size_t i = 1; i < expected.size(); ++i)
                if (i == 1 || !alone)
                    expected[i].title = QStringLiteral("Board meetingx");
            EXPECT_EQ(describe(occurrences()), describe(expected));
            const QByteArray series = text(QStringLiteral("board.ics"));
            // 15 January stays in this file only while the series goes on. Otherwise it has moved,
            // with the new title, to the event that continues from 18 December.
            EXPECT_EQ(series.contains("20270115T100000Z"), alone) << series.toStdString();
        }
    }
}

} // namespace panel_alarms_and_listed_dates
