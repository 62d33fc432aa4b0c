#include "CalendarTree.h"

#include "platform/calendar/VdirEventStore.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{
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
    for (int i = 0; i < 40; ++i)
        tree.write(QStringLiteral("work/e-%1.ics").arg(i),
                   CalendarTree::eventFile(QStringLiteral("e-%1").arg(i),
                                           QStringLiteral(":2026031%1T090000").arg(i % 10),
                                           {QStringLiteral("SUMMARY:Event %1").arg(i)}));
    tree.write(QStringLiteral("work/weekly.ics"),
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Tree//EN\r\n"
               "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260302T090000\r\n"
               "DTEND:20260302T100000\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260316T090000\r\n"
               "DTSTART:20260317T140000\r\nDTEND:20260317T150000\r\nSUMMARY:Weekly, moved\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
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
    EXPECT_TRUE(described(fresh.occurrencesWithExternalIdentifier(QStringLiteral("weekly"), from, to, both))
                    .contains(QStringLiteral("Weekly, renamed")));
}
