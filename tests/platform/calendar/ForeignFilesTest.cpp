#include "CalendarTree.h"

#include "platform/Clock.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/IcalZones.h"
#include "platform/calendar/VdirEventStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cstdio>
#include <gtest/gtest.h>

// Calendar files as other programs write them (most of them taken from the
// public test suites of other iCalendar libraries), each read beside a good
// event of our own in the same calendar.
namespace foreign_files_test
{

namespace
{
const QString Cal = QStringLiteral("cal");

QByteArray fixture(const char *name)
{
    QFile f(QDir(QStringLiteral(QM_FOREIGN_CASES)).filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString describe(const Event &e)
{
    return QStringLiteral("%1 %2 %3%4")
        .arg(e.title, e.start.toString(QStringLiteral("yyyy-MM-ddTHH:mm")),
             e.end.toString(QStringLiteral("yyyy-MM-ddTHH:mm")),
             e.allDay ? QStringLiteral(" all-day") : QString());
}

QStringList describeAll(QList<Event> events)
{
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.start != b.start ? a.start < b.start : a.title < b.title;
    });
    QStringList out;
    for (const Event &e : events)
        out << describe(e);
    return out;
}

struct Row {
    const char *file;
    const char *windowStart; // local time; the good event is at 12:00 on its day
    const char *windowEnd;
    QStringList expected; // besides the good event: "title start end[ all-day]"
    bool readErrors;      // some event of the file is left out and told
};

std::vector<Row> rows()
{
    return {
        // Two VCALENDARs back to back: every event of both.
        {"two-calendars-ical-net.ics",
         "2006-01-10T00:00",
         "2006-01-20T00:00",
         {QStringLiteral("Degree Evaluation 2006-01-12T13:30 2006-01-12T14:00"),
          QStringLiteral("Degree Evaluation 2006-01-12T13:30 2006-01-12T14:00"),
          QStringLiteral("IT Planning Mtg. 2006-01-16T09:00 2006-01-16T11:00"),
          QStringLiteral("IT Planning Mtg. 2006-01-16T09:00 2006-01-16T11:00")},
         false},
        {"two-calendars-python-icalendar.ics",
         "2003-04-30T00:00",
         "2003-12-31T00:00",
         {QStringLiteral("Boxing Day 2003-05-01T00:00 2003-05-02T00:00 all-day"),
          QStringLiteral("Christmas Day 2003-12-25T00:00 2003-12-26T00:00 all-day"),
          QStringLiteral("Christmas again! 2003-12-25T00:00 2003-12-26T00:00 all-day")},
         false},
        // An event without UID is left out alone, and told.
        {"event-without-uid.ics",
         "2026-12-13T00:00",
         "2026-12-20T00:00",
         {QStringLiteral("First 2026-12-14T09:00 2026-12-14T10:00"),
          QStringLiteral("Third 2026-12-16T09:00 2026-12-16T10:00")},
         true},
        // An all-day event that lasts no time is its one day.
        {"all-day-end-equals-start.ics",
         "2026-12-15T00:00",
         "2026-12-19T00:00",
         {QStringLiteral("Zero day 2026-12-16T00:00 2026-12-17T00:00 all-day")},
         false},
        {"all-day-duration-zero.ics",
         "2026-12-15T00:00",
         "2026-12-19T00:00",
         {QStringLiteral("No length 2026-12-17T00:00 2026-12-18T00:00 all-day")},
         false},
        // Week 1 reaching into December: every weekday of it, in order, the
        // series going on after it (ical.net's case: 10:00 US-Eastern).
        {"yearly-byweekno-ical-net.ics",
         "2001-01-01T00:00",
         "2003-01-31T00:00",
         {QStringLiteral("Test event 2002-01-01T16:00 2002-01-01T16:30"),
          QStringLiteral("Test event 2002-01-02T16:00 2002-01-02T16:30"),
          QStringLiteral("Test event 2002-01-03T16:00 2002-01-03T16:30"),
          QStringLiteral("Test event 2002-01-04T16:00 2002-01-04T16:30"),
          QStringLiteral("Test event 2002-01-05T16:00 2002-01-05T16:30"),
          QStringLiteral("Test event 2002-01-06T16:00 2002-01-06T16:30"),
          QStringLiteral("Test event 2002-12-30T16:00 2002-12-30T16:30"),
          QStringLiteral("Test event 2002-12-31T16:00 2002-12-31T16:30"),
          QStringLiteral("Test event 2003-01-01T16:00 2003-01-01T16:30"),
          QStringLiteral("Test event 2003-01-02T16:00 2003-01-02T16:30"),
          QStringLiteral("Test event 2003-01-03T16:00 2003-01-03T16:30"),
          QStringLiteral("Test event 2003-01-04T16:00 2003-01-04T16:30"),
          QStringLiteral("Test event 2003-01-05T16:00 2003-01-05T16:30")},
         false},
        // The week of a week 1 that begins on Monday 31 December 2029.
        {"yearly-byweekno-december.ics",
         "2029-12-30T00:00",
         "2030-01-06T00:00",
         {QStringLiteral("Week one 2029-12-31T09:00 2029-12-31T09:30"),
          QStringLiteral("Week one 2030-01-01T09:00 2030-01-01T09:30"),
          QStringLiteral("Week one 2030-01-02T09:00 2030-01-02T09:30"),
          QStringLiteral("Week one 2030-01-03T09:00 2030-01-03T09:30"),
          QStringLiteral("Week one 2030-01-04T09:00 2030-01-04T09:30")},
         false},
        {"yearly-byweekno-december.ics",
         "2025-12-28T00:00",
         "2027-01-10T00:00",
         {QStringLiteral("Week one 2025-12-29T09:00 2025-12-29T09:30"),
          QStringLiteral("Week one 2025-12-30T09:00 2025-12-30T09:30"),
          QStringLiteral("Week one 2025-12-31T09:00 2025-12-31T09:30"),
          QStringLiteral("Week one 2026-01-01T09:00 2026-01-01T09:30"),
          QStringLiteral("Week one 2026-01-02T09:00 2026-01-02T09:30"),
          QStringLiteral("Week one 2027-01-04T09:00 2027-01-04T09:30"),
          QStringLiteral("Week one 2027-01-05T09:00 2027-01-05T09:30"),
          QStringLiteral("Week one 2027-01-06T09:00 2027-01-06T09:30"),
          QStringLiteral("Week one 2027-01-07T09:00 2027-01-07T09:30"),
          QStringLiteral("Week one 2027-01-08T09:00 2027-01-08T09:30")},
         false},
        // BYMONTHDAY expands a yearly rule over every month; BYDAY limits it.
        {"yearly-friday-13th.ics",
         "2026-01-01T00:00",
         "2028-01-01T00:00",
         {QStringLiteral("Friday 13th 2026-02-13T09:00 2026-02-13T10:00"),
          QStringLiteral("Friday 13th 2026-03-13T09:00 2026-03-13T10:00"),
          QStringLiteral("Friday 13th 2026-11-13T09:00 2026-11-13T10:00"),
          QStringLiteral("Friday 13th 2027-08-13T09:00 2027-08-13T10:00")},
         false},
        // 8-bit text without a charset is Windows-1252.
        {"latin1-text.ics",
         "2026-12-17T00:00",
         "2026-12-19T00:00",
         {QStringLiteral("Caf\u00e9 \u20ac 5 2026-12-18T09:00 2026-12-18T10:00")},
         false},
        // An end past the year 9999 makes its event unusable, and told.
        {"duration-past-9999.ics",
         "2026-12-18T00:00",
         "2026-12-21T00:00",
         {QStringLiteral("Ordinary 2026-12-19T11:00 2026-12-19T12:00")},
         true},
        // A zone block whose observances give no onset (Apple iCal 1.5):
        // the system's zone of its TZID, never UTC.
        {"zone-without-onsets.ics",
         "2003-07-13T00:00",
         "2003-10-31T00:00",
         {QStringLiteral("Summer meeting 2003-07-15T09:00 2003-07-15T10:30"),
          QStringLiteral("Winter meeting 2003-10-29T09:00 2003-10-29T10:00")},
         false},
        // ... and without a system zone of that name its times cannot be
        // read: those events are left out, and told.
        {"zone-without-onsets-unknown.ics",
         "2003-10-27T00:00",
         "2003-10-31T00:00",
         {QStringLiteral("In UTC 2003-10-29T13:00 2003-10-29T14:00")},
         true},
        // Lines ended by CR alone, one of them folded.
        {"mac-line-ends.ics",
         "2026-12-19T00:00",
         "2026-12-21T00:00",
         {QStringLiteral("Classic Mac 2026-12-20T09:00 2026-12-20T10:00")},
         false},
    };
}
} // namespace

TEST(ForeignFiles, EveryEventThatCanBeReadIsRead)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.file);
        const QByteArray bytes = fixture(row.file);
        ASSERT_FALSE(bytes.isEmpty());
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/foreign.ics"), bytes);
        const QDateTime windowStart = CalendarTree::local(QString::fromLatin1(row.windowStart));
        const QDate goodDay = windowStart.date().addDays(1);
        tree.write(Cal + QStringLiteral("/good.ics"),
                   CalendarTree::eventFile(
                       QStringLiteral("good"), goodDay.toString(QStringLiteral(":yyyyMMddT120000")),
                       {QStringLiteral("DURATION:PT1H"), QStringLiteral("SUMMARY:Good")}));
        VdirEventStore store(tree.root());
        const QList<Event> events =
            store.events(windowStart, CalendarTree::local(QString::fromLatin1(row.windowEnd)), {Cal});
        QList<Event> foreign;
        bool goodRead = false;
        for (const Event &e : events) {
            if (e.fileName == QLatin1String("good.ics"))
                goodRead = true;
            else
                foreign << e;
        }
        EXPECT_TRUE(goodRead);
        EXPECT_EQ(describeAll(foreign), row.expected);
        const SystemCalendar cal = store.calendars().at(0);
        EXPECT_EQ(cal.hasReadErrors(), row.readErrors);
        EXPECT_EQ(cal.partlyReadFiles,
                  row.readErrors ? QStringList{QStringLiteral("foreign.ics")} : QStringList());
    }
}

// A file holding two VCALENDARs is written back as it was, but for the
// edited lines: both calendars, every event of both, the other program's
// text read the same again.
TEST(ForeignFiles, TwoCalendarsAreWrittenBackWithEveryEvent)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/two.ics"), fixture("two-calendars-ical-net.ics"));
    VdirEventStore store(tree.root());
    Event e = store.eventsWithExternalIdentifier(QStringLiteral("965775321")).value(0);
    ASSERT_EQ(e.uid, QStringLiteral("965775321"));
    e.title = QStringLiteral("Edited");
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();

    const QByteArray written = tree.read(Cal + QStringLiteral("/two.ics"));
    EXPECT_EQ(written.count("BEGIN:VCALENDAR"), 2);
    const QByteArray before = IcalEventFile::withLineEnds(fixture("two-calendars-ical-net.ics"));
    const qsizetype second = before.indexOf("BEGIN:VCALENDAR", 1);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(written.startsWith(before.left(second))) << "the first calendar as written";
    VdirEventStore again(tree.root());
    QStringList titles;
    for (const Event &stored : again.storedEvents(Cal))
        titles << stored.uid + QLatin1Char(' ') + stored.title;
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("965775320 IT Planning Mtg."), QStringLiteral("965775321 Edited"),
                           QStringLiteral("990859596 Degree Evaluation"),
                           QStringLiteral("990859598 Degree Evaluation")}));
    EXPECT_FALSE(again.calendarWithIdentifier(Cal)->hasReadErrors());
}

// A file holding an event without UID is never written back: the edit of
// its good event is refused and the file stays byte for byte as it was. A
// file of such events alone stays unreadable.
TEST(ForeignFiles, AFileWithAnEventWithoutUidIsNeverRewritten)
{
    CalendarTree tree;
    tree.addCalendar(Cal);
    const QByteArray bytes = fixture("event-without-uid.ics");
    tree.write(Cal + QStringLiteral("/partly.ics"), bytes);
    tree.write(Cal + QStringLiteral("/none.ics"),
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\n"
               "DTSTART:20261215T090000\r\nSUMMARY:Nameless\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    VdirEventStore store(tree.root());
    Event e = store.eventsWithExternalIdentifier(QStringLiteral("first@example.org")).value(0);
    ASSERT_EQ(e.title, QStringLiteral("First"));
    e.title = QStringLiteral("Edited");
    QString error;
    EXPECT_FALSE(store.save(e, RepeatSpan::FutureEvents, true, &error));
    EXPECT_EQ(tree.read(Cal + QStringLiteral("/partly.ics")), bytes);
    const SystemCalendar cal = *store.calendarWithIdentifier(Cal);
    QStringList unreadable = cal.unreadableFiles;
    unreadable.sort();
    EXPECT_EQ(unreadable, (QStringList{QStringLiteral("none.ics"), QStringLiteral("partly.ics")}));
    EXPECT_EQ(cal.partlyReadFiles, QStringList{QStringLiteral("partly.ics")});
}

// The notes and the location keep the blanks at their ends as written (the
// title alone is trimmed, by the sync), folded or escaped as they may be, in
// a second VCALENDAR of the file too.
TEST(ForeignFiles, NotesAndLocationKeepTheirBlanks)
{
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n"
        "BEGIN:VEVENT\r\nUID:one\r\nDTSTART:20261214T090000\r\n"
        "DESCRIPTION:  two lead\\, and trail  \r\nLOCATION;LANGUAGE=en:\tRoom\r\n  1 \r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION: alarm \r\nTRIGGER:-PT5M\r\n"
        "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n"
        "BEGIN:VEVENT\r\nUID:two\r\nDTSTART:20261215T090000\r\n"
        "DESCRIPTION:\\n  indented\\n \r\nLOCATION:plain\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QString error;
    const auto file = IcalEventFile::parse(text, &error);
    ASSERT_TRUE(file) << error.toStdString();
    const QList<Event> events = file->storedEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).notes, QStringLiteral("  two lead, and trail  "));
    EXPECT_EQ(events.at(0).location, QStringLiteral("\tRoom 1 "));
    EXPECT_EQ(events.at(1).notes, QStringLiteral("\n  indented\n "));
    EXPECT_EQ(events.at(1).location, QStringLiteral("plain"));
}

// A zone's definition is expanded once for every file that holds it, and
// gives the same instants as the zone's own rules.
TEST(ForeignFiles, AZoneDefinitionIsExpandedOnceForEveryFile)
{
    auto file = [](const char *uid, const char *zoneName, const char *standardStart) {
        return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n"
                          "BEGIN:VTIMEZONE\r\nTZID:") +
               zoneName + "\r\nBEGIN:STANDARD\r\nDTSTART:" + standardStart +
               "\r\nTZOFFSETFROM:-0200\r\nTZOFFSETTO:-0300\r\n"
               "RRULE:FREQ=YEARLY;BYMONTH=2;BYDAY=3SU\r\nEND:STANDARD\r\n"
               "BEGIN:DAYLIGHT\r\nDTSTART:19991003T000000\r\nTZOFFSETFROM:-0300\r\nTZOFFSETTO:-0200\r\n"
               "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
               "BEGIN:VEVENT\r\nUID:" +
               uid + "\r\nDTSTART;TZID=" + zoneName + ":20260701T120000\r\nDURATION:PT1H\r\n" +
               "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    const int before = IcalZones::expansions();
    std::vector<std::shared_ptr<const IcalEventFile>> files;
    for (const char *uid : {"a", "b", "c"}) {
        QString error;
        files.push_back(IcalEventFile::parse(file(uid, "Test/Zone", "20000220T000000"), &error));
        ASSERT_TRUE(files.back()) << error.toStdString();
    }
    EXPECT_EQ(IcalZones::expansions(), before + 1);
    QString error;
    // Another definition under the same TZID is a zone of its own.
    files.push_back(IcalEventFile::parse(file("d", "Test/Zone", "20010218T000000"), &error));
    ASSERT_TRUE(files.back()) << error.toStdString();
    EXPECT_EQ(IcalZones::expansions(), before + 2);

    // 12:00 at -03:00 in July, in 2026 and past the years expanded (libical
    // counts no instance past 2582).
    for (const int year : {2026, 2580}) {
        SCOPED_TRACE(year);
        const QDateTime from(QDate(year, 6, 30), QTime(0, 0), Qt::UTC);
        const QList<Event> events = files.front()->occurrences(from, from.addDays(3));
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).start.toUTC(), QDateTime(QDate(year, 7, 1), QTime(15, 0), Qt::UTC));
    }
    EXPECT_EQ(IcalZones::expansions(), before + 2);

    // A definition that is libical's own zone under the file's TZID (as a
    // write of ours copies it in) is that zone: nothing is expanded.
    icalcomponent *berlin = icalcomponent_new_clone(
        icaltimezone_get_component(icaltimezone_get_builtin_timezone("Europe/Berlin")));
    icalproperty_set_tzid(icalcomponent_get_first_property(berlin, ICAL_TZID_PROPERTY), "Europe/Berlin");
    char *zoneText = icalcomponent_as_ical_string_r(berlin);
    const QByteArray own = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n") + zoneText +
                           "BEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=Europe/Berlin:20260701T120000\r\n"
                           "DURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    icalmemory_free_buffer(zoneText);
    icalcomponent_free(berlin);
    const auto ours = IcalEventFile::parse(own, &error);
    ASSERT_TRUE(ours) << error.toStdString();
    EXPECT_EQ(IcalZones::expansions(), before + 2);
    ASSERT_EQ(ours->storedEvents().size(), 1);
    EXPECT_EQ(ours->storedEvents().at(0).start.toUTC(), QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC));
}

namespace
{
// Runs the body under a time zone and gives the tests' own back.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone) { TestEnvironment::setTimeZone(zone); }
    ~ZoneScope() { TestEnvironment::setTimeZone("Europe/Berlin"); }
};

constexpr const char *ThreeZones[] = {"America/New_York", "Europe/Berlin", "Pacific/Auckland"};

QDateTime utc(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

const Event *titled(const QList<Event> &events, const QString &title)
{
    for (const Event &e : events)
        if (e.title == title)
            return &e;
    return nullptr;
}
} // namespace

// A zone block without onsets stands for the system's zone of its name in
// every zone the program runs in: 09:00 in Paris is 08:00Z in October and
// 07:00Z in July. Without such a system zone the events in it are left out.
TEST(ForeignFiles, AZoneWithoutOnsetsIsTheSystemsZoneOfItsName)
{
    for (const char *zone : ThreeZones) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/paris.ics"), fixture("zone-without-onsets.ics"));
        tree.write(Cal + QStringLiteral("/office.ics"), fixture("zone-without-onsets-unknown.ics"));
        VdirEventStore store(tree.root());
        const QList<Event> events = store.events(QDateTime(QDate(2003, 7, 1), QTime(0, 0)),
                                                 QDateTime(QDate(2003, 11, 1), QTime(0, 0)), {Cal});
        const Event *winter = titled(events, QStringLiteral("Winter meeting"));
        const Event *summer = titled(events, QStringLiteral("Summer meeting"));
        ASSERT_TRUE(winter && summer);
        EXPECT_EQ(winter->start.toUTC(), utc(2003, 10, 29, 8));
        EXPECT_EQ(winter->end.toUTC(), utc(2003, 10, 29, 9));
        EXPECT_EQ(summer->start.toUTC(), utc(2003, 7, 15, 7));
        EXPECT_EQ(summer->end.toUTC(), utc(2003, 7, 15, 8, 30));
        EXPECT_EQ(titled(events, QStringLiteral("In office time")), nullptr);
        const Event *inUtc = titled(events, QStringLiteral("In UTC"));
        ASSERT_TRUE(inUtc);
        EXPECT_EQ(inUtc->start.toUTC(), utc(2003, 10, 29, 12));
        EXPECT_EQ(store.calendars().at(0).partlyReadFiles, QStringList{QStringLiteral("office.ics")});
    }
}

// An all-day series' override and exception written as UTC date-times
// (a Google export) name the occurrence of their date as written, in every
// zone: one Christmas in 2026 (the override), none in 2027, the series' own
// in 2028. Saving the override again replaces it.
TEST(ForeignFiles, AnAllDayOverrideOrExceptionInUtcNamesItsDate)
{
    for (const char *zone : ThreeZones) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/christmas.ics"), fixture("all-day-override-utc.ics"));
        const QDateTime from(QDate(2026, 12, 1), QTime(0, 0));
        const QDateTime to(QDate(2029, 1, 1), QTime(0, 0));
        VdirEventStore store(tree.root());
        const QList<Event> events = store.events(from, to, {Cal});
        EXPECT_EQ(describeAll(events),
                  (QStringList{QStringLiteral("Christmas at home 2026-12-25T00:00 2026-12-26T00:00 all-day"),
                               QStringLiteral("Christmas 2028-12-25T00:00 2028-12-26T00:00 all-day")}));
        const Event *home = titled(events, QStringLiteral("Christmas at home"));
        ASSERT_TRUE(home && home->recurrenceId);
        EXPECT_EQ(home->recurrenceId->originalStart, QDateTime(QDate(2026, 12, 25), QTime(0, 0)));

        Event edited = *home;
        edited.title = QStringLiteral("Christmas with friends");
        QString error;
        ASSERT_TRUE(store.save(edited, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();
        VdirEventStore again(tree.root());
        EXPECT_EQ(
            describeAll(again.events(from, to, {Cal})),
            (QStringList{QStringLiteral("Christmas with friends 2026-12-25T00:00 2026-12-26T00:00 all-day"),
                         QStringLiteral("Christmas 2028-12-25T00:00 2028-12-26T00:00 all-day")}));
    }
}

namespace
{
// The instants where a zone's offset may change, and around them.
QList<qint64> probesOf(const QTimeZone &zone, int fromYear, int toYear)
{
    QList<qint64> out;
    for (const QTimeZone::OffsetData &change :
         zone.transitions(QDateTime(QDate(fromYear, 1, 1), QTime(0, 0), Qt::UTC),
                          QDateTime(QDate(toYear, 1, 1), QTime(0, 0), Qt::UTC))) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        out << at - 7200 << at - 1 << at << at + 7200;
    }
    return out;
}
} // namespace

// Horde's America/Sao_Paulo names most onsets by rules whose days never
// meet ("the first Sunday among the 15th to the 21st"), which libical's
// iterator searches for about a second each: only their DTSTARTs are
// onsets. Its offsets are those libical gives the same definition without
// such rules, at every instant from 1930 to 2100.
TEST(ForeignFiles, AZoneOfRulesWhoseDaysNeverMeetGivesItsOnsets)
{
    const QByteArray text = fixture("sao-paulo-horde.ics");
    QString error;
    const auto file = IcalEventFile::parse(text, &error);
    ASSERT_TRUE(file) << error.toStdString();
    icaltimezone *zone = file->zones().find("America/Sao_Paulo");
    ASSERT_NE(zone, nullptr);

    icalcomponent *root = icalparser_parse_string(text.constData());
    icalcomponent *definition =
        icalcomponent_new_clone(icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT));
    icalcomponent_free(root);
    int dropped = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (!p)
            continue;
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        bool neverMeets = rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX &&
                          icalrecurrencetype_day_position(rule.by_day[0]) == 1 &&
                          rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
        for (int i = 0; neverMeets && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            neverMeets = rule.by_month_day[i] >= 8;
        if (neverMeets) {
            icalcomponent_remove_property(c, p);
            icalproperty_free(p);
            ++dropped;
        }
    }
    EXPECT_GE(dropped, 19);
    icaltimezone *reference = icaltimezone_new();
    ASSERT_TRUE(icaltimezone_set_component(reference, definition));
    // Expanded once through the years looked at, not again every few years.
    IcalTime::offsetAt(reference, utc(2100, 1, 1, 0).toSecsSinceEpoch());
    for (qint64 at = utc(1930, 1, 1, 0).toSecsSinceEpoch(); at < utc(2100, 1, 1, 0).toSecsSinceEpoch();
         at += 5 * 86400 + 3 * 3600) {
        ASSERT_EQ(IcalTime::offsetAt(zone, at), IcalTime::offsetAt(reference, at))
            << QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate).toStdString();
    }
    icaltimezone_free(reference, 1);
}

// A small hand-made zone block whose rules ask for an onset every day:
// +01:00 from 03:00, +02:00 from 15:00, one by a rule of months, month days
// and weekdays, one by months and month days alone, since 1601. Only the
// years the sync window needs are counted: the times in them read right,
// and the zone holds the changes of a few years, not of a thousand.
TEST(ForeignFiles, AZoneOfDailyOnsetsIsCountedForTheYearsNeeded)
{
    struct FixedClock {
        FixedClock() { Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(10, 0))); }
        ~FixedClock() { Clock::reset(); }
    } fixedClock;
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/daily.ics"), fixture("zone-daily-onsets.ics"));
    VdirEventStore store(tree.root());
    const QList<Event> events = store.events(QDateTime(QDate(2026, 2, 8), QTime(0, 0)),
                                             QDateTime(QDate(2027, 3, 12), QTime(0, 0)), {Cal});
    const Event *morning = titled(events, QStringLiteral("Morning"));
    const Event *evening = titled(events, QStringLiteral("Evening"));
    ASSERT_TRUE(morning && evening);
    EXPECT_EQ(morning->start.toUTC(), utc(2026, 3, 11, 9));
    EXPECT_EQ(evening->start.toUTC(), utc(2026, 3, 11, 18));
    int weekly = 0;
    for (const Event &e : events) {
        if (e.title != QLatin1String("Weekly"))
            continue;
        ++weekly;
        EXPECT_EQ(e.start.toUTC().time(), QTime(18, 0))
            << e.start.toUTC().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(e.end.toUTC().time(), QTime(19, 0));
    }
    EXPECT_EQ(weekly, 54); // 2 Mar 2026 to 8 Mar 2027

    QString error;
    const auto file = IcalEventFile::parse(fixture("zone-daily-onsets.ics"), &error);
    ASSERT_TRUE(file) << error.toStdString();
    icaltimezone *zone = file->zones().find("Hand/Daily");
    ASSERT_NE(zone, nullptr);
    std::FILE *changes = std::tmpfile();
    ASSERT_NE(changes, nullptr);
    icaltimezone_dump_changes(zone, 2582, changes);
    std::rewind(changes);
    int lines = 0;
    for (int c = std::fgetc(changes); c != EOF; c = std::fgetc(changes))
        lines += c == '\n';
    std::fclose(changes);
    // Two a day through the years 2025 to 2028, and the rules' first onsets.
    EXPECT_GT(lines, 2 * 365 * 4);
    EXPECT_LE(lines, 2 * 366 * 4 + 4);
}

// Such rules whose days do meet (older programs' "the Sunday among the 8th
// to the 14th" for the second Sunday) give the onsets of that day: New
// York's since 2007.
TEST(ForeignFiles, ARuleOfMonthDaysAndAWeekdayGivesTheDaysWhereTheyMeet)
{
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Eastern\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=SU;BYMONTHDAY=1,2,3,4,5,6,7\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14\r\nEND:DAYLIGHT\r\n"
        "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=Eastern:20260701T120000\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    QString error;
    const auto file = IcalEventFile::parse(text, &error);
    ASSERT_TRUE(file) << error.toStdString();
    icaltimezone *zone = file->zones().find("Eastern");
    ASSERT_NE(zone, nullptr);
    const QTimeZone newYork("America/New_York");
    const QList<qint64> probes = probesOf(newYork, 2008, 2040);
    EXPECT_GE(probes.size(), 4 * 2 * 25); // the system's data may stop at 2037
    for (const qint64 at : probes) {
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(at, Qt::UTC);
        EXPECT_EQ(IcalTime::offsetAt(zone, at), newYork.offsetFromUtc(instant))
            << instant.toString(Qt::ISODate).toStdString();
    }
}

namespace
{
// Every field an event is read with, the file's name aside.
void expectSameEvent(const Event &a, const Event &b)
{
    EXPECT_EQ(a.uid.toUtf8(), b.uid.toUtf8());
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.location, b.location);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.allDay, b.allDay);
    EXPECT_EQ(a.alarms, b.alarms);
    EXPECT_EQ(a.attendees, b.attendees);
    EXPECT_EQ(a.organizer, b.organizer);
    EXPECT_EQ(a.latitude, b.latitude);
    EXPECT_EQ(a.longitude, b.longitude);
    EXPECT_EQ(a.repeats, b.repeats);
}

// The VEVENT blocks of a text, as written.
QList<QByteArray> eventBlocks(const QByteArray &text)
{
    QList<QByteArray> out;
    for (qsizetype at = text.indexOf("BEGIN:VEVENT"); at >= 0; at = text.indexOf("BEGIN:VEVENT", at + 1)) {
        const qsizetype end = text.indexOf("END:VEVENT\r\n", at);
        out << text.mid(at, end + 12 - at);
    }
    return out;
}
} // namespace

// An edit of one event writes every other event of its file back as it was
// written, byte for byte (blanks at the ends of a value, another program's
// folds and forms), and keeps every UID as written, the edited event's too
// (a trailing blank or tab is part of it).
TEST(ForeignFiles, AnEditKeepsEveryOtherEventAsWritten)
{
    const QByteArray before = fixture("rewrite-keeps-others.ics");
    ASSERT_FALSE(before.isEmpty());
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/sunbird.ics"), before);
    const QDateTime from(QDate(2026, 12, 14), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 20), QTime(0, 0));
    VdirEventStore store(tree.root());
    const QList<Event> read = store.events(from, to, {Cal});
    ASSERT_EQ(read.size(), 3);
    const Event *other = titled(read, QStringLiteral("Other event"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->notes, QStringLiteral("  two leading blanks, kept"));
    EXPECT_EQ(other->location, QStringLiteral(" Room 1 "));
    Event edit = *titled(read, QStringLiteral("Edit me"));
    edit.title = QStringLiteral("Edited");
    QString error;
    ASSERT_TRUE(store.save(edit, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();

    const QByteArray after = tree.read(Cal + QStringLiteral("/sunbird.ics"));
    const QList<QByteArray> blocksBefore = eventBlocks(before);
    const QList<QByteArray> blocksAfter = eventBlocks(after);
    ASSERT_EQ(blocksBefore.size(), 3);
    ASSERT_EQ(blocksAfter.size(), 3);
    EXPECT_EQ(blocksAfter.at(1), blocksBefore.at(1));
    EXPECT_EQ(blocksAfter.at(2), blocksBefore.at(2));
    EXPECT_TRUE(blocksAfter.at(0).contains("\r\nUID:only-dst@example.com \r\n")) << blocksAfter.at(0).data();
    EXPECT_TRUE(blocksAfter.at(0).contains("\r\nSUMMARY:Edited\r\n"));
    EXPECT_TRUE(blocksAfter.at(0).contains("\r\nDESCRIPTION: first note\r\n"));

    // Read again, by a reader of its own and by the store that wrote it:
    // the other events property by property, the edited one but its title.
    VdirEventStore fresh(tree.root());
    for (EventStore *reader : {static_cast<EventStore *>(&fresh), static_cast<EventStore *>(&store)}) {
        const QList<Event> reread = reader->events(from, to, {Cal});
        ASSERT_EQ(reread.size(), 3);
        for (const Event &e : read) {
            SCOPED_TRACE(e.title.toStdString());
            const Event *again =
                titled(reread, e.title == QLatin1String("Edit me") ? QStringLiteral("Edited") : e.title);
            ASSERT_TRUE(again);
            Event expected = e;
            expected.title = again->title;
            expectSameEvent(*again, expected);
        }
    }
    QString parseError;
    const auto reparsed = IcalEventFile::parse(after, &parseError);
    ASSERT_TRUE(reparsed) << parseError.toStdString();
    QStringList uids = reparsed->uids();
    uids.sort();
    QStringList uidsBefore = IcalEventFile::parse(before, &parseError)->uids();
    uidsBefore.sort();
    EXPECT_EQ(uids, uidsBefore);
}

} // namespace foreign_files_test
