/*
 * Drives calendar writes through VdirEventStore and checks the result at three levels: the bytes
 * on disk, what a second store built over the same folder reads, and, where it gives a listing,
 * what khal lists. A test typically builds a CalendarTree, writes .ics files into it, looks an
 * occurrence up by its present start, changes the returned Event and hands it back to save, remove
 * or moveEvent. Further tests bring in files rewritten by another program, failing disks, killed
 * processes and staged commits. The lookup must come before the edit, because the occurrence is
 * found under the time it still has.
 */
#include "CalendarTree.h"

#include "platform/Clock.h"
#include "platform/calendar/EventWriteRecord.h"
#include "platform/calendar/IcalEventEditor.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vdir_write_test
{

namespace
{
// Expected times are written as local wall-clock text. They fit the fixtures only when the local
// zone is Europe/Berlin: the single event stored at 20260312T090000Z is looked up as 10:00.
QDateTime local(const char *text)
{
    return CalendarTree::local(QString::fromLatin1(text));
}

const QString Cal = QStringLiteral("cal");
const QString Other = QStringLiteral("other");

// Wraps component lines into a whole VCALENDAR, joined with CR LF and ended by one, as iCalendar
// requires. Several checks search for a value followed by "\r\n", so they depend on this line end.
QByteArray calendarText(const QStringList &lines)
{
    QStringList all{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                    QStringLiteral("PRODID:-//Other Program//EN")};
    all += lines;
    all << QStringLiteral("END:VCALENDAR");
    return (all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Gives a VEVENT a fixed old DTSTAMP and no SEQUENCE. WrittenForms relies on both: a stamp set by
// a save differs from this one, and a SEQUENCE line can only come from a save.
QStringList vevent(const QString &uid, const QStringList &lines)
{
    QStringList out{QStringLiteral("BEGIN:VEVENT"), QStringLiteral("UID:") + uid,
                    QStringLiteral("DTSTAMP:20260101T000000Z")};
    out += lines;
    out << QStringLiteral("END:VEVENT");
    return out;
}

// A weekly series on Mondays 09:00 with an override (9 March moved to 10
// March 11:00) and an EXDATE (16 March); a weekly date series; a weekly
// floating series; a daily series of five; a single event; a series of one.
void writeFixtures(CalendarTree &tree)
{
    // Six files go into the first calendar and none into the second, so whatever a test finds in
    // the second was put there by the operation under test. ChangesWaitForTheCommit counts on
    // exactly six files being parsed.
    tree.addCalendar(Cal, QStringLiteral("Calendar"));
    tree.addCalendar(Other, QStringLiteral("Other"));
    // Mondays in the window are 2, 9, 16, 23 and 30 March. The override shows the 9th as 10 March
    // 11:00 and the EXDATE drops the 16th, which leaves four entries: 2, 10, 23 and 30 March.
    tree.write(QStringLiteral("cal/weekly.ics"),
               calendarText(vevent(QStringLiteral("weekly"),
                                   {QStringLiteral("DTSTART;TZID=Europe/Berlin:20260302T090000"),
                                    QStringLiteral("DTEND;TZID=Europe/Berlin:20260302T100000"),
                                    QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"),
                                    QStringLiteral("EXDATE;TZID=Europe/Berlin:20260316T090000"),
                                    QStringLiteral("SUMMARY:Weekly")}) +
                            vevent(QStringLiteral("weekly"),
                                   {QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"),
                                    QStringLiteral("DTSTART;TZID=Europe/Berlin:20260310T110000"),
                                    QStringLiteral("DTEND;TZID=Europe/Berlin:20260310T120000"),
                                    QStringLiteral("SUMMARY:Moved")})));
    // UNTIL is inclusive, so the series is 2, 9, 16, 23 and 30 March. Being a date series, its
    // occurrences are looked up at local midnight.
    tree.write(
        QStringLiteral("cal/dates.ics"),
        calendarText(vevent(QStringLiteral("dates"), {QStringLiteral("DTSTART;VALUE=DATE:20260302"),
                                                      QStringLiteral("DTEND;VALUE=DATE:20260303"),
                                                      QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20260330"),
                                                      QStringLiteral("SUMMARY:Dates")})));
    // These times have neither a TZID nor a Z, so they mean 08:00 on whatever clock reads them.
    // The Tuesdays in the window are 3, 10, 17, 24 and 31 March.
    tree.write(QStringLiteral("cal/floating.ics"),
               calendarText(
                   vevent(QStringLiteral("floating"),
                          {QStringLiteral("DTSTART:20260303T080000"), QStringLiteral("DTEND:20260303T083000"),
                           QStringLiteral("RRULE:FREQ=WEEKLY"), QStringLiteral("SUMMARY:Floating")})));
    // Five days, 4 to 8 March at 07:00. A split has to divide the COUNT between the two parts, for
    // example 2 and 3 when it falls on 6 March.
    tree.write(
        QStringLiteral("cal/count.ics"),
        calendarText(vevent(QStringLiteral("count"),
                            {QStringLiteral("DTSTART;TZID=Europe/Berlin:20260304T070000"),
                             QStringLiteral("DTEND;TZID=Europe/Berlin:20260304T073000"),
                             QStringLiteral("RRULE:FREQ=DAILY;COUNT=5"), QStringLiteral("SUMMARY:Count")})));
    // Stored in UTC, so at this time of year it shows one hour later locally: 10:00 to 11:00.
    tree.write(QStringLiteral("cal/single.ics"),
               calendarText(vevent(QStringLiteral("single"), {QStringLiteral("DTSTART:20260312T090000Z"),
                                                              QStringLiteral("DTEND:20260312T100000Z"),
                                                              QStringLiteral("SUMMARY:Single")})));
    // A rule with a single instance: taking that instance out leaves an empty series, which is the
    // case where the file itself has to go.
    tree.write(QStringLiteral("cal/one.ics"),
               calendarText(vevent(QStringLiteral("one"), {QStringLiteral("DTSTART:20260313T090000Z"),
                                                           QStringLiteral("DTEND:20260313T100000Z"),
                                                           QStringLiteral("RRULE:FREQ=DAILY;COUNT=1"),
                                                           QStringLiteral("SUMMARY:One")})));
}

// The window runs from this midnight up to, but not including, the midnight in To. It spans the
// change to summer time on 29 March, so 30 March checks that zoned and floating series keep their
// wall-clock time.
const QDateTime From = CalendarTree::local(QStringLiteral("2026-03-01T00:00"));
const QDateTime To = CalendarTree::local(QStringLiteral("2026-04-05T00:00"));
// UIDs that the listing prints as they are. A split or a new event gets a UID that cannot be known
// beforehand, so a UID outside this list is printed as "new".
const QStringList FixtureUids{QStringLiteral("weekly"), QStringLiteral("dates"),  QStringLiteral("floating"),
                              QStringLiteral("count"),  QStringLiteral("single"), QStringLiteral("one")};

// Finds an occurrence by UID and the start it shows now, so a moved override is found under its
// moved time (10 March 11:00, not 9 March 09:00). Both calendars are searched.
Event occurrence(VdirEventStore &store, const QString &uid, const char *start)
{
    for (const Event &e : store.events(From, To, {Cal, Other})) {
        if (e.uid == uid && e.start == local(start))
            return e;
    }
    // This failure does not stop the test. The caller goes on with an empty Event, so later
    // failures in the same row may merely follow from this one.
    ADD_FAILURE() << "no occurrence " << uid.toStdString() << " " << start;
    return Event();
}

// "uid start" of every event in the window, a new series' UID as "new".
QStringList listing(VdirEventStore &store, const QStringList &calendars = {Cal, Other})
{
    // Asks the store under test itself, not the disk. Callers that want to know what the files
    // hold pass a newly built store instead.
    QList<Event> events = store.events(From, To, calendars);
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.uid == b.uid ? a.start < b.start : a.uid < b.uid;
    });
    QStringList out;
    for (const Event &e : events) {
        // Just the starts inside the half-open window count, so an event that merely reaches into
        // it from outside adds no line.
        if (e.start < From || e.start >= To)
            continue;
        out << CalendarTree::pair(FixtureUids.contains(e.uid) ? e.uid : QStringLiteral("new"), e.start);
    }
    // The final order is by text, so the expected lists must be in text order too: "dates" and
    // "count" come before "new", and "new" before "weekly".
    out.sort();
    return out;
}

// Like listing, but with the real UIDs and without duplicates, so that two stores, or a store and
// khal, can be compared as sets.
QStringList pairs(VdirEventStore &store, const QStringList &calendars)
{
    QStringList out;
    for (const Event &e : store.events(From, To, calendars)) {
        // The same window test as in listing; without it an event overlapping an edge could make
        // the two readers differ over something no row is about.
        if (e.start >= From && e.start < To)
            out << CalendarTree::pair(e.uid, e.start);
    }
    out.removeDuplicates();
    out.sort();
    return out;
}

// One operation on a fresh copy of the fixtures and the occurrences that must be left afterwards.
struct RoundTripRow {
    const char *name;
    // Returns what the store's call returned and passes its error text out, so the loop can report
    // it. Checks on file names or on the changed Event sit inside the operation, where the Event
    // is still at hand.
    std::function<bool(VdirEventStore &, QString *)> operation;
    // The entries of `listing` for the UIDs the row is about.
    QStringList uids;
    // Compared as a list, so it must be in the text order that listing produces and hold each
    // duplicate that listing would show.
    QStringList expected;
};

// Keeps the lines whose first word is one of the given UIDs. The UID is cut at the first space, so
// this works for UIDs that contain none.
QStringList only(const QStringList &listed, const QStringList &uids)
{
    QStringList out;
    for (const QString &line : listed) {
        if (uids.contains(line.section(QLatin1Char(' '), 0, 0)))
            out << line;
    }
    return out;
}

// Builds an expected line with the same CalendarTree::pair that listing uses, so a change of that
// format cannot make the two sides differ.
QString p(const char *uid, const char *start)
{
    return CalendarTree::pair(QString::fromLatin1(uid), local(start));
}
} // namespace

// Fixes the clock for the tests that use this fixture. The suites further down that are declared
// with plain TEST run on the real clock.
class VdirWrite : public ::testing::Test
{
protected:
    // Noon local time on 1 March is 11:00 UTC, which is where the 20260301T110000Z stamps expected
    // in WrittenForms come from.
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(12, 0))); }
    // The fixed time is state of the whole process, so it must be given back or the tests run
    // after this one would inherit it.
    void TearDown() override { Clock::reset(); }
};

// Each row starts from untouched fixtures, so rows do not build on one another and their order
// does not matter. The result is read from the store that made the change, from a fresh store and,
// for the rows together, from khal.
TEST_F(VdirWrite, RoundTripsOfEveryOperation)
{
    const std::vector<RoundTripRow> rows = {
        {"this occurrence moved",
         [](VdirEventStore &s, QString *error) {
             // The edited Monday becomes an entry of its own at 24 March 12:00. The Monday after
             // it must stay at 09:00, and 23 March must not be listed a second time.
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-23T09:00");
             e.start = local("2026-03-24T12:00");
             e.end = local("2026-03-24T13:00");
             e.title = QStringLiteral("Just this one");
             return s.save(e, RepeatSpan::ThisEvent, true, error);
         },
         {"weekly"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-10T11:00"), p("weekly", "2026-03-24T12:00"),
          p("weekly", "2026-03-30T09:00")}},
        {"an override moved again",
         [](VdirEventStore &s, QString *error) {
             // An instance that already has an override is changed again. The result must be one
             // moved entry, at 11 March, with neither the first move nor the original Monday 9
             // March showing beside it.
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-10T11:00");
             e.start = local("2026-03-11T11:00");
             e.end = local("2026-03-11T12:00");
             return s.save(e, RepeatSpan::ThisEvent, true, error);
         },
         {"weekly"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-11T11:00"), p("weekly", "2026-03-23T09:00"),
          p("weekly", "2026-03-30T09:00")}},
        // The override and the EXDATE move with their instances: the moved
        // one stays a day and two hours after its instance, 16 March stays out.
        {"all future from the first, new time of day",
         [](VdirEventStore &s, QString *error) {
             // The edit starts at the first occurrence, so no earlier instance has to be kept: the
             // series is changed in place and keeps its UID and file.
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-02T09:00");
             e.start = local("2026-03-02T10:00");
             e.end = local("2026-03-02T11:00");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         },
         {"weekly"},
         {p("weekly", "2026-03-02T10:00"), p("weekly", "2026-03-10T12:00"), p("weekly", "2026-03-23T10:00"),
          p("weekly", "2026-03-30T10:00")}},
        {"all future from the first, new title",
         [](VdirEventStore &s, QString *error) {
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-02T09:00");
             // With the times untouched, the override and the excluded date must stay as they
             // were. The listing holds no titles, so this row proves the dates and leaves titles
             // to other tests.
             e.title = QStringLiteral("Renamed");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         },
         {"weekly"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-10T11:00"), p("weekly", "2026-03-23T09:00"),
          p("weekly", "2026-03-30T09:00")}},
        {"all future from a later occurrence",
         [](VdirEventStore &s, QString *error) {
             // A split: 2 and 10 March stay under the old UID, while 23 and 30 March move to a new
             // series at the new hour.
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-23T09:00");
             e.start = local("2026-03-23T14:00");
             e.end = local("2026-03-23T15:00");
             const bool ok = s.save(e, RepeatSpan::FutureEvents, true, error);
             // The save takes the Event by reference and leaves the new series' UID and file name
             // in it. Later tests use this to find the file that a split created.
             EXPECT_NE(e.uid, QStringLiteral("weekly"));
             EXPECT_EQ(e.fileName, e.uid + QStringLiteral(".ics"));
             return ok;
         },
         {"weekly", "new"},
         {p("new", "2026-03-23T14:00"), p("new", "2026-03-30T14:00"), p("weekly", "2026-03-02T09:00"),
          p("weekly", "2026-03-10T11:00")}},
        {"all future of a date series",
         [](VdirEventStore &s, QString *error) {
             // The UNTIL of 30 March must carry over to the new part: it gets 16, 23 and 30 March,
             // and the old part ends with 9 March.
             Event e = occurrence(s, QStringLiteral("dates"), "2026-03-16T00:00");
             e.title = QStringLiteral("Later dates");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         },
         {"dates", "new"},
         {p("dates", "2026-03-02T00:00"), p("dates", "2026-03-09T00:00"), p("new", "2026-03-16T00:00"),
          p("new", "2026-03-23T00:00"), p("new", "2026-03-30T00:00")}},
        {"all future of a floating series",
         [](VdirEventStore &s, QString *error) {
             // The series has no zone, and its second part is moved by an hour. The instance of 31
             // March lies after the clock change and must still show 09:00.
             Event e = occurrence(s, QStringLiteral("floating"), "2026-03-17T08:00");
             e.start = local("2026-03-17T09:00");
             e.end = local("2026-03-17T09:30");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         },
         {"floating", "new"},
         {p("floating", "2026-03-03T08:00"), p("floating", "2026-03-10T08:00"), p("new", "2026-03-17T09:00"),
          p("new", "2026-03-24T09:00"), p("new", "2026-03-31T09:00")}},
        {"all future of a counted series",
         [](VdirEventStore &s, QString *error) {
             // The third of five instances is edited, so two stay at 07:00 and three are listed at
             // 08:00. If the full COUNT were copied to the new part, 9 and 10 March would appear
             // too.
             Event e = occurrence(s, QStringLiteral("count"), "2026-03-06T07:00");
             e.start = local("2026-03-06T08:00");
             e.end = local("2026-03-06T08:30");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         },
         {"count", "new"},
         {p("count", "2026-03-04T07:00"), p("count", "2026-03-05T07:00"), p("new", "2026-03-06T08:00"),
          p("new", "2026-03-07T08:00"), p("new", "2026-03-08T08:00")}},
        {"a rule set on a single event",
         [](VdirEventStore &s, QString *error) {
             // The event had no rule, so there is nothing to split: it turns into a series under
             // its own UID.
             Event e = occurrence(s, QStringLiteral("single"), "2026-03-12T10:00");
             // Weekly with an interval of 1 and an end after three occurrences, the other rule
             // parts left unset. From 12 March this gives 12, 19 and 26 March.
             e.recurrenceRule = std::make_shared<SystemRecurrenceRule>(
                 SystemRecurrenceRule::Frequency::Weekly, 1, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, RecurrenceEnd::withOccurrenceCount(3));
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         },
         {"single"},
         {p("single", "2026-03-12T10:00"), p("single", "2026-03-19T10:00"), p("single", "2026-03-26T10:00")}},
        {"remove this occurrence",
         [](VdirEventStore &s, QString *error) {
             // Takes one plain Monday out of the series; the ones around it, the override
             // included, must stay.
             return s.remove(occurrence(s, QStringLiteral("weekly"), "2026-03-23T09:00"),
                             RepeatSpan::ThisEvent, true, error);
         },
         {"weekly"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-10T11:00"), p("weekly", "2026-03-30T09:00")}},
        {"remove an override",
         [](VdirEventStore &s, QString *error) {
             // Removing a moved occurrence must remove the instance itself. If just the override
             // went, the rule would bring 9 March 09:00 back into the listing.
             return s.remove(occurrence(s, QStringLiteral("weekly"), "2026-03-10T11:00"),
                             RepeatSpan::ThisEvent, true, error);
         },
         {"weekly"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-23T09:00"), p("weekly", "2026-03-30T09:00")}},
        {"remove the last instance left",
         [](VdirEventStore &s, QString *error) {
             // The instance removed is the rule's sole one, so the file would describe no event at
             // all if it stayed.
             const bool ok = s.remove(occurrence(s, QStringLiteral("one"), "2026-03-13T10:00"),
                                      RepeatSpan::ThisEvent, true, error);
             EXPECT_FALSE(QFile::exists(s.root() + QStringLiteral("/cal/one.ics")));
             return ok;
         },
         {"one"},
         {}},
        {"remove all from the first",
         [](VdirEventStore &s, QString *error) {
             // From the first occurrence on, nothing is left to keep, so the file goes together
             // with its override.
             const bool ok = s.remove(occurrence(s, QStringLiteral("weekly"), "2026-03-02T09:00"),
                                      RepeatSpan::FutureEvents, true, error);
             EXPECT_FALSE(QFile::exists(s.root() + QStringLiteral("/cal/weekly.ics")));
             return ok;
         },
         {"weekly"},
         {}},
        {"remove all future from a later occurrence",
         [](VdirEventStore &s, QString *error) {
             // The row lists "new" among its UIDs although none is expected: a removal that
             // wrongly created a second series would show up here.
             return s.remove(occurrence(s, QStringLiteral("weekly"), "2026-03-23T09:00"),
                             RepeatSpan::FutureEvents, true, error);
         },
         {"weekly", "new"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-10T11:00")}},
        {"remove a single event",
         [](VdirEventStore &s, QString *error) {
             // An event without a rule has no other instances, so removing "this event" removes
             // its file.
             const bool ok = s.remove(occurrence(s, QStringLiteral("single"), "2026-03-12T10:00"),
                                      RepeatSpan::ThisEvent, true, error);
             EXPECT_FALSE(QFile::exists(s.root() + QStringLiteral("/cal/single.ics")));
             return ok;
         },
         {"single"},
         {}},
        {"move to another calendar",
         [](VdirEventStore &s, QString *error) {
             // A move takes the whole series whichever occurrence is passed, and keeps its UID,
             // its override and its file name.
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-02T09:00");
             const bool ok = s.moveEvent(e, Other, true, error);
             EXPECT_TRUE(QFile::exists(s.root() + QStringLiteral("/other/weekly.ics")));
             EXPECT_FALSE(QFile::exists(s.root() + QStringLiteral("/cal/weekly.ics")));
             // Asks the same store that did the move, so an entry for the old folder left in its
             // memory would be noticed even when the file is gone.
             EXPECT_EQ(pairs(s, {Cal}).filter(QStringLiteral("weekly")), QStringList());
             return ok;
         },
         {"weekly"},
         {p("weekly", "2026-03-02T09:00"), p("weekly", "2026-03-10T11:00"), p("weekly", "2026-03-23T09:00"),
          p("weekly", "2026-03-30T09:00")}},
        {"a split into another calendar",
         [](VdirEventStore &s, QString *error) {
             // Changing the calendar before a save of the later occurrences puts just the new part
             // into the other folder. The old part stays where it was.
             Event e = occurrence(s, QStringLiteral("weekly"), "2026-03-23T09:00");
             e.calendarIdentifier = Other;
             const bool ok = s.save(e, RepeatSpan::FutureEvents, true, error);
             EXPECT_TRUE(QFile::exists(s.root() + QStringLiteral("/other/") + e.fileName));
             // The second calendar is empty in the fixtures, so the two entries are exactly the
             // new part: 23 and 30 March.
             EXPECT_EQ(pairs(s, {Other}).size(), 2);
             return ok;
         },
         {"weekly", "new"},
         {p("new", "2026-03-23T09:00"), p("new", "2026-03-30T09:00"), p("weekly", "2026-03-02T09:00"),
          p("weekly", "2026-03-10T11:00")}},
        {"a new event",
         [](VdirEventStore &s, QString *error) {
             // The UID and file name are read from the Event after the save. The row checks that
             // the file is named after the UID.
             Event e = s.newEvent(Cal);
             e.title = QStringLiteral("Fresh");
             e.start = local("2026-03-20T15:00");
             e.end = local("2026-03-20T16:00");
             const bool ok = s.save(e, RepeatSpan::ThisEvent, true, error);
             EXPECT_EQ(e.fileName, e.uid + QStringLiteral(".ics"));
             return ok;
         },
         {"new"},
         {p("new", "2026-03-20T15:00")}},
    };
    // khal reads every row's folders in one run at the end.
    std::vector<std::unique_ptr<CalendarTree>> trees;
    QList<std::pair<QString, QString>> khalCalendars;
    QSet<QString> expectedByKhal;
    for (const RoundTripRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The vector keeps every row's tree alive past the loop, because khal reads the collected
        // paths after the last row.
        trees.push_back(std::make_unique<CalendarTree>());
        CalendarTree &tree = *trees.back();
        writeFixtures(tree);
        VdirEventStore store(tree.root());
        QString error;
        // A failed operation ends the whole test here, since the lists compared below would say
        // nothing useful about it.
        ASSERT_TRUE(row.operation(store, &error)) << error.toStdString();
        // First the view of the store that made the change, which it may answer from what it holds
        // in memory; the files are checked just after.
        const QStringList ours = only(listing(store), row.uids);
        EXPECT_EQ(ours, row.expected);
        // A fresh reader of the folders agrees with what the store kept.
        VdirEventStore fresh(tree.root());
        EXPECT_EQ(only(listing(fresh), row.uids), row.expected);
        // Compares the complete contents of both calendars, not just the row's UIDs, so damage to
        // an unrelated fixture is caught as well.
        EXPECT_EQ(pairs(fresh, {Cal, Other}), pairs(store, {Cal, Other}));
        for (const QString &calendar : {Cal, Other}) {
            // The row number and the calendar make the name unique, for example "row1cal" and
            // "row1other". The rows share UIDs such as "weekly", so without the name their entries
            // would fall together.
            const QString name = QStringLiteral("row%1%2").arg(trees.size()).arg(calendar);
            khalCalendars.append({name, tree.path(calendar)});
            // What khal should list is taken from the fresh store, that is, from the files as they
            // are on disk.
            for (const QString &pair : pairs(fresh, {calendar}))
                expectedByKhal.insert(name + QLatin1Char('|') + pair);
        }
    }
    // Without a listing from khal this comparison is skipped and the test rests on our own reader
    // alone.
    if (const auto theirs = CalendarTree::khalListing(khalCalendars, From, To)) {
        QStringList khal(theirs->begin(), theirs->end());
        QStringList ours(expectedByKhal.begin(), expectedByKhal.end());
        // The expected entries come out of a hash set in no fixed order, so both sides are sorted
        // before they are compared as lists.
        khal.sort();
        ours.sort();
        EXPECT_EQ(khal, ours);
    }
}

// Looks at the text of both files after splits of a counted, a zoned, a floating and a date
// series, because each kind ends its old part in a different form.
TEST_F(VdirWrite, ASplitKeepsTheEarlierInstancesInTheOldFileOnly)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    // The third of five daily instances: 4 and 5 March stay in the old file as COUNT=2, and 6, 7
    // and 8 March become COUNT=3 in the new one.
    Event e = occurrence(store, QStringLiteral("count"), "2026-03-06T07:00");
    e.title = QStringLiteral("Later");
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
    const QByteArray old = tree.read(QStringLiteral("cal/count.ics"));
    EXPECT_TRUE(old.contains("COUNT=2")) << old.toStdString();
    const QByteArray added = tree.read(QStringLiteral("cal/") + e.fileName);
    EXPECT_TRUE(added.contains("COUNT=3")) << added.toStdString();
    EXPECT_TRUE(added.contains("UID:" + e.uid.toUtf8()));
    // The later part is a series of its own; it must not be expressed as an override that ranges
    // over the future instances of the old one.
    EXPECT_FALSE(added.contains("RANGE=THISANDFUTURE"));

    Event w = occurrence(store, QStringLiteral("weekly"), "2026-03-23T09:00");
    w.title = QStringLiteral("Later");
    ASSERT_TRUE(store.save(w, RepeatSpan::FutureEvents, true, &error));
    // Worked out: the edited instance is 23 March 09:00 in Berlin, still winter time, so 08:00
    // UTC. One second less gives 075959Z, which keeps that instance out of the old part.
    const QByteArray weekly = tree.read(QStringLiteral("cal/weekly.ics"));
    // UNTIL one second before the instance, in UTC for a zoned series.
    EXPECT_TRUE(weekly.contains("UNTIL=20260323T075959Z")) << weekly.toStdString();
    // The override before the split stays; the EXDATE before it too.
    EXPECT_TRUE(weekly.contains("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"));
    // The excluded 16 March lies before the new end of the series. Losing this line would bring
    // that Monday back.
    EXPECT_TRUE(weekly.contains("EXDATE;TZID=Europe/Berlin:20260316T090000"));

    Event f = occurrence(store, QStringLiteral("floating"), "2026-03-17T08:00");
    f.title = QStringLiteral("Later");
    ASSERT_TRUE(store.save(f, RepeatSpan::FutureEvents, true, &error));
    // 08:00 less one second, written without a Z because the series has no zone. The line end in
    // the searched text makes sure that nothing follows the seconds.
    EXPECT_TRUE(tree.read(QStringLiteral("cal/floating.ics")).contains("UNTIL=20260317T075959\r\n"));
    Event d = occurrence(store, QStringLiteral("dates"), "2026-03-16T00:00");
    d.title = QStringLiteral("Later");
    ASSERT_TRUE(store.save(d, RepeatSpan::FutureEvents, true, &error));
    // A date series ends on a date: the day before 16 March. The line end after it rules out an
    // added time of day.
    EXPECT_TRUE(tree.read(QStringLiteral("cal/dates.ics")).contains("UNTIL=20260315\r\n"))
        << tree.read(QStringLiteral("cal/dates.ics")).toStdString();
}

// A plain rule counted from long ago is split by what each part holds,
// counted out: far more instances lie before the split than a walk takes.
TEST_F(VdirWrite, ACountedRuleFromLongAgoIsSplitByWhatEachPartHolds)
{
    // Each row states the rule both as text and as numbers, so the expected counts can be
    // calculated without expanding the rule.
    struct Row {
        const char *name;
        const char *rule;
        qint64 step; // seconds
        qint64 count;
    };
    // Both rules reach well past 2026: a million hours is about 114 years, and twenty million
    // steps of five minutes about 190, so the split falls inside the series.
    const Row rows[] = {
        {"hourly since 1990", "RRULE:FREQ=HOURLY;COUNT=1000000", 3600, 1000000},
        {"every 5 minutes since 1990", "RRULE:FREQ=MINUTELY;INTERVAL=5;COUNT=20000000", 300, 20000000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        tree.addCalendar(Cal, QStringLiteral("Calendar"));
        tree.write(QStringLiteral("cal/long.ics"),
                   calendarText(vevent(QStringLiteral("long"),
                                       {QStringLiteral("DTSTART:19900101T000000Z"),
                                        QStringLiteral("DTEND:19900101T000100Z"),
                                        QString::fromLatin1(row.rule), QStringLiteral("SUMMARY:Long")})));
        VdirEventStore store(tree.root());
        // 10:00 local time is 09:00 UTC, a full hour, so both the hourly and the five-minute rule
        // have an instance exactly there.
        Event e = occurrence(store, QStringLiteral("long"), "2026-03-02T10:00");
        e.title = QStringLiteral("Later");
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        // The first instance is at step 0, so the number of whole steps up to the split equals the
        // number of instances before it. For the hourly row that is 317025, which leaves 682975
        // for the new part; for the five-minute row 3804300 and 16195700.
        const qint64 before = QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC).secsTo(e.start) / row.step;
        const QByteArray old = tree.read(QStringLiteral("cal/long.ics"));
        // The RRULE's parts in any order.
        const auto hasCount = [](const QByteArray &ics, qint64 n) {
            // The number must be followed by a semicolon or a line end. Otherwise COUNT=317025
            // would also be found inside a longer number such as COUNT=3170250.
            const QByteArray part = "COUNT=" + QByteArray::number(n);
            return ics.contains(part + ";") || ics.contains(part + "\r\n");
        };
        EXPECT_TRUE(hasCount(old, before)) << old.toStdString();
        const QByteArray added = tree.read(QStringLiteral("cal/") + e.fileName);
        EXPECT_TRUE(hasCount(added, row.count - before)) << added.toStdString();
        // The instances either side of the split, each in its part once.
        VdirEventStore fresh(tree.root());
        QStringList around;
        const QDateTime k = local("2026-03-02T10:00");
        // The events last one minute. The window opens 30 seconds into the instance before the
        // split and closes 30 seconds after the start of the one following it, so it touches three
        // instances and no more.
        for (const Event &o : fresh.events(k.addSecs(30 - row.step), k.addSecs(row.step + 30), {Cal}))
            around << o.title + QLatin1Char(' ') + o.start.toString(Qt::ISODate);
        // By text "Later" sorts before "Long", so the two instances of the new part come first,
        // although the old part's instance is the earliest.
        around.sort();
        EXPECT_EQ(around,
                  (QStringList{QStringLiteral("Later ") + k.toString(Qt::ISODate),
                               QStringLiteral("Later ") + k.addSecs(row.step).toString(Qt::ISODate),
                               QStringLiteral("Long ") + k.addSecs(-row.step).toString(Qt::ISODate)}));
    }
}

// "Save All Future Tasks" from a date an RDATE lists, the rule's own
// instances after it: ours and khal list the same occurrences after the
// save as before, the old file those before the edited one, the new file
// the edited one and every later one (a rule's COUNT the instances it has
// left). The same occurrence saved again is the new series' first: the
// whole series, no other file.
TEST_F(VdirWrite, ASplitFromAListedDateKeepsEveryOccurrence)
{
    // The lines are the event's own properties, without its UID and title, which the loop adds.
    struct Case {
        const char *name;
        QStringList lines;
        const char *edited;   // local time
        qint64 move = 0;      // the edited occurrence moved by (seconds)
        qint64 moveAgain = 0; // and then, as the new series' first, by
    };
    // 10:00 UTC on 1 November is 11:00 local time, which is why the edited starts below are given
    // as 11:00.
    const QString board = QStringLiteral("DTSTART:20261101T100000Z");
    const QString boardEnd = QStringLiteral("DTEND:20261101T110000Z");
    // Worked for the first case: the rule gives 1 November, 1 January, 1 March and 1 May, and the
    // RDATE adds 18 December. Editing 18 December leaves 1 November in the old file; the new one
    // holds 18 December and the three later rule dates, so the rule has three of its four
    // instances left.
    const Case cases[] = {
        {"every two months, COUNT, a date listed between",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE:20261218T100000Z")},
         "2026-12-18T11:00"},
        {"every two months, no end",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2"),
          QStringLiteral("RDATE:20261218T100000Z")},
         "2026-12-18T11:00"},
        {"every two months until a day, two dates listed",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;UNTIL=20270501T100000Z"),
          QStringLiteral("RDATE:20261218T100000Z,20270210T100000Z")},
         "2026-12-18T11:00"},
        {"the listed date moved two hours: the later ones with it",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE:20261218T100000Z")},
         "2026-12-18T11:00",
         7200},
        {"the listed date moved a day, then back",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE:20261218T100000Z")},
         "2026-12-18T11:00",
         86400,
         -86400},
        {"weekly, COUNT, a Friday listed",
         {QStringLiteral("DTSTART:20261201T100000Z"), QStringLiteral("DTEND:20261201T110000Z"),
          QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=5"), QStringLiteral("RDATE:20261211T100000Z")},
         "2026-12-11T11:00"},
        {"Tuesdays and Thursdays, COUNT, Saturdays listed, a later Tuesday excluded",
         {QStringLiteral("DTSTART:20261201T100000Z"), QStringLiteral("DTEND:20261201T110000Z"),
          QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=6"), QStringLiteral("RDATE:20261205T100000Z"),
          QStringLiteral("RDATE:20261212T100000Z"), QStringLiteral("EXDATE:20261215T100000Z")},
         "2026-12-05T11:00"},
        {"a zone, the listed date at another hour",
         {QStringLiteral("DTSTART;TZID=Europe/Berlin:20261101T100000"),
          QStringLiteral("DTEND;TZID=Europe/Berlin:20261101T110000"),
          QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE;TZID=Europe/Berlin:20261218T150000")},
         "2026-12-18T15:00"},
        {"all-day, COUNT",
         {QStringLiteral("DTSTART;VALUE=DATE:20261101"), QStringLiteral("DTEND;VALUE=DATE:20261102"),
          QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE;VALUE=DATE:20261218")},
         "2026-12-18T00:00"},
        {"listed dates after the rule's end",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;COUNT=2"),
          QStringLiteral("RDATE:20261218T100000Z"), QStringLiteral("RDATE:20270118T100000Z")},
         "2026-12-18T11:00"},
        {"two dates listed before DTSTART, the later one",
         {QStringLiteral("DTSTART:20270101T100000Z"), QStringLiteral("DTEND:20270101T110000Z"),
          QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=3"), QStringLiteral("RDATE:20261205T100000Z"),
          QStringLiteral("RDATE:20261218T100000Z")},
         "2026-12-18T11:00"},
        {"a period listed, three hours long, then moved an hour",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE;VALUE=PERIOD:20261218T100000Z/20261218T130000Z")},
         "2026-12-18T11:00",
         0,
         3600},
        {"a rule date, a date listed after it",
         {board, boardEnd, QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=4"),
          QStringLiteral("RDATE:20270218T100000Z")},
         "2027-01-01T11:00"},
    };
    // A window of fifteen months holds the ended series whole, with room for the moves. The series
    // without an end is merely cut off by it, and as that case moves nothing, the cut falls at the
    // same instance before and after.
    const QDateTime from = local("2026-10-01T00:00");
    const QDateTime to = local("2028-01-01T00:00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(Cal);
        QStringList lines = c.lines;
        // The old part keeps the title "Board" and the new one is renamed, which is how our own
        // listing tells the two apart.
        lines << QStringLiteral("SUMMARY:Board");
        tree.write(QStringLiteral("cal/board.ics"), calendarText(vevent(QStringLiteral("board"), lines)));
        const QDateTime k = local(c.edited);
        // "title start +minutes" as we list them, "old|new start" as khal does.
        const auto ours = [&] {
            // A new store on each call, so the listing reflects the files and not what an earlier
            // store remembers.
            VdirEventStore fresh(tree.root());
            QStringList out;
            for (const Event &e : fresh.events(from, to, {Cal}))
                if (e.start >= from && e.start < to)
                    out << CalendarTree::pair(e.title, e.start) +
                               QStringLiteral(" +%1").arg(e.start.secsTo(e.end) / 60);
            out.sort();
            return out;
        };
        const auto theirs = [&] {
            QStringList out;
            // khal's pairs begin with the UID. The old series keeps "board", and another UID is
            // replaced by "new" since it is not known beforehand. No listing from khal leaves the
            // result empty.
            if (const auto pairs = tree.khalPairs({Cal}, from, to))
                for (const QString &p : *pairs)
                    out << (p.startsWith(QStringLiteral("board "))
                                ? p
                                : QStringLiteral("new") + p.mid(p.indexOf(' ')));
            out.sort();
            return out;
        };
        // Both listings are taken before the first save. They are the reference from which the
        // expected results are derived.
        const QStringList oursBefore = ours();
        const QStringList khalBefore = theirs();
        // Makes sure that our reader lists the date to be edited at all; otherwise the case would
        // test nothing.
        ASSERT_TRUE(std::any_of(oursBefore.begin(), oursBefore.end(), [&](const QString &line) {
            return line.startsWith(CalendarTree::pair(QStringLiteral("Board"), k));
        }));
        // What a save is to give: from the occurrence at k on, renamed (a
        // new series) and, moved, by the same step on the event's own clock
        // (UTC for those moved here, whatever the user's zone).
        const auto expected = [&](const QStringList &before, const QDateTime &k, qint64 move,
                                  const QString &renamed) {
            // Worked example with a move of 7200: "Board 2026-12-18T11:00 +60" at or after k turns
            // into "Later 2026-12-18T13:00 +60", while a line before k is taken over unchanged.
            // The name passed as renamed must hold no space, since the lines are taken apart at
            // spaces.
            QStringList out;
            for (const QString &line : before) {
                // The second word of a line is its start, read back into a time so that it can be
                // compared with k and shifted.
                const QDateTime at = local(line.section(QLatin1Char(' '), 1, 1).toLatin1().constData());
                // Empty for khal's lines, which carry no length; the branch below then adds none.
                const QString length = line.section(QLatin1Char(' '), 2);
                const QDateTime moved = at.addSecs(move);
                out << (at < k             ? line
                        : length.isEmpty() ? CalendarTree::pair(renamed, moved)
                                           : CalendarTree::pair(renamed, moved) + QLatin1Char(' ') + length);
            }
            // Renaming and moving change the text order, so the result is sorted again to match
            // the sorted listings.
            out.sort();
            return out.join(QLatin1Char('\n')).toStdString();
        };
        // Joined into one string so that a failure prints the two lists line by line.
        const auto text = [](const QStringList &list) { return list.join(QLatin1Char('\n')).toStdString(); };

        // Like occurrence above, but for this test's later window and with the start as a time. A
        // miss is reported and gives back an empty Event.
        const auto at = [&](VdirEventStore &store, const QString &uid, const QDateTime &start) {
            for (const Event &o : store.events(from, to, {Cal}))
                if (o.uid == uid && o.start == start)
                    return o;
            ADD_FAILURE() << "no occurrence at " << start.toString(Qt::ISODate).toStdString();
            return Event();
        };
        VdirEventStore store(tree.root());
        Event e = at(store, QStringLiteral("board"), k);
        e.title = QStringLiteral("Later");
        // Start and end are shifted by the same step, so the length stays and what is tested is
        // the move alone.
        e.start = e.start.addSecs(c.move);
        e.end = e.end.addSecs(c.move);
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        // The whole listing is compared, so a lost, doubled or wrongly moved occurrence on either
        // side of the split makes it fail.
        EXPECT_EQ(text(ours()), expected(oursBefore, k, c.move, QStringLiteral("Later")));
        // An empty list means that khal gave nothing before the save, so there is nothing to
        // derive an expectation from.
        if (!khalBefore.isEmpty())
            EXPECT_EQ(text(theirs()), expected(khalBefore, k, c.move, QStringLiteral("new")));
        const QByteArray added = tree.read(QStringLiteral("cal/") + e.fileName);
        EXPECT_FALSE(added.contains("RANGE=THISANDFUTURE")) << added.toStdString();

        // The same occurrence again: now the new series' first, the whole
        // new series changed, no other file.
        const QStringList oursSplit = ours();
        const QStringList khalSplit = theirs();
        const QString newUid = e.uid;
        // The start after the move, so this is the new series' first occurrence as it now shows.
        const QDateTime k2 = e.start;
        // A store built after the split knows the new series just from its file, with no memory of
        // how it came about.
        VdirEventStore again(tree.root());
        Event first = at(again, newUid, k2);
        // The lookup returns an empty Event on a miss; stopping here keeps that from being saved
        // as if it were the series.
        ASSERT_EQ(first.uid, newUid);
        first.title = QStringLiteral("Latest");
        first.start = first.start.addSecs(c.moveAgain);
        first.end = first.end.addSecs(c.moveAgain);
        ASSERT_TRUE(again.save(first, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        EXPECT_EQ(first.uid, newUid);
        // The original file and the one from the split. A third would mean that the second save
        // had split the series again.
        EXPECT_EQ(QDir(tree.path(Cal)).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), 2);
        QStringList renamed = oursSplit;
        renamed.replaceInStrings(QStringLiteral("Later "), QStringLiteral("Board "));
        // In the case moved by a day and back, k2 is 19 December 11:00 and the second step is
        // -86400: the first occurrence returns to 18 December, and the shifted rule dates return
        // with it.
        EXPECT_EQ(text(ours()), expected(renamed, k2, c.moveAgain, QStringLiteral("Latest")));
        if (!khalSplit.isEmpty()) {
            // The lines are put back under the first series' name, because the helper then gives
            // every line from k2 on the name of the new series again.
            QStringList theirsSplit = khalSplit;
            theirsSplit.replaceInStrings(QStringLiteral("new "), QStringLiteral("board "));
            EXPECT_EQ(text(theirs()), expected(theirsSplit, k2, c.moveAgain, QStringLiteral("new")));
        }
    }
}

// "Delete All Future Tasks" from a date listed before DTSTART: the rule's
// instances all go with it, the dates listed before it stay (the first of
// them the series' start); from the earliest, the whole series goes.
TEST_F(VdirWrite, ADeleteOfAllFutureFromADateListedBeforeTheStartLeavesTheEarlierDates)
{
    // The date to delete from, in local time, and the lines that must be left afterwards.
    struct Case {
        const char *name;
        const char *from;
        QStringList left;
    };
    // The rule gives 1 January, 1 March and 1 May, and the two listed dates come before its start.
    // From 18 December on, that date and the three rule dates go, which leaves 5 December; from 5
    // December on, nothing is left.
    const Case cases[] = {
        {"the later listed date", "2026-12-18T11:00", {QStringLiteral("board 2026-12-05T11:00")}},
        {"the earliest", "2026-12-05T11:00", {}},
    };
    const QDateTime from = local("2026-10-01T00:00");
    const QDateTime to = local("2028-01-01T00:00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(QStringLiteral("cal/board.ics"),
                   calendarText(vevent(
                       QStringLiteral("board"),
                       {QStringLiteral("DTSTART:20270101T100000Z"), QStringLiteral("DTEND:20270101T110000Z"),
                        QStringLiteral("RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=3"),
                        QStringLiteral("RDATE:20261205T100000Z"), QStringLiteral("RDATE:20261218T100000Z"),
                        QStringLiteral("SUMMARY:Board")})));
        VdirEventStore store(tree.root());
        // Empty until the date is found, so the check after the loop stops the test instead of
        // removing some default event.
        std::optional<Event> doomed;
        for (const Event &e : store.events(from, to, {Cal}))
            if (e.start == local(c.from))
                doomed = e;
        ASSERT_TRUE(doomed);
        QString error;
        ASSERT_TRUE(store.remove(*doomed, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        VdirEventStore fresh(tree.root());
        QStringList ours;
        for (const Event &e : fresh.events(from, to, {Cal}))
            ours << CalendarTree::pair(e.uid, e.start);
        // At most one line is expected, so the order in which the store returns events does not
        // matter here.
        EXPECT_EQ(ours, c.left);
        if (const auto theirs = tree.khalPairs({Cal}, from, to)) {
            QStringList khal(theirs->begin(), theirs->end());
            EXPECT_EQ(khal, c.left);
        }
    }
}

// Checks the exact text written for new events and for edits, then reads it back, because both
// directions convert: an all-day end, for instance, has a different form in the Event and in the
// file.
TEST_F(VdirWrite, WrittenForms)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    QString error;
    Event allDay = store.newEvent(Cal);
    allDay.title = QStringLiteral("ToDo");
    allDay.allDay = true;
    allDay.start = local("2026-03-20T00:00");
    // The Event ends at the last second of its day, while a DATE end in iCalendar is exclusive. So
    // the file must say 21 March, and reading it back gives midnight of the 21st.
    allDay.end = QDateTime(QDate(2026, 3, 20), QTime(23, 59, 59));
    ASSERT_TRUE(store.save(allDay, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
    const QByteArray allDayText = tree.read(QStringLiteral("cal/") + allDay.fileName);
    EXPECT_TRUE(allDayText.contains("DTSTART;VALUE=DATE:20260320")) << allDayText.toStdString();
    EXPECT_TRUE(allDayText.contains("DTEND;VALUE=DATE:20260321"));
    // A file we create carries our own product identifier.
    EXPECT_TRUE(allDayText.contains("PRODID:" + IcalEventEditor::productId().toUtf8()));

    Event call = store.newEvent(Cal);
    call.title = QStringLiteral("Call");
    // Start and end are equal: an event without length must still be written with both and read
    // back unchanged.
    call.start = call.end = local("2026-03-21T10:00");
    call.location = QStringLiteral("Office");
    call.latitude = 52.5;
    call.longitude = 13.25;
    // An alarm of -600 seconds becomes the duration -PT10M. The absolute one is given in UTC and
    // must be written as a date-time with a Z.
    call.alarms = {EventAlarm::relative(-600),
                   EventAlarm::absolute(QDateTime(QDate(2026, 3, 21), QTime(8, 0), Qt::UTC))};
    ASSERT_TRUE(store.save(call, RepeatSpan::ThisEvent, true, &error));
    const QByteArray callText = tree.read(QStringLiteral("cal/") + call.fileName);
    EXPECT_TRUE(callText.contains("DTSTART;TZID=Europe/Berlin:20260321T100000")) << callText.toStdString();
    EXPECT_TRUE(callText.contains("DTEND;TZID=Europe/Berlin:20260321T100000"));
    // A time written with a TZID needs the zone's definition in the same file, so that readers can
    // work out the offset.
    EXPECT_TRUE(callText.contains("BEGIN:VTIMEZONE"));
    // Just the beginning of the value is compared, which leaves open how many digits the number is
    // written with.
    EXPECT_TRUE(callText.contains("GEO:52.5"));
    EXPECT_TRUE(callText.contains("TRIGGER:-PT10M"));
    EXPECT_TRUE(callText.contains("TRIGGER;VALUE=DATE-TIME:20260321T080000Z"));
    EXPECT_TRUE(callText.contains("ACTION:DISPLAY"));

    VdirEventStore fresh(tree.root());
    // Looked up by UID in a new store, so the values compared below went through the file.
    const QList<Event> back = fresh.eventsWithExternalIdentifier(call.uid);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].start, call.start);
    EXPECT_EQ(back[0].end, call.end);
    // The alarms must come back equal and in the same order, the relative one first.
    EXPECT_EQ(back[0].alarms, call.alarms);
    EXPECT_EQ(back[0].location, QStringLiteral("Office"));
    EXPECT_DOUBLE_EQ(back[0].latitude, 52.5);
    const QList<Event> day = fresh.eventsWithExternalIdentifier(allDay.uid);
    ASSERT_EQ(day.size(), 1);
    EXPECT_TRUE(day[0].allDay);
    EXPECT_EQ(day[0].end, local("2026-03-21T00:00"));

    // A time change bumps SEQUENCE; a title change does not.
    Event single = occurrence(store, QStringLiteral("single"), "2026-03-12T10:00");
    // The fixture has no SEQUENCE, so after this change of title the property must still be
    // missing altogether.
    single.title = QStringLiteral("Retitled");
    ASSERT_TRUE(store.save(single, RepeatSpan::ThisEvent, true, &error));
    EXPECT_FALSE(tree.read(QStringLiteral("cal/single.ics")).contains("SEQUENCE"));
    // The same Event object is changed and saved a second time, so it must still refer to the
    // stored event after the first save.
    single.start = single.start.addSecs(3600);
    single.end = single.end.addSecs(3600);
    ASSERT_TRUE(store.save(single, RepeatSpan::ThisEvent, true, &error));
    const QByteArray singleText = tree.read(QStringLiteral("cal/single.ics"));
    // A missing SEQUENCE counts as 0, so the first change of time writes 1.
    EXPECT_TRUE(singleText.contains("SEQUENCE:1"));
    // Both stamps are the fixed clock's noon, written in UTC.
    EXPECT_TRUE(singleText.contains("LAST-MODIFIED:20260301T110000Z"));
    EXPECT_TRUE(singleText.contains("DTSTAMP:20260301T110000Z"));
}

// libical's own setters write a year past 3000 as 00000000: the event
// would lose its date on the next save. Each form keeps its date.
TEST_F(VdirWrite, DatesPastTheYear3000AreWrittenAsTheyAre)
{
    // The start and end go into the Event; the text is the DTSTART that must appear in the file.
    struct Row {
        const char *name;
        bool allDay;
        QDateTime start;
        QDateTime end;
        const char *written;
    };
    // The rows lie on both sides of the limit: 3001 and 4052 are past it, and the last evening of
    // 3000 is just within it, so the ordinary path is checked next to the special one.
    const Row rows[] = {
        {"timed", false, local("4052-01-04T10:00"), local("4052-01-04T11:30"),
         "DTSTART;TZID=Europe/Berlin:40520104T100000"},
        {"all day", true, local("3001-01-01T00:00"), QDateTime(QDate(3001, 1, 1), QTime(23, 59, 59)),
         "DTSTART;VALUE=DATE:30010101"},
        {"the last year libical takes", false, local("3000-12-31T22:00"), local("3000-12-31T23:00"),
         "DTSTART;TZID=Europe/Berlin:30001231T220000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        writeFixtures(tree);
        VdirEventStore store(tree.root());
        QString error;
        Event e = store.newEvent(Cal);
        e.title = QStringLiteral("Far");
        e.allDay = row.allDay;
        e.start = row.start;
        e.end = row.end;
        ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        // A later save of the title alone keeps the date too.
        e.title = QStringLiteral("Far, renamed");
        // The second save goes over the file written by the first. The single event found below
        // shows that it changed that event rather than adding another.
        ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        const QByteArray text = tree.read(QStringLiteral("cal/") + e.fileName);
        EXPECT_TRUE(text.contains(row.written)) << text.toStdString();
        // Searched in the whole text, so a lost end date would be noticed as well as a lost start.
        EXPECT_FALSE(text.contains("00000000")) << text.toStdString();

        VdirEventStore fresh(tree.root());
        const QList<Event> back = fresh.eventsWithExternalIdentifier(e.uid);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].title, QStringLiteral("Far, renamed"));
        // The end is not compared, because the all-day row's 23:59:59 comes back as the following
        // midnight.
        EXPECT_EQ(back[0].start, row.start);
        EXPECT_EQ(back[0].allDay, row.allDay);
    }
}

TEST_F(VdirWrite, SavingWithoutACalendarFails)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    // An event made for an empty calendar identifier has no folder to be written to, so the save
    // must fail and say why.
    Event e = store.newEvent(QString());
    e.start = e.end = local("2026-03-21T10:00");
    QString error;
    EXPECT_FALSE(store.save(e, RepeatSpan::ThisEvent, true, &error));
    EXPECT_FALSE(error.isEmpty());
    Event moved = occurrence(store, QStringLiteral("weekly"), "2026-03-23T09:00");
    // A single occurrence cannot leave its series for another calendar. With FutureEvents the same
    // change is a split and is allowed, as a row of the round trips shows.
    moved.calendarIdentifier = Other;
    EXPECT_FALSE(store.save(moved, RepeatSpan::ThisEvent, true, &error));
}

TEST_F(VdirWrite, ChangesWaitForTheCommit)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    // The bytes before the staged save; the file must still hold exactly these until the commit.
    const QByteArray before = tree.read(QStringLiteral("cal/single.ics"));
    Event e = occurrence(store, QStringLiteral("single"), "2026-03-12T10:00");
    e.title = QStringLiteral("Later");
    QString error;
    // With the third argument false the change is accepted by the store and kept back from the
    // disk.
    ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, false, &error));
    Event w = occurrence(store, QStringLiteral("weekly"), "2026-03-02T09:00");
    // A move is staged in the same way: until the commit the file stays in its old folder.
    ASSERT_TRUE(store.moveEvent(w, Other, false, &error));
    EXPECT_EQ(tree.read(QStringLiteral("cal/single.ics")), before);
    EXPECT_TRUE(QFile::exists(tree.path(QStringLiteral("cal/weekly.ics"))));
    // One commit writes both staged changes, the new title and the move.
    ASSERT_TRUE(store.commit(&error)) << error.toStdString();
    EXPECT_TRUE(tree.read(QStringLiteral("cal/single.ics")).contains("SUMMARY:Later"));
    EXPECT_TRUE(QFile::exists(tree.path(QStringLiteral("other/weekly.ics"))));
    // The six fixture files are parsed once each. A higher number would mean that the store parsed
    // its own output again.
    EXPECT_EQ(store.parseCount(), 6); // our writes are not read back
}

TEST_F(VdirWrite, CalendarOperations)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    QString error;
    // A created calendar is a folder below the root, named by the identifier that is returned
    // here.
    const auto created = store.createCalendar(QString(), QStringLiteral("Quillmate Pro"), &error);
    ASSERT_TRUE(created) << error.toStdString();
    EXPECT_EQ(created->title, QStringLiteral("Quillmate Pro"));
    // The title is kept in the folder's displayname file with a line end after it.
    EXPECT_EQ(tree.read(created->identifier + QStringLiteral("/displayname")), QByteArray("Quillmate Pro\n"));
    // The identifier is a UUID, so a title with unusual characters has no part in the folder's
    // name.
    EXPECT_TRUE(QUuid::fromString(created->identifier).isNull() == false);
    ASSERT_TRUE(store.renameCalendar(created->identifier, QStringLiteral("Renamed"), &error));
    EXPECT_EQ(store.calendarWithIdentifier(created->identifier)->title, QStringLiteral("Renamed"));
    // A separate store shows that the new title reached the disk and not just the first store's
    // memory.
    VdirEventStore fresh(tree.root());
    fresh.refresh();
    EXPECT_EQ(fresh.calendarWithIdentifier(created->identifier)->title, QStringLiteral("Renamed"));
    EXPECT_FALSE(store.removeCalendar(Cal, &error)); // it holds events
    EXPECT_TRUE(QDir(tree.path(Cal)).exists());
    // The created calendar holds no events, so it may be removed, and its folder with the
    // displayname file goes too.
    ASSERT_TRUE(store.removeCalendar(created->identifier, &error)) << error.toStdString();
    EXPECT_FALSE(QDir(tree.path(created->identifier)).exists());
    EXPECT_FALSE(store.calendarWithIdentifier(created->identifier));
}

namespace
{
// Turns a file back into logical lines. The folds must be joined before the line ends are changed,
// since a fold is recognised by its CR LF followed by a space.
QStringList unfoldedLines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n "), QString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A file with much that a change of title has no business with: people, categories, X- properties,
// three kinds of alarm, an override and an unknown component. It is kept as separate lines so that
// a test can compare content and order.
const QStringList ForeignFile{
    QStringLiteral("BEGIN:VCALENDAR"),
    QStringLiteral("VERSION:2.0"),
    QStringLiteral("PRODID:-//Other Program//EN"),
    QStringLiteral("X-WR-CALNAME:Team"),
    QStringLiteral("BEGIN:VEVENT"),
    QStringLiteral("UID:foreign"),
    QStringLiteral("DTSTAMP:20260101T000000Z"),
    QStringLiteral("DTSTART;TZID=Europe/Berlin:20260302T090000"),
    QStringLiteral("DTEND;TZID=Europe/Berlin:20260302T100000"),
    QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"),
    QStringLiteral("SUMMARY:Team meeting"),
    QStringLiteral("ORGANIZER;CN=Boss:mailto:boss@example.org"),
    QStringLiteral("ATTENDEE;CN=Ann;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:ann@example.org"),
    QStringLiteral("CATEGORIES:Work"),
    QStringLiteral("X-OTHER-PROGRAM-FLAG:keep me"),
    QStringLiteral("SEQUENCE:4"),
    QStringLiteral("BEGIN:VALARM"),
    QStringLiteral("ACTION:DISPLAY"),
    QStringLiteral("DESCRIPTION:Soon"),
    QStringLiteral("TRIGGER:-PT15M"),
    QStringLiteral("END:VALARM"),
    QStringLiteral("BEGIN:VALARM"),
    QStringLiteral("ACTION:AUDIO"),
    QStringLiteral("TRIGGER;RELATED=END:PT5M"),
    QStringLiteral("X-ALARM-SOUND:bell"),
    QStringLiteral("END:VALARM"),
    QStringLiteral("BEGIN:VALARM"),
    QStringLiteral("ACTION:EMAIL"),
    QStringLiteral("DESCRIPTION:Mail"),
    QStringLiteral("SUMMARY:Reminder mail"),
    QStringLiteral("ATTENDEE:mailto:me@example.org"),
    QStringLiteral("TRIGGER;VALUE=DATE-TIME:20260301T080000Z"),
    QStringLiteral("END:VALARM"),
    QStringLiteral("END:VEVENT"),
    QStringLiteral("BEGIN:VEVENT"),
    QStringLiteral("UID:foreign"),
    QStringLiteral("DTSTAMP:20260101T000000Z"),
    QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"),
    QStringLiteral("DTSTART;TZID=Europe/Berlin:20260309T130000"),
    QStringLiteral("DTEND;TZID=Europe/Berlin:20260309T140000"),
    QStringLiteral("SUMMARY:Team meeting (moved)"),
    QStringLiteral("SEQUENCE:5"),
    QStringLiteral("END:VEVENT"),
    QStringLiteral("BEGIN:X-OTHER-COMPONENT"),
    QStringLiteral("X-DATA:something"),
    QStringLiteral("END:X-OTHER-COMPONENT"),
    QStringLiteral("END:VCALENDAR")};

// The lines with CR LF between them and at the end, as another program would store them.
QByteArray foreignBytes()
{
    return (ForeignFile.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}
} // namespace

TEST_F(VdirWrite, ForeignContentSurvivesATitleChange)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(QStringLiteral("cal/foreign.ics"), foreignBytes());
    VdirEventStore store(tree.root());
    // The first occurrence together with FutureEvents stands for the whole series, so the save
    // edits the master in place.
    Event e = occurrence(store, QStringLiteral("foreign"), "2026-03-02T09:00");
    // The three alarms have different actions and triggers, and each must reach the Event. One
    // dropped on reading could be lost again on writing.
    ASSERT_EQ(e.alarms.size(), 3);
    e.title = QStringLiteral("Team sync");
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();

    const QStringList after = unfoldedLines(tree.read(QStringLiteral("cal/foreign.ics")));
    // Names the lines that a save may alter. They are matched by prefix, so the mail alarm's own
    // SUMMARY is not among them and has to stay in its place.
    auto changeable = [](const QString &line) {
        return line.startsWith(QLatin1String("SUMMARY:Team meeting")) ||
               line.startsWith(QLatin1String("SUMMARY:Team sync")) ||
               line.startsWith(QLatin1String("SEQUENCE:")) ||
               line.startsWith(QLatin1String("LAST-MODIFIED:")) || line.startsWith(QLatin1String("DTSTAMP:"));
    };
    QStringList before = ForeignFile;
    QStringList kept = after;
    // The same filter runs over both sides, so what remains must match line for line and in the
    // same order.
    before.removeIf(changeable);
    kept.removeIf(changeable);
    EXPECT_EQ(kept, before);
    EXPECT_TRUE(after.contains(QStringLiteral("SUMMARY:Team sync")));
    // The override has a title of its own, which the change to the master must not replace.
    EXPECT_TRUE(after.contains(QStringLiteral("SUMMARY:Team meeting (moved)")));
    EXPECT_TRUE(after.contains(QStringLiteral("DTSTAMP:20260101T000000Z"))); // the override is untouched
    EXPECT_TRUE(after.contains(QStringLiteral("SUMMARY:Reminder mail")));
}

TEST_F(VdirWrite, FileNamesNeverComeFromUids)
{
    // UIDs that would lead out of the folder, or into a subfolder, if they were used as file
    // names.
    for (const char *uid : {"../../x", "a/b"}) {
        SCOPED_TRACE(uid);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(QStringLiteral("cal/plain.ics"),
                   CalendarTree::eventFile(QString::fromLatin1(uid), QStringLiteral(":20260310T100000Z"),
                                           {QStringLiteral("RRULE:FREQ=DAILY;COUNT=4")}));
        VdirEventStore store(tree.root());
        // The daily series runs from 10 to 13 March at 11:00 local time. The split on the 12th
        // forces a second file, and with it the choice of a new name.
        Event e = occurrence(store, QString::fromLatin1(uid), "2026-03-12T11:00");
        e.title = QStringLiteral("Split");
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        // Hidden files are listed too, so a leftover temporary file would also be counted.
        QStringList names = QDir(tree.path(Cal)).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("plain.ics"));
        ASSERT_EQ(names.size(), 1);
        // The new file takes its name from the new series' UID, which the next check shows to be a
        // UUID, not a variation of the old one.
        EXPECT_EQ(names[0], e.uid + QStringLiteral(".ics"));
        EXPECT_FALSE(QUuid::fromString(e.uid).isNull());
        // Nothing may appear beside the calendar folder, nor one level further up, which is where
        // "../../x" would lead from inside it.
        EXPECT_EQ(QDir(tree.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{Cal});
        EXPECT_EQ(QDir(tree.path(QStringLiteral(".."))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("calendars")});
    }
}

namespace
{
// A way in which a write can fail, set up on the tree or on the file system handed to the store.
struct RefusalRow {
    const char *name;
    // Runs before the store is built, so settings and failures are in place when it first looks at
    // the folder.
    std::function<void(CalendarTree &, FailingFileSystem &)> prepare;
    // Whether the calendar is reported as read-only beforehand. The other failures show up at the
    // write.
    bool readOnlyCalendar;
};
} // namespace

TEST_F(VdirWrite, RefusedAndFailedWritesKeepTheOldBytes)
{
    // The last row prepares nothing: its file has to be cut after the store has read it, which the
    // loop does further down.
    const std::vector<RefusalRow> rows = {
        {"read-only calendar",
         [](CalendarTree &t, FailingFileSystem &) { t.writeSettings(R"({"readOnly": ["cal"]})"); }, true},
        {"read-only folder",
         [](CalendarTree &t, FailingFileSystem &fs) { fs.unwritable.insert(t.path(Cal)); }, false},
        {"disk full", [](CalendarTree &, FailingFileSystem &fs) { fs.failWrites = true; }, false},
        {"cut short after it was read", [](CalendarTree &t, FailingFileSystem &) {}, false},
    };
    for (const RefusalRow &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        writeFixtures(tree);
        FailingFileSystem files;
        row.prepare(tree, files);
        // The store holds a pointer to the file system, which is declared first and therefore
        // outlives it.
        VdirEventStore store(tree.root(), &files);
        // This lookup makes the store read the file while it is still whole; the row that cuts it
        // short depends on that order.
        Event e = occurrence(store, QStringLiteral("single"), "2026-03-12T10:00");
        EXPECT_EQ(store.calendarWithIdentifier(Cal)->allowsContentModifications, !row.readOnlyCalendar);
        if (QString(row.name) == QLatin1String("cut short after it was read")) {
            // A short wait lets the modification time differ from the one that the store saw when
            // it read the file.
            QTest::qWait(10);
            // The first 60 bytes are the three header lines and the first letter of BEGIN:VEVENT.
            // With no END:VCALENDAR the file counts as cut short, and it must not be replaced from
            // the older content in memory.
            tree.write(QStringLiteral("cal/single.ics"),
                       tree.read(QStringLiteral("cal/single.ics")).left(60));
        }
        // Taken after the cut, so in that row it is the shortened file that has to stay as it is.
        const QByteArray before = tree.read(QStringLiteral("cal/single.ics"));
        e.title = QStringLiteral("Changed");
        QString error;
        EXPECT_FALSE(store.save(e, RepeatSpan::ThisEvent, true, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(tree.read(QStringLiteral("cal/single.ics")), before);
        // No temporary file is left behind.
        EXPECT_EQ(QDir(tree.path(Cal)).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                  QStringList());
        // The store still shows the event as it was.
        EXPECT_EQ(occurrence(store, QStringLiteral("single"), "2026-03-12T10:00").title,
                  QStringLiteral("Single"));
    }
}

TEST_F(VdirWrite, AFileChangedOnDiskIsReadAgainBeforeTheWrite)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    // The store has now read the file, which makes the change below one that it does not know of
    // yet.
    Event e = occurrence(store, QStringLiteral("single"), "2026-03-12T10:00");
    QTest::qWait(10);
    QByteArray changed = tree.read(QStringLiteral("cal/single.ics"));
    // Adds a property and leaves the rest alone, so it touches no field that the save is about to
    // change.
    changed.replace("SUMMARY:Single", "SUMMARY:Single\r\nX-ADDED-ELSEWHERE:yes");
    tree.write(QStringLiteral("cal/single.ics"), changed);
    e.notes = QStringLiteral("Notes");
    QString error;
    // Succeeds because the edit is applied to the file as it is now. Writing from the earlier
    // reading would drop the added line.
    ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
    const QByteArray after = tree.read(QStringLiteral("cal/single.ics"));
    EXPECT_TRUE(after.contains("X-ADDED-ELSEWHERE:yes"));
    EXPECT_TRUE(after.contains("DESCRIPTION:Notes"));
}

TEST_F(VdirWrite, ACommitLeavesAFileChangedSinceTheSaveAlone)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    Event e = occurrence(store, QStringLiteral("single"), "2026-03-12T10:00");
    e.title = QStringLiteral("Ours");
    QString error;
    // The change is planned here but not written, so another program can still get in before the
    // commit.
    ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, false, &error));
    QTest::qWait(10);
    // The other program changes the title too, so the two versions cannot be joined without losing
    // one of them.
    const QByteArray theirs = CalendarTree::eventFile(
        QStringLiteral("single"), QStringLiteral(":20260312T090000Z"), {QStringLiteral("SUMMARY:Theirs")});
    tree.write(QStringLiteral("cal/single.ics"), theirs);
    // The commit must report the conflict; succeeding silently would hide that our title was not
    // stored.
    EXPECT_FALSE(store.commit(&error));
    EXPECT_EQ(tree.read(QStringLiteral("cal/single.ics")), theirs);
}

// What commits change is told, file by file, with the texts before and
// after; put back, each file holds exactly its old text again (a split
// series one file again, a removed event back, a moved one where it was)
// and the store answers from them, and forth again. A file written by
// someone else since is never overwritten: nothing is put back then.
TEST_F(VdirWrite, TheFilesOfChangesArePutBackExactlyOrNotAtAll)
{
    CalendarTree tree;
    writeFixtures(tree);
    VdirEventStore store(tree.root());
    const QStringList before = listing(store);
    const QDir cal(tree.path(Cal));
    const QStringList namesBefore = cal.entryList(QDir::Files);
    // The exact bytes of the three files to be changed, kept for the comparison after they are put
    // back.
    const QByteArray weekly = tree.read(QStringLiteral("cal/weekly.ics"));
    const QByteArray single = tree.read(QStringLiteral("cal/single.ics"));
    const QByteArray dates = tree.read(QStringLiteral("cal/dates.ics"));

    // Declared outside the block because the listener ends with it, while its changes are used
    // until the end of the test.
    std::vector<EventFileChange> told;
    {
        // Collects the file changes of the commits made while it is the innermost listener.
        // Creating it is enough; no call registers it with the store.
        EventFileChanges listening;
        QString error;
        Event later = occurrence(store, QStringLiteral("weekly"), "2026-03-23T09:00");
        later.title = QStringLiteral("Split");
        // The split touches two files: the old series, which is shortened, and a new one.
        ASSERT_TRUE(store.save(later, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        ASSERT_TRUE(store.remove(occurrence(store, QStringLiteral("single"), "2026-03-12T10:00"),
                                 RepeatSpan::FutureEvents, true, &error));
        Event moved = occurrence(store, QStringLiteral("dates"), "2026-03-02T00:00");
        // The move also counts as two changes, one file gone from the first calendar and one new
        // in the second.
        ASSERT_TRUE(store.moveEvent(moved, Other, true, &error));
        {
            // A retry's own writes, heard by an inner listener alone.
            const EventFileChanges inner;
            Event count = occurrence(store, QStringLiteral("count"), "2026-03-04T07:00");
            count.title = QStringLiteral("Not ours");
            // This file does change on disk, but the change belongs to the inner listener and must
            // be missing from the outer one's list.
            ASSERT_TRUE(store.save(count, RepeatSpan::FutureEvents, true, &error));
        }
        // Merged before use, so that the list can be counted by file: two from the split, one from
        // the removal and two from the move make five.
        told = EventFileChanges::merged(listening.take());
    }
    const QStringList afterListing = listing(store);
    QStringList files;
    for (const EventFileChange &c : told)
        files << c.calendar + QLatin1Char('/') + c.fileName;
    files.sort();
    ASSERT_EQ(files.size(), 5) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("cal/weekly.ics")));
    EXPECT_TRUE(files.contains(QStringLiteral("cal/single.ics")));
    EXPECT_TRUE(files.contains(QStringLiteral("cal/dates.ics")));
    EXPECT_TRUE(files.contains(QStringLiteral("other/dates.ics")));
    // Holds the inner listener's change, which putting back the others must leave alone.
    const QByteArray count = tree.read(QStringLiteral("cal/count.ics"));

    QString error;
    // With true each file gets the text from before the changes; with false, further down, the one
    // from after them.
    ASSERT_TRUE(store.putFilesBack(told, true, &error)) << error.toStdString();
    EXPECT_EQ(tree.read(QStringLiteral("cal/weekly.ics")), weekly);
    EXPECT_EQ(tree.read(QStringLiteral("cal/single.ics")), single);
    EXPECT_EQ(tree.read(QStringLiteral("cal/dates.ics")), dates);
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("other/dates.ics"))));
    // The names are compared as well, so the file that the split created must be gone again.
    EXPECT_EQ(cal.entryList(QDir::Files), namesBefore);
    EXPECT_EQ(tree.read(QStringLiteral("cal/count.ics")), count) << "what no one kept stays";
    // Limited to the changed series. "new" is included so that a part of the split still held in
    // memory would be seen.
    EXPECT_EQ(only(listing(store), {"weekly", "single", "dates", "new"}),
              only(before, {"weekly", "single", "dates", "new"}));
    VdirEventStore fresh(tree.root());
    EXPECT_EQ(listing(fresh), listing(store)) << "as the files are";

    ASSERT_TRUE(store.putFilesBack(told, false, &error)) << error.toStdString();
    // Applied forwards again, the same list must lead back to the state after the changes, without
    // the operations being repeated.
    EXPECT_EQ(listing(store), afterListing);
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("cal/single.ics"))));

    // Another program writes one of the files: none is put back.
    QTest::qWait(10);
    const QByteArray theirs = CalendarTree::eventFile(
        QStringLiteral("weekly"), QStringLiteral(":20260302T090000Z"), {QStringLiteral("SUMMARY:Theirs")});
    tree.write(QStringLiteral("cal/weekly.ics"), theirs);
    // One file out of five no longer holds the expected text, so the whole call must fail.
    EXPECT_FALSE(store.putFilesBack(told, true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tree.read(QStringLiteral("cal/weekly.ics")), theirs);
    // The removed file is still missing and the moved one still in its new folder: the files that
    // could have been put back were not touched either.
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("cal/single.ics"))));
    EXPECT_TRUE(QFile::exists(tree.path(QStringLiteral("other/dates.ics"))));
}

namespace
{
// The record of a commit that takes every plan asked to go apart, as the
// app's takes one of thousands of files, and writes none of it: its plan
// is what is looked at. Or it takes none (takes false).
class VdirWriteTakingRecord : public EventWriteRecord
{
public:
    // Chooses between the two answers of writeApart, so one class serves both of the tests below.
    bool takes = true;
    // The plan last handed over, kept so that a test can look at what would have been written.
    std::vector<EventFileWrite> taken;

    // Returning true lets the commit go on; nothing is recorded.
    bool begin(const std::vector<EventFileWrite> &, const std::vector<EventFileChange> &, QString *,
               QString *) override
    {
        return true;
    }
    void end(const QString &, const std::vector<EventFileWrite> &, const std::vector<EventFileChange> &, bool,
             const QString &) override
    {
    }
    Apart writeApart(const std::vector<EventFileWrite> &plan, const std::vector<EventFileChange> &,
                     QString *) override
    {
        // With No the commit writes the files itself, and the kept plan stays empty.
        if (!takes)
            return Apart::No;
        // Copied, so the plan can still be examined after the commit has returned.
        taken = plan;
        return Apart::Taken;
    }
};
} // namespace

// A file removed whole by a commit written apart is planned from its bytes
// as they were read (or as we wrote them), not read again: byte for byte
// whatever its line ends, and whether the store kept them (a small file)
// or not (a long one, read at the commit). The writer apart compares them
// with the file as it is when it removes it.
TEST_F(VdirWrite, ARemovalWrittenApartExpectsTheFileAsItWasRead)
{
    // The same event with CR LF, with bare LF and, thirdly, with a description of 70000
    // characters, which makes the file too long for the store to keep its bytes.
    const QByteArray crlf = CalendarTree::eventFile(
        QStringLiteral("gone"), QStringLiteral(":20260312T090000Z"), {QStringLiteral("SUMMARY:Gone")});
    const QByteArray lf = QByteArray(crlf).replace("\r\n", "\n");
    const QByteArray longLf =
        CalendarTree::eventFile(
            QStringLiteral("gone"), QStringLiteral(":20260312T090000Z"),
            {QStringLiteral("SUMMARY:Gone"), QStringLiteral("DESCRIPTION:") + QString(70000, u'x')})
            .replace("\r\n", "\n");
    struct Row {
        const char *name;
        QByteArray text;
        // When set, the store saves the file once itself, so that the expected bytes are those of
        // its own write.
        bool rewrittenByUs;
    };
    const std::vector<Row> rows = {
        {"CR LF line ends", crlf, false},
        {"LF line ends", lf, false},
        {"LF line ends, too long to keep", longLf, false},
        {"written by us", lf, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        tree.addCalendar(Cal, QStringLiteral("Calendar"));
        tree.write(QStringLiteral("cal/gone.ics"), row.text);
        VdirEventStore store(tree.root());
        const auto record = std::make_shared<VdirWriteTakingRecord>();
        store.setWriteRecord(record);
        QString error;
        if (row.rewrittenByUs) {
            Event e = occurrence(store, QStringLiteral("gone"), "2026-03-12T10:00");
            e.title = QStringLiteral("Ours");
            // Written at once although the record would take a plan: the check that the file on
            // disk contains "Ours" depends on it.
            ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        }
        // Read after the optional save, so in every row this is the file exactly as the removal
        // finds it.
        const QByteArray onDisk = tree.read(QStringLiteral("cal/gone.ics"));
        ASSERT_EQ(onDisk.contains("Ours"), row.rewrittenByUs);
        // Staged and not committed, because the commit has to go through commitApart for the
        // record to be given the plan.
        ASSERT_TRUE(store.remove(occurrence(store, QStringLiteral("gone"), "2026-03-12T10:00"),
                                 RepeatSpan::FutureEvents, false, &error))
            << error.toStdString();
        ASSERT_TRUE(store.commitApart(&error)) << error.toStdString();
        ASSERT_EQ(record->taken.size(), 1u);
        EXPECT_EQ(record->taken.front().fileName, QStringLiteral("gone.ics"));
        // Must equal the bytes on disk, line ends included. A text rebuilt from the parsed event
        // would have CR LF and fail the LF rows.
        EXPECT_EQ(record->taken.front().expect, std::optional(onDisk));
        // A planned write without a text stands for the removal of the file.
        EXPECT_FALSE(record->taken.front().text.has_value());
        EXPECT_EQ(tree.read(QStringLiteral("cal/gone.ics")), onDisk)
            << "the record writes it, not the commit";
    }
}

// The same removal written by the commit itself (the record takes it not:
// too few files to go apart) looks at the file as it is now: one another
// program changed since it was read is left as that program wrote it.
TEST_F(VdirWrite, ARemovalWrittenAtOnceLeavesAFileChangedSinceItWasRead)
{
    // The unchanged case comes first and shows that the removal works at all, so the failure in
    // the second can be put down to the other program's change.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed since it was read" : "as it was read");
        CalendarTree tree;
        writeFixtures(tree);
        VdirEventStore store(tree.root());
        const auto record = std::make_shared<VdirWriteTakingRecord>();
        // Makes writeApart refuse the plan, so commitApart has to write it on the spot.
        record->takes = false;
        store.setWriteRecord(record);
        // Reads the file before the other program gets at it, so that version is what the removal
        // is planned over.
        const Event single = occurrence(store, QStringLiteral("single"), "2026-03-12T10:00");
        QTest::qWait(10);
        const QByteArray theirs =
            CalendarTree::eventFile(QStringLiteral("single"), QStringLiteral(":20260312T090000Z"),
                                    {QStringLiteral("SUMMARY:Theirs")});
        if (changed)
            tree.write(QStringLiteral("cal/single.ics"), theirs);
        QString error;
        ASSERT_TRUE(store.remove(single, RepeatSpan::FutureEvents, false, &error)) << error.toStdString();
        // Success is expected exactly when nobody changed the file in between.
        EXPECT_EQ(store.commitApart(&error), !changed) << error.toStdString();
        EXPECT_EQ(QFile::exists(tree.path(QStringLiteral("cal/single.ics"))), changed);
        if (changed) {
            EXPECT_EQ(tree.read(QStringLiteral("cal/single.ics")), theirs);
            EXPECT_TRUE(error.contains(QLatin1String("changed on disk since it was read")))
                << error.toStdString();
        }
    }
}

// Temporary files of our own writes cut short (a kill between writing and
// renaming) go at the next scan once a minute old; everything else that is
// dot-named, and a temporary file still being written, stays.
// The temporary files our writes leave when they are cut short (the
// process killed between writing one and renaming it) go at the first scan
// of their folder in the next run, whatever their age; later in a run only
// once they are a minute old (a write under way renames its own). Names
// only another program makes are never touched.
TEST(VdirInterruptedWrites, TemporaryFilesOfOurWritesCutShortGoAtTheNextLaunch)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"), QStringLiteral("Cal"));
    // Names and ages with the expected outcome. The names removed end in a dot, "qm" and four more
    // characters; each of the others departs from that pattern in one way.
    const struct {
        const char *name;
        qint64 ageSeconds;
        bool removed;
    } cases[] = {
        {".meeting.ics.qmAb12", 120, true},
        {".meeting.ics.qmXy34", 0, true},        // just cut short: the run is over
        {".meeting.ics.Ab12Cd", 120, false},     // not a name our writes make
        {".meeting.ics.tmp", 120, false},        // not our pattern
        {".hidden-notes", 120, false},           // another program's
        {".sync-state.ics.qmAAAAA", 120, false}, // seven characters
    };
    // Taken once, so the ages are counted from the same moment. This suite uses the real clock, as
    // file times do.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Creates a file and then sets its modification time back. The time has to be set after the
    // content, since writing would renew it, and needs the file to be open.
    auto leave = [&](const QString &name, qint64 ageSeconds) {
        tree.write(QStringLiteral("cal/") + name, "partial");
        const QDateTime when = QDateTime::fromSecsSinceEpoch(now - ageSeconds);
        QFile f(tree.path(QStringLiteral("cal/") + name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    for (const auto &c : cases)
        leave(QString::fromLatin1(c.name), c.ageSeconds);
    VdirEventStore store(tree.root());
    // The first scan of this folder in the process, at which age does not matter and a file of the
    // same second goes as well.
    store.refresh();
    // The leftovers that stay must not be read as calendar files either.
    EXPECT_TRUE(store.events(local("2026-01-01T00:00"), local("2027-01-01T00:00"), {QStringLiteral("cal")})
                    .isEmpty());
    for (const auto &c : cases)
        EXPECT_EQ(QFile::exists(tree.path(QStringLiteral("cal/") + QString::fromLatin1(c.name))), !c.removed)
            << c.name;
    // Later in the same run: a young one may be a write under way.
    leave(QStringLiteral(".meeting.ics.qmNew1"), 0);
    leave(QStringLiteral(".meeting.ics.qmOld1"), 120);
    tree.write(QStringLiteral("cal/nudge.ics"),
               CalendarTree::eventFile(QStringLiteral("n"), QStringLiteral(":20260312T090000Z")));
    // A new store in the same process is not a new run. Whether a folder has been scanned before
    // must therefore be known beyond a single store, or the young file would be removed here.
    VdirEventStore later(tree.root());
    later.refresh();
    EXPECT_TRUE(QFile::exists(tree.path(QStringLiteral("cal/.meeting.ics.qmNew1"))));
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("cal/.meeting.ics.qmOld1"))));
}

// A write killed between its temporary file and the rename leaves the file
// as it was and, after the next launch, no temporary file.
TEST(VdirInterruptedWrites, AWriteKilledBeforeItsRenameLeavesNothingAfterTheNextLaunch)
{
    // A file system that kills its own process at the last look before the rename. The signal
    // cannot be caught, so no clean-up code runs, just as in a real kill.
    class KilledAtRename : public VdirFileSystem
    {
    public:
        // The file whose replacement is to be interrupted; other paths behave normally.
        QString path;
        // A guard exists for the path just while it is being replaced, so the reads by which the
        // store loads the file pass through unharmed.
        std::optional<QByteArray> read(const QString &at, qint64 maxBytes, FileStat *stat,
                                       QString *error) override
        {
            // The guard's last look before the rename: the temporary is written.
            if (at == path && VdirFileSystem::ReplaceGuard::of(at))
                std::raise(SIGKILL);
            return VdirFileSystem::read(at, maxBytes, stat, error);
        }
        // The same trap as in read, so the kill happens whether the guard looks at the file's stat
        // or at its content first.
        std::optional<FileStat> stat(const QString &at, bool *missing) override
        {
            if (at == path && VdirFileSystem::ReplaceGuard::of(at))
                std::raise(SIGKILL);
            return VdirFileSystem::stat(at, missing);
        }
    };
    CalendarTree tree;
    tree.addCalendar(Cal);
    const QByteArray was = CalendarTree::eventFile(
        QStringLiteral("single"), QStringLiteral(":20260312T090000Z"), {QStringLiteral("SUMMARY:Single")});
    tree.write(QStringLiteral("cal/single.ics"), was);
    // The kill has to hit a separate process; the parent stays alive to look at what was left
    // behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The store is built in the child, so the parent's process has not yet scanned this folder
        // when its turn comes.
        KilledAtRename disk;
        disk.path = tree.path(QStringLiteral("cal/single.ics"));
        VdirEventStore store(tree.root(), &disk);
        Event e = store.storedEvents(Cal).value(0);
        e.title = QStringLiteral("Ours");
        QString error;
        // Does not return when the trap works. If it did, the _exit after it would end the child
        // without running the parent's clean-up or further tests, and the check for a signal would
        // fail.
        store.save(e, RepeatSpan::ThisEvent, true, &error);
        ::_exit(0); // never reached
    }
    int status = 0;
    // Waiting makes sure that the child is gone before the folder is examined.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = QDir(tree.path(Cal)).entryList(QDir::Files | QDir::Hidden);
    // Exactly one temporary file proves that the kill came after it was created and before it was
    // renamed.
    ASSERT_EQ(left.filter(QStringLiteral(".single.ics.")).size(), 1) << left.join(' ').toStdString();
    EXPECT_EQ(tree.read(QStringLiteral("cal/single.ics")), was);
    // The next launch (this process has not looked at the folder yet).
    VdirEventStore store(tree.root());
    store.refresh();
    EXPECT_EQ(
        QDir(tree.path(Cal)).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".single.ics.")),
        QStringList());
    // The cleaned folder still gives the event with its old title, so the interrupted change left
    // no trace.
    EXPECT_EQ(store.storedEvents(Cal).value(0).title, QStringLiteral("Single"));
}

// What the reader accepts, a save writes back readable: the same events
// under the same UIDs, byte for byte. The files found by the read-write-read
// fuzz target are cases here: a UID holding a bare CR (libical writes TEXT
// without it); calendar text after a NUL byte (libical reads up to it; an
// unknown component beyond it was written back inside the calendar); an
// unknown component ending under another name around a known one (libical
// read the known one too: it was written twice); a rule whose iterator runs
// off the calendar; zone names (TZID) that are not UTF-8, of a zone block
// and of no zone at all; a BEGIN:VCALENDAR line run into the next one
// (libical reads the events of a block the lines do not show: an edit is
// refused, the file left as it was, never written with both texts); a
// second master alike the first (the edit stays in the first, which
// readers take).
TEST_F(VdirWrite, WhatIsReadIsWrittenBackReadable)
{
    const QDir cases(QStringLiteral(QM_ROUNDTRIP_CASES));
    const QStringList files = cases.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // Guards against a wrong or empty folder, with which the loop would pass without testing
    // anything.
    ASSERT_GE(files.size(), 5);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile in(cases.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        // The file as parsed and written back whole.
        QString error;
        // The first half of the test works on the parsed file alone and writes it back without a
        // change.
        const auto parsed = IcalEventFile::parse(bytes, &error);
        // One whose VCALENDAR is never ended is a file cut short: never read,
        // so never written back.
        const QByteArray text = IcalEventFile::withLineEnds(bytes);
        // Only the text before a NUL byte is judged, since that is as far as libical reads.
        // Without one, the whole text is taken.
        if (IcalEventFile::isCutShort(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')))) {
            // Such a file must be refused by the parser, and then there is nothing to write back.
            EXPECT_FALSE(parsed);
            continue;
        }
        ASSERT_TRUE(parsed) << error.toStdString();
        const auto reparsed = IcalEventFile::parse(parsed->serialize(), &error);
        ASSERT_TRUE(reparsed) << error.toStdString();
        // Writing must not change a UID, or the events would count as different ones for other
        // programs.
        EXPECT_EQ(reparsed->uids(), parsed->uids());
        // Written again, the file is what it was written as the first time.
        EXPECT_EQ(reparsed->serialize(), parsed->serialize());

        // Each event saved through the store and read by another.
        CalendarTree tree;
        tree.addCalendar(Cal);
        // The second half starts from the original bytes, not from the text written above, so the
        // store meets the file as another program left it.
        tree.write(Cal + QStringLiteral("/e.ics"), bytes);
        VdirEventStore store(tree.root());
        // The events as they were first read; the loop below edits copies, so this list stays the
        // reference.
        QList<Event> before = store.storedEvents(Cal);
        QList<QByteArray> uids;
        // Compared as UTF-8 bytes, which also shows differences that are hard to see in printed
        // text.
        for (const Event &e : before)
            uids << e.uid.toUtf8();
        bool refused = false;
        for (Event e : before) {
            // Overrides are skipped: the edit goes to the masters, and the overrides must come
            // through it unchanged.
            if (e.recurrenceId)
                continue;
            e.title = QStringLiteral("Edited");
            // A refusal is allowed for these files, but it ends the case at once: a later save
            // could otherwise hide it.
            refused = !store.save(e, RepeatSpan::FutureEvents, true, &error);
            if (refused)
                break;
        }
        // A file the store will not rewrite (parts libical could not hold)
        // is left byte for byte as it was.
        if (refused) {
            // This holds only if the refusal comes at the first save. A title stored before it
            // would already have changed the bytes.
            EXPECT_EQ(tree.read(Cal + QStringLiteral("/e.ics")), bytes) << error.toStdString();
            continue;
        }
        VdirEventStore again(tree.root());
        const QList<Event> after = again.storedEvents(Cal);
        QList<QByteArray> uidsAfter;
        for (const Event &e : after) {
            uidsAfter << e.uid.toUtf8();
            // Overrides were not edited and keep their titles, so just the masters are checked.
            if (!e.recurrenceId)
                EXPECT_EQ(e.title, QStringLiteral("Edited"));
        }
        // The same events in the same order, which the comparison by index below relies on.
        EXPECT_EQ(uidsAfter, uids);
        // Must stop the test when it fails, because the loop reads both lists with the same index.
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            // A change of title must not shift an event; a zone lost in writing would show here as
            // a different start.
            EXPECT_EQ(after[i].start, before[i].start);
            EXPECT_EQ(after[i].end, before[i].end);
            EXPECT_EQ(after[i].notes, before[i].notes);
        }
        // The file must also leave no read error on its calendar, not just give back its events.
        EXPECT_FALSE(again.calendarWithIdentifier(Cal)->hasReadErrors());
    }
}

} // namespace vdir_write_test

namespace vdir_write_test
{
// A zone block named in bytes that are not UTF-8 still gives its offsets,
// before and after the file is written back.
TEST(ZoneNamesNotUtf8, AreReadByTheirBlockBeforeAndAfterAWrite)
{
    QFile in(QStringLiteral(QM_ROUNDTRIP_CASES) + QStringLiteral("/tzid-invalid-utf8.ics"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString error;
    const auto parsed = IcalEventFile::parse(in.readAll(), &error);
    ASSERT_TRUE(parsed) << error.toStdString();
    // Parsed a second time from our own output, so the zone's unusual name has to survive the
    // writing as well.
    const auto again = IcalEventFile::parse(parsed->serialize(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    // The same checks run on the file as found and on the one written back.
    for (const IcalEventFile *file : {parsed.get(), again.get()}) {
        const QList<Event> events = file->storedEvents();
        // Stops before the index below is used on a shorter list.
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].uid, QStringLiteral("latin-1-zone"));
        // 09:00 at +01:00, as the block says for March.
        EXPECT_EQ(events[0].start.toUTC(), QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC));
    }
}
} // namespace vdir_write_test

namespace vdir_write_test
{
// A file is replaced or removed only while it holds what the change was
// planned over, looked at once the new text is on the disk: another
// program's newer file is never written over, and no temporary file stays.
TEST(VdirReplaceGuard, ReplacesOnlyTheFileItExpects)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    const QString path = tree.path(QStringLiteral("cal/a.ics"));
    // The ordinary file system, because the guard is what is tested here and no failure has to be
    // simulated.
    VdirFileSystem &files = VdirFileSystem::standard();
    tree.write(QStringLiteral("cal/a.ics"), "theirs");
    QString error;
    VdirFileSystem::FileStat written;
    {
        // The guard works for as long as it exists, without being passed to the write; the blocks
        // in this test end one before the next step begins.
        VdirFileSystem::ReplaceGuard guard(path, QByteArray("as planned"));
        EXPECT_FALSE(files.writeAtomically(path, "ours", &written, &error));
        EXPECT_TRUE(guard.changed());
        // After a refusal the guard holds the bytes it found, so a caller can work with them
        // without reading the file again.
        EXPECT_EQ(guard.now(), QByteArray("theirs"));
    }
    {
        // A new file is never put over one made meanwhile.
        VdirFileSystem::ReplaceGuard guard(path, std::nullopt);
        EXPECT_FALSE(files.writeAtomically(path, "ours", &written, &error));
        EXPECT_TRUE(guard.changed());
    }
    {
        // Removals are held to the same rule as replacements.
        VdirFileSystem::ReplaceGuard guard(path, QByteArray("as planned"));
        EXPECT_FALSE(files.removeFile(path, &error));
        EXPECT_TRUE(guard.changed());
    }
    EXPECT_EQ(tree.read(QStringLiteral("cal/a.ics")), "theirs");
    {
        // Another path's guard does not hold this one back.
        VdirFileSystem::ReplaceGuard guard(tree.path(QStringLiteral("cal/b.ics")), QByteArray("x"));
        // Two guards exist at once here. Each applies to its own path, and the one for this path
        // matches the content, so the write goes through.
        VdirFileSystem::ReplaceGuard own(path, QByteArray("theirs"));
        EXPECT_TRUE(files.writeAtomically(path, "ours", &written, &error)) << error.toStdString();
        EXPECT_FALSE(own.changed());
    }
    EXPECT_EQ(tree.read(QStringLiteral("cal/a.ics")), "ours");
    {
        // The counterpart of the refused new file above: nothing is at this path, so the file is
        // created.
        VdirFileSystem::ReplaceGuard gone(tree.path(QStringLiteral("cal/c.ics")), std::nullopt);
        EXPECT_TRUE(files.writeAtomically(tree.path(QStringLiteral("cal/c.ics")), "new", &written, &error));
    }
    {
        // The stat the expected text was read with: another one is read.
        const QString c = tree.path(QStringLiteral("cal/c.ics"));
        bool missing = false;
        // Taken while the file still holds "new", as a caller would have it from its own reading.
        const std::optional<VdirFileSystem::FileStat> seen = files.stat(c, &missing);
        // The text has a different length, so the stat differs even if both writes fall into the
        // same tick of the clock.
        tree.write(QStringLiteral("cal/c.ics"), "newer and longer");
        VdirFileSystem::ReplaceGuard guard(c, QByteArray("new"), seen);
        EXPECT_FALSE(files.writeAtomically(c, "ours", &written, &error));
        EXPECT_TRUE(guard.changed());
        EXPECT_EQ(tree.read(QStringLiteral("cal/c.ics")), "newer and longer");
    }
    {
        // The guard expects what the file really holds after the successful write, so the removal
        // is allowed.
        VdirFileSystem::ReplaceGuard guard(path, QByteArray("ours"));
        EXPECT_TRUE(files.removeFile(path, &error));
    }
    // The pattern also matches hidden names such as ".a.ics.qmAb12", so the one file listed proves
    // that the refused writes cleaned up after themselves.
    EXPECT_EQ(QDir(tree.path(Cal)).entryList({QStringLiteral("*.ics*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("c.ics")});
}

// A commit whose file another program rewrites between the plan and the
// rename: the change is merged over that program's file; where both
// changed the same field, its file stays as it wrote it.
TEST(VdirReplaceGuard, ACommitMergesItsChangeOverAFileRewrittenMeanwhile)
{
    // Plays the other program: it rewrites the file at the last moment, after the store has
    // planned its change and just before the real write.
    class Rewriter : public VdirFileSystem
    {
    public:
        QString path;
        // Empty means that there is nothing to slip in. It is filled after the store has read the
        // file.
        std::optional<QByteArray> theirs;
        bool writeAtomically(const QString &at, const QByteArray &bytes, FileStat *newStat,
                             QString *error) override
        {
            // Works once: std::exchange empties the text, so the store's second attempt meets no
            // further change. The file is closed at the end of the block, before the real write
            // looks at it.
            if (at == path && theirs) {
                QFile f(at);
                if (f.open(QIODevice::WriteOnly))
                    f.write(*std::exchange(theirs, std::nullopt));
            }
            return VdirFileSystem::writeAtomically(at, bytes, newStat, error);
        }
    };
    // The same race twice: once the two changes can be joined, once they both concern the title.
    for (const bool sameField : {false, true}) {
        SCOPED_TRACE(sameField ? "the title changed by both" : "a field of theirs added");
        CalendarTree tree;
        tree.addCalendar(Cal);
        const QByteArray was =
            CalendarTree::eventFile(QStringLiteral("single"), QStringLiteral(":20260312T090000Z"),
                                    {QStringLiteral("SUMMARY:Single")});
        tree.write(QStringLiteral("cal/single.ics"), was);
        Rewriter disk;
        VdirEventStore store(tree.root(), &disk);
        Event e;
        // The file holds one event, so the loop ends with that one; reading it also loads the file
        // before it is rewritten.
        for (const Event &found : store.storedEvents(Cal))
            e = found;
        ASSERT_EQ(e.uid, QStringLiteral("single"));
        QByteArray theirs = was;
        // Their version differs from the original in a single place, either the title or an added
        // location.
        theirs.replace("SUMMARY:Single", sameField ? "SUMMARY:Theirs" : "SUMMARY:Single\r\nLOCATION:Room 4");
        disk.path = tree.path(QStringLiteral("cal/single.ics"));
        // Set this late so that the store has already read the original text.
        disk.theirs = theirs;
        e.title = QStringLiteral("Ours");
        QString error;
        // The save commits at once, and the conflict must be reported just when both changed the
        // title.
        EXPECT_EQ(store.save(e, RepeatSpan::ThisEvent, true, &error), !sameField) << error.toStdString();
        // Proves that the rewrite took place during the save; without it the case would test an
        // ordinary write.
        EXPECT_FALSE(disk.theirs.has_value());
        const QByteArray now = tree.read(QStringLiteral("cal/single.ics"));
        if (sameField) {
            // Their bytes stay complete: our title is neither written over theirs nor mixed in.
            EXPECT_EQ(now, theirs);
            continue;
        }
        EXPECT_TRUE(now.contains("SUMMARY:Ours")) << now.toStdString();
        EXPECT_TRUE(now.contains("LOCATION:Room 4")) << now.toStdString();
        // The store answers what the file holds.
        VdirEventStore fresh(tree.root());
        const QList<Event> read = fresh.storedEvents(Cal);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read.first().title, QStringLiteral("Ours"));
        EXPECT_EQ(read.first().location, QStringLiteral("Room 4"));
        // The saving store must have taken over the merged file as well, not just its own change,
        // or it would go on without their location.
        ASSERT_EQ(store.storedEvents(Cal).size(), 1);
        EXPECT_EQ(store.storedEvents(Cal).first().location, QStringLiteral("Room 4"));
    }
}
} // namespace vdir_write_test
