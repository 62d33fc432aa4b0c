// "Save All Future Tasks" after a drag in the calendar and after a start
// time changed in the task's panel, over series as real calendars write
// them, by a user in another zone than the event's: the files give the
// earlier occurrences as they were and every later one where the user
// moved the edited one, read by the app's reader and by libical's own
// iterator. A rename of a task writes its title and the stamps and keeps
// every other line as written (a title written twice, coordinates without
// a place).

#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarWritePending.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "support/LibicalListing.h"
#include "support/RealSeriesShapes.h"
#include "support/ScriptedAlerts.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QScopeGuard>

namespace series_move_roads
{
namespace
{
QStringList onUsersClock(const QList<QDateTime> &starts)
{
    QStringList out;
    for (const QDateTime &s : starts)
        out << s.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out;
}

class SeriesMoveRoadsTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        // Each case on a folder of its own.
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
    }
    void TearDown() override
    {
        VdirSyncFixture::TearDown();
        TestEnvironment::setTimeZone("Europe/Berlin");
    }

    QList<QDateTime> appReader(const QDateTime &from, const QDateTime &to)
    {
        QList<QDateTime> out;
        VdirEventStore fresh(root);
        for (const Event &e : fresh.events(from, to, {QStringLiteral("work")}))
            if (e.start >= from && e.start < to)
                out << e.start.toUTC();
        std::sort(out.begin(), out.end());
        return out;
    }
    QList<QDateTime> libicalReader(const QDateTime &from, const QDateTime &to)
    {
        QList<QDateTime> out;
        for (const LibicalListing::Occurrence &o :
             LibicalListing::folder(root + QStringLiteral("/work"), from, to))
            out << o.start;
        return out;
    }
    EntityTask *taskAt(const QDateTime &start)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate() == start)
                return t;
        return nullptr;
    }
    QByteArray read(const QString &relative)
    {
        QFile f(root + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray newFileText()
    {
        for (const QString &name : QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}))
            if (name != QStringLiteral("series.ics"))
                return read(QStringLiteral("work/") + name);
        return read(QStringLiteral("work/series.ics"));
    }
};
} // namespace

TEST_F(SeriesMoveRoadsTest, ADragOrThePanelsStartMovesEveryLaterOccurrenceAsTheEditedOne)
{
    for (const RealSeriesShapes::Shape &shape : RealSeriesShapes::all()) {
        for (const bool drag : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (drag ? ", a drag" : ", the panel's start"));
            TearDown();
            SetUp();
            TestEnvironment::setTimeZone(shape.userZone);
            Clock::setFixed(shape.edited.addDays(1));
            write(QStringLiteral("work/series.ics"), RealSeriesShapes::file(shape));
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            const QDateTime k = shape.edited.toUTC();
            const QDateTime from = k.addYears(-1);
            QStringList expected = onUsersClock(appReader(from, k));
            expected += shape.later;
            EntityTask *record = taskAt(k);
            ASSERT_NE(record, nullptr);

            const qint64 move = k.secsTo(shape.dropped);
            QMTask copy(record);
            ScriptedAlerts alerts;
            alerts.answer(QStringLiteral("Save All Future Tasks"));
            if (drag) {
                copy.setStartDate(record->startDate().addSecs(move));
                copy.setDueDate(record->dueDate().addSecs(move));
                EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
            } else {
                // The date fields as the panel sets them, the later one first.
                if (move > 0) {
                    TaskManager::saveDueDate(record->dueDate().addSecs(move), copy);
                    TaskManager::saveStartDate(record->startDate().addSecs(move), copy);
                } else {
                    TaskManager::saveStartDate(record->startDate().addSecs(move), copy);
                    TaskManager::saveDueDate(record->dueDate().addSecs(move), copy);
                }
                EXPECT_TRUE(TaskManager::saveTaskTemp(copy, false));
            }
            EXPECT_EQ(alerts.pending(), 0);

            const QDateTime through =
                QDateTime::fromString(shape.later.last(), QStringLiteral("yyyy-MM-dd HH:mm")).addSecs(60);
            EXPECT_EQ(onUsersClock(appReader(from, through)).join(QLatin1Char('\n')).toStdString(),
                      expected.join(QLatin1Char('\n')).toStdString())
                << "the app's reader";
            EXPECT_EQ(onUsersClock(libicalReader(from, through)).join(QLatin1Char('\n')).toStdString(),
                      expected.join(QLatin1Char('\n')).toStdString())
                << "libical's iterator";
            const QByteArray written = newFileText();
            for (const QByteArray &line : shape.written)
                EXPECT_TRUE(written.contains(line)) << line.toStdString() << " in\n" << written.toStdString();
        }
    }
}

// A move no repeat rule can give on a series without end (the Monday after
// the last Friday of each month) is never written as another series: it is
// refused as an edit the calendar cannot take, told once, the file left as
// it was and the task keeping the user's change.
TEST_F(SeriesMoveRoadsTest, AMoveNoRuleGivesOnASeriesWithoutEndIsRefusedAndTold)
{
    QStringList told;
    CalendarWritePending::writeRefused = [&told](const QString &title, const QString &) { told << title; };
    const auto reset = qScopeGuard([] { CalendarWritePending::writeRefused = nullptr; });
    const QByteArray file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\n"
                            "UID:series\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Review\r\n"
                            "DTSTART;TZID=Europe/Berlin:20260227T100000\r\n"
                            "DTEND;TZID=Europe/Berlin:20260227T110000\r\n"
                            "RRULE:FREQ=MONTHLY;BYDAY=-1FR\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const QDate &day : {QDate(2026, 2, 27), QDate(2026, 3, 27)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        TearDown();
        SetUp();
        told.clear();
        write(QStringLiteral("work/series.ics"), file);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EntityTask *record = taskAt(QDateTime(day, QTime(10, 0)));
        ASSERT_NE(record, nullptr);
        QMTask copy(record);
        copy.setStartDate(record->startDate().addDays(3));
        copy.setDueDate(record->dueDate().addDays(3));
        ScriptedAlerts alerts;
        alerts.answer(QStringLiteral("Save All Future Tasks"));
        EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
        EXPECT_EQ(alerts.pending(), 0);
        EXPECT_EQ(told, QStringList{QStringLiteral("“Review” could not be written to the calendar “Work”.")});
        EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}).size(), 1);
        EXPECT_EQ(read(QStringLiteral("work/series.ics")), file);
        EXPECT_EQ(record->startDate(), QDateTime(day.addDays(3), QTime(10, 0)));
    }
}

// A rename writes the title on the line every reader takes and new stamps;
// every other line stays byte for byte.
TEST_F(SeriesMoveRoadsTest, ARenameChangesTheTitleAndTheStampsOnly)
{
    struct Case {
        const char *name;
        QByteArray lines; // the VEVENT's lines after UID and the times
    };
    const Case cases[] = {
        {"a title written twice", "SUMMARY:Gym\r\nDESCRIPTION:Bring shoes\r\nSUMMARY:Gym\r\n"},
        {"two titles side by side", "SUMMARY:Gym\r\nSUMMARY:Gym\r\nCATEGORIES:Sport\r\n"},
        {"coordinates without a place (a flight)",
         "SUMMARY:Gym\r\nGEO:52.362222;13.500556\r\nX-KDE-KITINERARY-RESERVATION:abc\r\n"},
        {"a place with finer coordinates than the task keeps",
         "SUMMARY:Gym\r\nLOCATION:Hall\r\nGEO:52.3622221234;13.5005561234\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QByteArray before = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\n"
                                  "UID:gym\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260312T170000Z\r\n"
                                  "DTEND:20260312T180000Z\r\n" +
                                  c.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
        write(QStringLiteral("work/gym.ics"), before);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const auto tasks = tasksTitled(QStringLiteral("Gym"));
        ASSERT_EQ(tasks.size(), 1u);
        QMTask copy(tasks.front());
        copy.setTitle(QStringLiteral("Swim"));
        EXPECT_TRUE(TaskManager::saveTaskTemp(copy, false));

        const QByteArray after = read(QStringLiteral("work/gym.ics"));
        QList<QByteArray> was = before.split('\n');
        QList<QByteArray> now = after.split('\n');
        // The first title is the new one, the stamps are new, the rest as it was.
        const qsizetype title = was.indexOf("SUMMARY:Gym\r");
        ASSERT_GE(title, 0);
        was[title] = "SUMMARY:Swim\r";
        auto stamps = [](QList<QByteArray> &lines) {
            lines.removeIf([](const QByteArray &l) {
                return l.startsWith("DTSTAMP:") || l.startsWith("LAST-MODIFIED:");
            });
        };
        stamps(was);
        stamps(now);
        EXPECT_EQ(now.join('\n').toStdString(), was.join('\n').toStdString());
        EXPECT_TRUE(after.contains("LAST-MODIFIED:"));
        sync();
        EXPECT_EQ(tasksTitled(QStringLiteral("Swim")).size(), 1u);
    }
}
} // namespace series_move_roads
