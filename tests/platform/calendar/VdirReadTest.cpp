/*
 * Checks how VdirEventStore turns a folder tree of .ics files into calendars, events and an access
 * status. A test lays out files through CalendarTree, opens a store on the tree's root and
 * compares the answers with hand-written values, with khal, or with a second way of computing the
 * same series. Files changed while a store is open are followed by refresh() before the next
 * question, since the store answers from what it last read. FailingFileSystem stands between store
 * and disk where a file or folder must refuse to be read, and is declared before the store that
 * points at it. The tests of sub-daily rules pin the process-wide Clock, because the instances
 * returned depend on today, and reset it at their end.
 */
#include "CalendarTree.h"

#include "platform/Clock.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace vdir_read_test
{

namespace
{
// The expected values below need a zone that jumps from 02:00 to 03:00 on 29 March 2026 and is two
// hours ahead of UTC afterwards; in another zone the gap rows and the UTC rows would not match.
QDateTime local(const char *text)
{
    return CalendarTree::local(QString::fromLatin1(text));
}

// One instance as written by hand. Times are local wall-clock text to the minute, in the form
// local() reads.
struct Expected {
    const char *uid;
    const char *start;
    // Exclusive, also for all-day events: an event covering 20, 21 and 22 March ends at
    // 2026-03-23T00:00.
    const char *end;
    bool allDay;
};

struct CorpusRow {
    const char *file;
    const char *windowStart;
    const char *windowEnd;
    // Must be listed by ascending start: the store's answer is sorted before the comparison, this
    // list is not.
    std::vector<Expected> expected;
};

// The window runs on to 5 April so that it holds the clock change of 29 March and the override
// that lands on 1 April.
const char *const MarchStart = "2026-03-01T00:00";
const char *const MarchEnd = "2026-04-05T00:00";

// The values are written out rather than computed, so an error in the recurrence code cannot
// repeat itself in the expectation. A row lists what its file yields inside the window, so a
// series that goes on past the window's end shows only a part here.
std::vector<CorpusRow> corpusRows()
{
    // Some rows turn on the hour skipped on 29 March. gap_daily starts at 02:30, which does not
    // exist that day, and moves to 03:30 with its 30 minutes kept. exact_duration lasts four
    // elapsed hours, so 23:00 on the 28th ends at 04:00 by the clock, while a night later it ends
    // at 03:00. nominal_duration lasts a calendar day, 12:00 to 12:00, though only 23 hours pass.
    // dst_weekly stays at 10:00 on both sides of the change.
    return {
        {"tzid.ics", MarchStart, MarchEnd, {{"tzid", "2026-03-15T14:00", "2026-03-15T15:00", false}}},
        {"vtimezone.ics",
         MarchStart,
         MarchEnd,
         {{"vtimezone", "2026-03-16T07:30", "2026-03-16T08:30", false}}},
        {"floating.ics", MarchStart, MarchEnd, {{"floating", "2026-03-17T08:00", "2026-03-17T09:00", false}}},
        {"utc.ics", MarchStart, MarchEnd, {{"utc", "2026-03-18T13:00", "2026-03-18T13:30", false}}},
        {"date.ics", MarchStart, MarchEnd, {{"date", "2026-03-19T00:00", "2026-03-20T00:00", true}}},
        {"date_multi.ics",
         MarchStart,
         MarchEnd,
         {{"date-multi", "2026-03-20T00:00", "2026-03-23T00:00", true}}},
        {"exdate_rdate.ics",
         MarchStart,
         MarchEnd,
         {{"exdate-rdate", "2026-03-20T10:00", "2026-03-20T11:00", false},
          {"exdate-rdate", "2026-03-21T10:00", "2026-03-21T11:00", false},
          {"exdate-rdate", "2026-03-23T10:00", "2026-03-23T11:00", false},
          {"exdate-rdate", "2026-03-24T10:00", "2026-03-24T11:00", false},
          {"exdate-rdate", "2026-03-30T15:00", "2026-03-30T16:00", false}}},
        {"overrides.ics",
         MarchStart,
         MarchEnd,
         {{"overrides", "2026-03-02T09:00", "2026-03-02T10:00", false},
          {"overrides", "2026-03-10T11:00", "2026-03-10T12:00", false},
          {"overrides", "2026-03-23T09:00", "2026-03-23T10:00", false},
          {"overrides", "2026-03-30T09:00", "2026-03-30T10:00", false},
          {"overrides", "2026-04-01T14:00", "2026-04-01T15:00", false}}},
        {"count.ics",
         MarchStart,
         MarchEnd,
         {{"count", "2026-03-24T07:00", "2026-03-24T07:30", false},
          {"count", "2026-03-25T07:00", "2026-03-25T07:30", false},
          {"count", "2026-03-26T07:00", "2026-03-26T07:30", false}}},
        {"until.ics",
         MarchStart,
         MarchEnd,
         {{"until", "2026-03-03T18:00", "2026-03-03T19:00", false},
          {"until", "2026-03-17T18:00", "2026-03-17T19:00", false},
          {"until", "2026-03-31T18:00", "2026-03-31T19:00", false}}},
        {"date_series.ics",
         MarchStart,
         MarchEnd,
         {{"date-series", "2026-03-25T00:00", "2026-03-26T00:00", true},
          {"date-series", "2026-03-27T00:00", "2026-03-28T00:00", true}}},
        {"dst_weekly.ics",
         MarchStart,
         MarchEnd,
         {{"dst-weekly", "2026-03-22T10:00", "2026-03-22T11:00", false},
          {"dst-weekly", "2026-03-29T10:00", "2026-03-29T11:00", false}}},
        {"dst_weekly.ics",
         "2026-10-20T00:00",
         "2026-11-05T00:00",
         {{"dst-weekly", "2026-10-25T10:00", "2026-10-25T11:00", false},
          {"dst-weekly", "2026-11-01T10:00", "2026-11-01T11:00", false}}},
        {"gap_daily.ics",
         MarchStart,
         MarchEnd,
         {{"gap-daily", "2026-03-28T02:30", "2026-03-28T03:00", false},
          {"gap-daily", "2026-03-29T03:30", "2026-03-29T04:00", false},
          {"gap-daily", "2026-03-30T02:30", "2026-03-30T03:00", false}}},
        {"exact_duration.ics",
         MarchStart,
         MarchEnd,
         {{"exact-duration", "2026-03-28T23:00", "2026-03-29T04:00", false},
          {"exact-duration", "2026-03-29T23:00", "2026-03-30T03:00", false}}},
        {"nominal_duration.ics",
         MarchStart,
         MarchEnd,
         {{"nominal-duration", "2026-03-28T12:00", "2026-03-29T12:00", false}}},
        {"alarms.ics", MarchStart, MarchEnd, {{"alarms", "2026-03-25T10:00", "2026-03-25T11:00", false}}},
        {"geo.ics", MarchStart, MarchEnd, {{"geo", "2026-03-26T10:00", "2026-03-26T11:00", false}}},
        {"attendees.ics",
         MarchStart,
         MarchEnd,
         {{"attendees", "2026-03-27T10:00", "2026-03-27T11:00", false}}},
    };
}

// Gives an event as one line, so that a failed comparison prints readable text. Seconds are
// dropped, hence events that differ only in seconds look alike here; tests that need the seconds
// compare them separately.
QString describe(const Event &e)
{
    // The arguments go in through a single arg() call, which fills the places in one pass, so a
    // percent sign in a uid is not taken for a place. A timed event ends in a blank, which does no
    // harm as both sides of a comparison come through here.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(e.uid, e.start.toString(QStringLiteral("yyyy-MM-ddTHH:mm")),
             e.end.toString(QStringLiteral("yyyy-MM-ddTHH:mm")),
             e.allDay ? QStringLiteral("all-day") : QString());
}

// Takes the list by value because it sorts it; the caller's order stays as it was.
QStringList describeAll(QList<Event> events)
{
    // Sorts by instant and not by wall clock, so in the autumn fold the first 02:20 comes before
    // the second although both print the same. Events with equal starts come in no fixed order, as
    // std::sort is not stable.
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.start < b.start; });
    QStringList out;
    for (const Event &e : events)
        out << describe(e);
    return out;
}

// Gives the first event with the uid, or nullptr. The pointer leads into the list passed in, so
// that list must outlive its use and must not be changed meanwhile.
const Event *findEvent(const QList<Event> &events, const QString &uid)
{
    for (const Event &e : events) {
        if (e.uid == uid)
            return &e;
    }
    return nullptr;
}
} // namespace

// Runs the whole corpus folder through one store and looks at it file by file, so a file that
// disturbs its neighbours shows up as well.
TEST(VdirRead, CorpusGivesTheHandWrittenInstances)
{
    CalendarTree tree;
    tree.copyCorpus(QStringLiteral("corpus"));
    VdirEventStore store(tree.root());
    store.refresh();
    ASSERT_EQ(store.calendars().size(), 1);
    // A file of the corpus that fails to parse would otherwise be seen only as a missing event in
    // its own row.
    EXPECT_FALSE(store.calendars().first().hasReadErrors());
    for (const CorpusRow &row : corpusRows()) {
        SCOPED_TRACE(row.file);
        QList<Event> inFile;
        for (const Event &e :
             store.events(local(row.windowStart), local(row.windowEnd), {QStringLiteral("corpus")})) {
            // The store answers for the whole calendar, so the row's file is picked out by name.
            // This also checks that events carry the name of the file they came from.
            if (e.fileName == QLatin1String(row.file))
                inFile << e;
        }
        QStringList expected;
        for (const Expected &x : row.expected) {
            // The expectation is put into an Event and sent through the same describe(), so the
            // two sides cannot differ in formatting.
            Event e;
            e.uid = QString::fromLatin1(x.uid);
            e.start = local(x.start);
            e.end = local(x.end);
            e.allDay = x.allDay;
            expected << describe(e);
        }
        EXPECT_EQ(describeAll(inFile), expected);
    }
}

// Compares uid and start with khal over eight months, which reaches series instances that the
// hand-written rows do not list. Ends are not compared. Without khal the test is skipped, not
// failed.
TEST(VdirRead, CorpusAgreesWithKhal)
{
    CalendarTree tree;
    tree.copyCorpus(QStringLiteral("corpus"));
    const QDateTime from = local("2026-03-01T00:00");
    const QDateTime to = local("2026-11-05T00:00");
    const auto theirs = tree.khalPairs({QStringLiteral("corpus")}, from, to);
    if (!theirs)
        GTEST_SKIP() << "khal is not installed";
    // No refresh() is called: the first question has to make the store read the tree by itself.
    VdirEventStore store(tree.root());
    QSet<QString> ours;
    for (const Event &e : store.events(from, to, {QStringLiteral("corpus")})) {
        // Keeps starts inside the half-open window. An event that began before the window but
        // reaches into it would otherwise count as ours alone if khal's pairs go by start.
        if (e.start >= from && e.start < to)
            ours.insert(CalendarTree::pair(e.uid, e.start));
    }
    // The two differences are taken separately, so a failure tells whether an instance is too many
    // or missing. They are sorted because a QSet has no fixed order and the message should read
    // the same on every run.
    QStringList onlyOurs = QStringList(ours.begin(), ours.end());
    onlyOurs.removeIf([&](const QString &s) { return theirs->contains(s); });
    QStringList onlyTheirs = QStringList(theirs->begin(), theirs->end());
    onlyTheirs.removeIf([&](const QString &s) { return ours.contains(s); });
    onlyOurs.sort();
    onlyTheirs.sort();
    EXPECT_EQ(onlyOurs, QStringList());
    EXPECT_EQ(onlyTheirs, QStringList());
    // Two empty sets would agree as well; the lower bound makes sure that something was compared.
    EXPECT_GT(ours.size(), 40); // the open-ended series reach into November
}

// Checks the parts of an event that describe() leaves out.
TEST(VdirRead, EventFieldsAlarmsPlaceAndPeople)
{
    CalendarTree tree;
    tree.copyCorpus(QStringLiteral("corpus"));
    // Written before the store is made. The address differs in case from the one in the corpus
    // file, so isCurrentUser is only set if the comparison ignores case.
    tree.writeSettings(R"({"ownAddresses": ["ME@example.org"]})");
    VdirEventStore store(tree.root());
    const QList<Event> events = store.events(local(MarchStart), local(MarchEnd), {QStringLiteral("corpus")});

    const Event *alarms = findEvent(events, QStringLiteral("alarms"));
    ASSERT_TRUE(alarms);
    ASSERT_EQ(alarms->alarms.size(), 3);
    // Offsets are in seconds from the start, negative before it: a quarter of an hour ahead is
    // -900.
    EXPECT_EQ(alarms->alarms[0], EventAlarm::relative(-15 * 60));
    // The event lasts from 10:00 to 11:00, so five minutes after its end is 3600 + 300 = 3900
    // seconds after its start.
    EXPECT_EQ(alarms->alarms[1], EventAlarm::relative(3600 + 5 * 60)); // after the end: from the start
    EXPECT_TRUE(alarms->alarms[2].isAbsolute());
    // An alarm at a point in time is kept as that instant and does not become an offset from the
    // start.
    EXPECT_EQ(alarms->alarms[2].absoluteDate, QDateTime(QDate(2026, 3, 25), QTime(8, 0), Qt::UTC));

    const Event *geo = findEvent(events, QStringLiteral("geo"));
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->location, QStringLiteral("Alexanderplatz, Berlin"));
    EXPECT_DOUBLE_EQ(geo->latitude, 52.521918);
    EXPECT_DOUBLE_EQ(geo->longitude, 13.413215);
    const Event *plain = findEvent(events, QStringLiteral("utc"));
    ASSERT_TRUE(plain);
    // An event without a place has both coordinates at 0.
    EXPECT_EQ(plain->latitude, 0);
    EXPECT_EQ(plain->longitude, 0);
    EXPECT_FALSE(plain->repeats);
    // A single event carries no recurrence id; the next test shows that instances of a series do.
    EXPECT_FALSE(plain->recurrenceId);

    const Event *meeting = findEvent(events, QStringLiteral("attendees"));
    ASSERT_TRUE(meeting);
    ASSERT_TRUE(meeting->organizer);
    // The address keeps the case it has in the file, even though the match with the user's own
    // address ignores it.
    EXPECT_EQ(meeting->organizer->address, QStringLiteral("Me@Example.org"));
    EXPECT_EQ(meeting->organizer->name, QStringLiteral("Me"));
    EXPECT_TRUE(meeting->organizer->isCurrentUser);
    ASSERT_EQ(meeting->attendees.size(), 2);
    EXPECT_EQ(meeting->attendees[0].name, QStringLiteral("Ann"));
    EXPECT_FALSE(meeting->attendees[0].isCurrentUser);
    EXPECT_TRUE(meeting->attendees[1].isCurrentUser);
}

// An instance has to say which slot of its series it fills, since its start may have been moved
// away from that slot.
TEST(VdirRead, OccurrencesNameTheirInstanceAndCarryTheSeriesRule)
{
    CalendarTree tree;
    tree.copyCorpus(QStringLiteral("corpus"));
    VdirEventStore store(tree.root());
    QList<Event> weekly;
    QList<Event> dates;
    // Points into the events list below, which is const and lives to the end of the test.
    const Event *until = nullptr;
    const QList<Event> events = store.events(local(MarchStart), local(MarchEnd), {QStringLiteral("corpus")});
    for (const Event &e : events) {
        if (e.uid == QLatin1String("overrides"))
            weekly << e;
        if (e.uid == QLatin1String("date-series"))
            dates << e;
        if (e.uid == QLatin1String("until") && !until)
            until = &e;
    }
    // The same five instances as in the overrides.ics row: three Mondays on the rule and two on
    // other weekdays, 10 March and 1 April.
    ASSERT_EQ(weekly.size(), 5);
    for (const Event &e : weekly) {
        EXPECT_TRUE(e.repeats);
        ASSERT_TRUE(e.recurrenceRule);
        // The text is the normal form of the rule, with INTERVAL written out even when it is 1.
        // The moved instances carry it too, not only those that follow the rule.
        EXPECT_EQ(e.recurrenceRule->rfc5545Text(), QStringLiteral("FREQ=WEEKLY;INTERVAL=1;BYDAY=MO"));
        ASSERT_TRUE(e.recurrenceId);
        EXPECT_EQ(e.recurrenceId->valueType, EventRecurrenceId::ValueType::Zoned);
        EXPECT_EQ(e.recurrenceId->timeZoneId, QStringLiteral("Europe/Berlin"));
    }
    // Takes the first detached instance in the store's order, which must be the one of 10 March;
    // its title is checked below.
    const auto moved =
        std::find_if(weekly.begin(), weekly.end(), [](const Event &e) { return e.isDetached; });
    ASSERT_NE(moved, weekly.end());
    EXPECT_EQ(moved->title, QStringLiteral("Moved a day"));
    // The instance now starts on 10 March at 11:00, but its id still names the Monday slot, 9
    // March at 09:00.
    EXPECT_EQ(moved->recurrenceId->originalStart, local("2026-03-09T09:00"));
    ASSERT_EQ(dates.size(), 2);
    // An all-day series names its instances by date, with no zone, unlike the zoned ids above.
    EXPECT_EQ(dates[0].recurrenceId->valueType, EventRecurrenceId::ValueType::Date);
    ASSERT_TRUE(until);
    // UNTIL stays in UTC: 16:00Z on 31 March is 18:00 local, exactly the start of the last
    // instance in the until.ics row, so the limit includes an instance that falls on it.
    EXPECT_EQ(until->recurrenceRule->rfc5545Text(),
              QStringLiteral("FREQ=WEEKLY;INTERVAL=2;UNTIL=20260331T160000Z"));
}

// A UID is unique only within a calendar, so a lookup by UID returns a list and must not stop at
// the first calendar that has it.
TEST(VdirRead, OneUidInTwoCalendarsGivesBoth)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("a"));
    tree.addCalendar(QStringLiteral("b"));
    // The text for the start begins at its colon, or at a parameter such as ;TZID=, so the same
    // helper writes UTC, zoned and floating starts.
    tree.write(QStringLiteral("a/one.ics"),
               CalendarTree::eventFile(QStringLiteral("same"), QStringLiteral(":20260310T100000Z")));
    tree.write(QStringLiteral("b/two.ics"),
               CalendarTree::eventFile(QStringLiteral("same"), QStringLiteral(":20260311T100000Z")));
    VdirEventStore store(tree.root());
    const QList<Event> found = store.eventsWithExternalIdentifier(QStringLiteral("same"));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].calendarIdentifier, QStringLiteral("a"));
    EXPECT_EQ(found[1].calendarIdentifier, QStringLiteral("b"));
    EXPECT_EQ(found[1].fileName, QStringLiteral("two.ics"));
    // An unknown UID gives an empty list, not an error.
    EXPECT_TRUE(store.eventsWithExternalIdentifier(QStringLiteral("other")).isEmpty());
}

// Covers what the folder layout decides (which calendars exist, their identifiers) and what
// settings and metadata add (titles, kinds, colours, write access, the default).
TEST(VdirRead, CalendarsSourcesAndSettings)
{
    CalendarTree tree;
    // The newline after the title has to be trimmed, as the calendar is expected to be called
    // Home.
    tree.addCalendar(QStringLiteral("local/Home"), QStringLiteral("Home\n"), QStringLiteral("#336699"));
    // A folder whose name starts with a dot is no calendar, which leaves three of the four
    // folders.
    tree.addCalendar(QStringLiteral("local/.hidden"));
    // No title here, so the folder's name Team is used. The eight-digit colour has its alpha at
    // the end, whereas QColor's own reading of such text puts alpha first.
    tree.addCalendar(QStringLiteral("work/Team"), QString(), QStringLiteral("#11223380"));
    // A colour name is not accepted in place of a hex value; the calendar falls back to the colour
    // derived from its identifier.
    tree.addCalendar(QStringLiteral("work/Holidays"), QStringLiteral("Holidays"), QStringLiteral("blue"));
    // Sources are listed in the order given here, work before local, against the alphabet. The
    // path that leads out of the root is dropped, so two sources remain.
    tree.writeSettings(R"({"sources": [{"path": "work", "title": "Work", "kind": "exchange"},
                                        {"path": "local", "title": "On My Computer", "kind": "local"},
                                        {"path": "../outside", "title": "Escape", "kind": "caldav"}],
                           "readOnly": ["work/Holidays"], "defaultCalendar": "work/Holidays"})");
    VdirEventStore store(tree.root());
    store.refresh();
    const QList<CalendarSource> sources = store.sources();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0], (CalendarSource{QStringLiteral("work"), QStringLiteral("Work"),
                                          CalendarSource::Kind::Exchange}));
    EXPECT_EQ(sources[1].title, QStringLiteral("On My Computer"));
    const QList<SystemCalendar> calendars = store.calendars();
    ASSERT_EQ(calendars.size(), 3);
    // Calendars follow the order of their sources and, inside a source, Holidays comes before
    // Team. The identifier is the path relative to the root.
    EXPECT_EQ(calendars[0].identifier, QStringLiteral("work/Holidays"));
    EXPECT_FALSE(calendars[0].allowsContentModifications);
    EXPECT_EQ(calendars[0].color, VdirEventStore::colorForIdentifier(QStringLiteral("work/Holidays")));
    EXPECT_EQ(calendars[1].identifier, QStringLiteral("work/Team"));
    EXPECT_EQ(calendars[1].title, QStringLiteral("Team"));
    EXPECT_EQ(calendars[1].color, QColor(0x11, 0x22, 0x33, 0x80));
    EXPECT_TRUE(calendars[1].allowsContentModifications);
    EXPECT_EQ(calendars[2].title, QStringLiteral("Home"));
    EXPECT_EQ(calendars[2].color, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(calendars[2].sourceIdentifier, QStringLiteral("local"));
    // The named default is read-only: the first writable calendar instead.
    ASSERT_TRUE(store.defaultCalendarForNewEvents());
    EXPECT_EQ(store.defaultCalendarForNewEvents()->identifier, QStringLiteral("work/Team"));
    // The derived colour must come out the same for the same identifier, or a calendar without a
    // colour of its own would change its look between reads.
    EXPECT_EQ(VdirEventStore::colorForIdentifier(QStringLiteral("x")),
              VdirEventStore::colorForIdentifier(QStringLiteral("x")));
}

// Without sources in the settings the root itself is the source. Its identifier is empty, and the
// calendar's identifier is then the bare folder name with no prefix.
TEST(VdirRead, WithoutSettingsTheRootIsOneLocalSource)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("Personal"));
    VdirEventStore store(tree.root());
    store.refresh();
    ASSERT_EQ(store.sources().size(), 1);
    EXPECT_EQ(store.sources()[0],
              (CalendarSource{QString(), QStringLiteral("On This Computer"), CalendarSource::Kind::Local}));
    ASSERT_EQ(store.calendars().size(), 1);
    EXPECT_EQ(store.calendars()[0].identifier, QStringLiteral("Personal"));
    EXPECT_EQ(store.defaultCalendarForNewEvents()->identifier, QStringLiteral("Personal"));
}

namespace
{
// One way of spoiling a file that was read well before, and what the store should still show
// afterwards.
struct UnreadableRow {
    const char *name;
    // Spoils the good file (or its folder) after the first scan.
    std::function<void(CalendarTree &, FailingFileSystem &)> spoil;
    // Whether the event is still shown, as it was last read.
    bool eventStays;
    // Whether the calendar reports that something in it could not be read.
    bool readErrors;
};

// A one-hour event whose UID is the same for any title, so writing it again counts as an edit of
// the same event.
QByteArray goodFile(const QString &title)
{
    return CalendarTree::eventFile(
        QStringLiteral("keep"), QStringLiteral(":20260310T100000Z"),
        {QStringLiteral("DTEND:20260310T110000Z"), QStringLiteral("SUMMARY:") + title});
}
} // namespace

// Only a listing that succeeds and lacks the file proves that an event was deleted. In the other
// rows the store must hold on to its last good version and mark the calendar, as dropping the
// event would look like a deletion.
TEST(VdirRead, UnreadableIsNeverDeleted)
{
    // The row lambdas capture this by reference, so it has to be declared before them and live as
    // long as they do.
    const QString file = QStringLiteral("cal/keep.ics");
    const std::vector<UnreadableRow> rows = {
        {"cut short",
         [&](CalendarTree &t, FailingFileSystem &) { t.write(file, goodFile("Changed").left(90)); }, true,
         true},
        {"empty", [&](CalendarTree &t, FailingFileSystem &) { t.write(file, QByteArray()); }, true, true},
        {"bad DTSTART",
         [&](CalendarTree &t, FailingFileSystem &) {
             // The month is not a number, so the start cannot be parsed at all.
             t.write(file,
                     CalendarTree::eventFile(QStringLiteral("keep"), QStringLiteral(":2026XX10T100000Z")));
         },
         true, true},
        {"impossible date",
         [&](CalendarTree &t, FailingFileSystem &) {
             // All digits are in place but April has no 31st, so a check of the format alone would
             // let this through.
             t.write(file,
                     CalendarTree::eventFile(QStringLiteral("keep"), QStringLiteral(":20260431T100000Z")));
         },
         true, true},
        {"bad RRULE",
         [&](CalendarTree &t, FailingFileSystem &) {
             // The start is good and only the rule is unusable. Showing the event as a single one
             // would be wrong, so the old version stays.
             t.write(file,
                     CalendarTree::eventFile(QStringLiteral("keep"), QStringLiteral(":20260310T100000Z"),
                                             {QStringLiteral("RRULE:FREQ=SOMETIMES")}));
         },
         true, true},
        {"over-size",
         [&](CalendarTree &t, FailingFileSystem &) {
             // The start is valid; it is the 5,242,880 characters of description that take the
             // file past what the store reads.
             t.write(file,
                     CalendarTree::eventFile(
                         QStringLiteral("keep"), QStringLiteral(":20260310T100000Z"),
                         {QStringLiteral("DESCRIPTION:") + QString(5 * 1024 * 1024, QLatin1Char('x'))}));
         },
         true, true},
        {"unreadable file",
         [&](CalendarTree &t, FailingFileSystem &fs) {
             // New content goes in before the file is blocked, so a store that read it all the
             // same would show the title Changed.
             t.write(file, goodFile("Changed"));
             fs.unreadable.insert(t.path(file));
         },
         true, true},
        {"unreadable folder",
         [&](CalendarTree &t, FailingFileSystem &fs) {
             // The file really goes, but its folder cannot be listed, so the store has no way to
             // know and must keep the event. The row after this one removes the file with the
             // folder readable, and there the event disappears without a read error.
             QFile::remove(t.path(file));
             fs.unlistable.insert(t.path(QStringLiteral("cal")));
         },
         true, true},
        {"removed file", [&](CalendarTree &t, FailingFileSystem &) { QFile::remove(t.path(file)); }, false,
         false},
    };
    for (const UnreadableRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh tree and store per row, so no remembered version or blocked path carries over.
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("cal"));
        tree.write(file, goodFile(QStringLiteral("Original")));
        tree.write(QStringLiteral("cal/other.ics"),
                   CalendarTree::eventFile(QStringLiteral("other"), QStringLiteral(":20260311T100000Z")));
        FailingFileSystem files;
        VdirEventStore store(tree.root(), &files);
        const QDateTime from = local("2026-03-01T00:00");
        const QDateTime to = local("2026-04-01T00:00");
        // This first question also loads both files, which gives the store the good version it is
        // to fall back on.
        ASSERT_EQ(store.events(from, to, {QStringLiteral("cal")}).size(), 2);
        QTest::qWait(10); // a new mtime even on coarse clocks
        row.spoil(tree, files);
        store.refresh();
        const QList<Event> events = store.events(from, to, {QStringLiteral("cal")});
        const Event *kept = findEvent(events, QStringLiteral("keep"));
        EXPECT_EQ(kept != nullptr, row.eventStays);
        // The title shows that the old version is kept and that the spoilt file was not read in
        // part.
        if (kept)
            EXPECT_EQ(kept->title, QStringLiteral("Original"));
        // The neighbour stays in every row, also when the whole folder cannot be listed.
        EXPECT_TRUE(findEvent(events, QStringLiteral("other")));
        EXPECT_EQ(store.calendars().at(0).hasReadErrors(), row.readErrors);
        // The lookup by UID must agree with the lookup by window, whether the event is kept or
        // gone.
        EXPECT_EQ(store.eventsWithExternalIdentifier(QStringLiteral("keep")).size(), row.eventStays ? 1 : 0);
    }
}

// The counterpart of the test above: a file that was never read well has no earlier version to
// stand in, so nothing is shown for it, but the error is still reported.
TEST(VdirRead, ABadNewFileShowsNothingAndMarksItsCalendar)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    // The text breaks off inside the event, with neither END line.
    tree.write(QStringLiteral("cal/bad.ics"), QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n"));
    tree.write(QStringLiteral("cal/good.ics"), goodFile(QStringLiteral("Good")));
    VdirEventStore store(tree.root());
    const QList<Event> events =
        store.events(local("2026-03-01T00:00"), local("2026-04-01T00:00"), {QStringLiteral("cal")});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].title, QStringLiteral("Good"));
    EXPECT_TRUE(store.calendars().at(0).hasReadErrors());
}

// Guards the cost of refresh(): a file that did not change must not be parsed again. parseCount()
// adds up over the store's life, going 2, 2, 3 here.
TEST(VdirRead, TouchingAFileReparsesItAlone)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    tree.write(QStringLiteral("cal/a.ics"), goodFile(QStringLiteral("A")));
    tree.write(QStringLiteral("cal/b.ics"),
               CalendarTree::eventFile(QStringLiteral("b"), QStringLiteral(":20260312T100000Z"),
                                       {QStringLiteral("SUMMARY:B")}));
    VdirEventStore store(tree.root());
    const QDateTime from = local("2026-03-01T00:00");
    const QDateTime to = local("2026-04-01T00:00");
    EXPECT_EQ(store.events(from, to, {QStringLiteral("cal")}).size(), 2);
    EXPECT_EQ(store.parseCount(), 2);
    store.refresh();
    EXPECT_EQ(store.events(from, to, {QStringLiteral("cal")}).size(), 2);
    // Neither the refresh nor the second question parsed anything.
    EXPECT_EQ(store.parseCount(), 2);
    QTest::qWait(10);
    tree.write(QStringLiteral("cal/a.ics"), goodFile(QStringLiteral("A2")));
    store.refresh();
    // One more than before: a.ics was parsed again and b.ics was not.
    EXPECT_EQ(store.parseCount(), 3);
    // The pointer leads into a temporary list, which lives until the end of this full expression;
    // it must not be kept in a variable.
    EXPECT_EQ(findEvent(store.events(from, to, {QStringLiteral("cal")}), QStringLiteral("keep"))->title,
              QStringLiteral("A2"));
}

// A file read again answers by its UIDs as they are now, whether it kept
// them (an edited event), took another or cannot be read any more.
TEST(VdirRead, AFileReadAgainIsFoundByItsUidsAsTheyAreNow)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("cal"));
    tree.write(QStringLiteral("cal/a.ics"), goodFile(QStringLiteral("A")));
    VdirEventStore store(tree.root());
    // Asks the store anew on every call, so it can be used before and after a refresh.
    const auto titlesOf = [&](const char *uid) {
        QStringList titles;
        for (const Event &e : store.eventsWithExternalIdentifier(QString::fromLatin1(uid)))
            titles << e.title;
        return titles;
    };
    EXPECT_EQ(titlesOf("keep"), QStringList{QStringLiteral("A")});
    // The steps run in order on one file and one store, and they build on each other: the last one
    // expects the title that the step before it wrote.
    const struct {
        const char *name;
        QByteArray bytes;
        // The titles to be found under the UID keep; the next field holds those under the UID
        // other. A UID that has left the file must give an empty list.
        QStringList keep;
        QStringList other;
    } steps[] = {
        {"edited, the same UID", goodFile(QStringLiteral("A2")), {QStringLiteral("A2")}, {}},
        {"another UID",
         CalendarTree::eventFile(QStringLiteral("other"), QStringLiteral(":20260312T100000Z"),
                                 {QStringLiteral("SUMMARY:Other")}),
         {},
         {QStringLiteral("Other")}},
        {"the first UID again", goodFile(QStringLiteral("A3")), {QStringLiteral("A3")}, {}},
        {"unreadable: as it was",
         QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\n"),
         {QStringLiteral("A3")},
         {}},
    };
    // The last step's broken text names a third UID, but as the file cannot be read the store goes
    // on answering with A3 under the old one.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        QTest::qWait(10);
        tree.write(QStringLiteral("cal/a.ics"), step.bytes);
        store.refresh();
        EXPECT_EQ(titlesOf("keep"), step.keep);
        EXPECT_EQ(titlesOf("other"), step.other);
    }
}

namespace
{
// Unlistable means that the folder exists but listing it fails, which must not be confused with
// Missing.
enum class RootState { Missing, Present, Unlistable };
struct AccessRow {
    const char *name;
    const char *settings; // nullptr: no settings file
    RootState root;
    CalendarAuthorization expected;
};
} // namespace

// A status named in the settings wins. Otherwise it is derived from the root: missing gives
// NotDetermined, listable Authorized, unlistable Denied. Settings that are not valid JSON count as
// none.
TEST(VdirRead, AuthorizationGivenAndDerived)
{
    const std::vector<AccessRow> rows = {
        {"missing root", nullptr, RootState::Missing, CalendarAuthorization::NotDetermined},
        {"readable root", nullptr, RootState::Present, CalendarAuthorization::Authorized},
        {"unreadable root", nullptr, RootState::Unlistable, CalendarAuthorization::Denied},
        {"given notDetermined", R"({"authorization": "notDetermined"})", RootState::Present,
         CalendarAuthorization::NotDetermined},
        {"given restricted", R"({"authorization": "restricted"})", RootState::Present,
         CalendarAuthorization::Restricted},
        {"given denied", R"({"authorization": "denied"})", RootState::Present, CalendarAuthorization::Denied},
        {"given authorized", R"({"authorization": "authorized"})", RootState::Present,
         CalendarAuthorization::Authorized},
        {"malformed settings", "{not json", RootState::Present, CalendarAuthorization::Authorized},
    };
    for (const AccessRow &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        FailingFileSystem files;
        if (row.settings)
            tree.writeSettings(row.settings);
        if (row.root == RootState::Missing)
            QDir(tree.root()).removeRecursively();
        if (row.root == RootState::Unlistable)
            files.unlistable.insert(tree.root());
        // There is a calendar to be found in every row, so an empty list further down is due to
        // the status and not to an empty tree.
        tree.addCalendar(QStringLiteral("x"));
        // Done after the calendar is added, since adding it creates folders below the root again.
        if (row.root == RootState::Missing)
            QDir(tree.root()).removeRecursively();
        VdirEventStore store(tree.root(), &files);
        // Asked before refresh(), so the status has to be right without a scan.
        EXPECT_EQ(store.authorizationStatus(), row.expected);
        store.refresh();
        // Calendars are shown under Authorized only; a status of Denied or Restricted hides them
        // even if the folder could be read.
        EXPECT_EQ(store.calendars().isEmpty(), row.expected != CalendarAuthorization::Authorized);
    }
}

// A root never listed (no listing remembered) stands on the calendars the
// app's records name only when it is there and cannot be listed: they are
// unreadable and unwritable for now, and the first listing replaces them.
// A root that is missing or empty has no calendars, named or not.
TEST(VdirRead, ARootNeverListedStandsOnTheNamedCalendarsOnlyWhenUnlistable)
{
    struct Row {
        const char *name;
        RootState root;
        bool empty; // the root holds no calendar folder
        // An unlistable root is Authorized here but Denied in the test before; the difference is
        // that this store is given named calendars to stand on.
        CalendarAuthorization expected;
        QStringList calendars;
    };
    const Row rows[] = {
        {"missing root", RootState::Missing, true, CalendarAuthorization::NotDetermined, {}},
        {"empty root", RootState::Present, true, CalendarAuthorization::Authorized, {}},
        {"unlistable root",
         RootState::Unlistable,
         false,
         CalendarAuthorization::Authorized,
         {QStringLiteral("Work")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        FailingFileSystem files;
        if (!row.empty)
            tree.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        if (row.root == RootState::Missing)
            QDir(tree.root()).removeRecursively();
        if (row.root == RootState::Unlistable)
            files.unlistable.insert(tree.root());
        VdirEventStore store(tree.root(), &files);
        int asked = 0;
        // Takes a callback rather than a list, so the names are fetched only when needed; the
        // counter shows whether that happened.
        store.setNamedCalendars([&asked] {
            ++asked;
            SystemCalendar work;
            work.identifier = QStringLiteral("Work");
            work.title = QStringLiteral("Work");
            return QList<SystemCalendar>{work};
        });
        EXPECT_EQ(store.authorizationStatus(), row.expected);
        store.refresh();
        QStringList titles;
        for (const SystemCalendar &c : store.calendars()) {
            titles << c.title;
            // The loop body runs for the unlistable row only, as the other rows have no calendars.
            EXPECT_TRUE(c.unwritableForNow);
            EXPECT_FALSE(c.allowsContentModifications);
            EXPECT_TRUE(c.readErrors) << "its events are not known to be gone";
        }
        EXPECT_EQ(titles, row.calendars);
        // True for a missing or empty root as well: knowing that there is nothing counts as
        // listed, failing to look does not.
        EXPECT_EQ(store.calendarsListed(), row.root != RootState::Unlistable);
        EXPECT_EQ(asked > 0, row.root == RootState::Unlistable) << "asked only for an unlistable root";
        if (row.root != RootState::Unlistable)
            continue;
        // Listed at last: the folders as they are, no stand-in left.
        files.unlistable.clear();
        store.refresh();
        ASSERT_EQ(store.calendars().size(), 1);
        EXPECT_EQ(store.calendars().first().identifier, QStringLiteral("work"));
        EXPECT_TRUE(store.calendars().first().allowsContentModifications);
        EXPECT_TRUE(store.calendarsListed());
    }
}

namespace
{
// One request for access: the state before it, the answer and the status afterwards.
struct RequestRow {
    const char *name;
    const char *settings;
    // Read only in rows without settings; see the setup in the loop.
    bool rootExists;
    bool granted;
    CalendarAuthorization after;
};
} // namespace

// A request is settled by the current status if there is one, and otherwise granted unless the
// settings refuse it. The result must last: authorizationStatus() reports it afterwards, so a
// given notDetermined turns into authorized or denied.
TEST(VdirRead, AccessRequestsAnswerAfterTheCall)
{
    const std::vector<RequestRow> rows = {
        {"first request grants and makes the root", nullptr, false, true, CalendarAuthorization::Authorized},
        {"a refusing system", R"({"authorization": "notDetermined", "requestGrants": false})", true, false,
         CalendarAuthorization::Denied},
        {"given notDetermined is rewritten", R"({"authorization": "notDetermined"})", true, true,
         CalendarAuthorization::Authorized},
        {"already denied", R"({"authorization": "denied"})", true, false, CalendarAuthorization::Denied},
        {"already authorized", nullptr, true, true, CalendarAuthorization::Authorized},
    };
    for (const RequestRow &row : rows) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        // Starts from no root at all, so the first row can show that granting access creates it.
        QDir(tree.root()).removeRecursively();
        if (row.settings)
            tree.writeSettings(row.settings);
        else if (row.rootExists)
            QDir().mkpath(tree.root());
        VdirEventStore store(tree.root());
        // Empty until the callback runs, which keeps not yet answered apart from answered with no.
        std::optional<bool> answer;
        store.requestAccess([&](bool granted) { answer = granted; });
        // A caller may still be setting itself up when it makes the request, so the callback must
        // come from the event loop and not from inside the call.
        EXPECT_FALSE(answer) << "answered inside the call";
        // Runs the event loop while it waits, without which the answer could not arrive; it gives
        // up after two seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
        EXPECT_EQ(*answer, row.granted);
        EXPECT_EQ(store.authorizationStatus(), row.after);
        if (row.granted)
            EXPECT_TRUE(QDir(tree.root()).exists());
    }
}

// A series repeating every second or every minute yields its latest
// instances up to the end of today and its first ones after, never every
// instance in the window.
TEST(VdirRead, ARunawaySeriesYieldsItsInstancesAroundToday)
{
    // Splits the series into past and future, so the expected counts hold on any day the test is
    // run.
    Clock::setFixed(local("2026-03-02T10:00"));
    // The split lies at the end of today and not at now: instances later today count as past ones.
    const QDateTime tomorrow = local("2026-03-03T00:00");
    // With the 100,000 steps named further down, the series by the second from 10:00Z on 1 March
    // reaches 13:46:40Z on 2 March, before tomorrow, hence no future instances. The series by the
    // minute has 37 hours, or 2220 instances, before tomorrow and 4320 more in the window, so the
    // counts expected here are reached only while the two limits are no larger than that.
    const struct {
        const char *name;
        const char *rule;
        qsizetype past;
        qsizetype future;
    } cases[] = {
        // The step cap ends this one on 2 March: all of it lies before tomorrow.
        {"every second, a billion times", "RRULE:FREQ=SECONDLY;COUNT=1000000000", IcalEventFile::MaxPastInstances, 0},
        {"every minute without end", "RRULE:FREQ=MINUTELY", IcalEventFile::MaxPastInstances,
         IcalEventFile::MaxFutureInstances},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("a"));
        tree.write(QStringLiteral("a/run.ics"),
                   CalendarTree::eventFile(QStringLiteral("run"), QStringLiteral(":20260301T100000Z"),
                                           {QStringLiteral("DTEND:20260301T100001Z"), QString::fromLatin1(c.rule)}));
        VdirEventStore store(tree.root());
        QList<Event> events = store.events(local("2026-03-01T00:00"), local("2026-03-06T00:00"), {QStringLiteral("a")});
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.start < b.start; });
        // Finds the first event of tomorrow or later by bisection, which is valid only because the
        // list was sorted by start just above.
        const auto split = std::partition_point(events.begin(), events.end(),
                                                [&](const Event &e) { return e.start < tomorrow; });
        EXPECT_EQ(split - events.begin(), c.past);
        EXPECT_EQ(events.end() - split, c.future);
        if (c.future > 0) {
            // The ones nearest to tomorrow, on both sides.
            EXPECT_EQ(split->start, tomorrow);
            EXPECT_EQ((split - 1)->start, tomorrow.addSecs(-60));
        }
    }
    Clock::reset();
}

// Rules repeating every few seconds, minutes or hours from a UTC start give
// their instances at exact steps, with COUNT, UNTIL, INTERVAL and
// exceptions as any other rule, wherever the window starts.
TEST(VdirRead, SubDailyRulesFromAUtcStartGiveExactSteps)
{
    Clock::setFixed(local("2026-03-02T10:00"));
    // Lists n starts a given number of hours apart, counted in elapsed seconds: from 10:00Z with 5
    // hours and n = 4 it gives 10:00, 15:00, 20:00 and 01:00 the next day.
    auto steps = [](const char *first, int hours, int n) {
        QStringList out;
        const QDateTime start = QDateTime::fromString(QString::fromLatin1(first), Qt::ISODate);
        for (int i = 0; i < n; ++i)
            out << start.addSecs(qint64(i) * hours * 3600).toUTC().toString(Qt::ISODate);
        return out;
    };
    const struct {
        const char *name;
        const char *dtstart;
        QStringList extra;
        QStringList starts; // UTC
    } cases[] = {
        {"every 5 hours, four times", ":20260301T100000Z",
         {QStringLiteral("RRULE:FREQ=HOURLY;INTERVAL=5;COUNT=4")},
         steps("2026-03-01T10:00:00Z", 5, 4)},
        {"every 30 minutes until noon", ":20260301T100000Z",
         {QStringLiteral("RRULE:FREQ=MINUTELY;INTERVAL=30;UNTIL=20260301T120000Z")},
         {"2026-03-01T10:00:00Z", "2026-03-01T10:30:00Z", "2026-03-01T11:00:00Z", "2026-03-01T11:30:00Z",
          "2026-03-01T12:00:00Z"}},
        {"hourly with one hour excluded", ":20260301T100000Z",
         {QStringLiteral("RRULE:FREQ=HOURLY;COUNT=3"), QStringLiteral("EXDATE:20260301T110000Z")},
         {"2026-03-01T10:00:00Z", "2026-03-01T12:00:00Z"}},
        {"hourly with a whole day excluded", ":20260301T100000Z",
         {QStringLiteral("RRULE:FREQ=HOURLY;COUNT=30"), QStringLiteral("EXDATE;VALUE=DATE:20260301")},
         steps("2026-03-02T00:00:00Z", 1, 16)},
        {"every 7 hours since last year", ":20250101T000000Z", {QStringLiteral("RRULE:FREQ=HOURLY;INTERVAL=7")},
         steps("2026-03-01T02:00:00Z", 7, 17)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("a"));
        QStringList extra = c.extra;
        // Turns the start into an end one second later, 100000Z into 100001Z. This needs a start
        // on a whole hour in UTC, as in all the rows.
        extra.prepend(QStringLiteral("DTEND") + QString::fromLatin1(c.dtstart).replace(QStringLiteral("0000Z"),
                                                                                       QStringLiteral("0001Z")));
        tree.write(QStringLiteral("a/s.ics"),
                   CalendarTree::eventFile(QStringLiteral("s"), QString::fromLatin1(c.dtstart), extra));
        VdirEventStore store(tree.root());
        QList<Event> events = store.events(local("2026-03-01T00:00"), local("2026-03-06T00:00"), {QStringLiteral("a")});
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.start < b.start; });
        QStringList starts;
        for (const Event &e : events) {
            // Back to UTC for the comparison, since the store hands out local times, as the check
            // of the time spec below demands.
            starts << e.start.toUTC().toString(Qt::ISODate);
            EXPECT_EQ(e.start.secsTo(e.end), 1);
            EXPECT_EQ(e.start.timeSpec(), Qt::LocalTime);
        }
        EXPECT_EQ(starts, c.starts);
    }
    Clock::reset();
}

// Rules repeating every few seconds, minutes or hours in a named zone (or
// floating) step the wall clock across the zone's changes, as libical's
// iterator does: counted out, they give the iterator's instances (the same
// rule with a BYMONTH that keeps every month goes through the iterator),
// gaps and folds by RFC 5545 §3.3.5. A runaway one is counted out in a
// bounded number of instances, not the iterator's 100,000 steps. (Rules
// with an INTERVAL are compared from their DTSTART: libical's iterator,
// started later in a series, steps from where it was started, off the
// series' grid.)
TEST(VdirRead, SubDailyRulesInNamedZonesCountOutTheIteratorsInstances)
{
    const char *const everyMonth = ";BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12";
    // The rows cover a gap, a fold, a zone without changes and floating time. In the New York row
    // the sixth step of 45 minutes from 22:00 lands on 02:30, which is skipped that night; read
    // with the offset before the gap it is 07:30Z, exactly the UNTIL.
    const struct {
        const char *name;
        const char *now;
        const char *dtstart;
        // May hold a second property after a line break, as the row with the EXDATE does.
        const char *rule;
        const char *from;
        const char *to;
    } cases[] = {
        {"every 10 minutes over the spring gap, Berlin", "2026-03-28T10:00", ";TZID=Europe/Berlin:20260328T230000",
         "RRULE:FREQ=MINUTELY;INTERVAL=10;COUNT=60", "2026-03-28T00:00", "2026-03-31T00:00"},
        {"every 20 minutes over the autumn fold, Berlin", "2026-10-24T10:00",
         ";TZID=Europe/Berlin:20261024T230000", "RRULE:FREQ=MINUTELY;INTERVAL=20", "2026-10-24T00:00",
         "2026-10-26T00:00"},
        {"every 45 minutes until a time in New York's gap", "2026-03-07T10:00",
         ";TZID=America/New_York:20260307T220000",
         "RRULE:FREQ=MINUTELY;INTERVAL=45;UNTIL=20260308T073000Z", "2026-03-07T00:00", "2026-03-10T00:00"},
        {"every 5 hours in Tokyo, no daylight saving", "2026-03-02T10:00", ";TZID=Asia/Tokyo:20260301T090000",
         "RRULE:FREQ=HOURLY;INTERVAL=5;COUNT=40", "2026-03-01T00:00", "2026-03-12T00:00"},
        {"every 15 minutes, floating, over the gap", "2026-03-28T10:00", ":20260329T000000",
         "RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=30", "2026-03-28T00:00", "2026-03-31T00:00"},
        {"every 7 seconds 40,000 times, over the gap, Berlin", "2026-03-29T01:59",
         ";TZID=Europe/Berlin:20260327T100000", "RRULE:FREQ=SECONDLY;INTERVAL=7;COUNT=40000", "2026-03-29T01:00",
         "2026-03-29T04:00"},
        {"hourly with an excluded hour, Berlin", "2026-03-28T10:00", ";TZID=Europe/Berlin:20260328T200000",
         "RRULE:FREQ=HOURLY;COUNT=12\r\nEXDATE;TZID=Europe/Berlin:20260329T010000", "2026-03-28T00:00",
         "2026-03-31T00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set per row, because the zones change their clocks on different dates and today has to
        // lie near the instances compared.
        Clock::setFixed(local(c.now));
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("counted"));
        tree.addCalendar(QStringLiteral("iterated"));
        const QString rule = QString::fromLatin1(c.rule);
        // The month list has to go at the end of the RRULE line. Appended to the whole text, it
        // would end up on the EXDATE line in the row that has one.
        const qsizetype ruleEnd = rule.indexOf(QLatin1String("\r\n"));
        const QString iterated = ruleEnd < 0 ? rule + QLatin1String(everyMonth)
                                             : rule.left(ruleEnd) + QLatin1String(everyMonth) + rule.mid(ruleEnd);
        tree.write(QStringLiteral("counted/s.ics"),
                   CalendarTree::eventFile(QStringLiteral("s"), QString::fromLatin1(c.dtstart),
                                           {QStringLiteral("DURATION:PT1S"), rule}));
        tree.write(QStringLiteral("iterated/s.ics"),
                   CalendarTree::eventFile(QStringLiteral("s"), QString::fromLatin1(c.dtstart),
                                           {QStringLiteral("DURATION:PT1S"), iterated}));
        VdirEventStore store(tree.root());
        // The counter runs on for the whole process, so only differences mean anything. The
        // counted series is asked for first and alone, which keeps the iterator's work out of its
        // figure.
        const quint64 before = IcalEventFile::instancesLookedAt();
        const QList<Event> counted = store.events(local(c.from), local(c.to), {QStringLiteral("counted")});
        const quint64 countedWork = IcalEventFile::instancesLookedAt() - before;
        const QList<Event> expected = store.events(local(c.from), local(c.to), {QStringLiteral("iterated")});
        // Two empty lists would be equal too.
        EXPECT_FALSE(counted.isEmpty());
        EXPECT_EQ(describeAll(counted).join(QLatin1Char('\n')).toStdString(),
                  describeAll(expected).join(QLatin1Char('\n')).toStdString());
        // describeAll() prints local minutes, so it cannot tell apart instances seconds away or
        // the two passes of the autumn fold. The original starts in UTC with seconds can, and they
        // also show that both ways assign the same slot.
        QStringList ids, expectedIds;
        for (const Event &e : counted)
            ids << e.recurrenceId->originalStart.toUTC().toString(Qt::ISODate);
        for (const Event &e : expected)
            expectedIds << e.recurrenceId->originalStart.toUTC().toString(Qt::ISODate);
        std::sort(ids.begin(), ids.end());
        std::sort(expectedIds.begin(), expectedIds.end());
        EXPECT_EQ(ids.join(QLatin1Char('\n')).toStdString(), expectedIds.join(QLatin1Char('\n')).toStdString());
        // The limits bound what may be returned; twice their sum leaves room for instances looked
        // at but not kept.
        EXPECT_LE(countedWork, quint64(2 * (IcalEventFile::MaxPastInstances + IcalEventFile::MaxFutureInstances)));
    }

    // Runaways: every second a billion times, every minute without end, in
    // zones with and without daylight saving; their instances around today,
    // counted out with little work.
    const struct {
        const char *name;
        const char *dtstart;
        const char *rule;
        // Expected before tomorrow, and next to it from tomorrow on. A series by the second ends
        // 100,000 seconds after its start: from 10:00 on 1 March that is 13:46:40 on 2 March, so
        // nothing is left for tomorrow. The Tokyo series starts at 17:00 there, 09:00 local on 2
        // March, and so reaches past midnight.
        qsizetype past;
        qsizetype future;
    } runaways[] = {
        {"every second, a billion times, Berlin", ";TZID=Europe/Berlin:20260301T100000",
         "RRULE:FREQ=SECONDLY;COUNT=1000000000", IcalEventFile::MaxPastInstances, 0},
        {"every minute without end, Berlin", ";TZID=Europe/Berlin:20260301T100000", "RRULE:FREQ=MINUTELY",
         IcalEventFile::MaxPastInstances, IcalEventFile::MaxFutureInstances},
        {"every second without end since an hour ago, Tokyo", ";TZID=Asia/Tokyo:20260302T170000",
         "RRULE:FREQ=SECONDLY", IcalEventFile::MaxPastInstances, IcalEventFile::MaxFutureInstances},
        {"every minute, a billion times, New York", ";TZID=America/New_York:20260301T100000",
         "RRULE:FREQ=MINUTELY;COUNT=1000000000", IcalEventFile::MaxPastInstances, IcalEventFile::MaxFutureInstances},
    };
    Clock::setFixed(local("2026-03-02T10:00"));
    const QDateTime tomorrow = local("2026-03-03T00:00");
    for (const auto &c : runaways) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("a"));
        tree.write(QStringLiteral("a/run.ics"),
                   CalendarTree::eventFile(QStringLiteral("run"), QString::fromLatin1(c.dtstart),
                                           {QStringLiteral("DURATION:PT1S"), QString::fromLatin1(c.rule)}));
        VdirEventStore store(tree.root());
        const quint64 before = IcalEventFile::instancesLookedAt();
        // Far wider than what comes back: by the minute, March to August holds over 260,000
        // instances, so it is the limits and not the window that decide the result.
        QList<Event> events = store.events(local("2026-02-01T00:00"), local("2026-09-01T00:00"), {QStringLiteral("a")});
        EXPECT_LE(IcalEventFile::instancesLookedAt() - before,
                  quint64(2 * (IcalEventFile::MaxPastInstances + IcalEventFile::MaxFutureInstances)));
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.start < b.start; });
        // Needs the sort just above, as in the test of the UTC runaways.
        const auto split = std::partition_point(events.begin(), events.end(),
                                                [&](const Event &e) { return e.start < tomorrow; });
        EXPECT_EQ(split - events.begin(), c.past);
        EXPECT_EQ(events.end() - split, c.future);
    }
    Clock::reset();
}

// One event that cannot be used (a DTEND that does not parse, an impossible
// date) leaves out its own series only: the file's other events are read,
// its calendar has a read error naming the file, the bad UID is held, and
// the file is never written back (that would lose what the other program
// wrote). A file of bad events alone stays unreadable as a whole.
TEST(VdirRead, AnUnusableEventLeavesTheOthersOfItsFile)
{
    // Builds one event with a fixed floating start. The end is pasted in unchecked, so a row can
    // spoil it; extra lines must bring their own line breaks.
    auto event = [](const char *uid, const char *title, const char *end, const char *extra = "") {
        // The first piece is made a QByteArray so that the plus signs join text; two plain C
        // strings cannot be added.
        return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nSUMMARY:" + title +
               "\r\nDTSTART:20260316T100000\r\nDTEND:" + end + "\r\n" + extra + "END:VEVENT\r\n";
    };
    // Wraps any number of events in one calendar object, since the point is how events in the same
    // file affect each other.
    auto file = [](const QByteArray &events) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
    };
    const QByteArray good = event("good", "Good", "20260316T110000");
    // In the override rows the series itself is well formed and only its moved instance has a time
    // with five digits. Showing the series without the override would put that instance at the
    // wrong time, so the whole UID is left out.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList read; // the titles read
        bool wholeFileUnreadable;
    } cases[] = {
        {"a DTEND cut short",
         file(good + event("bad", "Bad", "20260316T11000")),
         {QStringLiteral("Good")},
         false},
        {"an impossible date",
         file(event("bad", "Bad", "20260431T110000") + good),
         {QStringLiteral("Good")},
         false},
        {"a bad override takes its series",
         file(good + event("bad", "Bad", "20260316T110000", "RRULE:FREQ=DAILY;COUNT=3\r\n") +
              event("bad", "Bad moved", "20260317T11000", "RECURRENCE-ID:20260317T100000\r\n")),
         {QStringLiteral("Good")},
         false},
        // The series left out before a good one: the good one is still
        // found by its UID.
        {"a bad override after a good event, its series first",
         file(event("bad", "Bad", "20260316T110000", "RRULE:FREQ=DAILY;COUNT=3\r\n") + good +
              event("bad", "Bad moved", "20260317T11000", "RECURRENCE-ID:20260317T100000\r\n")),
         {QStringLiteral("Good")},
         false},
        {"bad events alone", file(event("bad", "Bad", "20260316T11000")), {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("cal"));
        tree.write(QStringLiteral("cal/two.ics"), c.bytes);
        VdirEventStore store(tree.root());
        QStringList titles;
        for (const Event &e :
             store.events(local("2026-03-01T00:00"), local("2026-04-01T00:00"), {QStringLiteral("cal")}))
            titles << e.title;
        // The good event is read whether it stands before or after the bad one.
        EXPECT_EQ(titles, c.read);
        const SystemCalendar cal = store.calendars().at(0);
        EXPECT_TRUE(cal.hasReadErrors());
        // The file is named here even if it was read in part; partlyReadFiles below tells the two
        // cases apart.
        EXPECT_EQ(cal.unreadableFiles, QStringList{QStringLiteral("two.ics")});
        EXPECT_EQ(cal.partlyReadFiles.isEmpty(), c.wholeFileUnreadable);
        // The UID of the event left out is still known, so its absence from the events does not
        // look like a deletion.
        EXPECT_TRUE(cal.heldUids.contains(QStringLiteral("bad")));
        EXPECT_TRUE(cal.heldUidsKnown);
        if (c.read.isEmpty())
            continue;
        // An edit of the good event is refused; the file stays as it was.
        Event edited = store.eventsWithExternalIdentifier(QStringLiteral("good")).at(0);
        edited.title = QStringLiteral("Edited");
        QString error;
        // Writing the file back could only put down the events that were read, and the bad one
        // would be lost; so the save is refused with a message for the user.
        EXPECT_FALSE(store.save(edited, RepeatSpan::FutureEvents, true, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("cannot read"))) << error.toStdString();
        // Compared byte for byte: a refused save must not even reformat the file.
        EXPECT_EQ(tree.read(QStringLiteral("cal/two.ics")), c.bytes);
    }
}

} // namespace vdir_read_test
