/*
 * Checks how a calendar store copes with .ics text it did not write itself. Each test puts such
 * files into a CalendarTree folder, opens a VdirEventStore on its root and compares the events
 * read with what the text means. Where a test edits, it saves or removes an event copied from that
 * read, then compares the raw bytes of the file and what a newly opened store reads from it.
 * Events are compared in UTC or by calendar date, so expectations do not depend on the zone the
 * test runs in. The time zone is state shared by the whole process: tests that change it do so
 * through ZoneScope, which sets it back at the end of its block.
 */
#include "CalendarTree.h"

#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/IcalTime.h"
#include "platform/calendar/VdirEventStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

// Events as other programs write them, read, edited and deleted like our
// own: empty values, Windows zone names, "this and future" overrides, an
// all-day series ended by a date-time, switched-off alarms, and names in a
// calendar folder that are no regular file.
namespace other_writers_test
{

namespace
{
// Serves both as the folder name in file paths and as the calendar identifier handed to events(),
// so the two must stay equal.
const QString Cal = QStringLiteral("cal");

// QM_FOREIGN_CASES has to be a string literal set by the build, as QStringLiteral takes nothing
// else. A file that cannot be opened gives an empty array and no failure of its own; it shows up
// later, as a wrong event count or list in the test that uses it.
QByteArray fixture(const char *name)
{
    QFile f(QDir(QStringLiteral(QM_FOREIGN_CASES)).filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hour and minute are UTC, so comparisons built on this must convert the event's time with toUTC()
// first where the two should also agree in how they print.
QDateTime utc(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The pointer leads into the list passed in, so that list must be a named one that outlives it; a
// temporary would leave it dangling. With equal titles the first in list order is returned, and
// nullptr if there is none.
const Event *titled(const QList<Event> &events, const QString &title)
{
    for (const Event &e : events)
        if (e.title == title)
            return &e;
    return nullptr;
}

// One line per event, ordered by start because the tests assume no order of what events() returns.
// The list is taken by value so that sorting leaves the caller's alone. An event without a
// location leaves a blank at the end of its line, which expected strings must have too.
QStringList describeAll(QList<Event> events)
{
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.start < b.start; });
    QStringList out;
    // The four values go into one arg() call, which fills all places at once; chained calls would
    // treat a percent sign and digit inside a title as a further place.
    for (const Event &e : events)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(e.title, e.start.toUTC().toString(Qt::ISODate), e.end.toUTC().toString(Qt::ISODate),
                        e.location);
    return out;
}

// The VEVENT blocks of a text, as written.
QList<QByteArray> eventBlocks(const QByteArray &text)
{
    QList<QByteArray> out;
    // Searching on from at + 1 steps past the block just taken, and the loop ends when indexOf
    // gives -1.
    for (qsizetype at = text.indexOf("BEGIN:VEVENT"); at >= 0; at = text.indexOf("BEGIN:VEVENT", at + 1)) {
        // "END:VEVENT\r\n" is 12 bytes long, hence the 12 below: each block includes its closing
        // line break. The text must use CRLF and close each event, or the end is not found.
        const qsizetype end = text.indexOf("END:VEVENT\r\n", at);
        out << text.mid(at, end + 12 - at);
    }
    return out;
}

// Runs the body under a time zone and gives the tests' own back.
class ZoneScope
{
public:
    // The destructor also runs when an ASSERT leaves the test early, so a failure does not carry
    // its zone into the next test. It sets Europe/Berlin whatever was set before, so nested scopes
    // would not give the outer zone back.
    explicit ZoneScope(const char *zone) { TestEnvironment::setTimeZone(zone); }
    ~ZoneScope() { TestEnvironment::setTimeZone("Europe/Berlin"); }
};

// The usual reading window, from midnight to midnight in local time. The earliest event of the
// tests, at 12:00 UTC on 1 December, is read only in UTC and Berlin, where it falls at 12:00 or
// 13:00 that day and so inside the window.
const QDateTime December(QDate(2026, 12, 1), QTime(0, 0));
const QDateTime February(QDate(2027, 2, 1), QTime(0, 0));

// A file of one event holding the line, and a neighbour event after it.
QByteArray fileWith(const QByteArray &line)
{
    // The line comes without its final CRLF, which is added here; it may hold a folded line with a
    // CRLF inside. The neighbour must stay the second event, as the tests take blocks.first() for
    // the edited one and blocks.last() for the neighbour.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Export//EN\r\n"
           "BEGIN:VEVENT\r\nUID:planning@example.org\r\nDTSTAMP:20261201T080000Z\r\n"
           "DTSTART:20261215T090000Z\r\nDTEND:20261215T100000Z\r\nSUMMARY:Planning\r\n" +
           line +
           "\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:neighbour@example.org\r\nDTSTAMP:20261201T080000Z\r\n"
           "DTSTART:20261216T090000Z\r\nDTEND:20261216T100000Z\r\nSUMMARY:Neighbour\r\n"
           "LOCATION:Room 2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}
} // namespace

// An empty value (or a lower-case x- name), of every kind other programs
// write, is read without a word; a rename and a drag are written with it
// kept as written and the neighbour event byte for byte; a delete takes the
// event and keeps the neighbour.
TEST(OtherWriters, AnEmptyValueIsReadEditedAndDeletedLikeAnyOther)
{
    // The forms differ in ways a parser may treat apart: standard properties, an x- name in both
    // cases, a lower-case one that has a value, and a parameter standing between the name and the
    // empty value.
    const QByteArray lines[] = {"LOCATION:",
                                "DESCRIPTION:",
                                "CATEGORIES:",
                                "URL:",
                                "X-EXAMPLE-CONFERENCE:",
                                "x-example-conference:",
                                "x-example-travel:AUTOMATIC",
                                "LOCATION;LANGUAGE=en:"};
    enum class Op { Read, Rename, Drag, Delete };
    for (const QByteArray &line : lines) {
        // Each pairing of line and operation gets a tree of its own, since the operation changes
        // the file and the next one needs the text as first written.
        for (const Op op : {Op::Read, Op::Rename, Op::Drag, Op::Delete}) {
            // The number in the trace is the position in Op, so "op 2" is a failed drag.
            SCOPED_TRACE(line.toStdString() + " op " + std::to_string(int(op)));
            CalendarTree tree;
            tree.addCalendar(Cal);
            const QByteArray before = fileWith(line);
            tree.write(Cal + QStringLiteral("/planning.ics"), before);
            VdirEventStore store(tree.root());
            const QList<Event> read = store.events(December, February, {Cal});
            ASSERT_EQ(read.size(), 2);
            // A line that only made the store note a read error would still leave two events, so
            // the error flag is checked on its own.
            EXPECT_FALSE(store.calendars().at(0).hasReadErrors());
            const Event *planning = titled(read, QStringLiteral("Planning"));
            ASSERT_TRUE(planning);
            // The empty line must not leak into the fields, neither as text nor as a neighbour's
            // value such as "Room 2".
            EXPECT_EQ(planning->location, QString());
            EXPECT_EQ(planning->notes, QString());
            Event e = *planning;
            QString error;
            switch (op) {
            case Op::Read:
                // This continue belongs to the for loop and not to the switch: a plain read skips
                // all the checks of the written file below.
                continue;
            case Op::Rename:
                e.title = QStringLiteral("Renamed");
                ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
                break;
            case Op::Drag:
                // Start and end move together, so the event keeps its length of one hour:
                // 09:00-10:00 becomes 10:00-11:00 UTC.
                e.start = e.start.addSecs(3600);
                e.end = e.end.addSecs(3600);
                ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
                break;
            case Op::Delete:
                ASSERT_TRUE(store.remove(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
                break;
            }
            const QByteArray after = tree.read(Cal + QStringLiteral("/planning.ics"));
            const QList<QByteArray> blocks = eventBlocks(after);
            ASSERT_EQ(blocks.size(), op == Op::Delete ? 1 : 2) << after.data();
            // This holds for a delete as well: the neighbour is then the only block and so still
            // the last.
            EXPECT_EQ(blocks.last(), eventBlocks(before).last());
            if (op != Op::Delete) {
                // The line breaks on both sides make this a match of the whole line. Without the
                // one behind it, an empty "LOCATION:" would also be found at the start of a longer
                // location line.
                EXPECT_TRUE(blocks.first().contains("\r\n" + line + "\r\n")) << blocks.first().data();
            }

            // A second store has only the folder to read from, so what it returns has reached the
            // disk and is not just remembered by the store that saved it.
            VdirEventStore fresh(tree.root());
            const QList<Event> again = fresh.events(December, February, {Cal});
            EXPECT_FALSE(fresh.calendars().at(0).hasReadErrors());
            EXPECT_TRUE(titled(again, QStringLiteral("Neighbour")));
            // After a delete e.title is still "Planning", so the same lookup then has to come back
            // with nullptr.
            const Event *edited = titled(again, op == Op::Rename ? QStringLiteral("Renamed") : e.title);
            if (op == Op::Delete) {
                EXPECT_EQ(again.size(), 1);
                EXPECT_EQ(edited, nullptr);
                continue;
            }
            ASSERT_TRUE(edited);
            EXPECT_EQ(edited->start.toUTC(), op == Op::Drag ? utc(2026, 12, 15, 10) : utc(2026, 12, 15, 9));
        }
    }
}

// A file holding every kind at once: a rename keeps each of its lines as
// written, and a second rename of the rewritten file still goes through.
TEST(OtherWriters, AnEventOfManyEmptyValuesKeepsThemAll)
{
    const QByteArray before = fixture("empty-values.ics");
    ASSERT_FALSE(before.isEmpty());
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/export.ics"), before);
    // The second round opens the file the first one wrote, so it tests the store's own output as
    // input, with the foreign lines still in it.
    for (const QString &title : {QStringLiteral("First rename"), QStringLiteral("Second rename")}) {
        VdirEventStore store(tree.root());
        const QList<Event> read = store.events(December, February, {Cal});
        ASSERT_EQ(read.size(), 2);
        // Picks the event that is not the neighbour, whichever of the two the store lists first.
        Event e = read.at(0).title == QLatin1String("Neighbour") ? read.at(1) : read.at(0);
        e.title = title;
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
    }
    const QByteArray after = tree.read(Cal + QStringLiteral("/export.ics"));
    const QByteArray edited = eventBlocks(after).value(0);
    // Splitting at the line feed leaves the carriage return on each piece, and trimmed() takes it
    // off. It also strips blanks at both ends, so the fixture must have no folded lines or
    // trailing blanks: the stripped piece would not be found between two line breaks.
    for (const QByteArray &line : before.split('\n')) {
        const QByteArray kept = line.trimmed();
        // SUMMARY is what the rename changes, and DTSTAMP is not required to stay. The neighbour's
        // own lines are left out here because its whole block is compared further down.
        if (kept.startsWith("SUMMARY") || kept.startsWith("DTSTAMP") || kept.startsWith("UID:neighbour") ||
            kept.startsWith("LOCATION:Room") || kept.isEmpty())
            continue;
        // The first line of the file has no line break before it, so it needs the startsWith half
        // of the check.
        EXPECT_TRUE(after.contains("\r\n" + kept + "\r\n") || after.startsWith(kept + "\r\n")) << kept.data();
    }
    EXPECT_TRUE(edited.contains("\r\nSUMMARY:Second rename\r\n"));
    EXPECT_EQ(eventBlocks(after).value(1), eventBlocks(before).value(1));
}

// A Windows zone name without a VTIMEZONE is the zone it names, in every
// zone the program runs in; a drag writes the time meant, which reads back
// the same. A name nothing knows stays unknown.
TEST(OtherWriters, AWindowsZoneNameIsTheZoneItNames)
{
    for (const char *zone : {"America/New_York", "Europe/Berlin", "Pacific/Auckland"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/published.ics"), fixture("windows-zone-names.ics"));
        VdirEventStore store(tree.root());
        // The window opens in July because the New York event lies in summer; December would miss
        // it and the count of three would fail.
        const QDateTime from(QDate(2026, 7, 1), QTime(0, 0));
        const QList<Event> read = store.events(from, February, {Cal});
        ASSERT_EQ(read.size(), 3);
        const Event *berlin = titled(read, QStringLiteral("Berlin office"));
        const Event *tokyo = titled(read, QStringLiteral("Tokyo office"));
        const Event *newYork = titled(read, QStringLiteral("New York office"));
        ASSERT_TRUE(berlin && tokyo && newYork);
        // 08:00 UTC is 09:00 in Berlin in winter (UTC+1). Had the name been dropped and the time
        // read as local, the result would change with each zone of the loop.
        EXPECT_EQ(berlin->start.toUTC(), utc(2026, 12, 15, 8));
        EXPECT_EQ(tokyo->start.toUTC(), utc(2026, 12, 16, 0));
        // In July New York is at UTC-4, so 09:00 there is 13:00 UTC; with the winter offset of
        // UTC-5 it would come out as 14:00.
        EXPECT_EQ(newYork->start.toUTC(), utc(2026, 7, 15, 13)); // summer time
        EXPECT_EQ(newYork->end.toUTC(), utc(2026, 7, 15, 14));

        Event dragged = *berlin;
        // Two hours on from 08:00 UTC gives the 10:00 UTC expected after reading back, whatever
        // zone the store writes the time in.
        dragged.start = dragged.start.addSecs(2 * 3600);
        dragged.end = dragged.end.addSecs(2 * 3600);
        QString error;
        ASSERT_TRUE(store.save(dragged, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        VdirEventStore fresh(tree.root());
        const QList<Event> again = fresh.events(from, February, {Cal});
        ASSERT_EQ(again.size(), 3);
        EXPECT_EQ(titled(again, QStringLiteral("Berlin office"))->start.toUTC(), utc(2026, 12, 15, 10));
        EXPECT_EQ(titled(again, QStringLiteral("Tokyo office"))->start.toUTC(), utc(2026, 12, 16, 0));
        // Saving the Berlin event rewrites the file that holds all three, so this checks that the
        // Tokyo event keeps its Windows zone name and its local 09:00 and is not turned into
        // another zone or UTC.
        EXPECT_TRUE(tree.read(Cal + QStringLiteral("/published.ics"))
                        .contains("DTSTART;TZID=Tokyo Standard Time:20261216T090000\r\n"));
    }
    EXPECT_NE(IcalTime::builtinZone("W. Europe Standard Time"), nullptr);
    // An unknown name must give nullptr, not some fallback zone, so that a caller can tell it
    // apart from a known one.
    EXPECT_EQ(IcalTime::builtinZone("Nowhere Standard Time"), nullptr);
}

// RANGE=THISANDFUTURE changes its own occurrence and every later one: the
// 21st, 28th and 4th are in the afternoon in Room 3. One of them renamed
// alone keeps the rest of that change and the override as written; one
// deleted goes alone.
TEST(OtherWriters, AThisAndFutureOverrideChangesEveryLaterOccurrence)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/meeting.ics"), fixture("this-and-future.ics"));
    // The override moves the slot of the 21st from 09:00 to 14:00 UTC and makes it 90 minutes
    // long. The later slots, nominally also at 09:00, get the same shift of five hours, the same
    // length, title and room.
    const QStringList expected{
        QStringLiteral("Team meeting 2026-12-07T09:00:00Z 2026-12-07T10:00:00Z Room 1"),
        QStringLiteral("Team meeting 2026-12-14T09:00:00Z 2026-12-14T10:00:00Z Room 1"),
        QStringLiteral("Team meeting (afternoons) 2026-12-21T14:00:00Z 2026-12-21T15:30:00Z Room 3"),
        QStringLiteral("Team meeting (afternoons) 2026-12-28T14:00:00Z 2026-12-28T15:30:00Z Room 3"),
        QStringLiteral("Team meeting (afternoons) 2027-01-04T14:00:00Z 2027-01-04T15:30:00Z Room 3")};
    VdirEventStore store(tree.root());
    const QList<Event> read = store.events(December, February, {Cal});
    EXPECT_EQ(describeAll(read), expected);
    // A window holding only the later ones, too.
    EXPECT_EQ(describeAll(store.events(QDateTime(QDate(2027, 1, 3), QTime(0, 0)), February, {Cal})),
              expected.mid(4));

    Event renamed;
    // The occurrence is found by its shifted time, 14:00, not by the 09:00 slot the rule gives it.
    for (const Event &e : read)
        if (e.start.toUTC() == utc(2026, 12, 28, 14))
            renamed = e;
    ASSERT_TRUE(renamed.recurrenceId);
    renamed.title = QStringLiteral("Year-end meeting");
    QString error;
    ASSERT_TRUE(store.save(renamed, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
    const QByteArray written = tree.read(Cal + QStringLiteral("/meeting.ics"));
    // The override still starts at its own slot, the 21st: renaming the 28th neither moves it nor
    // splits or narrows its range.
    EXPECT_TRUE(written.contains("\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20261221T090000Z\r\n"))
        << written.data();

    VdirEventStore fresh(tree.root());
    QStringList edited = expected;
    // Only the title differs. Time, length and room of the 28th come from the override, so a new
    // exception built from the master would show 09:00-10:00 and Room 1 instead.
    edited[3] = QStringLiteral("Year-end meeting 2026-12-28T14:00:00Z 2026-12-28T15:30:00Z Room 3");
    EXPECT_EQ(describeAll(fresh.events(December, February, {Cal})), edited);

    Event last;
    for (const Event &e : fresh.events(December, February, {Cal}))
        if (e.start.toUTC() == utc(2027, 1, 4, 14))
            last = e;
    ASSERT_TRUE(last.recurrenceId);
    ASSERT_TRUE(fresh.remove(last, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
    VdirEventStore third(tree.root());
    // The first four lines remain, the renamed 28th among them, so the delete took neither the
    // earlier rename nor another shifted occurrence with it.
    EXPECT_EQ(describeAll(third.events(December, February, {Cal})), edited.mid(0, 4));
    EXPECT_TRUE(tree.read(Cal + QStringLiteral("/meeting.ics"))
                    .contains("\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20261221T090000Z\r\n"));
}

// A weekly all-day series ended by a date-time UNTIL (the local midnight of
// its last day, in UTC) has the same four Fridays in every zone; a rename
// keeps the rule as written, a delete of one Friday leaves the others.
TEST(OtherWriters, AnAllDaySeriesEndedByADateTimeHasTheSameDaysEverywhere)
{
    const QList<QDate> fridays{QDate(2026, 12, 4), QDate(2026, 12, 11), QDate(2026, 12, 18),
                               QDate(2026, 12, 25)};
    // The rule ends at 20261224T230000Z, which is midnight on the 25th in Berlin but 18:00 on the
    // 24th in New York and noon on the 25th in Auckland. Turned into a local date, it would cost
    // New York, London and UTC the last Friday.
    for (const char *zone :
         {"UTC", "America/New_York", "Europe/London", "Europe/Berlin", "Asia/Tokyo", "Pacific/Auckland"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/fridays.ics"), fixture("all-day-until-date-time.ics"));
        // The date is read from the start as it stands, without toUTC(): local midnight in Tokyo
        // or Auckland is still the day before in UTC.
        auto days = [&](EventStore &s) {
            QList<QDate> out;
            for (const Event &e : s.events(December, February, {Cal}))
                out << e.start.date();
            std::sort(out.begin(), out.end());
            return out;
        };
        VdirEventStore store(tree.root());
        EXPECT_EQ(days(store), fridays);
        const QList<Event> read = store.events(December, February, {Cal});
        ASSERT_EQ(read.size(), 4);
        // Both the rule and its end may be absent, so they are checked before the line below
        // follows them.
        ASSERT_TRUE(read.at(0).recurrenceRule && read.at(0).recurrenceRule->recurrenceEnd());
        EXPECT_EQ(read.at(0).recurrenceRule->recurrenceEnd()->endDate().date(), QDate(2026, 12, 25));

        // With FutureEvents, saving the earliest occurrence changes the whole series. A later one
        // would leave those before it under the old title, so the earliest is picked by start and
        // not by its place in the list.
        Event first = *std::min_element(read.begin(), read.end(),
                                        [](const Event &a, const Event &b) { return a.start < b.start; });
        first.title = QStringLiteral("Long weekend");
        QString error;
        ASSERT_TRUE(store.save(first, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        // The date-time UNTIL has to survive although the store reads the end as the plain day 25
        // December; writing that day back would change the rule for the program that made it.
        EXPECT_TRUE(tree.read(Cal + QStringLiteral("/fridays.ics"))
                        .contains("\r\nRRULE:FREQ=WEEKLY;UNTIL=20261224T230000Z;BYDAY=FR\r\n"));
        VdirEventStore fresh(tree.root());
        EXPECT_EQ(days(fresh), fridays);
        Event second;
        for (const Event &e : fresh.events(December, February, {Cal}))
            if (e.start.date() == fridays.at(1))
                second = e;
        // Confirms that the rename reached a later Friday, and also stops the test if the loop
        // found no event on the 11th.
        ASSERT_EQ(second.title, QStringLiteral("Long weekend"));
        ASSERT_TRUE(fresh.remove(second, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        VdirEventStore third(tree.root());
        EXPECT_EQ(days(third), (QList<QDate>{fridays.at(0), fridays.at(2), fridays.at(3)}));
    }
}

// Apple's switched-off alarm (ACTION:NONE, a trigger in 1976) is no alert:
// the real reminder is the first. A rename, and a change of the reminder,
// write it back as it was.
TEST(OtherWriters, ASwitchedOffAlarmIsNoAlertAndIsKept)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/dentist.ics"), fixture("placeholder-alarm.ics"));
    // Compared as one run of bytes, so order, line breaks and the X- line within the block have to
    // stay as well.
    const QByteArray placeholder =
        "BEGIN:VALARM\r\nX-WR-ALARMUID:11111111-2222-3333-4444-555555555555\r\n"
        "ACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\nEND:VALARM\r\n";
    VdirEventStore store(tree.root());
    QList<Event> read = store.events(December, February, {Cal});
    ASSERT_EQ(read.size(), 1);
    // The reader must see one reminder only; the alarm with ACTION:NONE stays in the file without
    // showing up in the list.
    EXPECT_EQ(read.at(0).alarms, QList<EventAlarm>{EventAlarm::relative(-1800)});

    Event e = read.at(0);
    e.title = QStringLiteral("Dentist, Dr. Weiss");
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
    EXPECT_TRUE(tree.read(Cal + QStringLiteral("/dentist.ics")).contains(placeholder));
    // This is the same event object saved a second time through the same store, so the save has to
    // work on a file that the store itself has just rewritten.
    e.alarms = {EventAlarm::relative(-600)};
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
    const QByteArray written = tree.read(Cal + QStringLiteral("/dentist.ics"));
    EXPECT_TRUE(written.contains(placeholder)) << written.data();
    // Two blocks are the placeholder and the one reminder: the new reminder replaced the old one
    // instead of joining it, and the placeholder was not doubled.
    EXPECT_EQ(written.count("BEGIN:VALARM"), 2);

    VdirEventStore fresh(tree.root());
    read = fresh.events(December, February, {Cal});
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.at(0).title, QStringLiteral("Dentist, Dr. Weiss"));
    EXPECT_EQ(read.at(0).alarms, QList<EventAlarm>{EventAlarm::relative(-600)});
}

// A named pipe named like an event file, a calendar's displayname or color,
// or the settings file never holds the reader: it is left alone and told as
// unreadable, the good files read. A save of an event whose file became a
// pipe is refused, the pipe left as it is.
TEST(OtherWriters, ANamedPipeInACalendarFolderIsLeftAlone)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.addCalendar(QStringLiteral("other"));
    // Opening a named pipe to read normally waits until some writer opens it, so a reader that
    // simply opened each name would hang here. The ASSERT inside leaves only the lambda, not the
    // test, which goes on after a failed mkfifo.
    auto fifo = [&](const QString &relative) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path(relative)).constData(), 0600), 0)
            << relative.toStdString();
    };
    tree.write(Cal + QStringLiteral("/good.ics"),
               CalendarTree::eventFile(QStringLiteral("good"), QStringLiteral(":20261215T090000Z"),
                                       {QStringLiteral("DURATION:PT1H"), QStringLiteral("SUMMARY:Good")}));
    tree.write(QStringLiteral("other/later.ics"),
               CalendarTree::eventFile(QStringLiteral("later"), QStringLiteral(":20261216T090000Z"),
                                       {QStringLiteral("DURATION:PT1H"), QStringLiteral("SUMMARY:Later")}));
    fifo(Cal + QStringLiteral("/pipe.ics"));
    // mkfifo fails on a name that exists, so files of these names are cleared away first; where
    // there is none, remove() just returns false.
    QFile::remove(tree.path(QStringLiteral("other/displayname")));
    QFile::remove(tree.path(QStringLiteral("other/color")));
    fifo(QStringLiteral("other/displayname"));
    fifo(QStringLiteral("other/color"));
    fifo(QStringLiteral(".system-calendar.json"));

    VdirEventStore store(tree.root());
    const QList<Event> read = store.events(December, February, {Cal, QStringLiteral("other")});
    EXPECT_EQ(read.size(), 2);
    const auto cal = store.calendarWithIdentifier(Cal);
    ASSERT_TRUE(cal);
    // Only the pipe is listed, so good.ics in the same folder was still read in full.
    EXPECT_EQ(cal->unreadableFiles, QStringList{QStringLiteral("pipe.ics")});
    const auto other = store.calendarWithIdentifier(QStringLiteral("other"));
    ASSERT_TRUE(other);
    // With its displayname a pipe, the calendar takes the folder name as its title.
    EXPECT_EQ(other->title, QStringLiteral("other"));

    Event good = *titled(read, QStringLiteral("Good"));
    // The swap comes after the read, so the store still knows good.ics as a regular file and has
    // to notice the change while saving.
    QFile::remove(tree.path(Cal + QStringLiteral("/good.ics")));
    fifo(Cal + QStringLiteral("/good.ics"));
    good.title = QStringLiteral("Edited");
    QString error;
    EXPECT_FALSE(store.save(good, RepeatSpan::FutureEvents, true, &error));
    EXPECT_FALSE(error.isEmpty());
    struct stat st;
    // stat() looks at the name without opening it, so it does not wait on the pipe. A save that
    // replaced the pipe with a new file would show here as a regular file.
    ASSERT_EQ(::stat(QFile::encodeName(tree.path(Cal + QStringLiteral("/good.ics"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A line libical cannot read (Thunderbird's quoted organizer, a line
// without colon, a GEO or CREATED value of words) is read without a word;
// a rename and a drag keep it as written and the neighbour byte for byte,
// the file stays editable, and a delete reaches the file.
TEST(OtherWriters, ALineTheLibraryCannotReadIsKeptAsWritten)
{
    // The last entry is one logical line folded in two: the CRLF and blank in its middle are part
    // of the text to be kept, so joining or refolding it fails the check.
    const QByteArray lines[] = {
        "ORGANIZER=\"mailto:a@example.org\"", "X-FOO", "GEO:abc", "CREATED:yesterday",
        "X-LONG-NAME-OF-A-LINE-WITHOUT-A-COLON-THAT-IS-FOLDED-BY-ITS-WRITER-AT-SEVENTY-FIVE\r\n"
        " -OCTETS"};
    enum class Op { Rename, Drag, Delete };
    for (const QByteArray &line : lines) {
        for (const Op op : {Op::Rename, Op::Drag, Op::Delete}) {
            SCOPED_TRACE(line.toStdString() + " op " + std::to_string(int(op)));
            CalendarTree tree;
            tree.addCalendar(Cal);
            const QByteArray before = fileWith(line);
            tree.write(Cal + QStringLiteral("/planning.ics"), before);
            VdirEventStore store(tree.root());
            const QList<Event> read = store.events(December, February, {Cal});
            ASSERT_EQ(read.size(), 2);
            const Event *planning = titled(read, QStringLiteral("Planning"));
            ASSERT_TRUE(planning);
            Event e = *planning;
            QString error;
            switch (op) {
            case Op::Rename:
                e.title = QStringLiteral("Renamed");
                ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
                break;
            case Op::Drag:
                e.start = e.start.addSecs(3600);
                e.end = e.end.addSecs(3600);
                ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
                break;
            case Op::Delete:
                ASSERT_TRUE(store.remove(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
                break;
            }
            const QByteArray after = tree.read(Cal + QStringLiteral("/planning.ics"));
            const QList<QByteArray> blocks = eventBlocks(after);
            EXPECT_EQ(blocks.last(), eventBlocks(before).last()) << "the neighbour as written";
            // libical records a line it cannot parse as an X-LIC-ERROR property. Those belong to
            // its parsed form only and must not end up in the user's file.
            EXPECT_FALSE(after.contains("X-LIC-ERROR"));
            if (op == Op::Delete) {
                EXPECT_EQ(blocks.size(), 1);
                continue;
            }
            ASSERT_EQ(blocks.size(), 2);
            EXPECT_TRUE(blocks.first().contains("\r\n" + line + "\r\n")) << blocks.first().data();
            // Edited again from what was written.
            VdirEventStore fresh(tree.root());
            const QList<Event> again = fresh.events(December, February, {Cal});
            const Event *renamed =
                titled(again, op == Op::Rename ? QStringLiteral("Renamed") : QStringLiteral("Planning"));
            ASSERT_TRUE(renamed);
            Event twice = *renamed;
            twice.title = QStringLiteral("Twice");
            ASSERT_TRUE(fresh.save(twice, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
            EXPECT_TRUE(tree.read(Cal + QStringLiteral("/planning.ics")).contains("\r\n" + line + "\r\n"));
        }
    }
}

// Files of one shape each, read in several zones: a zone the file defines
// named with blanks around it, Google's all-day end at 23:59:59 UTC, and
// two revisions of one override.
TEST(OtherWriters, ZonesWithBlanksAllDayEndsAndOverrideRevisions)
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Export//EN\r\n";
    // %1 stands for the zone's name. The rules give UTC+1 from the last Sunday in October and
    // UTC+2 from the last Sunday in March, so 14:00 on 16 December is 13:00 UTC.
    const QByteArray paris =
        "BEGIN:VTIMEZONE\r\nTZID:%1\r\nBEGIN:STANDARD\r\nDTSTART:16011028T030000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
        "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010325T020000\r\nTZOFFSETFROM:+0100\r\n"
        "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n"
        "END:VTIMEZONE\r\n";
    // The name in the definition and the name in the events are passed apart, because the second
    // may be quoted while the first is not. replace() changes the array it is called on, so it
    // works on a copy of the template.
    auto zoned = [&](const QByteArray &defined, const QByteArray &named) {
        return head + QByteArray(paris).replace("%1", defined) +
               "BEGIN:VEVENT\r\nUID:zoned\r\nSUMMARY:Meeting\r\nDTSTART;TZID=" + named +
               ":20261216T140000\r\nDTEND;TZID=" + named +
               ":20261216T150000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // UNTIL is the last second of the 18th in UTC, which is 12:59:59 on the 19th in Auckland; a
    // local date would add a fifth repeat there. The Friday series needs the opposite, its 23:00
    // UTC counting for the next day, so neither the UTC date nor the local one fits both.
    const QByteArray google = head +
                              "BEGIN:VEVENT\r\nUID:google\r\nSUMMARY:Holiday\r\n"
                              "DTSTART;VALUE=DATE:20261214\r\nDTEND;VALUE=DATE:20261215\r\n"
                              "RRULE:FREQ=DAILY;UNTIL=20261218T235959Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // For the 15th the higher SEQUENCE wins, 3 over 1, giving "Daily later" at 15:00. For the 16th
    // both have SEQUENCE 2, and the later DTSTAMP, 3 December over 1 December, gives 13:00. The
    // winner stands last in the first pair and first in the second, so the order in the file
    // cannot decide either case.
    const QByteArray revisions =
        head +
        "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Daily\r\nDTSTART:20261213T100000Z\r\n"
        "DTEND:20261213T110000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Daily\r\nRECURRENCE-ID:20261215T100000Z\r\n"
        "SEQUENCE:1\r\nDTSTAMP:20261201T080000Z\r\nDTSTART:20261215T110000Z\r\nDTEND:20261215T120000Z\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Daily later\r\nRECURRENCE-ID:20261215T100000Z\r\n"
        "SEQUENCE:3\r\nDTSTAMP:20261202T080000Z\r\nDTSTART:20261215T150000Z\r\nDTEND:20261215T160000Z\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Daily\r\nRECURRENCE-ID:20261216T100000Z\r\n"
        "SEQUENCE:2\r\nDTSTAMP:20261203T080000Z\r\nDTSTART:20261216T130000Z\r\nDTEND:20261216T140000Z\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Daily earlier\r\nRECURRENCE-ID:20261216T100000Z\r\n"
        "SEQUENCE:2\r\nDTSTAMP:20261201T080000Z\r\nDTSTART:20261216T090000Z\r\nDTEND:20261216T100000Z\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    struct Case {
        const char *name;
        QByteArray file;
        QStringList expected; // "title start" in UTC, or the date of an all-day one
    };
    const QStringList meeting{QStringLiteral("Meeting 2026-12-16T13:00:00Z")};
    const Case cases[] = {
        {"TZID: 1 named TZID= 1", zoned(" 1", " 1"), meeting},
        {"TZID: 1 named TZID=\" 1\"", zoned(" 1", "\" 1\""), meeting},
        {"TZID: Custom named TZID= Custom", zoned(" Custom", " Custom"), meeting},
        {"Google's all-day end",
         google,
         {QStringLiteral("Holiday 2026-12-14"), QStringLiteral("Holiday 2026-12-15"),
          QStringLiteral("Holiday 2026-12-16"), QStringLiteral("Holiday 2026-12-17"),
          QStringLiteral("Holiday 2026-12-18")}},
        {"two revisions of one override",
         revisions,
         {QStringLiteral("Daily 2026-12-13T10:00:00Z"), QStringLiteral("Daily 2026-12-14T10:00:00Z"),
          QStringLiteral("Daily later 2026-12-15T15:00:00Z"), QStringLiteral("Daily 2026-12-16T13:00:00Z"),
          QStringLiteral("Daily 2026-12-17T10:00:00Z")}},
    };
    // An all-day event is listed by its own date, since turning its local midnight into UTC could
    // give the day before; timed events are listed in UTC.
    auto listed = [](EventStore &s) {
        QList<Event> events = s.events(December, February, {Cal});
        std::sort(events.begin(), events.end(),
                  [](const Event &a, const Event &b) { return a.start < b.start; });
        QStringList out;
        for (const Event &e : events)
            out << e.title + QLatin1Char(' ') +
                       (e.allDay ? e.start.date().toString(Qt::ISODate)
                                 : e.start.toUTC().toString(Qt::ISODate));
        return out;
    };
    for (const char *zone : {"UTC", "America/New_York", "Europe/Berlin", "Pacific/Auckland"}) {
        ZoneScope scope(zone);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + zone);
            CalendarTree tree;
            tree.addCalendar(Cal);
            tree.write(Cal + QStringLiteral("/file.ics"), c.file);
            VdirEventStore store(tree.root());
            EXPECT_EQ(listed(store), c.expected);
            // A rename of the last one, then a delete of the first, each
            // changing that one alone.
            QList<Event> read = store.events(December, February, {Cal});
            std::sort(read.begin(), read.end(),
                      [](const Event &a, const Event &b) { return a.start < b.start; });
            ASSERT_FALSE(read.isEmpty());
            Event last = read.last();
            last.title = QStringLiteral("Renamed");
            QString error;
            ASSERT_TRUE(store.save(last, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
            QStringList expected = c.expected;
            // Replaces everything up to the first blank, so the last expected entry of each case
            // needs a title of one word: "Daily 2026-12-17..." becomes "Renamed 2026-12-17...",
            // while "Daily later ..." would keep its second word.
            expected.last().replace(0, expected.last().indexOf(QLatin1Char(' ')), QStringLiteral("Renamed"));
            VdirEventStore fresh(tree.root());
            EXPECT_EQ(listed(fresh), expected);
            QList<Event> again = fresh.events(December, February, {Cal});
            std::sort(again.begin(), again.end(),
                      [](const Event &a, const Event &b) { return a.start < b.start; });
            ASSERT_TRUE(fresh.remove(again.first(), RepeatSpan::ThisEvent, true, &error))
                << error.toStdString();
            VdirEventStore third(tree.root());
            // In the cases with a single meeting the renamed event is also the first, so nothing
            // is left and mid(1) is an empty list.
            EXPECT_EQ(listed(third), expected.mid(1));
            // One deleted occurrence needs at most one exclusion; a single event without a rule
            // needs none.
            EXPECT_LE(tree.read(Cal + QStringLiteral("/file.ics")).count("EXDATE"), 1);
        }
    }
    // The revision in the middle of a series deleted alone: no revision of
    // it comes back.
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/file.ics"), revisions);
    VdirEventStore store(tree.root());
    for (const Event &e : store.events(December, February, {Cal})) {
        if (e.title != QStringLiteral("Daily later"))
            continue;
        QString error;
        ASSERT_TRUE(store.remove(e, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
    }
    VdirEventStore fresh(tree.root());
    // Two leftovers would show here: the older revision at 11:00 on the 15th if only the newer one
    // were removed, and the plain 10:00 occurrence if the slot were not excluded from the rule.
    EXPECT_EQ(listed(fresh), (QStringList{QStringLiteral("Daily 2026-12-13T10:00:00Z"),
                                          QStringLiteral("Daily 2026-12-14T10:00:00Z"),
                                          QStringLiteral("Daily 2026-12-16T13:00:00Z"),
                                          QStringLiteral("Daily 2026-12-17T10:00:00Z")}));
}

// Deleting an occurrence another program excluded already writes no
// second EXDATE; deleting the occurrence of a "this and future" override
// alone leaves the later ones where the override put them.
TEST(OtherWriters, DeletesOfExcludedAndThisAndFutureOccurrences)
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Export//EN\r\n";
    // The rule gives ten slots on the odd days from 1 to 19 December. The override moves the slot
    // of the 7th to the 8th and with it the later ones by a day, so the events fall on 1, 3, 5, 8,
    // 10 and so on up to 20 December.
    const QByteArray range =
        head + "BEGIN:VEVENT\r\nUID:rng\r\nDTSTART:20261201T120000Z\r\nDTEND:20261201T140000Z\r\n"
               "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=10\r\nSUMMARY:Every other day\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:rng\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20261207T120000Z\r\n"
               "DTSTART:20261208T120000Z\r\nDTEND:20261208T140000Z\r\nSUMMARY:Shifted a day\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n";
    for (const char *zone : {"UTC", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/rng.ics"), range);
        VdirEventStore store(tree.root());
        QStringList before = describeAll(store.events(December, February, {Cal}));
        // The count is asserted because removeAt(3) further down relies on the position: after the
        // 1st, 3rd and 5th, index 3 is the 8th.
        ASSERT_EQ(before.size(), 10);
        Event own;
        for (const Event &e : store.events(December, February, {Cal}))
            if (e.start.toUTC() == utc(2026, 12, 8, 12))
                own = e;
        ASSERT_TRUE(own.recurrenceId);
        QString error;
        ASSERT_TRUE(store.remove(own, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        VdirEventStore fresh(tree.root());
        before.removeAt(3);
        // The occurrence that carries the override goes, yet the 10th to the 20th must keep their
        // shift. Dropping the override together with its occurrence would put them back on the 9th
        // to the 19th.
        EXPECT_EQ(describeAll(fresh.events(December, February, {Cal})), before);
        // khal lists in Berlin time.
        const auto khal =
            qstrcmp(zone, "Europe/Berlin") == 0 ? tree.khalPairs({Cal}, December, February) : std::nullopt;
        // The comparison with khal runs only in the Berlin round and only if khalPairs gave a
        // result. Both sides become sets of uid and start, so the order of the listing does not
        // matter.
        if (khal) {
            QSet<QString> expected;
            for (const Event &e : fresh.events(December, February, {Cal}))
                expected << CalendarTree::pair(e.uid, e.start);
            EXPECT_EQ(*khal, expected);
        }
        // Excluded meanwhile by another program: one EXDATE.
        Event later;
        for (const Event &e : fresh.events(December, February, {Cal}))
            if (e.start.toUTC() == utc(2026, 12, 12, 12))
                later = e;
        ASSERT_TRUE(later.recurrenceId);
        QByteArray text = tree.read(Cal + QStringLiteral("/rng.ics"));
        // This title stands only in the master, as the override is called "Shifted a day", so the
        // EXDATE lands in the event that has the rule.
        text.replace("SUMMARY:Every other day\r\n", "SUMMARY:Every other day\r\nEXDATE:20261211T120000Z\r\n");
        tree.write(Cal + QStringLiteral("/rng.ics"), text);
        // The store read this file before the EXDATE was added, so to avoid a second one the
        // removal must go by the text now on disk.
        ASSERT_TRUE(fresh.remove(later, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        // The count covers the slot's time anywhere in the file, so an exception left over for
        // that slot would be noticed as well as a doubled EXDATE.
        EXPECT_EQ(tree.read(Cal + QStringLiteral("/rng.ics")).count("20261211T120000Z"), 1);
    }
}

// Two revisions of one occurrence alone, without a master (from the Cyrus
// IMAP server's test suite, cassandane/tiny-tests/JMAPCalendars/
// calendarevent_get_duplicate_recurrence_ids): one occurrence, the first
// where nothing tells them apart, as Cyrus takes it.
TEST(OtherWriters, TwoRevisionsOfAnOccurrenceWithoutMasterAreOne)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/test.ics"), fixture("duplicate-recurrence-ids-cyrus.ics"));
    VdirEventStore store(tree.root());
    const QList<Event> read = store.events(QDateTime(QDate(2020, 12, 31), QTime(0, 0)),
                                           QDateTime(QDate(2021, 1, 3), QTime(0, 0)), {Cal});
    // The list must have exactly one entry, so a second revision shown beside the first fails too.
    // The blank at the end of the string is the empty location from describeAll.
    EXPECT_EQ(describeAll(read),
              QStringList{QStringLiteral("instance1 2021-01-01T11:00:00Z 2021-01-01T12:00:00Z ")});
}

} // namespace other_writers_test
