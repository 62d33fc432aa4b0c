/*
 * Checks a three-way merge of calendar text: given a file as a change left it, as it is to be
 * again, and as it is now, the merge has to carry the change back without losing what was written
 * in between. Helpers build the texts from small event strings, so two inputs differ just in the
 * arguments that differ. Two tables of rows drive the merge, one over the kinds of outcome and one
 * over very long lists of cancelled days. Exact, restored and unchanged results are compared as
 * whole texts; merged ones are unfolded and searched line by line, since their layout is left to
 * the merge.
 */
#include "platform/calendar/EventFileMerge.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

namespace event_file_merge_test
{

namespace
{
using Outcome = EventFileMerge::Outcome;

// A calendar file of the given events, as another program writes it.
QByteArray calendar(const QStringList &events)
{
    // Events come in as lines parted by a bare LF and without their BEGIN and END, which are put
    // around them here.
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Other Program//EN")};
    for (const QString &e : events)
        lines << QStringLiteral("BEGIN:VEVENT") << e.split(QLatin1Char('\n')) << QStringLiteral("END:VEVENT");
    lines << QStringLiteral("END:VCALENDAR");
    // CRLF also follows the last line, so END:VCALENDAR is a complete line of the file.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The weekly series of Mon 7 Dec 2026 09:00 in Berlin: eight times, 28 Dec
// cancelled, 21 Dec moved to 11:00 under its own title.
QString master(const QString &extra, const QString &rule = QStringLiteral("FREQ=WEEKLY;COUNT=8"),
               const QString &title = QStringLiteral("Gym"),
               const QString &stamp = QStringLiteral("20261201T000000Z"))
{
    // The three values are filled in by one call of arg, so a percent sign within a title or rule
    // would not be taken for a place marker.
    QString out = QStringLiteral("UID:gym\nDTSTAMP:%1\nSUMMARY:%2\n"
                                 "DTSTART;TZID=Europe/Berlin:20261207T090000\n"
                                 "DTEND;TZID=Europe/Berlin:20261207T100000\nRRULE:%3\n"
                                 "EXDATE;TZID=Europe/Berlin:20261228T090000")
                      .arg(stamp, title, rule);
    // Extra lines come last, so an added EXDATE follows the series' own. With nothing to add no
    // newline is written either, which would otherwise put an empty line into the event.
    return extra.isEmpty() ? out : out + QLatin1Char('\n') + extra;
}

// The override shares the series' UID and is told apart by RECURRENCE-ID, which names the slot it
// replaces (09:00), while DTSTART says when it takes place now (11:00). Both must be altered
// together to make an override of another day.
QString moved(const QString &title = QStringLiteral("Gym late"))
{
    return QStringLiteral(
               "UID:gym\nDTSTAMP:20261201T000000Z\nRECURRENCE-ID;TZID=Europe/Berlin:20261221T090000\n"
               "SUMMARY:%1\nDTSTART;TZID=Europe/Berlin:20261221T110000\n"
               "DTEND;TZID=Europe/Berlin:20261221T120000")
        .arg(title);
}

// An event without a rule, in UTC and under a UID of the caller's choice, so it can stand beside
// the series as an unrelated event.
QString single(const QString &uid, const QString &title)
{
    return QStringLiteral("UID:%1\nDTSTAMP:20261201T000000Z\nSUMMARY:%2\nDTSTART:20261216T090000Z\n"
                          "DTEND:20261216T100000Z")
        .arg(uid, title);
}

// The text's lines with continuation lines joined.
QStringList unfolded(const QByteArray &text)
{
    // A fold is CRLF and one blank; taking it out before splitting lets a long property be
    // compared as one line. The CRLF at the end of the text leaves an empty last item, which no
    // check looks for.
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n "), QString()).split(QStringLiteral("\r\n"));
}

// Added to the present file in many rows as a mark of another program's edit: a merge that merely
// put the former text back would lose it.
const QString Description = QStringLiteral("DESCRIPTION:Bring a towel");

// An empty optional means that there is no file in that state. In "to" it asks for the file to go,
// in "now" it says that the file is already gone.
struct Case {
    const char *name;
    std::optional<QByteArray> from; // as the change left the file
    std::optional<QByteArray> to;   // as it is to be again
    std::optional<QByteArray> now;  // as it is
    Outcome outcome;
    QStringList present; // lines the result holds
    QStringList absent;  // lines it does not
    // At -1 the count is not checked, 0 expects no file at all, and a positive number is compared
    // with the result.
    int events = -1;     // BEGIN:VEVENT lines in the result, when told
};

} // namespace

TEST(EventFileMerge, TakesTheChangeBackFieldByFieldKeepingWhatAnotherProgramWrote)
{
    // Two VEVENTs under one UID, the series and its moved occurrence, hence the count of 2 in most
    // merged rows.
    const QByteArray whole = calendar({master({}), moved()});
    // "Save All Future Tasks" from 14 Dec: the series ends before it.
    const QString cut = QStringLiteral("FREQ=WEEKLY;UNTIL=20261213T225959Z");
    // Berlin is at +01:00 in December, so 22:59:59Z is 23:59:59 on Sunday 13 December: the
    // occurrence of the 7th stays and that of the 14th at 09:00 is out.
    const QByteArray split = calendar({master({}, cut), moved()});
    // 4 January 2027 is the fifth of the eight Mondays (7, 14, 21, 28 December, 4 January), so the
    // line cancels a real occurrence.
    const QByteArray deleted =
        calendar({master(QStringLiteral("EXDATE;TZID=Europe/Berlin:20270104T090000")), moved()});
    // The three replacements move the slot, the start and the end from the 21st to the 14th. The
    // result is a second override beside the first, not another version of it.
    const QByteArray overridden = calendar({master({}), moved(),
                                            QString(moved(QStringLiteral("Swim")))
                                                .replace("20261221T09", "20261214T09")
                                                .replace("20261221T11", "20261214T11")
                                                .replace("20261221T12", "20261214T12")});
    // Both title and stamp differ from the former text. In the row on stamps the file now bears a
    // third stamp, 11 December, and the merged text keeps that one while the title goes back from
    // Swim to Gym.
    const QByteArray renamed = calendar({master({}, QStringLiteral("FREQ=WEEKLY;COUNT=8"),
                                                QStringLiteral("Swim"), QStringLiteral("20261210T000000Z")),
                                         moved()});
    // The change made this file, so the rows using it have no former text to return to.
    const QByteArray newSeries = calendar({single(QStringLiteral("swim"), QStringLiteral("Swim"))});

    // Read each row as from, to, now. Where "now" still agrees with "from" in a field, that field
    // can go to its value in "to": UNTIL becomes COUNT=8 again although a description was added.
    // Where all three differ, as with the titles Swim, Gym and Run, the row expects a conflict.
    const Case cases[] = {
        {"a file as the change left it gets its former text exactly",
         split,
         whole,
         split,
         Outcome::Exact,
         {},
         {}},
        {"a file already as it is to be stays", split, whole, whole, Outcome::Unchanged, {}, {}},
        {"a series' end comes back under another program's description",
         split,
         whole,
         calendar({master(Description, cut), moved()}),
         Outcome::Merged,
         {QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=8"), Description,
          QStringLiteral("EXDATE;TZID=Europe/Berlin:20261228T090000"), QStringLiteral("SUMMARY:Gym late")},
         {QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20261213T225959Z")},
         2},
        {"an occurrence deleted alone comes back; another program's cancellation stays",
         deleted,
         whole,
         calendar({master(QStringLiteral("EXDATE;TZID=Europe/Berlin:20270104T090000\n"
                                         "EXDATE;TZID=Europe/Berlin:20270111T090000\n") +
                          Description),
                   moved()}),
         Outcome::Merged,
         {QStringLiteral("EXDATE;TZID=Europe/Berlin:20261228T090000"),
          QStringLiteral("EXDATE;TZID=Europe/Berlin:20270111T090000"), Description},
         {QStringLiteral("EXDATE;TZID=Europe/Berlin:20270104T090000")},
         2},
        {"an override the change made goes; the series and its description stay",
         overridden,
         whole,
         calendar({master(Description), moved(),
                   QString(moved(QStringLiteral("Swim")))
                       .replace("20261221T09", "20261214T09")
                       .replace("20261221T11", "20261214T11")
                       .replace("20261221T12", "20261214T12")}),
         Outcome::Merged,
         {Description, QStringLiteral("SUMMARY:Gym late")},
         {QStringLiteral("SUMMARY:Swim")},
         2},
        {"stamps renewed on both sides never hold the merge up",
         renamed,
         whole,
         calendar({master(Description, QStringLiteral("FREQ=WEEKLY;COUNT=8"), QStringLiteral("Swim"),
                          QStringLiteral("20261211T000000Z")),
                   moved()}),
         Outcome::Merged,
         {QStringLiteral("SUMMARY:Gym"), Description, QStringLiteral("DTSTAMP:20261211T000000Z")},
         {QStringLiteral("SUMMARY:Swim")},
         2},
        {"another program's event in the same file stays",
         split,
         whole,
         calendar({master({}, cut), moved(), single(QStringLiteral("theirs"), QStringLiteral("Theirs"))}),
         Outcome::Merged,
         {QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=8"), QStringLiteral("SUMMARY:Theirs")},
         {},
         3},
        {"a file removed by another program is written whole again",
         split,
         whole,
         std::nullopt,
         Outcome::Restored,
         {QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=8")},
         {},
         2},
        {"a file the change made goes when only its stamp changed since",
         newSeries,
         std::nullopt,
         QByteArray(newSeries).replace("DTSTAMP:20261201T000000Z", "DTSTAMP:20261220T000000Z"),
         Outcome::Merged,
         {},
         {},
         0},
        {"the same title changed both ways cannot be merged",
         renamed,
         whole,
         calendar({master({}, QStringLiteral("FREQ=WEEKLY;COUNT=8"), QStringLiteral("Run")), moved()}),
         Outcome::Conflict,
         {},
         {}},
        {"a file the change made goes when another program only added a description since",
         newSeries,
         std::nullopt,
         calendar({single(QStringLiteral("swim"), QStringLiteral("Swim")) + QLatin1Char('\n') + Description}),
         Outcome::Merged,
         {},
         {},
         0},
        {"a file the change made and another program retitled since is not removed",
         newSeries,
         std::nullopt,
         calendar({single(QStringLiteral("swim"), QStringLiteral("Swim at six"))}),
         Outcome::Conflict,
         {},
         {}},
        {"an override the change edited and another program removed cannot be merged",
         calendar({master({}), moved(QStringLiteral("Gym moved"))}),
         whole,
         calendar({master(Description)}),
         Outcome::Conflict,
         {},
         {}},
        {"a file that cannot be read now is left alone",
         split,
         whole,
         QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEV"),
         Outcome::Conflict,
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EventFileMerge::Result r = EventFileMerge::merge(c.from, c.to, c.now);
        // A wrong outcome ends the whole test, so later rows do not run; the merge's reason is
        // printed with it.
        ASSERT_EQ(int(r.outcome), int(c.outcome)) << r.reason.toStdString();
        switch (c.outcome) {
        case Outcome::Exact:
        case Outcome::Restored:
            EXPECT_EQ(r.text, c.to);
            break;
        case Outcome::Unchanged:
            EXPECT_EQ(r.text, c.now);
            break;
        case Outcome::Conflict:
            EXPECT_FALSE(r.reason.isEmpty());
            break;
        case Outcome::Merged:
            break;
        }
        // This must come before the text is read below, as an empty optional has nothing to read.
        if (c.events == 0) {
            EXPECT_FALSE(r.text.has_value()) << "no event left: no file";
            continue;
        }
        if (c.outcome == Outcome::Conflict)
            continue;
        ASSERT_TRUE(r.text.has_value());
        const QStringList lines = unfolded(*r.text);
        // Whole lines are matched, so "SUMMARY:Gym late" does not pass for "SUMMARY:Gym".
        for (const QString &line : c.present) {
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << r.text->toStdString();
        }
        for (const QString &line : c.absent) {
            EXPECT_FALSE(lines.contains(line)) << line.toStdString() << "\n" << r.text->toStdString();
        }
        if (c.events > 0)
            EXPECT_EQ(lines.count(QStringLiteral("BEGIN:VEVENT")), c.events) << r.text->toStdString();
    }
}

} // namespace event_file_merge_test

namespace event_file_merge_test
{

// A series cancelled on many days (some programs keep years of them): each
// line of the list is taken back or kept on its own, whatever its length.
TEST(EventFileMerge, MergesLongListsItemByItem)
{
    constexpr int Many = 20000;
    // Days count from 1 January 2027 and may be negative: -7 gives 25 December 2026 and -3 gives
    // 29 December. Both lie before the list, and neither is the 28th, which the series already
    // cancels itself.
    const auto exdate = [](int day) {
        return QStringLiteral("EXDATE;TZID=Europe/Berlin:%1T090000")
            .arg(QDate(2027, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")));
    };
    QStringList list;
    for (int day = 0; day < Many; ++day)
        list << exdate(day);
    const QString mine = exdate(-7);   // the change's own line
    const QString theirs = exdate(-3); // another program's, written since
    // An empty list joins to an empty string, so the file then holds the series' own EXDATE alone.
    const auto file = [&](const QStringList &lines) {
        return calendar({master(lines.join(QLatin1Char('\n')), QStringLiteral("FREQ=DAILY"))});
    };
    const QString first = QStringLiteral("EXDATE;TZID=Europe/Berlin:20261228T090000"); // master's own
    struct ListCase {
        const char *name;
        QStringList from, to, now, expected;
    };
    // The expected order matters: in the redo row "theirs" is kept from the present file and
    // "mine" is added after it, though its date is earlier. Bringing the whole list back likewise
    // puts it after "theirs".
    const ListCase cases[] = {
        {"Undo of a deleted occurrence: its line goes, another program's stays", list + QStringList{mine},
         list, list + QStringList{mine, theirs}, list + QStringList{theirs}},
        {"Redo of it: its line comes again beside another program's", list, list + QStringList{mine},
         list + QStringList{theirs}, list + QStringList{theirs, mine}},
        {"the whole list brought back", {}, list, {theirs}, QStringList{theirs} + list},
        {"the whole list taken out", list, {}, list + QStringList{theirs}, {theirs}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        const EventFileMerge::Result r = EventFileMerge::merge(file(c.from), file(c.to), file(c.now));
        ASSERT_EQ(int(r.outcome), int(Outcome::Merged)) << r.reason.toStdString();
        ASSERT_TRUE(r.text.has_value());
        // The series' own line is in all three inputs, so it is left out here and counted by
        // itself below.
        QStringList exdates;
        for (const QString &line : unfolded(*r.text))
            if (line.startsWith(QLatin1String("EXDATE")) && line != first)
                exdates << line;
        // Each line once; kept lines in the file's order, the change's after them.
        EXPECT_EQ(exdates.size(), c.expected.size());
        // List equality compares order as well as content; the size check above tells a lost or
        // doubled line from a misplaced one.
        EXPECT_TRUE(exdates == c.expected)
            << "first lines: " << exdates.mid(0, 3).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(unfolded(*r.text).count(first), 1);
    }
}

} // namespace event_file_merge_test
