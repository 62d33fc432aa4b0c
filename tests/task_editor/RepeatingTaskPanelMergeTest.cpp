// A repeating task's panel in Edit while another program rewrites the
// series' file: Done writes the user's changed fields into the series as
// the file holds it then. What the other program wrote stays; where it
// cancelled, moved or removed the occurrence the user is told and nothing
// is doubled.

#include "../calendar_sync/VdirSyncFixture.h"

#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/TabsViewController.h"
#include "store/CloudDefaults.h"
#include "support/PanelStackHolder.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "task_editor/TaskDetailViewController.h"

#include <QApplication>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <functional>

namespace repeating_task_panel_merge
{
namespace
{
// Lets a panel be shown with no list screen behind it; being dismissed has no effect here.
class MergeOpener : public TabsViewController
{
public:
    using TabsViewController::TabsViewController;
    void dismissDeteilViewController() override {}
};

// Weekly, twenty Tuesdays from 10 March 2026 at 12:00 UTC; the panel edits
// the fifth, 7 April.
const QByteArray kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n";
// Left open on purpose: seriesFile() adds the times, the rule and any extra lines before it closes
// the event.
const QByteArray kMaster = "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\n";
const QDateTime kEdited(QDate(2026, 4, 7), QTime(12, 0), Qt::UTC);

// The defaults give the series as first synced, and each case changes one part of it. Extra lines
// and overrides are joined in as they are, so each needs its own CRLF. Twenty weeks from 10 March
// end on 21 July.
QByteArray seriesFile(const QByteArray &masterExtra = {}, const QByteArray &start = "20260310T120000Z",
                      const QByteArray &end = "20260310T130000Z", const QByteArray &rule = "COUNT=20",
                      const QByteArray &overrides = {})
{
    return kHead + kMaster + "DTSTART:" + start + "\r\nDTEND:" + end + "\r\nRRULE:FREQ=WEEKLY;" + rule +
           "\r\n" + masterExtra + "END:VEVENT\r\n" + overrides + "END:VCALENDAR\r\n";
}

// RECURRENCE-ID stays at 12:00 on 7 April whatever the new start is, since it names the occurrence
// being replaced. With 16:00 there, a reader would not tie the override to the rule's date.
QByteArray overrideAt(const QByteArray &start, const QByteArray &end, const QByteArray &extra = {})
{
    return "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\nRECURRENCE-ID:20260407T120000Z\r\nDTSTART:" +
           start + "\r\nDTEND:" + end + "\r\n" + extra + "END:VEVENT\r\n";
}

// One occurrence as another reader of the folder sees it.
struct Occurrence {
    QDateTime start;
    QDateTime end;
    QString title;
    QString notes;
    bool operator<(const Occurrence &o) const { return start < o.start; }
};

// Turns a list into text, so that a failed comparison prints both lists line by line. Times are in
// UTC, and the order counts, so lists are sorted by start first.
std::string describe(const std::vector<Occurrence> &list)
{
    std::string out;
    for (const Occurrence &o : list)
        out += (o.start.toUTC().toString(QStringLiteral("MM-dd HH:mm")) + QStringLiteral("–") +
                o.end.toUTC().toString(QStringLiteral("HH:mm ")) + o.title + QStringLiteral(" [") + o.notes +
                QStringLiteral("]\n"))
                   .toStdString();
    return out;
}

enum class Answer { ThisOnly, AllFuture };
// What the user hears besides the question about the scope. Cancelled is the exception: its notice
// comes in place of the question.
enum class Told { Nothing, Cancelled, Moved, Deleted };

class RepeatingTaskPanelMergeTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        // The test sets up again for each case in the same temporary folder, so the files of the
        // case before are cleared first.
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
        // Every occurrence of the series becomes a task.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        PanelStackHolder::open(area, stack);
    }
    void TearDown() override
    {
        PanelStackHolder::close(stack);
        VdirSyncFixture::TearDown();
    }
    std::vector<Occurrence> occurrences()
    {
        // Reads the folder anew, as another program would. March to the end of August covers all
        // twenty dates, the last being 21 July.
        VdirEventStore fresh(root);
        std::vector<Occurrence> out;
        for (const Event &e : fresh.events(QDateTime(QDate(2026, 3, 1), QTime()),
                                           QDateTime(QDate(2026, 9, 1), QTime()), {QStringLiteral("work")}))
            out.push_back({e.start, e.end, e.title, e.notes});
        std::sort(out.begin(), out.end());
        return out;
    }
    QStringList files() const
    {
        return QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}, QDir::Files);
    }
    // Compares the day in UTC, like the dates in the files, and gives null when no task with the
    // unedited title starts on it.
    EntityTask *taskOn(const QDate &day)
    {
        for (EntityTask *t : tasksTitled(QStringLiteral("Series 0")))
            if (t->startDate().toUTC().date() == day)
                return t;
        return nullptr;
    }

    TestScreenHost area;
    MergeOpener opener{&area};
    std::unique_ptr<DetailPanelStack> stack;
    QPointer<TaskDetailViewController> panel;
};
} // namespace

TEST_F(RepeatingTaskPanelMergeTest, DoneMergesTheEditIntoTheSeriesAsItIsNow)
{
    struct Case {
        const char *name;
        // The other program's version of the series' file; nothing: deleted.
        std::optional<QByteArray> other;
        // Decides which answers are queued, how many alerts must appear and how the expected list
        // is built.
        Told told;
    };
    // In the case cut to six, the last date is 14 April, so 7 April still exists and has one later
    // occurrence. In the case moved to 13:00, the edit must follow the occurrence to its new time
    // on the same day.
    const Case cases[] = {
        {"a description added", seriesFile("DESCRIPTION:Bring the keys\r\n"), Told::Nothing},
        {"the occurrence cancelled by EXDATE", seriesFile("EXDATE:20260407T120000Z\r\n"), Told::Cancelled},
        {"the occurrence cancelled by its override",
         seriesFile({}, "20260310T120000Z", "20260310T130000Z", "COUNT=20",
                    overrideAt("20260407T120000Z", "20260407T130000Z", "STATUS:CANCELLED\r\n")),
         Told::Cancelled},
        {"the occurrence moved to 16:00",
         seriesFile({}, "20260310T120000Z", "20260310T130000Z", "COUNT=20",
                    overrideAt("20260407T160000Z", "20260407T170000Z")),
         Told::Moved},
        {"the series shortened to six", seriesFile({}, "20260310T120000Z", "20260310T130000Z", "COUNT=6"),
         Told::Nothing},
        {"the series moved to 13:00", seriesFile({}, "20260310T130000Z", "20260310T140000Z"), Told::Nothing},
        {"the file deleted", std::nullopt, Told::Deleted},
    };
    for (const Case &c : cases) {
        for (const Answer answer : {Answer::ThisOnly, Answer::AllFuture}) {
            SCOPED_TRACE(std::string(c.name) +
                         (answer == Answer::ThisOnly ? ", Save This Task Only" : ", Save All Future Tasks"));
            // Each of the 14 runs needs an untouched store and folder; the first one discards what
            // the test framework has just set up.
            TearDown();
            SetUp();
            write(QStringLiteral("work/series0.ics"), seriesFile());
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            // Kept for the case where the file is deleted, as nothing is left on disk then to
            // build the expected list from.
            const std::vector<Occurrence> original = occurrences();
            ASSERT_EQ(original.size(), 20u);
            EntityTask *record = taskOn(kEdited.date());
            ASSERT_NE(record, nullptr);

            ScriptedAlerts alerts;
            panel = new TaskDetailViewController(record);
            stack->showDetail(panel, &opener);
            QApplication::processEvents();
            panel->clickButtonEdit();
            ASSERT_TRUE(panel->editing());
            panel->textFieldTitle()->setFocus();
            panel->textFieldTitle()->moveCursor(QTextCursor::End);
            // The edit is left open here with a changed title, so the file changes under a panel
            // that still shows the old version.
            QTest::keyClicks(panel->textFieldTitle(), QStringLiteral("x"));

            // Another program rewrites (or deletes) the file meanwhile.
            if (c.other)
                write(QStringLiteral("work/series0.ics"), *c.other);
            else
                ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/series0.ics")));
            // Read after the rewrite and before Done: the merge must start from this state and not
            // from the one the panel was opened on.
            const std::vector<Occurrence> theirs = c.other ? occurrences() : original;

            // Answers are used in the order they are queued, so the one for the scope goes in
            // before the one for the notice. A cancelled occurrence leaves nothing to choose, so
            // only its notice is answered.
            if (c.told != Told::Cancelled)
                alerts.answer(answer == Answer::ThisOnly ? QStringLiteral("Save This Task Only")
                                                         : QStringLiteral("Save All Future Tasks"));
            if (c.told != Told::Nothing)
                alerts.answer(1000);
            panel->clickButtonEdit();
            EXPECT_EQ(alerts.pending(), 0);

            // What the merge is to give, occurrence by occurrence.
            std::vector<Occurrence> expected;
            if (c.told != Told::Cancelled) {
                // With the file deleted, the four dates before 7 April stay gone. Saving this task
                // only brings back that one date; saving all future tasks brings back sixteen, 7
                // April to 21 July, all with the new title.
                for (Occurrence o : theirs) {
                    // The day is compared and not the time, so an occurrence moved to 13:00 or
                    // 16:00 still counts as the edited one.
                    const bool edited = o.start.toUTC().date() == kEdited.date();
                    const bool later = o.start.toUTC().date() > kEdited.date();
                    if (!c.other && o.start.toUTC().date() < kEdited.date())
                        continue; // deleted with the file
                    if (!c.other && later && answer == Answer::ThisOnly)
                        continue;
                    if (edited || (later && answer == Answer::AllFuture))
                        o.title = QStringLiteral("Series 0x");
                    expected.push_back(o);
                }
            } else {
                // The typed title is dropped, and the folder must stay exactly as the other
                // program left it.
                expected = theirs;
            }
            EXPECT_EQ(describe(occurrences()), describe(expected));

            switch (c.told) {
            case Told::Nothing:
                // The one alert is the question about the scope; a change that does not touch the
                // edited occurrence is merged without a further word.
                EXPECT_EQ(alerts.shown().size(), 1);
                break;
            case Told::Cancelled:
                ASSERT_EQ(alerts.shown().size(), 1);
                EXPECT_EQ(alerts.shown().first().title, "The task's event was cancelled in the calendar.");
                // The task goes, as the calendar has it.
                EXPECT_TRUE(record->isDeleted());
                break;
            case Told::Moved:
                // The question comes first and the notice after it, which is why the last alert is
                // the one checked.
                ASSERT_EQ(alerts.shown().size(), 2);
                EXPECT_EQ(alerts.shown().last().title, "The task's occurrence was moved in the calendar.");
                break;
            case Told::Deleted:
                ASSERT_EQ(alerts.shown().size(), 2);
                EXPECT_EQ(alerts.shown().last().title, "The task's event was deleted in the calendar.");
                break;
            }

            // The store agrees with the files after the next sync, in the
            // weeks it keeps as tasks: one task per occurrence, none doubled.
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            // Both lists are cut at the same day, so that later dates, which the files hold and
            // the tasks may not, do not count as a difference.
            const QDateTime kept(QDate(2026, 5, 6), QTime());
            std::vector<Occurrence> tasks, files;
            // A task marked as deleted can still be in the store's list and is passed over. The
            // others must match the files in times, title and notes, so a leftover or doubled task
            // shows up as an extra line.
            for (EntityTask *t : store()->all<EntityTask>())
                if (!t->isDeleted() && t->startDate() < kept)
                    tasks.push_back({t->startDate(), t->dueDate(), t->title(), t->details()});
            for (const Occurrence &o : occurrences())
                if (o.start < kept)
                    files.push_back(o);
            std::sort(tasks.begin(), tasks.end());
            EXPECT_EQ(describe(tasks), describe(files));
        }
    }
}

TEST_F(RepeatingTaskPanelMergeTest, ASingleEventCancelledElsewhereIsToldAndNotWritten)
{
    // Stops before END:VEVENT, so that the two versions of the file differ by the STATUS line
    // alone.
    const QByteArray single = kHead + "BEGIN:VEVENT\r\nUID:single\r\nSUMMARY:Single\r\n"
                                      "DTSTART:20260407T120000Z\r\nDTEND:20260407T130000Z\r\n";
    write(QStringLiteral("work/single.ics"), single + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const std::vector<EntityTask *> found = tasksTitled(QStringLiteral("Single"));
    ASSERT_EQ(found.size(), 1u);
    EntityTask *record = found.front();

    ScriptedAlerts alerts;
    panel = new TaskDetailViewController(record);
    stack->showDetail(panel, &opener);
    QApplication::processEvents();
    panel->clickButtonEdit();
    panel->textFieldTitle()->setFocus();
    panel->textFieldTitle()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->textFieldTitle(), QStringLiteral("x"));
    const QByteArray cancelled = single + "STATUS:CANCELLED\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    write(QStringLiteral("work/single.ics"), cancelled);
    // One answer is enough: the event does not repeat, so no question about the scope comes before
    // the notice.
    alerts.answer(1000);
    panel->clickButtonEdit();

    EXPECT_EQ(alerts.pending(), 0);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown().first().title, "The task's event was cancelled in the calendar.");
    QFile file(root + QStringLiteral("/work/single.ics"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the whole file shows that neither the typed title nor anything else was written
    // over the other program's version.
    EXPECT_EQ(file.readAll(), cancelled);
    EXPECT_TRUE(record->isDeleted());
}

} // namespace repeating_task_panel_merge
