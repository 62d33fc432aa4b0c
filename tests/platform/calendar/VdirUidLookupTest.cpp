/*
 * Checks that asking a VdirEventStore for one UID gives the same events as listing everything and
 * keeping that UID. The first test does this for occurrences in a time window, the second for
 * stored events while one store goes through a chain of its own saves and of outside changes.
 * Events are turned into text, so one comparison covers file, start and title and a failure can be
 * read. The steps of the second test share one folder and build on each other, so their order
 * matters; after each, a newly built store reads that folder as a second witness.
 */
#include "CalendarTree.h"

#include "platform/calendar/VdirEventStore.h"

#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// Keeps the order of the list, so comparing two results checks the order of the events as well as
// what they hold.
QString described(const QList<Event> &events)
{
    QStringList out;
    for (const Event &e : events)
        out << e.calendarIdentifier + QLatin1Char('/') + e.fileName + QLatin1Char(' ') + e.uid +
                   QLatin1Char(' ') + e.start.toString(Qt::ISODate) + QLatin1Char(' ') + e.title +
                   (e.recurrenceId ? QStringLiteral(" (moved)") : QString());
    return out.join(QLatin1Char('\n'));
}

QList<Event> ofUid(const QList<Event> &events, const QString &uid)
{
    QList<Event> out;
    for (const Event &e : events)
        if (e.uid == uid)
            out << e;
    return out;
}
} // namespace

// One event's occurrences in a window, found by its UID through the store's
// index, are what the window's every event holds of it, in the same order:
// a series with a moved occurrence, one UID in two files and in two
// calendars, a calendar not asked about, an event outside the window.
TEST(VdirUidLookup, AnEventsOccurrencesByItsUidAreThoseOfTheWholeWindow)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    tree.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
    tree.addCalendar(QStringLiteral("other"), QStringLiteral("Other"));
    // The day ends in i % 10, so the forty events fall on 10 to 19 March, four to a day: e-7
    // shares the 17th with e-17, e-27 and e-37.
    for (int i = 0; i < 40; ++i)
        tree.write(QStringLiteral("work/e-%1.ics").arg(i),
                   CalendarTree::eventFile(QStringLiteral("e-%1").arg(i),
                                           QStringLiteral(":2026031%1T090000").arg(i % 10),
                                           {QStringLiteral("SUMMARY:Event %1").arg(i)}));
    // Occurs on 2, 9, 16, 23 and 30 March and 6 April, all inside the window asked about below.
    // The second VEVENT has the same UID and moves the one of the 16th to 17 March at 14:00, so
    // the count stays six.
    tree.write(QStringLiteral("work/weekly.ics"),
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Tree//EN\r\n"
               "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260302T090000\r\n"
               "DTEND:20260302T100000\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260316T090000\r\n"
               "DTSTART:20260317T140000\r\nDTEND:20260317T150000\r\nSUMMARY:Weekly, moved\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    // Four files hold one UID at one start, and only the path in the summary tells them apart. Two
    // lie in the same calendar, so neither calendar nor time settles their order.
    for (const char *place : {"work/twice-b.ics", "work/twice-a.ics", "home/twice.ics", "other/twice.ics"})
        tree.write(QString::fromLatin1(place),
                   CalendarTree::eventFile(QStringLiteral("twice"), QStringLiteral(":20260312T080000"),
                                           {QStringLiteral("SUMMARY:%1").arg(QString::fromLatin1(place))}));
    tree.write(QStringLiteral("work/late.ics"),
               CalendarTree::eventFile(QStringLiteral("late"), QStringLiteral(":20270101T080000"),
                                       {QStringLiteral("SUMMARY:Next year")}));
    VdirEventStore store(tree.root());
    store.refresh();

    const QDateTime from = CalendarTree::local(QStringLiteral("2026-03-01T00:00"));
    const QDateTime to = CalendarTree::local(QStringLiteral("2026-04-30T00:00"));
    // The expected count is needed beside the comparison because two empty lists would also be
    // equal. For twice, work and home give 2 + 1 = 3; the next row asks for the same two calendars
    // in reverse order.
    const struct {
        QStringList calendars;
        const char *uid;
        int expected;
    } cases[] = {
        {{QStringLiteral("work"), QStringLiteral("home")}, "weekly", 6},
        {{QStringLiteral("work"), QStringLiteral("home")}, "twice", 3},
        {{QStringLiteral("home"), QStringLiteral("work")}, "twice", 3},
        {{QStringLiteral("other")}, "twice", 1},
        {{QStringLiteral("home")}, "weekly", 0},
        {{QStringLiteral("work")}, "e-7", 1},
        {{QStringLiteral("work")}, "late", 0},
        {{QStringLiteral("work")}, "nowhere", 0},
    };
    for (const auto &c : cases) {
        const QString uid = QString::fromLatin1(c.uid);
        SCOPED_TRACE(c.uid + (" in " + c.calendars.join(QLatin1Char(',')).toStdString()));
        const QList<Event> found = store.occurrencesWithExternalIdentifier(uid, from, to, c.calendars);
        EXPECT_EQ(found.size(), c.expected);
        EXPECT_EQ(described(found).toStdString(),
                  described(ofUid(store.events(from, to, c.calendars), uid)).toStdString());
    }
    // Before any question of the window, and after a write: the same.
    VdirEventStore fresh(tree.root());
    fresh.refresh();
    const QStringList both{QStringLiteral("work"), QStringLiteral("home")};
    // The older store gives the expected text, because calling events() on the new one would
    // already be a question of the window.
    EXPECT_EQ(described(fresh.occurrencesWithExternalIdentifier(QStringLiteral("weekly"), from, to, both)),
              described(ofUid(store.events(from, to, both), QStringLiteral("weekly"))));
    QList<Event> weekly = fresh.occurrencesWithExternalIdentifier(QStringLiteral("weekly"), from, to, both);
    ASSERT_FALSE(weekly.isEmpty());
    Event first = weekly.first();
    first.title = QStringLiteral("Weekly, renamed");
    QString error;
    ASSERT_TRUE(fresh.save(first, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
    EXPECT_EQ(described(fresh.occurrencesWithExternalIdentifier(QStringLiteral("weekly"), from, to, both)),
              described(ofUid(fresh.events(from, to, both), QStringLiteral("weekly"))));
    // If both answers had stayed as they were before the save they would still agree with each
    // other; looking for the new title rules that out.
    EXPECT_TRUE(described(fresh.occurrencesWithExternalIdentifier(QStringLiteral("weekly"), from, to, both))
                    .contains(QStringLiteral("Weekly, renamed")));
}

namespace
{
// A file of many events (as some programs export a whole calendar) and a
// weekly series with a moved occurrence among them.
QByteArray exportFile(int count, const QStringList &skipped = {}, const QStringList &added = {})
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Export//EN\r\n";
    // The day is 10 + day % 18, which runs from 10 to 27, so it has two digits and exists in
    // March: e7 starts on the 17th, and e18 is back on the 10th.
    auto event = [&](const QString &uid, int day) {
        text += "BEGIN:VEVENT\r\nUID:" + uid.toUtf8() + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:202603" +
                QByteArray::number(10 + day % 18) + "T090000\r\nSUMMARY:Event " + uid.toUtf8() +
                "\r\nEND:VEVENT\r\n";
    };
    for (int i = 0; i < count; ++i)
        if (!skipped.contains(QStringLiteral("e%1").arg(i)))
            event(QStringLiteral("e%1").arg(i), i);
    text += "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260302T090000\r\n"
            "DTEND:20260302T100000\r\nRRULE:FREQ=WEEKLY;COUNT=8\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260309T090000\r\n"
            "DTSTART:20260309T140000\r\nDTEND:20260309T150000\r\nSUMMARY:Weekly, moved\r\nEND:VEVENT\r\n";
    // Added events start on 13 March, since 10 + 3 % 18 = 13. A UID that is already there is
    // written again: adding e5 to 300 events puts a second e5 beside the one on 15 March.
    for (const QString &uid : added)
        event(uid, 3);
    return text + "END:VCALENDAR\r\n";
}

// Sorted, so order does not count here; the original start ties a changed occurrence to its place
// in the series.
QStringList describedSorted(const QList<Event> &events)
{
    QStringList out;
    for (const Event &e : events)
        out << e.calendarIdentifier + QLatin1Char('/') + e.fileName + QLatin1Char(' ') + e.uid +
                   QLatin1Char(' ') + e.start.toString(Qt::ISODate) + QLatin1Char(' ') + e.title +
                   (e.recurrenceId
                        ? QStringLiteral(" moved from ") + e.recurrenceId->originalStart.toString(Qt::ISODate)
                        : QString());
    out.sort();
    return out;
}

// What the stored events of every calendar hold of one UID.
QList<Event> storedOfUid(VdirEventStore &store, const QString &uid)
{
    QList<Event> out;
    for (const SystemCalendar &c : store.calendars())
        for (const Event &e : store.storedEvents(c.identifier))
            if (e.uid == uid)
                out << e;
    return out;
}
} // namespace

// The stored events of one UID, found through the index of the UIDs of the
// store and of each file, are those of the calendars' every stored event,
// and those a fresh read of the folder finds, after each of our writes
// (a rename in a file of many events, an occurrence changed, a series
// split, an event removed from it, a new event, a move to another
// calendar) and each of another program's (a file rewritten with a UID
// gone and one added, a file renamed, a file deleted).
TEST(VdirUidLookup, AUidsStoredEventsFollowEveryWriteAndEveryOtherProgramsChange)
{
    CalendarTree tree;
    tree.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    tree.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
    tree.write(QStringLiteral("work/export.ics"), exportFile(300));
    tree.write(QStringLiteral("work/single.ics"),
               CalendarTree::eventFile(QStringLiteral("one"), QStringLiteral(":20260312T080000"),
                                       {QStringLiteral("SUMMARY:One")}));
    tree.write(QStringLiteral("home/twice.ics"),
               CalendarTree::eventFile(QStringLiteral("e5"), QStringLiteral(":20260313T080000"),
                                       {QStringLiteral("SUMMARY:Event e5 at home")}));
    VdirEventStore store(tree.root());
    store.refresh();

    QString splitUid;
    // Gives the first event of the UID. With none it records a failure and returns an empty Event,
    // since the ASSERT macros need a function that returns void.
    const auto only = [&](const QString &uid, const QString &title = QString()) {
        for (const Event &e : store.eventsWithExternalIdentifier(uid))
            if (title.isEmpty() || e.title == title)
                return e;
        ADD_FAILURE() << "no event " << uid.toStdString();
        return Event();
    };
    // An act returns false if its own change did not work, and that ends the test, as later steps
    // build on it: the file renamed in one step is the one deleted in the next. The first step
    // does nothing, so the checks also run on the folder as first read.
    const struct {
        const char *step;
        std::function<bool()> act;
    } steps[] = {
        {"as read", [] { return true; }},
        {"an event of the big file renamed",
         [&] {
             Event e = only(QStringLiteral("e7"));
             e.title = QStringLiteral("Renamed");
             return store.save(e, RepeatSpan::ThisEvent, true, nullptr) &&
                    only(QStringLiteral("e7")).title == QStringLiteral("Renamed");
         }},
        {"an occurrence of the series changed alone",
         [&] {
             // The two days from 15 March hold just the occurrence of the 16th. In the same way
             // the split below picks the one of 30 March, the fifth of eight.
             const QList<Event> window = store.occurrencesWithExternalIdentifier(
                 QStringLiteral("series"), CalendarTree::local(QStringLiteral("2026-03-15T00:00")),
                 CalendarTree::local(QStringLiteral("2026-03-17T00:00")), {QStringLiteral("work")});
             if (window.size() != 1)
                 return false;
             Event e = window.first();
             e.title = QStringLiteral("Weekly, this one");
             return store.save(e, RepeatSpan::ThisEvent, true, nullptr);
         }},
        {"the series split",
         [&] {
             const QList<Event> window = store.occurrencesWithExternalIdentifier(
                 QStringLiteral("series"), CalendarTree::local(QStringLiteral("2026-03-29T00:00")),
                 CalendarTree::local(QStringLiteral("2026-03-31T00:00")), {QStringLiteral("work")});
             if (window.size() != 1)
                 return false;
             Event e = window.first();
             e.title = QStringLiteral("Weekly, later");
             const bool ok = store.save(e, RepeatSpan::FutureEvents, true, nullptr);
             // Read after the save, which gives the event its new UID. It is kept outside the
             // lambda so that the checks after this and later steps can look it up.
             splitUid = e.uid;
             return ok && splitUid != QStringLiteral("series");
         }},
        {"an event of the big file removed",
         [&] {
             return store.remove(only(QStringLiteral("e9")), RepeatSpan::ThisEvent, true, nullptr) &&
                    store.eventsWithExternalIdentifier(QStringLiteral("e9")).isEmpty();
         }},
        {"a new event",
         [&] {
             Event e = store.newEvent(QStringLiteral("home"));
             e.uid = QStringLiteral("fresh");
             e.title = QStringLiteral("Fresh");
             e.start = CalendarTree::local(QStringLiteral("2026-03-20T10:00"));
             e.end = e.start.addSecs(3600);
             return store.save(e, RepeatSpan::ThisEvent, true, nullptr);
         }},
        {"the single event moved to another calendar",
         [&] {
             Event e = only(QStringLiteral("one"));
             return store.moveEvent(e, QStringLiteral("home"), true, nullptr) &&
                    only(QStringLiteral("one")).calendarIdentifier == QStringLiteral("home");
         }},
        {"another program rewrote the big file, e3 gone, e5 twice, one added",
         [&] {
             // Written past the store, so the whole file changes in one go: e3 goes, e9 and the
             // old title of e7 come back, and e5 is there twice, on 15 and 13 March. The store has
             // to learn of it through refresh().
             tree.write(
                 QStringLiteral("work/export.ics"),
                 exportFile(300, {QStringLiteral("e3")}, {QStringLiteral("e5"), QStringLiteral("added")}));
             store.refresh();
             return true;
         }},
        {"another program renamed a file",
         [&] {
             // The content stays and only the name changes. The compared lines include the file
             // name, so an index still pointing to twice.ics would show.
             const bool ok = QFile::rename(tree.path(QStringLiteral("home/twice.ics")),
                                           tree.path(QStringLiteral("home/renamed.ics")));
             store.refresh();
             return ok;
         }},
        {"another program deleted a file",
         [&] {
             const bool ok = QFile::remove(tree.path(QStringLiteral("home/renamed.ics")));
             store.refresh();
             return ok;
         }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        ASSERT_TRUE(step.act());
        VdirEventStore fresh(tree.root());
        fresh.refresh();
        // Some of these come or go during the steps and one is never there. While a UID is absent,
        // all four lists compared below must be empty.
        QStringList uids{QStringLiteral("e3"),     QStringLiteral("e5"),    QStringLiteral("e7"),
                         QStringLiteral("e9"),     QStringLiteral("e250"),  QStringLiteral("series"),
                         QStringLiteral("one"),    QStringLiteral("added"), QStringLiteral("fresh"),
                         QStringLiteral("nowhere")};
        if (!splitUid.isEmpty())
            uids << splitUid;
        for (const QString &uid : std::as_const(uids)) {
            SCOPED_TRACE(uid.toStdString());
            // The indexed answer is held against this store's full listing, which shows a stale
            // index, and against the index and full listing of the fresh store, which show a store
            // that has lost step with the folder.
            const QStringList found = describedSorted(store.eventsWithExternalIdentifier(uid));
            EXPECT_EQ(found, describedSorted(storedOfUid(store, uid)));
            EXPECT_EQ(found, describedSorted(fresh.eventsWithExternalIdentifier(uid)));
            EXPECT_EQ(found, describedSorted(storedOfUid(fresh, uid)));
        }
    }
    // What the other program wrote last is what is found.
    EXPECT_EQ(only(QStringLiteral("e7")).title, QStringLiteral("Event e7"));
    EXPECT_TRUE(store.eventsWithExternalIdentifier(QStringLiteral("e3")).isEmpty());
    // The home copy went with its deleted file, and the two e5 entries of the export, which share
    // a UID and have no RECURRENCE-ID, count as one.
    EXPECT_EQ(store.eventsWithExternalIdentifier(QStringLiteral("e5")).size(), 1);
    EXPECT_EQ(only(QStringLiteral("one")).calendarIdentifier, QStringLiteral("home"));
    EXPECT_EQ(store.eventsWithExternalIdentifier(QStringLiteral("added")).size(), 1);
    // The rewritten export does not have this UID, so the later part of the split series must be
    // in another file to be found still.
    EXPECT_EQ(store.eventsWithExternalIdentifier(splitUid).size(), 1);
}
