#include "VdirSyncFixture.h"

#include "store/CloudDefaults.h"
#include "store/TaskValues.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

// "Save All Future Tasks" on series as other programs write them: a weekly
// series of eight Mondays from 9 March 2026 with a cancelled day (EXDATE),
// an occurrence moved to another hour under a title of its own and one
// cancelled by its override (STATUS:CANCELLED). The change starts at the
// first or the second occurrence; the files must then hold every
// occurrence as before, with the change applied from there on, and the
// store must agree after the next pass.
namespace series_split
{

struct Shape {
    const char *name;
    QByteArray zone;      // DTSTART's TZID
    QByteArray end;       // the RRULE's end part, if any
    QByteArray exdates;   // EXDATE lines
    QList<int> cancelled; // weeks (0 = 9 March) without occurrence
};

const Shape shapes[] = {
    {"COUNT, Berlin", "Europe/Berlin", ";COUNT=8", "EXDATE;TZID=Europe/Berlin:20260330T090000\r\n", {3, 5}},
    // The last occurrence, 27 April 09:00 in Chicago, is 14:00 UTC.
    {"UNTIL in UTC, Chicago",
     "America/Chicago",
     ";UNTIL=20260427T141500Z",
     "EXDATE;TZID=America/Chicago:20260330T090000\r\nEXDATE:20260406T140000Z\r\n",
     {3, 4, 5}},
    // A local UNTIL beside a TZID, which RFC 5545 does not allow: read as
    // Berlin time, written back in UTC.
    {"UNTIL in local time, Berlin",
     "Europe/Berlin",
     ";UNTIL=20260427T091500",
     "EXDATE;TZID=Europe/Berlin:20260330T090000\r\n",
     {3, 5}},
    {"no end, Berlin", "Europe/Berlin", "", "EXDATE;TZID=Europe/Berlin:20260330T090000\r\n", {3, 5}},
};

enum class Change { Rename, Drag };
struct ChangeCase {
    const char *name;
    Change change;
    int week; // the occurrence the change starts from
};
const ChangeCase changes[] = {
    {"rename from the first", Change::Rename, 0},
    {"rename from a later one", Change::Rename, 1},
    {"drag the first a day and an hour later", Change::Drag, 0},
    {"drag a later one a day and an hour later", Change::Drag, 1},
};

QByteArray seriesFile(const Shape &s)
{
    const QByteArray tz = ";TZID=" + s.zone + ":";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
           "BEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\nCATEGORIES:Health\r\nX-OTHER-APP:kept\r\n"
           "DTSTART" +
           tz + "20260309T090000\r\nDTEND" + tz + "20260309T100000\r\nRRULE:FREQ=WEEKLY" + s.end + "\r\n" +
           s.exdates +
           "END:VEVENT\r\n"
           // Week 2 moved two hours later, under a title of its own.
           "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID" +
           tz + "20260323T090000\r\nSUMMARY:Gym with Tom\r\nX-OVERRIDE-NOTE:kept too\r\nDTSTART" + tz +
           "20260323T110000\r\nDTEND" + tz +
           "20260323T120000\r\nEND:VEVENT\r\n"
           // Week 5 cancelled by its override.
           "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID" +
           tz + "20260413T090000\r\nSUMMARY:Gym\r\nSTATUS:CANCELLED\r\nDTSTART" + tz +
           "20260413T090000\r\nDTEND" + tz + "20260413T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One occurrence as compared: its local start and end and its title.
struct Occurrence {
    QDateTime original; // the instance it stands for
    QDateTime start;
    QDateTime end;
    QString title;
};

std::string text(const QDateTime &start, const QDateTime &end, const QString &title)
{
    return (start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("–") +
            end.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') + title)
        .toStdString();
}

std::vector<std::string> texts(std::vector<Occurrence> list)
{
    std::sort(list.begin(), list.end(),
              [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
    std::vector<std::string> out;
    for (const Occurrence &o : list)
        out.push_back(text(o.start, o.end, o.title));
    return out;
}
} // namespace series_split

using namespace series_split;

class SeriesSplitTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        // Every occurrence of the eight weeks becomes a task.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
    }
    // The occurrences another reader of the folder sees in the eight weeks
    // (and the days a drag moves them by).
    std::vector<Occurrence> occurrences()
    {
        VdirEventStore fresh(root);
        std::vector<Occurrence> out;
        for (const Event &e : fresh.events(QDateTime(QDate(2026, 3, 1), QTime()),
                                           QDateTime(QDate(2026, 5, 2), QTime()), {QStringLiteral("work")}))
            out.push_back(
                {e.recurrenceId ? e.recurrenceId->originalStart : e.start, e.start, e.end, e.title});
        return out;
    }
    // The tasks of the same weeks.
    std::vector<std::string> storeTexts()
    {
        std::vector<Occurrence> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate() < QDateTime(QDate(2026, 5, 2), QTime()))
                out.push_back({QDateTime(), t->startDate(), t->dueDate(), t->title()});
        return texts(out);
    }
    QStringList icsFiles() const
    {
        return QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}, QDir::Files);
    }
    QByteArray unfolded(const QString &name) const
    {
        QFile f(root + QStringLiteral("/work/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().replace("\r\n ", "").replace("\r\n", "\n");
    }
    void clearFolder()
    {
        for (const QString &name : icsFiles())
            QFile::remove(root + QStringLiteral("/work/") + name);
        sync();
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted())
                store()->deleteRecord(t);
    }
};

TEST_F(SeriesSplitTest, SaveAllFutureKeepsEveryExceptionOfTheSeries)
{
    for (const Shape &shape : shapes) {
        for (const ChangeCase &change : changes) {
            SCOPED_TRACE(std::string(shape.name) + ", " + change.name);
            clearFolder();
            write(QStringLiteral("work/gym.ics"), seriesFile(shape));
            sync();
            const std::vector<Occurrence> before = occurrences();
            // Eight weeks less the cancelled ones.
            ASSERT_EQ(before.size(), size_t(8 - shape.cancelled.size()));
            ASSERT_EQ(storeTexts(), texts(before));

            // The task of the occurrence the change starts from.
            const QDate day = QDate(2026, 3, 9).addDays(7 * change.week);
            EntityTask *task = nullptr;
            for (EntityTask *t : tasksTitled(QStringLiteral("Gym")))
                if (t->startDate().toLocalTime().date() == day)
                    task = t;
            ASSERT_NE(task, nullptr);
            const QDateTime k = task->startDate();
            const qint64 moveBy = change.change == Change::Drag ? 25 * 3600 : 0;
            if (change.change == Change::Rename) {
                task->setTitle(QStringLiteral("Swim"));
            } else {
                task->setStartDate(task->startDate().addSecs(moveBy));
                task->setDueDate(task->dueDate().addSecs(moveBy));
            }
            const QDateTime newFirst = task->startDate().toLocalTime();
            CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, k, true);

            // What the change makes of each occurrence: the earlier ones stay;
            // from k on the new title where it had the old one, or the new place of its week (the
            // same step later on the event's own clock as the dragged one), a
            // moved one as far from it as before.
            const QTimeZone zone(shape.zone);
            const auto wall = [&](const QDateTime &at) {
                const QDateTime there = at.toTimeZone(zone);
                return QDateTime(there.date(), there.time(), Qt::UTC);
            };
            const qint64 step = wall(k).secsTo(wall(newFirst));
            std::vector<Occurrence> expected;
            for (const Occurrence &o : before) {
                Occurrence e = o;
                const int weeks = int(qRound(double(k.secsTo(o.original)) / (7 * 86400)));
                if (weeks >= 0) {
                    if (change.change == Change::Rename) {
                        // A title of its own stays.
                        if (o.title == QStringLiteral("Gym"))
                            e.title = QStringLiteral("Swim");
                    } else {
                        const QDateTime moved = wall(o.original).addSecs(step);
                        const QDateTime at(moved.date(), moved.time(), zone);
                        e.start = at.addSecs(o.original.secsTo(o.start));
                        e.end = e.start.addSecs(o.start.secsTo(o.end));
                    }
                }
                expected.push_back(e);
            }
            EXPECT_EQ(texts(occurrences()), texts(expected));

            // The files: one when the change starts at the first occurrence,
            // two otherwise; what the other program wrote is kept in each.
            const QStringList files = icsFiles();
            EXPECT_EQ(files.size(), change.week == 0 ? 1 : 2);
            for (const QString &name : files) {
                SCOPED_TRACE(name.toStdString());
                const QByteArray ics = unfolded(name);
                EXPECT_TRUE(ics.contains("\nX-OTHER-APP:kept\n"));
                EXPECT_TRUE(ics.contains("\nCATEGORIES:Health\n"));
                // An UNTIL beside a zoned start is in UTC.
                const QRegularExpression until(QStringLiteral("UNTIL=(\\d{8}T\\d{6}Z?)"));
                const auto m = until.match(QString::fromUtf8(ics));
                if (m.hasMatch()) {
                    EXPECT_TRUE(m.captured(1).endsWith(QLatin1Char('Z'))) << m.captured(1).toStdString();
                }
            }
            // The moved occurrence's own lines go where its week goes.
            int notes = 0;
            for (const QString &name : files)
                notes += unfolded(name).count("\nX-OVERRIDE-NOTE:kept too\n");
            EXPECT_EQ(notes, 1);
            // A series that ends keeps its end where no occurrence moved: the
            // new part of a counted series counts what is left of the eight.
            if (shape.end.startsWith(";COUNT") && change.week == 1) {
                QByteArray all;
                for (const QString &name : files)
                    all += unfolded(name);
                EXPECT_TRUE(all.contains("COUNT=1")) << all.constData();
                EXPECT_TRUE(all.contains("COUNT=7")) << all.constData();
            }
            if (shape.end == ";UNTIL=20260427T141500Z" && change.change == Change::Rename) {
                bool kept = false;
                for (const QString &name : files)
                    kept = kept || unfolded(name).contains("UNTIL=20260427T141500Z");
                EXPECT_TRUE(kept);
            }

            // The next pass: the store holds the same occurrences.
            sync();
            EXPECT_EQ(storeTexts(), texts(expected));
        }
    }
}
