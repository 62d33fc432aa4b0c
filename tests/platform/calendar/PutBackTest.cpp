#include "CalendarTree.h"

#include "platform/calendar/EventFileChanges.h"
#include "platform/calendar/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace put_back_test
{

namespace
{
const QString Cal = QStringLiteral("cal");
const QDateTime From = QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
const QDateTime To = QDateTime(QDate(2027, 4, 1), QTime(0, 0), Qt::UTC);

QDateTime utc(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
}

// "Gym": weekly from Wed 9 Dec 2026 10:00Z, ten times, 30 Dec cancelled,
// as another program wrote it.
QByteArray gym(const QStringList &extra = {})
{
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Other Program//EN"),
                      QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:gym"),
                      QStringLiteral("DTSTAMP:20261201T000000Z"),
                      QStringLiteral("SUMMARY:Gym"),
                      QStringLiteral("DTSTART:20261209T100000Z"),
                      QStringLiteral("DTEND:20261209T110000Z"),
                      QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=10"),
                      QStringLiteral("EXDATE:20261230T100000Z")};
    lines += extra;
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Each event of the calendar in the window: "start title", a new series'
// events as the old one's.
QStringList listing(VdirEventStore &store)
{
    QStringList out;
    for (const Event &e : store.events(From, To, {Cal}))
        out << e.start.toUTC().toString(Qt::ISODate) + QLatin1Char(' ') + e.title;
    out.sort();
    return out;
}

Event occurrenceAt(VdirEventStore &store, const QDateTime &start)
{
    for (const Event &e : store.events(From, To, {Cal}))
        if (e.start == start)
            return e;
    ADD_FAILURE() << "no occurrence at " << start.toString(Qt::ISODate).toStdString();
    return Event();
}

Event series(VdirEventStore &store)
{
    const QList<Event> all = store.eventsWithExternalIdentifier(QStringLiteral("gym"));
    for (const Event &e : all)
        if (!e.recurrenceId)
            return e;
    return all.isEmpty() ? Event() : all.first();
}

// The text with one line of another program's put after the SUMMARY (or
// another program's line for one of the step's).
QByteArray with(QByteArray text, const QByteArray &after, const QByteArray &line)
{
    const qsizetype at = text.indexOf(after);
    if (at < 0)
        return text;
    const qsizetype end = text.indexOf("\r\n", at) + 2;
    return text.insert(end, line + "\r\n");
}

struct Step {
    const char *name;
    std::function<bool(VdirEventStore &, QString *)> make;
};

struct Act {
    const char *name;
    // The file as another program leaves it (nothing: removed), given the
    // file as the step left it; cancels: an occurrence it cancels.
    std::function<std::optional<QByteArray>(const QByteArray &)> write;
    QDateTime cancels;
    int movesByHours = 0; // the whole series, its exclusions with it
};

// A line of the listing the other program's act changes as it changes it.
QStringList afterAct(QStringList listed, const Act &act)
{
    if (act.cancels.isValid())
        listed.removeIf([&](const QString &line) {
            return line.startsWith(act.cancels.toString(Qt::ISODate) + QLatin1Char(' '));
        });
    for (QString &line : listed) {
        const QDateTime start = QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODate);
        line = start.addSecs(act.movesByHours * 3600).toUTC().toString(Qt::ISODate) + QLatin1Char(' ') +
               line.section(QLatin1Char(' '), 1);
    }
    listed.sort();
    return listed;
}
} // namespace

// Undo of a step takes the user's changes back over the file as another
// program left it, and Redo makes them again: what the other program wrote
// stays; where it changed what the step changed (or removed the file), no
// file is written and the reason says so. The store answers as a fresh
// read of the folder, and no EXDATE that excludes nothing is written.
TEST(PutBack, UndoAndRedoOverAnotherProgramsWrites)
{
    const Step steps[] = {
        {"the series renamed",
         [](VdirEventStore &s, QString *error) {
             Event e = series(s);
             e.title = QStringLiteral("Gym 2");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         }},
        {"Delete This Task Only (16 Dec)",
         [](VdirEventStore &s, QString *error) {
             return s.remove(occurrenceAt(s, utc(2026, 12, 16)), RepeatSpan::ThisEvent, true, error);
         }},
        {"Delete All Future Tasks (6 Jan)",
         [](VdirEventStore &s, QString *error) {
             return s.remove(occurrenceAt(s, utc(2027, 1, 6)), RepeatSpan::FutureEvents, true, error);
         }},
        {"Save All Future Tasks (6 Jan, renamed)",
         [](VdirEventStore &s, QString *error) {
             Event e = occurrenceAt(s, utc(2027, 1, 6));
             e.title = QStringLiteral("Gym 2");
             return s.save(e, RepeatSpan::FutureEvents, true, error);
         }},
        {"Save This Task Only (16 Dec moved to 12:00)",
         [](VdirEventStore &s, QString *error) {
             Event e = occurrenceAt(s, utc(2026, 12, 16));
             e.start = utc(2026, 12, 16, 12);
             e.end = utc(2026, 12, 16, 13);
             return s.save(e, RepeatSpan::ThisEvent, true, error);
         }},
        {"the whole series deleted",
         [](VdirEventStore &s, QString *error) {
             return s.remove(series(s), RepeatSpan::FutureEvents, true, error);
         }},
    };
    const Act none{"none", [](const QByteArray &t) { return std::optional(t); }, {}};
    const Act place{
        "a place added",
        [](const QByteArray &t) { return std::optional(with(t, "SUMMARY:Gym", "LOCATION:Hall B")); },
        {}};
    const Act cancel{"an earlier occurrence cancelled",
                     [](const QByteArray &t) {
                         return std::optional(with(t, "EXDATE:20261230", "EXDATE:20261223T100000Z"));
                     },
                     utc(2026, 12, 23)};
    const Act retitle{"retitled",
                      [](const QByteArray &t) {
                          QByteArray out = t;
                          const qsizetype at = out.indexOf("SUMMARY:");
                          return std::optional(out.insert(at + 8, "Run "));
                      },
                      {}};
    const Act moved{"the series moved an hour later",
                    [](const QByteArray &t) {
                        return std::optional(
                            QByteArray(t).replace("T110000Z", "T120000Z").replace("T100000Z", "T110000Z"));
                    },
                    {},
                    1};
    const Act removed{"the file removed", [](const QByteArray &) { return std::optional<QByteArray>(); }, {}};

    struct Row {
        size_t step;
        const Act *act;
        // Undo fits (else nothing is written, and the reason says why).
        bool fits;
        const char *why = "";
    };
    const Row rows[] = {
        {0, &none, true},
        {0, &place, true},
        {0, &cancel, true},
        {0, &retitle, false, "another program changed"},
        {0, &removed, false, "another program removed"},
        {0, &moved, true},
        {1, &none, true},
        {1, &place, true},
        {1, &cancel, true},
        {1, &retitle, true},
        {1, &removed, false, "another program removed"},
        // (The step's exclusion moved with the series: no longer its own.)
        {1, &moved, false, "another program changed"},
        {2, &place, true},
        {2, &cancel, true},
        {2, &retitle, true},
        {2, &removed, false, "another program removed"},
        {3, &place, true},
        {3, &cancel, true},
        {3, &removed, false, "another program removed"},
        {4, &place, true},
        {4, &cancel, true},
        {4, &retitle, true},
        {5, &none, true},
    };
    for (const Row &row : rows) {
        const Step &step = steps[row.step];
        SCOPED_TRACE(std::string(step.name) + " / " + row.act->name);
        CalendarTree tree;
        tree.addCalendar(Cal, QStringLiteral("Calendar"));
        tree.write(QStringLiteral("cal/gym.ics"), gym());
        VdirEventStore store(tree.root());
        const QStringList before = listing(store);
        std::vector<EventFileChange> told;
        {
            EventFileChanges listening;
            QString error;
            ASSERT_TRUE(step.make(store, &error)) << error.toStdString();
            told = EventFileChanges::merged(listening.take());
        }
        const QStringList made = listing(store);
        ASSERT_NE(made, before);

        // Another program writes the step's file (by a rename, a moment later).
        QTest::qWait(5);
        const QString gymPath = tree.path(QStringLiteral("cal/gym.ics"));
        std::optional<QByteArray> theirs;
        if (QFile::exists(gymPath)) {
            theirs = row.act->write(tree.read(QStringLiteral("cal/gym.ics")));
            if (theirs)
                tree.write(QStringLiteral("cal/gym.ics"), *theirs);
            else
                QFile::remove(gymPath);
        }
        store.refresh();
        const QStringList theirsListing = listing(store);

        QString error;
        const bool undone = store.putFilesBack(told, true, &error);
        ASSERT_EQ(undone, row.fits) << error.toStdString();
        if (!row.fits) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(row.why))) << error.toStdString();
            EXPECT_EQ(listing(store), theirsListing) << "nothing written";
            if (theirs)
                EXPECT_EQ(tree.read(QStringLiteral("cal/gym.ics")), *theirs);
            continue;
        }
        QStringList expected = afterAct(before, *row.act);
        if (row.act == &retitle)
            for (QString &line : expected)
                line.replace(QStringLiteral(" Gym"), QStringLiteral(" Run Gym"));
        EXPECT_EQ(listing(store), expected);
        VdirEventStore fresh(tree.root());
        EXPECT_EQ(listing(fresh), listing(store)) << "the store follows the files";
        const QByteArray undoneText = tree.read(QStringLiteral("cal/gym.ics"));
        if (row.act == &place)
            EXPECT_TRUE(undoneText.contains("LOCATION:Hall B")) << undoneText.toStdString();
        EXPECT_EQ(undoneText.count("EXDATE"), expected.size() < before.size() ? 2 : 1)
            << "no EXDATE that excludes nothing\n"
            << undoneText.toStdString();
        EXPECT_EQ(QDir(tree.path(Cal)).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), 1)
            << "a split's new series gone";

        // Redo makes the step again over the file as it is.
        ASSERT_TRUE(store.putFilesBack(told, false, &error)) << error.toStdString();
        QStringList redone = afterAct(made, *row.act);
        if (row.act == &retitle)
            for (QString &line : redone)
                line.replace(QStringLiteral(" Gym"), QStringLiteral(" Run Gym"));
        EXPECT_EQ(listing(store), redone);
        VdirEventStore again(tree.root());
        EXPECT_EQ(listing(again), listing(store));
        if (row.act == &place && QFile::exists(gymPath))
            EXPECT_TRUE(tree.read(QStringLiteral("cal/gym.ics")).contains("LOCATION:Hall B"));
    }
}

// A file the step made (a split's later part) goes at Undo while another
// program only added to it; retitled there since, it stays and nothing
// is written.
TEST(PutBack, AFileTheStepMadeGoesUnlessAnotherProgramChangedWhatTheUserSaw)
{
    struct Case {
        const char *name;
        QByteArray line;
        bool fits;
    };
    const Case cases[] = {
        {"a description added", "DESCRIPTION:Bring a towel", true},
        {"retitled", "SUMMARY:Swim", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(Cal, QStringLiteral("Calendar"));
        tree.write(QStringLiteral("cal/gym.ics"), gym());
        VdirEventStore store(tree.root());
        const QStringList before = listing(store);
        std::vector<EventFileChange> told;
        {
            EventFileChanges listening;
            QString error;
            Event e = occurrenceAt(store, utc(2027, 1, 6));
            e.title = QStringLiteral("Gym 2");
            ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
            told = EventFileChanges::merged(listening.take());
        }
        QStringList names = QDir(tree.path(Cal)).entryList({QStringLiteral("*.ics")}, QDir::Files);
        names.removeAll(QStringLiteral("gym.ics"));
        ASSERT_EQ(names.size(), 1);
        const QString made = QStringLiteral("cal/") + names.first();
        QTest::qWait(5);
        QByteArray text = tree.read(made);
        if (c.line.startsWith("SUMMARY"))
            text.replace("SUMMARY:Gym 2", c.line);
        else
            text = with(text, "SUMMARY:", c.line);
        tree.write(made, text);
        store.refresh();
        QString error;
        ASSERT_EQ(store.putFilesBack(told, true, &error), c.fits) << error.toStdString();
        if (c.fits) {
            EXPECT_FALSE(QFile::exists(tree.path(made)));
            EXPECT_EQ(listing(store), before);
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("another program changed"))) << error.toStdString();
            EXPECT_EQ(tree.read(made), text);
        }
    }
}

// The same invitation in two calendars (or a sync tool's conflict copy
// beside it): Undo of the delete of one copy writes that copy's file back;
// the other copy, there already when the delete was made, is no rename of
// it. A file another program renamed after the step is changed where it is.
TEST(PutBack, OneUidInTwoFilesUndoWritesTheStepsOwnFileBack)
{
    const QByteArray invite = CalendarTree::eventFile(
        QStringLiteral("invite"), QStringLiteral(":20261216T100000Z"),
        {QStringLiteral("DTEND:20261216T110000Z"), QStringLiteral("SUMMARY:Invitation")});
    struct Case {
        const char *name;
        const char *other; // the other copy
    };
    const Case cases[] = {
        {"in another calendar", "home/invite.ics"},
        {"a conflict copy beside it", "work/invite-conflict.ics"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarTree tree;
        tree.addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        tree.addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        tree.write(QStringLiteral("work/invite.ics"), invite);
        tree.write(QString::fromLatin1(c.other), invite);
        VdirEventStore store(tree.root());
        std::vector<EventFileChange> told;
        {
            EventFileChanges listening;
            QString error;
            Event work;
            for (const Event &e : store.eventsWithExternalIdentifier(QStringLiteral("invite")))
                if (e.calendarIdentifier == QStringLiteral("work") &&
                    e.fileName == QStringLiteral("invite.ics"))
                    work = e;
            ASSERT_FALSE(work.fileName.isEmpty());
            ASSERT_TRUE(store.remove(work, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
            told = EventFileChanges::merged(listening.take());
        }
        ASSERT_FALSE(QFile::exists(tree.path(QStringLiteral("work/invite.ics"))));
        QString error;
        ASSERT_TRUE(store.putFilesBack(told, true, &error)) << error.toStdString();
        EXPECT_EQ(tree.read(QStringLiteral("work/invite.ics")), invite);
        EXPECT_EQ(tree.read(QString::fromLatin1(c.other)), invite);
        ASSERT_TRUE(store.putFilesBack(told, false, &error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("work/invite.ics"))));
        EXPECT_EQ(tree.read(QString::fromLatin1(c.other)), invite);
    }

    // Renamed by another program after a rename by the user: Undo finds it.
    CalendarTree tree;
    tree.addCalendar(Cal, QStringLiteral("Calendar"));
    tree.write(QStringLiteral("cal/gym.ics"), gym());
    VdirEventStore store(tree.root());
    std::vector<EventFileChange> told;
    {
        EventFileChanges listening;
        QString error;
        Event e = series(store);
        e.title = QStringLiteral("Gym 2");
        ASSERT_TRUE(store.save(e, RepeatSpan::FutureEvents, true, &error)) << error.toStdString();
        told = EventFileChanges::merged(listening.take());
    }
    QTest::qWait(5);
    tree.write(QStringLiteral("cal/renamed.ics"),
               with(tree.read(QStringLiteral("cal/gym.ics")), "SUMMARY:", "LOCATION:Hall B"));
    QFile::remove(tree.path(QStringLiteral("cal/gym.ics")));
    store.refresh();
    QString error;
    ASSERT_TRUE(store.putFilesBack(told, true, &error)) << error.toStdString();
    const QByteArray back = tree.read(QStringLiteral("cal/renamed.ics"));
    EXPECT_TRUE(back.contains("SUMMARY:Gym\r\n")) << back.toStdString();
    EXPECT_TRUE(back.contains("LOCATION:Hall B"));
    EXPECT_FALSE(QFile::exists(tree.path(QStringLiteral("cal/gym.ics"))));
}

// A series cancelled on many days (some programs keep years of them):
// Undo of an occurrence deleted alone takes its line out and keeps each
// of another program's, every line once.
TEST(PutBack, LongListsOfCancelledDaysKeepEachLineOnce)
{
    constexpr int Many = 3000;
    QStringList cancelled;
    for (int day = 1; day <= Many; ++day)
        cancelled << QStringLiteral("EXDATE:%1T100000Z")
                         .arg(QDate(2027, 6, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")));
    QByteArray text = gym(cancelled);
    text.replace("FREQ=WEEKLY;COUNT=10", "FREQ=DAILY");
    CalendarTree tree;
    tree.addCalendar(Cal, QStringLiteral("Calendar"));
    tree.write(QStringLiteral("cal/gym.ics"), text);
    VdirEventStore store(tree.root());
    std::vector<EventFileChange> told;
    {
        EventFileChanges listening;
        QString error;
        ASSERT_TRUE(store.remove(occurrenceAt(store, utc(2026, 12, 16)), RepeatSpan::ThisEvent, true, &error))
            << error.toStdString();
        told = EventFileChanges::merged(listening.take());
    }
    QTest::qWait(5);
    tree.write(QStringLiteral("cal/gym.ics"),
               with(tree.read(QStringLiteral("cal/gym.ics")), "EXDATE:20261230", "EXDATE:20261223T100000Z"));
    store.refresh();
    QString error;
    ASSERT_TRUE(store.putFilesBack(told, true, &error)) << error.toStdString();
    const QByteArray back = tree.read(QStringLiteral("cal/gym.ics"));
    EXPECT_FALSE(back.contains("20261216T100000Z"));
    EXPECT_EQ(back.count("EXDATE:20261223T100000Z"), 1);
    EXPECT_EQ(back.count("EXDATE"), Many + 2);
}

} // namespace put_back_test
