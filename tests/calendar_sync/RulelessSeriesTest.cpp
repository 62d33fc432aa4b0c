/*
 * Writes one foreign series into the work calendar, syncs it into tasks, changes the fourth
 * occurrence through its task and compares the result with a list worked out beforehand. The test
 * runs each series shape against each kind of change, all in one fixture, so the folder and the
 * tasks are emptied between rounds. Files are read back through a newly built event store and
 * tasks come from the object store; both become the same occurrence list, printed as text for
 * comparison. The files are checked before the next sync and the tasks after it.
 */
#include "VdirSyncFixture.h"

#include "store/CloudDefaults.h"

#include <algorithm>

// Series of another program that the store keeps as tasks without a rule:
// one repeating every four hours, one of listed dates only. A change of one
// occurrence's task changes that occurrence and the later ones; a delete or
// a done takes that occurrence alone out. The earlier occurrences, the
// exceptions and the series' end stay.
namespace ruleless_series
{

struct Shape {
    const char *name;
    QByteArray lines; // DTSTART, DTEND and what repeats it
    // Whether a drag moves the later occurrences with the one dragged (a
    // rule's do; listed dates stay where they are listed).
    bool laterFollowDrag;
};

// Ten occurrences remain of the first shape: twelve starts from 14 March 08:00 to 16 March 04:00
// UTC, less the two at 16:00. The second keeps six: DTSTART counts beside the six listed dates,
// and the 17 March one is cancelled. The test indexes up to the sixth, so a shape needs at least
// that many left.
const Shape shapes[] = {
    {"every four hours, twelve times, one cancelled",
     "DTSTART:20260314T080000Z\r\nDTEND:20260314T083000Z\r\nRRULE:FREQ=HOURLY;INTERVAL=4;COUNT=12\r\n"
     "EXDATE:20260314T160000Z\r\nEXDATE:20260315T160000Z\r\n",
     true},
    {"listed dates, one cancelled",
     "DTSTART:20260314T080000Z\r\nDTEND:20260314T083000Z\r\n"
     "RDATE:20260314T150000Z,20260315T090000Z,20260315T100000Z,20260316T110000Z,20260317T100000Z,"
     "20260318T070000Z\r\nEXDATE:20260317T100000Z\r\n",
     false},
};

enum class Change { Edit, Drag, Delete, Done };
struct ChangeCase {
    const char *name;
    Change change;
};
const ChangeCase changes[] = {
    {"edit", Change::Edit}, {"drag", Change::Drag}, {"delete", Change::Delete}, {"done", Change::Done}};

// Ordered by start alone; two occurrences with the same start have no settled order between them.
struct Occurrence {
    QDateTime start;
    QDateTime end;
    QString title;
    bool operator<(const Occurrence &o) const { return start < o.start; }
};

std::string describe(std::vector<Occurrence> list)
{
    // Sorted on a copy, so callers may pass lists in whatever order the reader or the store gave
    // them. Times are printed in UTC, which keeps the text independent of the zone each QDateTime
    // carries.
    std::sort(list.begin(), list.end());
    std::string out;
    for (const Occurrence &o : list)
        out += (o.start.toUTC().toString(QStringLiteral("MM-dd HH:mm")) + QStringLiteral("–") +
                o.end.toUTC().toString(QStringLiteral("HH:mm ")) + o.title + QLatin1Char('\n'))
                   .toStdString();
    return out;
}
class RulelessSeriesTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        // A fatal failure here keeps the test body from running, so no case goes on without the
        // setting.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
    }
    std::vector<Occurrence> occurrences()
    {
        // Built anew on each call, so the answer comes from the files as they are now and not from
        // what an earlier reader had loaded.
        VdirEventStore fresh(root);
        std::vector<Occurrence> out;
        for (const Event &e : fresh.events(QDateTime(QDate(2026, 3, 1), QTime()),
                                           QDateTime(QDate(2026, 4, 1), QTime()), {QStringLiteral("work")}))
            out.push_back({e.start, e.end, e.title});
        return out;
    }
    // The tasks and the occurrences before a time: the sync keeps only a
    // series' next seven occurrences as tasks.
    std::vector<Occurrence> taskOccurrences(const QDateTime &before)
    {
        std::vector<Occurrence> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate() < before)
                out.push_back({t->startDate(), t->dueDate(), t->title()});
        return out;
    }
    std::vector<Occurrence> occurrences(const QDateTime &before)
    {
        std::vector<Occurrence> out;
        for (const Occurrence &o : occurrences())
            if (o.start < before)
                out.push_back(o);
        return out;
    }
    // Deletes what the sync after the emptied folder still leaves, done tasks included, since a
    // leftover "Pills" task with the same start could be taken for the next case's.
    void clearFolder()
    {
        for (const QString &name :
             QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}, QDir::Files))
            QFile::remove(root + QStringLiteral("/work/") + name);
        sync();
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted())
                store()->deleteRecord(t);
    }
};

TEST_F(RulelessSeriesTest, AChangeReachesThatOccurrenceAndTheLaterOnesOnly)
{
    for (const Shape &shape : shapes) {
        for (const ChangeCase &change : changes) {
            SCOPED_TRACE(std::string(shape.name) + ", " + change.name);
            clearFolder();
            write(QStringLiteral("work/pills.ics"),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\nUID:pills\r\n"
                  "SUMMARY:Pills\r\n" +
                      shape.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n");
            sync();
            std::vector<Occurrence> before = occurrences();
            std::sort(before.begin(), before.end());
            ASSERT_GE(before.size(), 6u);
            // Ninety minutes past the sixth start leaves room for the one-hour drag: in the hourly
            // shape the sixth moves from 08:00 to 09:00, still before 09:30, while the seventh, at
            // 12:00, stays outside either way.
            const QDateTime kept = before[5].start.addSecs(90 * 60);
            ASSERT_EQ(describe(taskOccurrences(kept)), describe(occurrences(kept)));

            // The fourth occurrence's task, as the store holds it: no rule.
            const Occurrence edited = before[3];
            EntityTask *task = nullptr;
            for (EntityTask *t : tasksTitled(QStringLiteral("Pills")))
                if (t->startDate() == edited.start)
                    task = t;
            ASSERT_NE(task, nullptr);
            ASSERT_TRUE(task->repeat().isEmpty());
            // Taken before the drag moves the task's start, because the calendar write needs the
            // start the occurrence still has in the file.
            const QDateTime former = task->startDate();

            std::vector<Occurrence> expected;
            for (const Occurrence &o : before) {
                if (o.start < edited.start) {
                    expected.push_back(o);
                    continue;
                }
                // For a drag of the hourly shape, 15 March 00:00 becomes 01:00 and 04:00 becomes
                // 05:00; of the listed dates only 15 March 10:00 moves, to 11:00.
                const bool self = o.start == edited.start;
                switch (change.change) {
                case Change::Edit:
                    expected.push_back({o.start, o.end, QStringLiteral("Vitamins")});
                    break;
                case Change::Drag:
                    if (self || shape.laterFollowDrag)
                        expected.push_back({o.start.addSecs(3600), o.end.addSecs(3600), o.title});
                    else
                        expected.push_back(o);
                    break;
                case Change::Delete:
                case Change::Done:
                    if (!self)
                        expected.push_back(o);
                    break;
                }
            }

            switch (change.change) {
            case Change::Edit:
                task->setTitle(QStringLiteral("Vitamins"));
                CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, former, false);
                break;
            case Change::Drag:
                task->setStartDate(task->startDate().addSecs(3600));
                task->setDueDate(task->dueDate().addSecs(3600));
                CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, former, false);
                break;
            case Change::Delete:
                CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::ThisEvent, true);
                break;
            // The span passed is FutureEvents, yet the expected list loses just this occurrence,
            // the same as for a delete.
            case Change::Done:
                task->setStatus(TaskStatus::Done);
                CalendarEvent::removeEventCalendarFromTask(task, RepeatSpan::FutureEvents, false);
                break;
            }
            // Compared before any sync, so the calendar call itself must have brought the files to
            // this state.
            EXPECT_EQ(describe(occurrences()), describe(expected));
            // The next sync leaves a task per occurrence, the earlier ones kept.
            sync();
            EXPECT_EQ(describe(taskOccurrences(kept)), describe(occurrences(kept)));
        }
    }
}

} // namespace ruleless_series
