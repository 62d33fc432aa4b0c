#include "FaultyDisk.h"
#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/PutBackJournal.h"
#include "platform/UserDefaults.h"
#include "store/CloudDefaults.h"

// A split waiting as its plan (its first rename failed on a full disk),
// written at the next activation after another program wrote the series:
// the split is made again over the series as that program left it, so
// both files keep what it wrote (its end, its hour, a description). Where
// the split no longer fits (the occurrence it starts from is gone: the
// series ended before it) the old series' file and the new
// series' file are held together, never the new one written beside an old
// one left uncut, and the message says the calendar keeps the other
// program's version, which is what it then holds.
namespace waiting_plan_together
{
namespace
{
const QByteArray kSeries = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nDTSTART:20261209T100000Z\r\n"
                           "DTEND:20261209T110000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n"
                           "EXDATE:20261230T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

struct Case {
    const char *name;
    QByteArray theirs;
    bool held; // both files held, told
};

std::string lines(const QStringList &l)
{
    return l.join(QLatin1Char('\n')).toStdString();
}

class WaitingPlanTogetherTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        disk = FaultyDisk();
        told.clear();
        VdirSyncFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
        CalendarEvent::reset();
        CalendarWritePending::writeFailed = [](const QString &, const QString &) {};
        CalendarFileUndo::told = [this](const QString &message, const QString &detail) {
            told << message + QLatin1Char(' ') + detail;
        };
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        CalendarFileUndo::told = nullptr;
        VdirSyncFixture::TearDown();
    }
    QStringList occurrences()
    {
        VdirEventStore fresh(root);
        QStringList out;
        for (const Event &e :
             fresh.events(QDateTime(QDate(2026, 12, 1), QTime(), Qt::UTC),
                          QDateTime(QDate(2027, 4, 1), QTime(), Qt::UTC), {QStringLiteral("work")}))
            out << e.start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + e.title;
        out.sort();
        return out;
    }
    QStringList taskRows()
    {
        QStringList out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate().isValid() &&
                t->startDate() < QDateTime(QDate(2027, 2, 10), QTime(), Qt::UTC))
                out << t->startDate().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + t->title();
        out.sort();
        return out;
    }
    QStringList before(const QStringList &rows)
    {
        QStringList out;
        for (const QString &r : rows)
            if (r < QLatin1String("2027-02-10"))
                out << r;
        return out;
    }

    FaultyDisk disk;
    QStringList told;
};
} // namespace

TEST_F(WaitingPlanTogetherTest, TheFilesOfAWaitingSplitAreWrittenOrHeldTogether)
{
    const Case cases[] = {
        {"the series extended", QByteArray(kSeries).replace("COUNT=10", "COUNT=12"), false},
        {"the series ended early", QByteArray(kSeries).replace("COUNT=10", "COUNT=4"), false},
        {"the series ended before it", QByteArray(kSeries).replace("COUNT=10", "COUNT=1"), true},
        {"the series moved an hour on",
         QByteArray(kSeries)
             .replace("DTSTART:20261209T100000Z", "DTSTART:20261209T110000Z")
             .replace("DTEND:20261209T110000Z", "DTEND:20261209T120000Z")
             .replace("EXDATE:20261230T100000Z", "EXDATE:20261230T110000Z"),
         false},
        {"a description added", QByteArray(kSeries).replace("EXDATE", "DESCRIPTION:Bring a towel\r\nEXDATE"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write(QStringLiteral("work/gym.ics"), kSeries);
        choose(QStringLiteral("Work"));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EntityTask *task = nullptr;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate().toUTC().date() == QDate(2026, 12, 16))
                task = t;
        ASSERT_NE(task, nullptr);

        // "Gym" from 16 December on renamed "Swim"; the disk full at its
        // first rename: the plan waits whole.
        disk.failFrom = disk.writes + 1;
        const QDateTime former = task->startDate();
        task->setTitle(QStringLiteral("Swim"));
        CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, former, true);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_FALSE(PutBackJournal::entries().empty());
        disk.failFrom = 0;

        write(QStringLiteral("work/gym.ics"), c.theirs);
        const QStringList theirs = occurrences();
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_TRUE(PutBackJournal::entries().empty()) << "nothing waits";

        const QStringList now = occurrences();
        if (c.held) {
            EXPECT_EQ(lines(now), lines(theirs))
                << "both files held: the calendar as the other program left it";
            EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}),
                      QStringList{QStringLiteral("gym.ics")});
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(QStringLiteral("The calendar keeps what the other program wrote")))
                << told[0].toStdString();
        } else {
            QStringList both = theirs;
            for (QString &row : both)
                if (row.mid(0, 10) >= QLatin1String("2026-12-16"))
                    row.replace(QStringLiteral(" Gym"), QStringLiteral(" Swim"));
            EXPECT_EQ(lines(now), lines(both)) << "both files written";
            EXPECT_TRUE(told.isEmpty()) << lines(told);
        }
        // The store agrees with what the calendar holds.
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(lines(taskRows()), lines(before(now)));
    }
}

// "Delete This Task Only" refused by a full disk waits as the user's
// change (that occurrence taken out), written at the next activation over
// the file as another program left it: the occurrence is taken out of the
// series as it is then (moved with the whole series), what the other
// program wrote kept; one the other program took out already (the series
// ended before it) leaves the file as it is, with nothing to tell. A file
// another program gave a new name (a temporary file renamed over it) is
// found by the series' UID and written there. Where no file holds the
// series any more, nothing is written, no file brings it back, the user is
// told, and the tasks follow the folder.
TEST_F(WaitingPlanTogetherTest, AWaitingDeleteIsWrittenOverTheFileAsItIsThenOrTold)
{
    const struct {
        const char *name;
        std::optional<QByteArray> theirs; // nothing: the file deleted
        bool renamed;
    } cases[] = {
        {"the same bytes again", kSeries, false},
        {"a place added", QByteArray(kSeries).replace("EXDATE", "LOCATION:Hall B\r\nEXDATE"), false},
        {"the series moved an hour on",
         QByteArray(kSeries)
             .replace("DTSTART:20261209T100000Z", "DTSTART:20261209T110000Z")
             .replace("DTEND:20261209T110000Z", "DTEND:20261209T120000Z")
             .replace("EXDATE:20261230T100000Z", "EXDATE:20261230T110000Z"),
         false},
        {"the series ended before it", QByteArray(kSeries).replace("COUNT=10", "COUNT=1"), false},
        {"the file renamed", kSeries, true},
        {"the file renamed, a place added",
         QByteArray(kSeries).replace("EXDATE", "LOCATION:Hall B\r\nEXDATE"), true},
        {"the file deleted", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write(QStringLiteral("work/gym.ics"), kSeries);
        choose(QStringLiteral("Work"));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EntityTask *task = nullptr;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate().toUTC().date() == QDate(2026, 12, 16))
                task = t;
        ASSERT_NE(task, nullptr);

        disk.failFrom = disk.writes + 1;
        CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, true);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_FALSE(PutBackJournal::entries().empty());
        disk.failFrom = 0;
        told.clear();

        const QString file = c.renamed ? QStringLiteral("gym-phone.ics") : QStringLiteral("gym.ics");
        if (c.theirs)
            write(QStringLiteral("work/") + file, *c.theirs);
        if (file != QLatin1String("gym.ics") || !c.theirs)
            QFile::remove(root + QStringLiteral("/work/gym.ics"));
        const QStringList theirs = occurrences();
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_TRUE(PutBackJournal::entries().empty()) << "nothing waits";

        const QStringList now = occurrences();
        if (!c.theirs) {
            EXPECT_TRUE(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}).isEmpty());
            EXPECT_EQ(told.size(), 1) << lines(told);
        } else {
            EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}),
                      QStringList{file});
            QStringList without = theirs;
            without.removeIf([](const QString &row) { return row.startsWith(QLatin1String("2026-12-16")); });
            EXPECT_EQ(lines(now), lines(without));
            EXPECT_TRUE(told.isEmpty()) << lines(told);
            QFile is(root + QStringLiteral("/work/") + file);
            ASSERT_TRUE(is.open(QIODevice::ReadOnly));
            if (c.theirs->contains("Hall B"))
                EXPECT_TRUE(is.readAll().contains("LOCATION:Hall B"));
        }
        // The tasks follow the calendar.
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(lines(taskRows()), lines(before(now)));
    }
}

} // namespace waiting_plan_together
