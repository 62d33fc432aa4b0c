#include "CalendarTree.h"

#include "platform/calendar/IcalEventEditor.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/VdirEventStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// An edit writes only what the user changed: every line of the file the
// edit did not touch keeps its text, folds and parameters included, in
// files of the shapes other programs write.
namespace line_edit_test
{

namespace
{
const QString Cal = QStringLiteral("cal");

QByteArray foreign(const char *name)
{
    QFile f(QDir(QStringLiteral(QM_FOREIGN_CASES)).filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the body under a time zone and gives the tests' own back.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone) { TestEnvironment::setTimeZone(zone); }
    ~ZoneScope() { TestEnvironment::setTimeZone("Europe/Berlin"); }
};

// The physical lines of a text, line ends aside (empty ones dropped), with
// the logical lines of the named properties (their folds too) left out.
QList<QByteArray> linesWithout(const QByteArray &text, const QList<QByteArray> &names)
{
    QList<QByteArray> out;
    bool skipping = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line[0] == ' ' || line[0] == '\t') {
            if (!skipping)
                out << line;
            continue;
        }
        skipping = false;
        for (const QByteArray &name : names)
            skipping = skipping ||
                       (line.toUpper().startsWith(name) &&
                        (line.size() == name.size() || line[name.size()] == ':' || line[name.size()] == ';'));
        if (!skipping)
            out << line;
    }
    return out;
}

// The block of the VEVENT whose text holds `marker`.
QByteArray eventHolding(const QByteArray &text, const QByteArray &marker)
{
    for (qsizetype at = text.indexOf("BEGIN:VEVENT"); at >= 0; at = text.indexOf("BEGIN:VEVENT", at + 1)) {
        const qsizetype end = text.indexOf("END:VEVENT", at);
        const QByteArray block = text.mid(at, end - at);
        if (block.contains(marker))
            return block;
    }
    return QByteArray();
}

qsizetype linesNamed(const QByteArray &block, const QByteArray &name)
{
    qsizetype n = 0;
    for (const QByteArray &line : block.split('\n'))
        n += line.startsWith(name + ':') || line.startsWith(name + ';');
    return n;
}

const QByteArray TrumbaZone = "BEGIN:VTIMEZONE\r\n"
                              "TZID:America/New_York\r\n"
                              "BEGIN:STANDARD\r\n"
                              "DTSTART:19701101T020000\r\n"
                              "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
                              "TZOFFSETFROM:-0400\r\n"
                              "TZOFFSETTO:-0500\r\n"
                              "TZNAME:EST\r\n"
                              "END:STANDARD\r\n"
                              "BEGIN:DAYLIGHT\r\n"
                              "DTSTART:19700308T020000\r\n"
                              "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
                              "TZOFFSETFROM:-0500\r\n"
                              "TZOFFSETTO:-0400\r\n"
                              "TZNAME:EDT\r\n"
                              "END:DAYLIGHT\r\n"
                              "END:VTIMEZONE\r\n";

struct Shape {
    const char *name;
    QByteArray text;
    QByteArray renamed; // a line only the event to rename holds
};

std::vector<Shape> shapes()
{
    return {
        // A feed's custom fields: parameters libical drops or rewrites.
        {"custom fields of a feed",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Trumba Corporation//Trumba Calendar Services "
         "0.11.7629//EN\r\n"
         "X-WR-CALNAME:Harvard Events\r\nMETHOD:PUBLISH\r\n" +
             TrumbaZone +
             "BEGIN:VEVENT\r\n"
             "DESCRIPTION:Grand rounds\\, with lunch.\\nRoom 2.\r\n"
             "LOCATION:Armenise Amphitheater\r\n"
             "SUMMARY:Grand Rounds\r\n"
             "STATUS:CONFIRMED\r\n"
             "CLASS:PUBLIC\r\n"
             "DTSTART;TZID=America/New_York:20261216T120000\r\n"
             "DTEND;TZID=America/New_York:20261216T130000\r\n"
             "DTSTAMP:20261201T150118Z\r\n"
             "LAST-MODIFIED:20261120T182013Z\r\n"
             "UID:http://uid.trumba.com/event/194785347\r\n"
             "URL:https://events.example.edu/event?trumbaEmbed=eventid%3d194785347\r\n"
             "X-TRUMBA-CUSTOMFIELD;NAME=\"Event Type\";ID=21;TYPE=number:Harvard Medical School\r\n"
             "X-TRUMBA-CUSTOMFIELD;NAME=\"Categories\";ID=23227;TYPE=Enumeration:Lectures\\, Talks\r\n"
             "X-TRUMBA-CUSTOMFIELD;NAME=\"Event image\";ID=40;TYPE=Image:<img src=\"https://www.trumba.com/i/"
             "DgBTYJSrl5\r\n"
             " YVo.jpg\" title=\"Grand Rounds\" />\r\n"
             "X-TRUMBA-LINK:https://events.example.edu/\r\n"
             "X-TRUMBA-FIELD;NAME=\"Organization\";ID=5323;TYPE=SingleLine:Department of Medicine\r\n"
             "END:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:http://uid.trumba.com/event/194785348\r\nSUMMARY:Seminar\r\n"
             "DTSTART;TZID=America/New_York:20261217T120000\r\nDTEND;TZID=America/"
             "New_York:20261217T130000\r\n"
             "DTSTAMP:20261201T150118Z\r\n"
             "X-TRUMBA-CUSTOMFIELD;NAME=\"Event Type\";ID=21;TYPE=number:Seminar\r\n"
             "END:VEVENT\r\nEND:VCALENDAR\r\n",
         "Grand Rounds"},
        // Parameter lists, quoted parameters, a series with a list of
        // exceptions on one line and an alarm of its own.
        {"parameter lists",
         "BEGIN:VCALENDAR\r\nPRODID:-//Example Corp.//CalDAV Client//EN\r\nVERSION:2.0\r\n"
         "BEGIN:VEVENT\r\n"
         "UID:standup@example.com\r\n"
         "DTSTAMP:20261201T080000Z\r\n"
         "DTSTART:20261201T090000Z\r\n"
         "DURATION:PT15M\r\n"
         "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=40\r\n"
         "EXDATE:20261208T090000Z,20261209T090000Z\r\n"
         "SUMMARY:Standup\r\n"
         "CONFERENCE;VALUE=URI;FEATURE=AUDIO,VIDEO;LABEL=Join:https://video.example.com/standup\r\n"
         "CONFERENCE;VALUE=URI;FEATURE=PHONE,MODERATOR;LABEL=Moderator "
         "dial-in:tel:+1-412-555-0123,,,654321\r\n"
         "ORGANIZER;CN=\"Doe, Jane\";SENT-BY=\"mailto:assistant@example.com\":mailto:jane@example.com\r\n"
         "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;CN=\"Roe, Richard\";"
         "X-NUM-GUESTS=0:mailto:richard@example.com\r\n"
         "ATTENDEE;DELEGATED-FROM=\"mailto:a@example.com\",\"mailto:b@example.com\";CN=Carol:mailto:carol@"
         "example.com\r\n"
         "CATEGORIES:MEETING,DAILY\r\n"
         "DESCRIPTION;ALTREP=\"cid:part1.0001@example.org\";LANGUAGE=en-US:The daily standup\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=START:-PT5M\r\nDESCRIPTION:Standup\r\n"
         "X-WR-ALARMUID:1C4C3A62-6E3B-4B7B-9E0B-3B4B1A0B2C3D\r\nEND:VALARM\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         "Standup"},
        // Stamps libical cannot read: the new ones take their places.
        {"unreadable stamps",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Hand written//EN\r\n"
         "BEGIN:VEVENT\r\n"
         "UID:stamps@example.org\r\n"
         "DTSTAMP:yesterday\r\n"
         "LAST-MODIFIED:yesterday\r\n"
         "CREATED:last week\r\n"
         "DTSTART:20261215T090000Z\r\n"
         "DTEND:20261215T100000Z\r\n"
         "SUMMARY:Review\r\n"
         "X-FIELD;NAME=\"Event Type\";TYPE=number:5\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         "Review"},
        // One TZID defined twice in one calendar.
        {"a zone defined twice",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Zones//EN\r\n"
         "BEGIN:VTIMEZONE\r\nTZID:Custom Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
         "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
         "BEGIN:VTIMEZONE\r\nTZID:Custom Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
         "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
         "BEGIN:VEVENT\r\nUID:custom-zone@example.org\r\nDTSTAMP:20261201T080000Z\r\n"
         "DTSTART;TZID=Custom Zone:20261217T150000\r\nDTEND;TZID=Custom Zone:20261217T160000\r\n"
         "SUMMARY:Board\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "Board"},
        // An Outlook export: folds at 75 octets and inside a value, blank
        // and tab continuations, its own X- lines and an unknown block.
        {"folded lines",
         "BEGIN:VCALENDAR\r\nPRODID:-//Microsoft Corporation//Outlook 11.0 MIMEDIR//EN\r\nVERSION:2.0\r\n"
         "METHOD:PUBLISH\r\n"
         "BEGIN:VEVENT\r\n"
         "ATTENDEE;CN=\"Meeting Room 1\";ROLE=REQ-PARTICIPANT;RSVP=TRUE:MAILTO:room1@ex\r\n"
         " ample.com\r\n"
         "DTSTART:20261214T080000Z\r\n"
         "DTEND:20261214T090000Z\r\n"
         "LOCATION:Meeting Room 1\r\n"
         "TRANSP:OPAQUE\r\n"
         "SEQUENCE:0\r\n"
         "UID:040000008200E00074C5B7101A82E0080000000060F0A4D2F2D4C601000000000000000\r\n"
         "\t0100000005CF2B3C34DD8E648A01A2D6B5B8D3A43\r\n"
         "DTSTAMP:20261201T120000Z\r\n"
         "DESCRIPTION:When: Monday\\, 14 December 2026 09:00-10:00 (GMT+01:00) Amsterd\r\n"
         " am\\, Berlin\\, Bern\\, Rome\\, Stockholm\\, Vienna.\\n\\n*~*~*~*~*~*~*~*~*~*\\n\\nPl\r\n"
         " anning for the year\\n\r\n"
         "SUMMARY:Planning\r\n"
         "PRIORITY:5\r\n"
         "X-MICROSOFT-CDO-IMPORTANCE:1\r\n"
         "CLASS:PUBLIC\r\n"
         "END:VEVENT\r\n"
         "BEGIN:X-WR-FOLDER\r\nX-NAME:Shared\r\nEND:X-WR-FOLDER\r\n"
         "END:VCALENDAR\r\n",
         "Planning"},
        // A file of LF line ends: they stay so.
        {"LF line ends",
         "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Example//Unix tool//EN\n"
         "BEGIN:VEVENT\nUID:lf@example.org\nDTSTAMP:20261201T080000Z\n"
         "DTSTART;VALUE=DATE:20261218\nDTEND;VALUE=DATE:20261219\nSUMMARY:Holiday\n"
         "X-CUSTOM;X-A=\"1,2\";X-B=3:value\n"
         "END:VEVENT\nEND:VCALENDAR\n",
         "Holiday"},
        // A byte order mark before the first line, as some Windows tools
        // write UTF-8; the UID folded.
        {"a byte order mark first",
         "\xEF\xBB\xBF"
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Windows tool//EN\r\n"
         "BEGIN:VEVENT\r\nUID:bom-\r\n first@example.org\r\nDTSTAMP:20261201T080000Z\r\n"
         "DTSTART:20261216T090000Z\r\nDTEND:20261216T100000Z\r\nSUMMARY:Retro\r\n"
         "X-CUSTOM;X-A=\"1,2\":kept\r\n"
         "END:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:bom-second@example.org\r\nDTSTAMP:20261201T080000Z\r\n"
         "DTSTART:20261217T090000Z\r\nDTEND:20261217T100000Z\r\nSUMMARY:Planning\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         "Retro"},
        // Two calendars in one file, every value folded before its colon
        // (python-icalendar's test data).
        {"two calendars, folds before the colon", foreign("two-calendars-python-icalendar.ics"),
         "Christmas Day"},
    };
}
} // namespace

// A title rename changes the SUMMARY line and the stamps only: every other
// line is byte for byte as it was (line ends aside), the event holds one
// DTSTAMP and one LAST-MODIFIED, and the file reads back with the new
// title and the same times.
TEST(LineEdit, ATitleRenameChangesTheSummaryAndTheStampsOnly)
{
    for (const Shape &shape : shapes()) {
        SCOPED_TRACE(shape.name);
        ASSERT_FALSE(shape.text.isEmpty());
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/e.ics"), shape.text);
        VdirEventStore store(tree.root());
        const QList<Event> before = store.storedEvents(Cal);
        const auto it = std::find_if(before.begin(), before.end(), [&](const Event &e) {
            return e.title == QString::fromUtf8(shape.renamed) && !e.recurrenceId;
        });
        ASSERT_NE(it, before.end());
        Event e = *it;
        e.title = QStringLiteral("Renamed in its panel");
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();

        const QByteArray after = tree.read(Cal + QStringLiteral("/e.ics"));
        const QList<QByteArray> stamps{"SUMMARY", "DTSTAMP", "LAST-MODIFIED"};
        EXPECT_EQ(linesWithout(after, stamps), linesWithout(shape.text, stamps)) << after.toStdString();
        const QByteArray renamed = eventHolding(after, "SUMMARY:Renamed in its panel");
        ASSERT_FALSE(renamed.isEmpty()) << after.toStdString();
        EXPECT_EQ(linesNamed(renamed, "DTSTAMP"), 1);
        EXPECT_EQ(linesNamed(renamed, "LAST-MODIFIED"), 1) << renamed.toStdString();
        EXPECT_FALSE(after.contains("X-LIC-ERROR"));
        // An LF file stays LF (one whose lines were mended is written CR LF).
        if (!shape.text.contains('\r') && !shape.text.contains("\n\n")) {
            EXPECT_FALSE(after.contains('\r'));
        }

        VdirEventStore again(tree.root());
        const QList<Event> read = again.storedEvents(Cal);
        ASSERT_EQ(read.size(), before.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].start, before[i].start);
            EXPECT_EQ(read[i].end, before[i].end);
            EXPECT_EQ(read[i].title,
                      before[i].uid == e.uid && !before[i].recurrenceId ? e.title : before[i].title);
        }
        EXPECT_FALSE(again.calendarWithIdentifier(Cal)->hasReadErrors());
    }
}

// A drag writes the new times in place of the old lines and keeps the rest;
// a second edit from what was written does the same.
TEST(LineEdit, ADragAndASecondEditChangeTheirLinesOnly)
{
    ZoneScope scope("America/New_York"); // the zone the file defines
    const Shape shape = shapes().front();
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/e.ics"), shape.text);
    VdirEventStore store(tree.root());
    QList<Event> events = store.storedEvents(Cal);
    ASSERT_EQ(events.size(), 2);
    Event e = events.first().title == QStringLiteral("Grand Rounds") ? events.first() : events.last();
    e.start = e.start.addSecs(3600);
    e.end = e.end.addSecs(3600);
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
    e.title = QStringLiteral("Grand Rounds, later");
    ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();

    const QByteArray after = tree.read(Cal + QStringLiteral("/e.ics"));
    const QList<QByteArray> changed{"SUMMARY", "DTSTAMP", "LAST-MODIFIED", "DTSTART", "DTEND", "SEQUENCE"};
    // Lines other than the changed ones, in their order.
    EXPECT_EQ(linesWithout(after, changed), linesWithout(shape.text, changed)) << after.toStdString();
    EXPECT_TRUE(after.contains("\r\nDTSTART;TZID=America/New_York:20261216T130000\r\n"))
        << after.toStdString();
    VdirEventStore again(tree.root());
    events = again.storedEvents(Cal);
    ASSERT_EQ(events.size(), 2);
    const Event &moved = events.first().uid == e.uid ? events.first() : events.last();
    EXPECT_EQ(moved.start, e.start);
    EXPECT_EQ(moved.title, e.title);
    // The neighbour's times are as written.
    EXPECT_TRUE(after.contains("DTSTART;TZID=America/New_York:20261217T120000\r\n"));
}

// A calendar defining one TZID twice is read by its first definition, as
// other readers read it (15:00 at +01:00), and a title rename leaves the
// DTSTART and DTEND lines as they were, whatever the user's zone.
TEST(LineEdit, AZoneDefinedTwiceIsReadByItsFirstDefinition)
{
    const QByteArray text = shapes()[3].text;
    for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(Cal + QStringLiteral("/e.ics"), text);
        VdirEventStore store(tree.root());
        QList<Event> events = store.storedEvents(Cal);
        ASSERT_EQ(events.size(), 1);
        const QDateTime start(QDate(2026, 12, 17), QTime(14, 0), Qt::UTC);
        EXPECT_EQ(events[0].start.toUTC(), start);
        EXPECT_EQ(events[0].end.toUTC(), start.addSecs(3600));
        // khal reads the same start, before and after the rename.
        const QDateTime from(QDate(2026, 12, 1), QTime(0, 0));
        const QSet<QString> ours{CalendarTree::pair(events[0].uid, start.toLocalTime())};
        const bool berlin = qstrcmp(zone, "Europe/Berlin") == 0; // khal's own zone
        if (const auto theirs = berlin ? tree.khalPairs({Cal}, from, from.addMonths(1)) : std::nullopt)
            EXPECT_EQ(*theirs, ours);
        Event e = events[0];
        e.title = QStringLiteral("Board, renamed");
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        const QByteArray after = tree.read(Cal + QStringLiteral("/e.ics"));
        EXPECT_TRUE(after.contains("\r\nDTSTART;TZID=Custom Zone:20261217T150000\r\n"
                                   "DTEND;TZID=Custom Zone:20261217T160000\r\n"))
            << after.toStdString();
        EXPECT_FALSE(after.contains("TZID=UTC"));
        EXPECT_EQ(after.count("BEGIN:VTIMEZONE"), 2);
        VdirEventStore again(tree.root());
        events = again.storedEvents(Cal);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].start.toUTC(), start);
        EXPECT_EQ(events[0].title, e.title);
        if (const auto theirs = berlin ? tree.khalPairs({Cal}, from, from.addMonths(1)) : std::nullopt)
            EXPECT_EQ(*theirs, ours);
    }
    // The same read straight from the text.
    QString error;
    const auto file = IcalEventFile::parse(text, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_FALSE(file->hasParseErrors());
    ASSERT_EQ(file->storedEvents().size(), 1);
    EXPECT_EQ(file->storedEvents()[0].start.toUTC(), QDateTime(QDate(2026, 12, 17), QTime(14, 0), Qt::UTC));
}

// A new event of a user in UTC is written in UTC form (...Z), not under a
// TZID=UTC that no VTIMEZONE of the file defines; elsewhere it names the
// user's zone and defines it.
TEST(LineEdit, ANewEventOfAUserInUtcIsWrittenInUtcForm)
{
    struct Case {
        const char *zone;
        QByteArray start;
    };
    const Case cases[] = {
        {"UTC", "\r\nDTSTART:20261217T150000Z\r\n"},
        {"Etc/UTC", "\r\nDTSTART:20261217T150000Z\r\n"},
        {"Europe/Berlin", "\r\nDTSTART;TZID=Europe/Berlin:20261217T160000\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        ZoneScope scope(c.zone);
        CalendarTree tree;
        tree.addCalendar(Cal);
        VdirEventStore store(tree.root());
        Event e;
        e.calendarIdentifier = Cal;
        e.title = QStringLiteral("New");
        e.start = QDateTime(QDate(2026, 12, 17), QTime(15, 0), Qt::UTC);
        e.end = e.start.addSecs(3600);
        QString error;
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        const QByteArray written = tree.read(Cal + QLatin1Char('/') + e.fileName);
        EXPECT_TRUE(written.contains(c.start)) << written.toStdString();
        EXPECT_FALSE(written.contains("TZID=UTC")) << written.toStdString();
        VdirEventStore again(tree.root());
        const QList<Event> read = again.storedEvents(Cal);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].start, e.start);
        EXPECT_EQ(read[0].end, e.end);
    }
}

} // namespace line_edit_test

namespace line_edit_test
{
// One occurrence renamed alone: the series' block stays as written, and the
// override made for it holds the series' lines as written (parameter lists,
// quoted parameters, its alarm), only its own times, stamps and title new.
TEST(LineEdit, AnOccurrenceWrittenAnewKeepsTheSeriesLinesAsWritten)
{
    const Shape shape = shapes()[1];
    ASSERT_EQ(shape.renamed, QByteArray("Standup"));
    CalendarTree tree;
    tree.addCalendar(Cal);
    tree.write(Cal + QStringLiteral("/e.ics"), shape.text);
    VdirEventStore store(tree.root());
    const QDateTime from(QDate(2026, 12, 10), QTime(0, 0));
    const QList<Event> events = store.events(from, from.addDays(1), {Cal});
    ASSERT_EQ(events.size(), 1);
    Event e = events[0];
    ASSERT_TRUE(e.recurrenceId);
    e.title = QStringLiteral("Standup, moved room");
    QString error;
    ASSERT_TRUE(store.save(e, RepeatSpan::ThisEvent, true, &error)) << error.toStdString();

    const QByteArray after = tree.read(Cal + QStringLiteral("/e.ics"));
    const QByteArray series = eventHolding(shape.text, "SUMMARY:Standup");
    EXPECT_TRUE(after.contains(series)) << after.toStdString();
    const QByteArray occurrence = eventHolding(after, "SUMMARY:Standup\\, moved room");
    ASSERT_FALSE(occurrence.isEmpty()) << after.toStdString();
    for (const QByteArray &line : series.split('\n')) {
        const QByteArray name = line.left(line.indexOf(':'));
        if (line.isEmpty() || name.startsWith("DTSTAMP") || name.startsWith("DTSTART") ||
            name.startsWith("DURATION") || name.startsWith("RRULE") || name.startsWith("EXDATE") ||
            name.startsWith("SUMMARY"))
            continue;
        EXPECT_TRUE(occurrence.contains(line + '\n')) << line.toStdString() << "\n"
                                                      << occurrence.toStdString();
    }
    EXPECT_TRUE(occurrence.contains("\r\nRECURRENCE-ID:20261210T090000Z\r\n")) << occurrence.toStdString();
    VdirEventStore again(tree.root());
    const QList<Event> read = again.events(from, from.addDays(1), {Cal});
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].title, e.title);
    EXPECT_EQ(read[0].start, e.start);
}

// An edit told which UID it changed writes the file as one that compares
// every event: each event of the other programs' files renamed (its series
// whole, or one occurrence moved where it repeats), the text the same byte
// for byte.
TEST(LineEdit, AnEditOfOneUidWritesWhatAWholeComparisonWrites)
{
    const QStringList names = QDir(QStringLiteral(QM_FOREIGN_CASES)).entryList({QStringLiteral("*.ics")});
    ASSERT_FALSE(names.isEmpty());
    int edits = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        const auto file = IcalEventFile::parse(foreign(name.toUtf8().constData()), &error);
        if (!file || file->hasParseErrors())
            continue;
        for (const Event &stored : file->storedEvents()) {
            SCOPED_TRACE(stored.uid.toStdString());
            Event edited = stored;
            edited.title = QStringLiteral("Renamed");
            // Edited twice alike, once for each way of writing it.
            const auto edit = [&](icalcomponent **root) {
                *root = icalcomponent_new_clone(file->root());
                IcalEventEditor editor(*root);
                QString why;
                return edited.recurrenceId ? editor.saveOccurrence(edited, &why)
                                           : editor.saveSeries(edited, &why);
            };
            icalcomponent *whole = nullptr;
            icalcomponent *told = nullptr;
            const bool editedWhole = edit(&whole);
            const bool editedTold = edit(&told);
            ASSERT_EQ(editedWhole, editedTold);
            if (!editedWhole) {
                icalcomponent_free(whole);
                icalcomponent_free(told);
                continue;
            }
            QString whyWhole, whyTold;
            const auto byWhole = IcalEventFile::fromComponent(whole, &whyWhole, file.get());
            const auto byTold = IcalEventFile::fromComponent(told, &whyTold, file.get(),
                                                             QSet<QByteArray>{stored.uid.trimmed().toUtf8()});
            ASSERT_EQ(bool(byWhole), bool(byTold)) << whyWhole.toStdString() << whyTold.toStdString();
            if (!byWhole)
                continue;
            EXPECT_EQ(byTold->serialize(), byWhole->serialize());
            ++edits;
        }
    }
    EXPECT_GT(edits, 10);
}
} // namespace line_edit_test
