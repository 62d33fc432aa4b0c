// "Save All Future Tasks" after a move of one occurrence, the rule left
// alone: the files give the old occurrences, the later ones each moved as
// the edited one moved (the same days and hours later on the event's own
// clock), nothing lost, doubled or added, read by the app's reader and by
// libical's own iterator, for the rules real calendars hold, in any event
// zone and any user zone. A move no rule can give on a series without end
// is refused and the file left as it was.

#include "CalendarTree.h"

#include "platform/Clock.h"
#include "platform/calendar/SeriesMove.h"
#include "platform/calendar/VdirEventStore.h"
#include "support/LibicalListing.h"
#include "support/RealSeriesShapes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <random>

namespace series_move_test
{
namespace
{
// Builds a series file, moves one occurrence through VdirEventStore with RepeatSpan::FutureEvents,
// and compares the occurrence lists read before and after. The generated test draws its rows from
// a fixed random seed and computes the expected list with movedFrom, holding each reader to its
// own earlier list; the other test takes its expected times from RealSeriesShapes. Both set the
// process time zone and the fixed clock before they read or move anything, since droppedAt and the
// local-time texts depend on the zone, and TearDown puts both back. Instants travel in UTC and
// become wall time only where a zone's clock decides the result.
const QString Cal = QStringLiteral("cal");

// The iCalendar text of an instant: UTC carries the Z suffix, while another zone gives bare wall
// time, which means nothing without the TZID that timeLine puts before it.
QByteArray wallText(const QDateTime &at, const QByteArray &zone)
{
    if (zone == "UTC")
        return at.toUTC().toString(QStringLiteral("yyyyMMddTHHmmssZ")).toLatin1();
    return at.toTimeZone(QTimeZone(zone)).toString(QStringLiteral("yyyyMMddTHHmmss")).toLatin1();
}

// A time property in the event's zone.
QByteArray timeLine(const char *name, const QDateTime &at, const QByteArray &zone)
{
    if (zone == "UTC")
        return QByteArray(name) + ":" + wallText(at, zone) + "\r\n";
    return QByteArray(name) + ";TZID=" + zone + ":" + wallText(at, zone) + "\r\n";
}

// The instant moved by a wall-clock step on the zone's clock.
QDateTime movedOnClock(const QDateTime &at, qint64 step, const QTimeZone &zone)
{
    const QDateTime wall = at.toTimeZone(zone);
    // The wall time is relabelled as UTC so that addSecs is plain calendar arithmetic, with no
    // daylight saving change in between. In Berlin, 28 March 2026 10:00 plus 86400 gives 29 March
    // 10:00, though only 23 real hours pass that night.
    const QDateTime plain = QDateTime(wall.date(), wall.time(), Qt::UTC).addSecs(step);
    return QDateTime(plain.date(), plain.time(), zone).toUTC();
}

// The inverse of movedOnClock: the difference of the two wall times as read on the zone's clock,
// not the elapsed time. From 28 to 29 March 2026, 10:00 each in Berlin, it answers 86400 where
// secsTo on the instants would give 82800.
qint64 clockStep(const QDateTime &from, const QDateTime &to, const QTimeZone &zone)
{
    const QDateTime a = from.toTimeZone(zone);
    const QDateTime b = to.toTimeZone(zone);
    return QDateTime(a.date(), a.time(), Qt::UTC).secsTo(QDateTime(b.date(), b.time(), Qt::UTC));
}

// One occurrence as a reader reports it. Ordering by start, then title, gives a fixed order to
// occurrences that start together, so sorted lists compare equal however the files were walked.
struct Listed {
    QDateTime start;
    QString title;
    bool operator<(const Listed &o) const { return std::tie(start, title) < std::tie(o.start, o.title); }
    bool operator==(const Listed &o) const = default;
};

// Turns a list into one line per occurrence, so that a failed EXPECT_EQ shows the differing dates.
// Times are cut to the minute, so a difference in seconds alone would not show here.
std::string describe(const QList<Listed> &list)
{
    std::string out;
    for (const Listed &l : list)
        out += (l.start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + l.title + QLatin1Char('\n'))
                   .toStdString();
    return out;
}

QList<Listed> appReader(const QString &root, const QDateTime &from, const QDateTime &to)
{
    QList<Listed> out;
    // A new store for each reading, so the answer comes from the files as they are now and not
    // from what another store holds in memory.
    VdirEventStore fresh(root);
    // Only starts within [from, to) count; an occurrence that began earlier and reaches into the
    // range is left out.
    for (const Event &e : fresh.events(from, to, {Cal}))
        if (e.start >= from && e.start < to)
            out.append({e.start.toUTC(), e.title});
    std::sort(out.begin(), out.end());
    return out;
}

// The second opinion, read from the same folder without the store, so that a mistake shared by the
// store's writing and reading still shows.
QList<Listed> libicalReader(const QString &root, const QDateTime &from, const QDateTime &to)
{
    QList<Listed> out;
    for (const LibicalListing::Occurrence &o :
         LibicalListing::folder(root + QStringLiteral("/cal"), from, to))
        out.append({o.start, o.title});
    std::sort(out.begin(), out.end());
    return out;
}

// One generated series and the move of one of its occurrences.
struct Row {
    std::string name;
    QByteArray rule;
    QByteArray eventZone, userZone;
    QDateTime first;            // DTSTART
    // Computed before COUNT or UNTIL is added to the rule, so with COUNT=6 the later entries here
    // are not occurrences of the file.
    QList<QDateTime> ruleWalls; // the rule's first instances (UTC)
    int edited = 1;             // the index of the edited instance
    enum Exception { None, ExDate, RDate, Override } exception = None;
    enum Move { Hours, DayLater, DayEarlier, ThreeDays, AcrossMidnight } move = Hours;
};

// The vector must not be empty: size() - 1 would wrap round to the largest size_t and index far
// outside it.
template <typename T> const T &pick(std::mt19937 &random, const std::vector<T> &from)
{
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
}

// The instants the rule gives from a start (its end aside).
QList<QDateTime> instancesOf(const QByteArray &rule, const QDateTime &seed, const QByteArray &zone, int n,
                             QDateTime *first)
{
    const QDateTime wall = seed.toTimeZone(QTimeZone(zone));
    // The iterator runs on wall time without a zone, so the hour stays the same across daylight
    // saving changes. Seconds stay zero from the null time.
    icaltimetype start = icaltime_null_time();
    start.year = wall.date().year();
    start.month = wall.date().month();
    start.day = wall.date().day();
    start.hour = wall.time().hour();
    start.minute = wall.time().minute();
    icalrecur_iterator *it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule.constData()), start);
    QList<QDateTime> out;
    // A rule without end stops at n, one with an end at the null time; a null iterator leaves the
    // list empty.
    for (int step = 0; it && step < 20000 && out.size() < n; ++step) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        // The zone is applied to each instance on its own: 09:00 in Berlin is 08:00 UTC on 28
        // March 2026 and 07:00 UTC from 29 March on.
        out << QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute), QTimeZone(zone)).toUTC();
    }
    if (it)
        icalrecur_iterator_free(it);
    // With no instance at all, *first is left untouched, so callers must check the list before
    // using it.
    if (first && !out.isEmpty())
        *first = out.first();
    return out;
}

std::vector<Row> generatedRows(int count)
{
    // The fixed seed makes a failing row come up again on the next run with the same standard
    // library; adding or reordering a draw changes every row after it.
    std::mt19937 random(151);
    const std::vector<QByteArray> zones{"UTC", "America/Los_Angeles", "Europe/Berlin", "Pacific/Auckland"};
    const std::vector<QByteArray> frequencies{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    std::vector<Row> rows;
    while (int(rows.size()) < count) {
        Row row;
        const QByteArray freq = pick(random, frequencies);
        const int interval = std::uniform_int_distribution<int>(1, 3)(random);
        const int days = std::uniform_int_distribution<int>(0, 2)(random);  // plain, numbered, none
        const int extra = std::uniform_int_distribution<int>(0, 3)(random); // monthday, month, setpos, none
        QByteArray rule = "FREQ=" + freq + ";INTERVAL=" + QByteArray::number(interval);
        if (freq == "DAILY") {
            if (days != 2)
                rule += pick(random, std::vector<QByteArray>{";BYDAY=MO,TU,WE,TH,FR", ";BYDAY=TU,TH,SA"});
            if (extra == 0)
                rule += ";BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
            else if (extra == 1)
                rule += ";BYMONTH=1,2,3,4,5,6";
        } else if (freq == "WEEKLY") {
            if (days != 2)
                rule +=
                    pick(random, std::vector<QByteArray>{";BYDAY=MO,WE,FR", ";BYDAY=TU,TH", ";BYDAY=SU,SA"});
            // BYSETPOS picks from the set another BY part gives, so it is added only where a BYDAY
            // is present.
            if (extra == 1)
                rule += ";BYMONTH=2,3,4,5,6,7";
            else if (extra == 2 && days != 2)
                rule += ";BYSETPOS=1";
        } else if (freq == "MONTHLY") {
            // The BYSETPOS=-1 form means the last weekday of the month: in May 2026, which ends on
            // a Sunday, that is Friday the 29th.
            if (days == 0)
                rule += extra == 2 ? ";BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1" : ";BYDAY=TU,TH";
            else if (days == 1)
                rule += pick(random, std::vector<QByteArray>{";BYDAY=2TU", ";BYDAY=-1FR", ";BYDAY=1MO"});
            else if (extra == 0)
                rule += pick(random,
                             std::vector<QByteArray>{";BYMONTHDAY=10", ";BYMONTHDAY=1,15", ";BYMONTHDAY=-1"});
            if (extra == 1)
                rule += ";BYMONTH=1,3,5,7,9,11";
        } else {
            if (days == 0)
                rule += ";BYMONTH=6;BYDAY=TU";
            else if (days == 1)
                rule += pick(random, std::vector<QByteArray>{";BYMONTH=10;BYDAY=2MO", ";BYMONTH=5;BYDAY=-1MO",
                                                             ";BYMONTH=11;BYDAY=4TH"});
            else if (extra == 0)
                rule += ";BYMONTH=7;BYMONTHDAY=4";
        }
        row.eventZone = pick(random, zones);
        row.userZone = pick(random, zones);
        const QDate day = QDate(2026, 2, 1).addDays(std::uniform_int_distribution<int>(0, 120)(random));
        const QTime time(pick(random, std::vector<int>{9, 10, 14, 19, 22, 23}),
                         pick(random, std::vector<int>{0, 30}));
        const QDateTime seed(day, time, QTimeZone(row.eventZone));
        // DTSTART becomes the rule's first instance, not the drawn day: a weekly TU,TH rule drawn
        // on Sunday 1 February 2026 starts on Tuesday the 3rd. iCalendar leaves the occurrences
        // undefined when DTSTART does not fit its rule, and the two readers could then rightly
        // differ.
        row.ruleWalls = instancesOf(rule, seed, row.eventZone, 12, &row.first);
        // Eight are needed because UNTIL below reads index 7 and fileOf reads edited + 2, at most
        // 5. A row too short is drawn again, so the answer still holds count rows.
        if (row.ruleWalls.size() < 8)
            continue;
        // Index 0 moves the whole series, the others split it; 1 is listed twice to come up twice
        // as often.
        row.edited = pick(random, std::vector<int>{0, 1, 1, 2, 3});
        const int end = std::uniform_int_distribution<int>(0, 2)(random);
        // COUNT is at least 6, so indexes 0 to 5 exist and the exception at edited + 2 stays
        // inside the series. UNTIL includes its own instant, which makes the eighth instance the
        // last, and is written in UTC as iCalendar asks beside a zoned DTSTART. The remaining draw
        // leaves the series without end.
        if (end == 0)
            rule += ";COUNT=" + QByteArray::number(std::uniform_int_distribution<int>(6, 10)(random));
        else if (end == 1)
            rule += ";UNTIL=" + wallText(row.ruleWalls[7], "UTC");
        row.rule = rule;
        // The numbers drawn are cast to the enums and also index the name tables below, so a new
        // enumerator needs the upper bound and the table changed with it, in the same order.
        row.exception = Row::Exception(std::uniform_int_distribution<int>(0, 3)(random));
        row.move = Row::Move(std::uniform_int_distribution<int>(0, 4)(random));
        static const char *const exceptions[] = {"none", "EXDATE", "RDATE", "override"};
        static const char *const moves[] = {"hours", "+1 day", "-1 day", "+3 days", "across midnight"};
        row.name = (rule + " from " + wallText(row.first, row.eventZone) + " " + row.eventZone +
                    ", user in " + row.userZone + ", instance " + QByteArray::number(row.edited) + ", " +
                    exceptions[row.exception] + ", " + moves[row.move])
                       .toStdString();
        rows.push_back(row);
    }
    return rows;
}

QByteArray fileOf(const Row &row)
{
    QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\nUID:series\r\n"
        "DTSTAMP:20260101T000000Z\r\nSUMMARY:Series\r\n" +
        timeLine("DTSTART", row.first, row.eventZone) +
        timeLine("DTEND", row.first.addSecs(3600), row.eventZone) + "RRULE:" + row.rule + "\r\n";
    // The exception sits two instances after the edited one, inside the part that moves, so the
    // save has to carry it along.
    const QDateTime later = row.ruleWalls[row.edited + 2];
    QByteArray overrides;
    switch (row.exception) {
    case Row::ExDate:
        text += timeLine("EXDATE", later, row.eventZone);
        break;
    case Row::RDate:
        // Twelve and a half hours off the instance, a time of day the rule itself never gives, so
        // the added date cannot fall on a regular occurrence: for 09:00 it is 21:30 the same day.
        text += timeLine("RDATE", later.addSecs(12 * 3600 + 1800), row.eventZone);
        break;
    case Row::Override:
        // The replaced instance starts two hours after its slot and has a title of its own, so the
        // lists show both whether it moved and whether it kept its contents.
        overrides = "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Moved\r\n" +
                    timeLine("RECURRENCE-ID", later, row.eventZone) +
                    timeLine("DTSTART", later.addSecs(7200), row.eventZone) +
                    timeLine("DTEND", later.addSecs(3 * 3600), row.eventZone) + "END:VEVENT\r\n";
        break;
    case Row::None:
        break;
    }
    // The override is a VEVENT of its own with the same UID, so it has to follow the END of the
    // series' VEVENT.
    return text + "END:VEVENT\r\n" + overrides + "END:VCALENDAR\r\n";
}

// Where the user drops the occurrence, on the user's own clock.
QDateTime droppedAt(const QDateTime &k, Row::Move move)
{
    // Days are counted on the process's local clock, so the user's zone must be set before the
    // call. The event's date may stay: 10 March 2026 09:00 in Auckland is 21:00 on the 9th in
    // Berlin, and a drop at 00:30 there is 12:30 on the 10th in Auckland.
    const QDateTime local = k.toLocalTime();
    switch (move) {
    case Row::Hours:
        return k.addSecs(2 * 3600);
    case Row::DayLater:
        return QDateTime(local.date().addDays(1), local.time());
    case Row::DayEarlier:
        return QDateTime(local.date().addDays(-1), local.time());
    case Row::ThreeDays:
        return QDateTime(local.date().addDays(3), local.time());
    case Row::AcrossMidnight:
        return QDateTime(local.date().addDays(1), QTime(0, 30));
    }
    return k;
}

// The old occurrences, those from k on moved by step on the event's clock.
QList<Listed> movedFrom(const QList<Listed> &old, const QDateTime &k, qint64 step, const QTimeZone &zone,
                        const QDateTime &before)
{
    QList<Listed> out;
    for (Listed l : old) {
        // Judged by the old start, so added dates and overridden instances after k move by the
        // same step as the regular ones.
        if (l.start >= k)
            l.start = movedOnClock(l.start, step, zone);
        // The cut comes after the move, because a move can carry an occurrence over the limit in
        // either direction.
        if (l.start < before)
            out << l;
    }
    // Moved occurrences can land on or before unmoved ones: in a daily series moved a day earlier,
    // k meets the occurrence just before it.
    std::sort(out.begin(), out.end());
    return out;
}

QList<Listed> before(QList<Listed> list, const QDateTime &end)
{
    list.removeIf([&](const Listed &l) { return l.start >= end; });
    return list;
}

class SeriesMoveTest : public ::testing::Test
{
protected:
    // The time zone and the clock belong to the whole process; without this the last row's values
    // would leak into the next test, also after an ASSERT that left early.
    void TearDown() override
    {
        TestEnvironment::setTimeZone("Europe/Berlin");
        Clock::reset();
    }

    // Moves the occurrence at k of the series in cal/series.ics to dropped
    // for all future occurrences; answers whether it was written.
    static bool moveAllFuture(const QString &root, const QDateTime &k, const QDateTime &dropped,
                              QString *error)
    {
        VdirEventStore store(root);
        const QList<Event> events = store.events(k.addDays(-1), k.addDays(1), {Cal});
        // A daily series has neighbours within the two days asked for, so the start must match
        // exactly.
        const auto at = std::find_if(events.begin(), events.end(), [&](const Event &e) {
            return e.uid == QStringLiteral("series") && e.start == k;
        });
        if (at == events.end()) {
            *error = QStringLiteral("no occurrence at %1").arg(k.toString(Qt::ISODate));
            return false;
        }
        Event e = *at;
        // The length is taken before the start changes, so the occurrence keeps its duration.
        const qint64 length = e.start.secsTo(e.end);
        e.start = dropped;
        e.end = dropped.addSecs(length);
        return store.save(e, RepeatSpan::FutureEvents, true, error);
    }
};
} // namespace

TEST_F(SeriesMoveTest, GeneratedMovesGiveExactlyTheLaterOccurrencesMoved)
{
    // The last check wants more than ten written moves for each refused one: with all 300 rows
    // counted, 27 refusals pass (273 against 270) and 28 fail.
    int refused = 0;
    int written = 0;
    for (const Row &row : generatedRows(300)) {
        SCOPED_TRACE(row.name);
        CalendarTree tree;
        tree.addCalendar(Cal);
        const QByteArray file = fileOf(row);
        tree.write(QStringLiteral("cal/series.ics"), file);
        TestEnvironment::setTimeZone(row.userZone);
        const QDateTime k = row.ruleWalls[row.edited];
        Clock::setFixed(k.addDays(1));
        const QTimeZone zone(row.eventZone);
        const QDateTime from = row.first.addDays(-1);
        // Sparse rules need a longer view: a yearly one with INTERVAL=3 still shows its instances
        // three and six years after k.
        const QDateTime to = row.rule.contains("YEARLY")    ? k.addYears(9)
                             : row.rule.contains("MONTHLY") ? k.addYears(2)
                                                            : k.addDays(200);
        // The margin is wider than the longest move. An occurrence just past this limit that moves
        // a day earlier comes inside it, so the old lists are read further than they are compared.
        const QDateTime compared = to.addDays(-5);
        const QDateTime dropped = droppedAt(k, row.move);
        const qint64 step = clockStep(k, dropped, zone);
        const QList<Listed> oldApp = appReader(tree.root(), from, to.addDays(5));
        const QList<Listed> oldIcal = libicalReader(tree.root(), from, to.addDays(5));
        // If the readers disagree on the untouched file, a later difference would say nothing
        // about the move; the row fails here and counts as neither written nor refused.
        if (before(oldApp, compared) != before(oldIcal, compared)) {
            ADD_FAILURE() << "the readers differ before the move\n"
                          << describe(before(oldApp, compared)) << "--\n"
                          << describe(before(oldIcal, compared));
            continue;
        }

        QString error;
        if (!moveAllFuture(tree.root(), k, dropped, &error)) {
            // Only a series without end whose moved dates no rule gives.
            ++refused;
            EXPECT_FALSE(row.rule.contains("COUNT") || row.rule.contains("UNTIL")) << error.toStdString();
            // Dates on the event's clock decide: a move that stays on the same day there changes
            // only the time and needs no other days from the rule, so it may not be refused.
            EXPECT_NE(k.toTimeZone(zone).date(), dropped.toTimeZone(zone).date()) << error.toStdString();
            EXPECT_EQ(tree.read(QStringLiteral("cal/series.ics")), file);
            continue;
        }
        ++written;
        // The whole folder is read again, so occurrences left in the old file and those in a new
        // one are checked as one list, and a doubled or lost one shows.
        EXPECT_EQ(describe(before(appReader(tree.root(), from, to), compared)),
                  describe(movedFrom(oldApp, k, step, zone, compared)))
            << "the app's reader\n"
            << tree.read(QStringLiteral("cal/series.ics")).toStdString();
        EXPECT_EQ(describe(before(libicalReader(tree.root(), from, to), compared)),
                  describe(movedFrom(oldIcal, k, step, zone, compared)))
            << "libical's iterator\n"
            << tree.read(QStringLiteral("cal/series.ics")).toStdString();
    }
    // Most moves have a rule or dates of their own.
    EXPECT_GT(written, 10 * refused);
}

// The shapes real calendars hold, as their files have them: each later
// occurrence lands where the user moved the edited one, and the rule says
// so in the event's own zone.
TEST_F(SeriesMoveTest, RealShapesMoveAsTheUserMovedThem)
{
    for (const RealSeriesShapes::Shape &c : RealSeriesShapes::all()) {
        SCOPED_TRACE(c.name);
        TestEnvironment::setTimeZone(c.userZone);
        Clock::setFixed(c.edited.addDays(1));
        CalendarTree tree;
        tree.addCalendar(Cal);
        tree.write(QStringLiteral("cal/series.ics"), RealSeriesShapes::file(c));
        const QDateTime k = c.edited.toUTC();
        const QDateTime to = k.addDays(c.later.size() > 6 ? 60 : 1200);
        // Read before the save, as these occurrences must come through it unchanged.
        const QList<Listed> earlier = before(appReader(tree.root(), k.addYears(-1), to), k);
        QString error;
        ASSERT_TRUE(moveAllFuture(tree.root(), k, c.dropped.toUTC(), &error)) << error.toStdString();
        QStringList expected;
        for (const Listed &l : earlier)
            expected << l.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The shape's later times are texts on the user's clock and are appended as they stand, so
        // they must be in time order to match the sorted readings.
        expected += c.later;
        // The readers' range excludes its end, so one more minute takes in the last expected
        // occurrence and stops before later ones of the series.
        const QDateTime through =
            QDateTime::fromString(c.later.last(), QStringLiteral("yyyy-MM-dd HH:mm")).addSecs(60);
        for (const auto &[reader, listed] :
             {std::pair("the app's reader", appReader(tree.root(), k.addYears(-1), through)),
              std::pair("libical's iterator", libicalReader(tree.root(), k.addYears(-1), through))}) {
            QStringList got;
            for (const Listed &l : listed)
                got << l.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(),
                      expected.join(QLatin1Char('\n')).toStdString())
                << reader;
        }
        // When the save split the series, the moved part is in a file with another name; otherwise
        // the rule was rewritten in series.ics, and the expected lines are looked for there.
        QByteArray newFile;
        for (const QString &name : QDir(tree.path(Cal)).entryList({QStringLiteral("*.ics")}))
            if (name != QStringLiteral("series.ics"))
                newFile = tree.read(Cal + QLatin1Char('/') + name);
        if (newFile.isEmpty())
            newFile = tree.read(QStringLiteral("cal/series.ics"));
        for (const QByteArray &line : c.written)
            EXPECT_TRUE(newFile.contains(line)) << line.toStdString() << " in\n" << newFile.toStdString();
    }
}
} // namespace series_move_test
