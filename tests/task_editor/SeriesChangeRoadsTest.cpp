// A series changed through each of the app's roads (the panel's Done, a
// drag, the deletes, with each answer) over the file as another program
// left it: the written files, read by another reader (khal, where
// installed), give exactly the occurrences the user saw with the user's
// change, and keep what the other program wrote.

#include "../calendar_sync/VdirSyncFixture.h"

#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/PutBackJournal.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/TabsViewController.h"
#include "store/CloudDefaults.h"
#include "support/PanelStackHolder.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "task_editor/TaskDetailViewController.h"

#include "support/KhalListing.h"
#include <QApplication>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

namespace series_change_roads
{
namespace
{
class RoadsOpener : public TabsViewController
{
public:
    using TabsViewController::TabsViewController;
    void dismissDeteilViewController() override {}
};

const QByteArray kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n";
const QByteArray kTail = "END:VCALENDAR\r\n";

// Weekly, twenty Tuesdays from 10 March 2026 at 12:00 UTC.
QByteArray weekly(const QByteArray &extra = {}, const QByteArray &rule = "FREQ=WEEKLY;COUNT=20",
                  const QByteArray &overrides = {})
{
    return kHead +
           "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\nDTSTART:20260310T120000Z\r\n"
           "DTEND:20260310T130000Z\r\nRRULE:" +
           rule + "\r\n" + extra + "END:VEVENT\r\n" + overrides + kTail;
}

const QByteArray kSeriesProperties = "CLASS:PRIVATE\r\nCATEGORIES:Sport\r\nTRANSP:TRANSPARENT\r\n"
                                     "URL:https://example.org/gym\r\nPRIORITY:1\r\nX-PHONE-TAG:blue\r\n"
                                     "LOCATION:Hall\r\n";

// One occurrence as a reader lists it.
struct Occurrence {
    QDateTime start;
    QDateTime end;
    QString title;
    QString notes;
    QString categories;
    QString url;
    QString location;
    bool operator<(const Occurrence &o) const { return std::tie(start, title) < std::tie(o.start, o.title); }
};

std::string describe(const std::vector<Occurrence> &list)
{
    std::string out;
    for (const Occurrence &o : list)
        out += QStringLiteral("%1–%2 %3 [%4] {%5} <%6> @%7\n")
                   .arg(o.start.toUTC().toString(QStringLiteral("MM-dd HH:mm")),
                        o.end.toUTC().toString(QStringLiteral("HH:mm")), o.title, o.notes, o.categories,
                        o.url, o.location)
                   .toStdString();
    return out;
}

enum class Road { PanelThis, PanelFuture, DragThis, DragFuture, DeleteThis, DeleteFuture };

const char *nameOf(Road r)
{
    switch (r) {
    case Road::PanelThis:
        return "panel, Save This Task Only";
    case Road::PanelFuture:
        return "panel, Save All Future Tasks";
    case Road::DragThis:
        return "drag, Save This Task Only";
    case Road::DragFuture:
        return "drag, Save All Future Tasks";
    case Road::DeleteThis:
        return "Delete This Task Only";
    case Road::DeleteFuture:
        return "Delete All Future Tasks";
    }
    return "";
}

class SeriesChangeRoadsTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        PanelStackHolder::open(area, stack);
    }
    void TearDown() override
    {
        PanelStackHolder::close(stack);
        VdirSyncFixture::TearDown();
    }

    // The occurrences another reader lists for the folder: khal where it is
    // installed, else a fresh store of our own.
    std::vector<Occurrence> listed()
    {
        std::vector<Occurrence> out;
        const QString khal = QStandardPaths::findExecutable(QStringLiteral("khal"));
        if (khal.isEmpty()) {
            VdirEventStore fresh(root);
            for (const Event &e :
                 fresh.events(QDateTime(QDate(2026, 3, 1), QTime(), Qt::UTC),
                              QDateTime(QDate(2026, 9, 1), QTime(), Qt::UTC), {QStringLiteral("work")}))
                out.push_back({e.start, e.end, e.title, e.notes, QString(), QString(), e.location});
            std::sort(out.begin(), out.end());
            return out;
        }
        const auto rows =
            khalListing(root, {QStringLiteral("work")}, QDate(2026, 3, 1), QDate(2026, 9, 1),
                        {QStringLiteral("title"), QStringLiteral("description"), QStringLiteral("categories"),
                         QStringLiteral("url"), QStringLiteral("location")});
        for (const KhalRow &r : *rows)
            out.push_back({r.start, r.end, r.fields[0], r.fields[1], r.fields[2], r.fields[3], r.fields[4]});
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every file's text, one after the other.
    QByteArray allText() const
    {
        QByteArray out;
        QDirIterator it(root + QStringLiteral("/work"), {QStringLiteral("*.ics")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                out += f.readAll();
        }
        return out;
    }
    QStringList files() const
    {
        return QDir(root + QStringLiteral("/work")).entryList({QStringLiteral("*.ics")}, QDir::Files);
    }
    EntityTask *taskAt(const QDateTime &start)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate() == start)
                return t;
        return nullptr;
    }
    EntityTask *taskOn(const QDate &day)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate().toLocalTime().date() == day)
                return t;
        return nullptr;
    }
    // The panel's Done with the title given an "x".
    void editInPanel(EntityTask *record, ScriptedAlerts &alerts, const QString &answer,
                     const std::function<void()> &meanwhile, bool told)
    {
        panel = new TaskDetailViewController(record);
        stack->showDetail(panel, &opener);
        QApplication::processEvents();
        panel->clickButtonEdit();
        ASSERT_TRUE(panel->editing());
        panel->textFieldTitle()->setFocus();
        panel->textFieldTitle()->moveCursor(QTextCursor::End);
        QTest::keyClicks(panel->textFieldTitle(), QStringLiteral("x"));
        meanwhile();
        if (!answer.isEmpty())
            alerts.answer(answer);
        if (told)
            alerts.answer(1000);
        panel->clickButtonEdit();
    }

    TestScreenHost area;
    RoadsOpener opener{&area};
    std::unique_ptr<DetailPanelStack> stack;
    QPointer<TaskDetailViewController> panel;
};
} // namespace

// One ctest entry a shape: the rows of all of them take minutes on a busy machine.
constexpr int kShapes = 12;
class SeriesChangeRoadsEachShape : public SeriesChangeRoadsTest, public testing::WithParamInterface<int>
{
};

TEST_P(SeriesChangeRoadsEachShape, EachRoadWritesTheChangeOverTheFileAsItIsNow)
{
    struct Shape {
        const char *name;
        QByteArray read;                 // as the app read it
        std::optional<QByteArray> other; // another program's version, written meanwhile
        QDate edited;                    // the occurrence's day as the app shows it
        bool movedElsewhere = false;     // the other program moved the edited occurrence
        QDate kept = QDate(2026, 5, 6);  // the store keeps every occurrence before it as a task
        // Finer than a day: a drag moves the later ones by its own step. Kept
        // as tasks without a rule: a save is asked about as a rule's is; only
        // "Save All Future Tasks" is compared here.
        bool subDaily = false;
        bool ruleless = false;
    };
    const auto hourly = [](const QByteArray &start, const QByteArray &extra = {}) {
        return kHead + "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\nDTSTART:" + start +
               "\r\nDTEND:" + QByteArray(start).replace("T000000Z", "T010000Z") +
               "\r\nRRULE:FREQ=HOURLY;INTERVAL=4;COUNT=12\r\n" + extra + "END:VEVENT\r\n" + kTail;
    };
    const QByteArray note = "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\n"
                            "RECURRENCE-ID:20260407T120000Z\r\nDTSTART:20260407T160000Z\r\n"
                            "DTEND:20260407T170000Z\r\nDESCRIPTION:Own note\r\nEND:VEVENT\r\n";
    const QByteArray range = "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Shifted a day\r\n"
                             "RECURRENCE-ID;RANGE=THISANDFUTURE:20260331T120000Z\r\n"
                             "DTSTART:20260401T120000Z\r\nDTEND:20260401T130000Z\r\nEND:VEVENT\r\n";
    const Shape shapes[] = {
        {"the series as read, with properties of its own", weekly(kSeriesProperties), std::nullopt,
         QDate(2026, 4, 7)},
        {"class, categories, transparency and a description added meanwhile", weekly(),
         weekly(
             "CLASS:CONFIDENTIAL\r\nCATEGORIES:Work\r\nTRANSP:TRANSPARENT\r\nDESCRIPTION:Bring the keys\r\n"),
         QDate(2026, 4, 7)},
        {"the series shortened to six meanwhile", weekly(), weekly({}, "FREQ=WEEKLY;COUNT=6"),
         QDate(2026, 4, 7)},
        {"the rule rewritten hourly meanwhile (the same instants)", weekly(),
         weekly({}, "FREQ=HOURLY;INTERVAL=168;COUNT=20"), QDate(2026, 4, 7)},
        {"the occurrence moved with a note of its own meanwhile", weekly(),
         weekly({}, "FREQ=WEEKLY;COUNT=20", note), QDate(2026, 4, 7), true},
        {"a this-and-future override, its own occurrence", weekly({}, "FREQ=WEEKLY;COUNT=20", range),
         std::nullopt, QDate(2026, 4, 1)},
        {"a this-and-future override, a later occurrence", weekly({}, "FREQ=WEEKLY;COUNT=20", range),
         std::nullopt, QDate(2026, 4, 15)},
        {"a rule on two weekdays", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), std::nullopt,
         QDate(2026, 3, 24), false, QDate(2026, 4, 1)},
        {"a Friday listed between the Tuesdays", weekly("RDATE:20260403T120000Z\r\n"), std::nullopt,
         QDate(2026, 4, 3), false, QDate(2026, 5, 1)},
        {"a Friday listed between the Tuesdays of a rule without end",
         weekly("RDATE:20260403T120000Z\r\n", "FREQ=WEEKLY"), std::nullopt, QDate(2026, 4, 3), false,
         QDate(2026, 5, 1)},
        {"the rule rewritten four-hourly from the edited day meanwhile", weekly(), hourly("20260317T000000Z"),
         QDate(2026, 3, 17), false, QDate(2026, 3, 18), true},
        {"a four-hourly series, a description added meanwhile", hourly("20260312T000000Z"),
         hourly("20260312T000000Z", "DESCRIPTION:with water\r\n"), QDate(2026, 3, 12), false,
         QDate(2026, 3, 13), true, true},
    };
    const Road roads[] = {Road::PanelThis,  Road::PanelFuture, Road::DragThis,
                          Road::DragFuture, Road::DeleteThis,  Road::DeleteFuture};
    ASSERT_EQ(std::size(shapes), size_t(kShapes));
    {
        const Shape &shape = shapes[GetParam()];
        for (const Road road : roads) {
            if (shape.ruleless && road != Road::PanelFuture && road != Road::DragFuture)
                continue;
            SCOPED_TRACE(std::string(shape.name) + ", " + nameOf(road));
            TearDown();
            SetUp();
            write(QStringLiteral("work/series0.ics"), shape.read);
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            EntityTask *record = taskOn(shape.edited);
            if (shape.subDaily)
                record = taskAt(QDateTime(shape.edited, QTime(12, 0), Qt::UTC));
            ASSERT_NE(record, nullptr);
            const QDateTime shownStart = record->startDate();
            const QString asked = QStringLiteral("asked");
            auto meanwhile = [&] {
                if (shape.other)
                    write(QStringLiteral("work/series0.ics"), *shape.other);
            };

            ScriptedAlerts alerts;
            std::vector<Occurrence> theirs;
            const bool future =
                road == Road::PanelFuture || road == Road::DragFuture || road == Road::DeleteFuture;
            switch (road) {
            case Road::PanelThis:
            case Road::PanelFuture:
                editInPanel(
                    record, alerts,
                    asked.isEmpty() ? QString()
                    : future        ? QStringLiteral("Save All Future Tasks")
                                    : QStringLiteral("Save This Task Only"),
                    [&] {
                        meanwhile();
                        theirs = listed();
                    },
                    shape.movedElsewhere);
                break;
            case Road::DragThis:
            case Road::DragFuture: {
                // The copy as the grid read it, dropped two hours later.
                QMTask copy(record);
                meanwhile();
                theirs = listed();
                copy.setStartDate(record->startDate().addSecs(7200));
                copy.setDueDate(record->dueDate().addSecs(7200));
                if (!asked.isEmpty())
                    alerts.answer(future ? QStringLiteral("Save All Future Tasks")
                                         : QStringLiteral("Save This Task Only"));
                EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
                break;
            }
            case Road::DeleteThis:
            case Road::DeleteFuture:
                meanwhile();
                theirs = listed();
                alerts.answer(future ? QStringLiteral("Delete All Future Tasks")
                                     : QStringLiteral("Delete This Task Only"));
                TaskManager::deleteTasks({record}, {});
                break;
            }
            EXPECT_EQ(alerts.pending(), 0);

            // What the change is to give, occurrence by occurrence.
            std::vector<Occurrence> expected;
            for (Occurrence o : theirs) {
                const QDate day = o.start.toUTC().date();
                const bool edited = shape.movedElsewhere ? day == shape.edited : o.start == shownStart;
                const bool later = !edited && o.start > shownStart;
                if (!edited && !(later && future)) {
                    expected.push_back(o);
                    continue;
                }
                switch (road) {
                case Road::PanelThis:
                case Road::PanelFuture:
                    o.title += QLatin1Char('x');
                    break;
                case Road::DragThis:
                case Road::DragFuture: {
                    // At the dropped hour (two hours later); the later
                    // ones two hours later on the event's own clock (UTC).
                    const qint64 length = o.start.secsTo(o.end);
                    o.start = shape.subDaily || !edited
                                  ? o.start.addSecs(7200)
                                  : QDateTime(o.start.toLocalTime().date(),
                                              shownStart.toLocalTime().time().addSecs(7200))
                                        .toUTC();
                    o.end = o.start.addSecs(length);
                    break;
                }
                case Road::DeleteThis:
                case Road::DeleteFuture:
                    continue;
                }
                expected.push_back(o);
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(describe(listed()), describe(expected));

            // The occurrence taken out keeps what the series said of it.
            if (!shape.other && shape.read.contains("CLASS:PRIVATE") &&
                (road == Road::PanelThis || road == Road::DragThis)) {
                const QByteArray text = allText();
                for (const char *line :
                     {"CLASS:PRIVATE", "TRANSP:TRANSPARENT", "PRIORITY:1", "X-PHONE-TAG:blue",
                      "CATEGORIES:Sport", "URL:https://example.org/gym"})
                    EXPECT_EQ(text.count(line), 2) << line;
            }

            // The store agrees with the files after the next sync.
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            const QDateTime kept(shape.kept, QTime(), Qt::UTC);
            std::vector<Occurrence> tasks, files;
            for (EntityTask *t : store()->all<EntityTask>())
                if (!t->isDeleted() && t->startDate() < kept)
                    tasks.push_back({t->startDate(), t->dueDate(), t->title()});
            for (const Occurrence &o : listed())
                if (o.start < kept)
                    files.push_back({o.start, o.end, o.title});
            std::sort(tasks.begin(), tasks.end());
            EXPECT_EQ(describe(tasks), describe(files));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SeriesChangeRoadsEachShape, testing::Range(0, kShapes));

// Another program moved the whole series an hour later just before the
// panel's Done or a drag, "Save All Future Tasks": the store holds each
// occurrence once, as a fresh read of the folder has it, before any sync
// (the earlier ones once, at the series' new time, never beside their old
// one).
TEST_F(SeriesChangeRoadsTest, SaveAllFutureOverASeriesMovedMeanwhileDoublesNoEarlierOccurrence)
{
    const QByteArray moved = QByteArray(weekly())
                                 .replace("DTSTART:20260310T120000Z", "DTSTART:20260310T130000Z")
                                 .replace("DTEND:20260310T130000Z", "DTEND:20260310T140000Z");
    for (const Road road : {Road::PanelFuture, Road::DragFuture}) {
        SCOPED_TRACE(nameOf(road));
        TearDown();
        SetUp();
        write(QStringLiteral("work/series0.ics"), weekly());
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EntityTask *record = taskOn(QDate(2026, 4, 7));
        ASSERT_NE(record, nullptr);
        ScriptedAlerts alerts;
        if (road == Road::PanelFuture) {
            editInPanel(
                record, alerts, QStringLiteral("Save All Future Tasks"),
                [&] { write(QStringLiteral("work/series0.ics"), moved); }, false);
        } else {
            QMTask copy(record);
            write(QStringLiteral("work/series0.ics"), moved);
            copy.setStartDate(record->startDate().addSecs(7200));
            copy.setDueDate(record->dueDate().addSecs(7200));
            alerts.answer(QStringLiteral("Save All Future Tasks"));
            EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
        }
        EXPECT_EQ(alerts.pending(), 0);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QDateTime kept(QDate(2026, 5, 6), QTime(), Qt::UTC);
        std::vector<Occurrence> tasks, files;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->startDate() < kept)
                tasks.push_back({t->startDate(), t->dueDate(), t->title()});
        for (const Occurrence &o : listed())
            if (o.start < kept)
                files.push_back({o.start, o.end, o.title});
        std::sort(tasks.begin(), tasks.end());
        EXPECT_EQ(describe(tasks), describe(files));
    }
}

// A weekly rule on several weekdays, an occurrence dragged to another day,
// one the rule names or not, "Save All Future Tasks": the days move with it
// (TU,TH -> WE,FR, or TH,SA for a drag onto Thursday), so every reader has
// the dragged occurrence and each later one moved by the drag's days, none
// taken into another, none added; an excluded one stays excluded, moved.
TEST_F(SeriesChangeRoadsTest, ADragToAnotherDayMovesTheWeekdaysOfTheRule)
{
    struct Case {
        const char *name;
        QByteArray file;
        int days;      // the drag's move
        int laterMove; // what the later occurrences move by
        QDate edited = QDate(2026, 3, 24);
    };
    const QByteArray allDay =
        kHead +
        "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\nDTSTART;VALUE=DATE:20260310\r\n"
        "DTEND;VALUE=DATE:20260311\r\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20\r\n"
        "X-MICROSOFT-CDO-ALLDAYEVENT:TRUE\r\nEND:VEVENT\r\n" +
        kTail;
    const Case cases[] = {
        {"Tuesday to Wednesday", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), 1, 1},
        {"Tuesday to Monday", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), -1, -1},
        {"all-day, Tuesday to Wednesday", allDay, 1, 1},
        {"Tuesday onto Thursday", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), 2, 2},
        {"Tuesday onto Thursday, no end", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH"), 2, 2},
        {"Tuesday onto Thursday, until a Thursday",
         weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20260430T120000Z"), 2, 2},
        {"Tuesday onto Thursday, a later Thursday excluded",
         weekly("EXDATE:20260402T120000Z\r\n", "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), 2, 2},
        {"Tuesday to Wednesday, a later Thursday excluded",
         weekly("EXDATE:20260402T120000Z\r\n", "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), 1, 1},
        {"Thursday onto Tuesday", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"), -2, -2, QDate(2026, 3, 26)},
        {"all-day, Tuesday onto Thursday", allDay, 2, 2},
        {"the first Tuesday onto Thursday: the whole series", weekly({}, "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=20"),
         2, 2, QDate(2026, 3, 10)},
        {"a standup Monday to Friday, Monday onto Tuesday",
         weekly({}, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=40"), 1, 1, QDate(2026, 3, 16)},
        {"a standup Monday to Friday, Wednesday onto Friday",
         weekly({}, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=40"), 2, 2, QDate(2026, 3, 11)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write(QStringLiteral("work/series0.ics"), c.file);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QDate edited = c.edited;
        EntityTask *record = taskOn(edited);
        ASSERT_NE(record, nullptr);
        const std::vector<Occurrence> theirs = listed();
        QMTask copy(record);
        copy.setStartDate(record->startDate().addDays(c.days));
        copy.setDueDate(record->dueDate().addDays(c.days));
        ScriptedAlerts alerts;
        alerts.answer(QStringLiteral("Save All Future Tasks"));
        EXPECT_TRUE(TaskManager::saveDroppedTask(copy));
        EXPECT_EQ(alerts.pending(), 0);

        // Moved by the drag's days on the event's own clock (UTC: after the
        // user's summer time begins an hour later on the user's), those the
        // listing can hold.
        const QDateTime listedTo(QDate(2026, 8, 20), QTime(0, 0), Qt::UTC);
        std::vector<Occurrence> expected;
        for (Occurrence o : theirs) {
            const QDate day = o.start.toLocalTime().date();
            if (day >= edited) {
                const int move = day == edited ? c.days : c.laterMove;
                const qint64 length = o.start.secsTo(o.end);
                // (An all-day one is listed by its date.)
                o.start = c.file == allDay ? o.start.addDays(move) : o.start.toUTC().addDays(move);
                o.end = o.start.addSecs(length);
            }
            if (o.start < listedTo)
                expected.push_back(o);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<Occurrence> after = listed();
        std::erase_if(after, [&](const Occurrence &o) { return o.start >= listedTo; });
        EXPECT_EQ(describe(after), describe(expected));
    }
}

// A delete after another program renamed the series' file (same UID) finds
// it there; after another program deleted it, there is nothing left to
// remove: neither is told as a write that waits.
TEST_F(SeriesChangeRoadsTest, ADeleteFindsARenamedFileAndPromisesNothingForAGoneOne)
{
    for (const bool renamed : {true, false}) {
        for (const bool future : {false, true}) {
            SCOPED_TRACE(std::string(renamed ? "renamed" : "deleted") +
                         (future ? ", future" : ", this only"));
            TearDown();
            SetUp();
            QStringList told;
            CalendarWritePending::writeFailed = [&told](const QString &title, const QString &) {
                told << title;
            };
            write(QStringLiteral("work/series0.ics"), weekly());
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            EntityTask *record = taskOn(QDate(2026, 4, 7));
            ASSERT_NE(record, nullptr);
            const QString from = root + QStringLiteral("/work/series0.ics");
            if (renamed)
                ASSERT_TRUE(QFile::rename(from, root + QStringLiteral("/work/other-name.ics")));
            else
                ASSERT_TRUE(QFile::remove(from));
            const std::vector<Occurrence> theirs = listed();
            ScriptedAlerts alerts;
            alerts.answer(future ? QStringLiteral("Delete All Future Tasks")
                                 : QStringLiteral("Delete This Task Only"));
            TaskManager::deleteTasks({record}, {});
            EXPECT_EQ(alerts.pending(), 0);
            EXPECT_EQ(told, QStringList());
            std::vector<Occurrence> expected;
            for (const Occurrence &o : theirs)
                if (o.start.toUTC().date() < QDate(2026, 4, 7) ||
                    (!future && o.start.toUTC().date() > QDate(2026, 4, 7)))
                    expected.push_back(o);
            EXPECT_EQ(describe(listed()), describe(expected));
            CalendarWritePending::writeFailed = nullptr;
        }
    }
}

// A drag of an occurrence another program cancelled meanwhile (an EXDATE,
// a cancelled override) writes nothing and is told as the panel tells it;
// the task goes, as the calendar has it.
TEST_F(SeriesChangeRoadsTest, ADragOfAnOccurrenceCancelledMeanwhileIsToldAndNotWritten)
{
    const QByteArray cancelled = "BEGIN:VEVENT\r\nUID:series0\r\nSUMMARY:Series 0\r\n"
                                 "RECURRENCE-ID:20260407T120000Z\r\nDTSTART:20260407T120000Z\r\n"
                                 "DTEND:20260407T130000Z\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n";
    const QByteArray others[] = {weekly("EXDATE:20260407T120000Z\r\n"),
                                 weekly({}, "FREQ=WEEKLY;COUNT=20", cancelled)};
    for (const QByteArray &other : others) {
        TearDown();
        SetUp();
        write(QStringLiteral("work/series0.ics"), weekly());
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EntityTask *record = taskOn(QDate(2026, 4, 7));
        ASSERT_NE(record, nullptr);
        QMTask copy(record);
        write(QStringLiteral("work/series0.ics"), other);
        copy.setStartDate(record->startDate().addSecs(7200));
        copy.setDueDate(record->dueDate().addSecs(7200));
        ScriptedAlerts alerts;
        alerts.answer(1000);
        EXPECT_FALSE(TaskManager::saveDroppedTask(copy));
        EXPECT_EQ(alerts.pending(), 0);
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown().first().title, "The task's event was cancelled in the calendar.");
        QFile file(root + QStringLiteral("/work/series0.ics"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), other);
        EXPECT_EQ(files().size(), 1);
        EXPECT_TRUE(record->isDeleted());
    }
}

// A file this program will never write as it is (a component it does not
// know inside the event, an event of the file it leaves out, two
// definitions of one zone): each road's change is told once, with no
// promise of a later write, and nothing waits to be written. The next
// activation neither tries the write again nor undoes the edit in silence:
// an edit stays the task's, a delete leaves the event as the message said.
TEST_F(SeriesChangeRoadsTest, AFileThatCannotBeWrittenIsToldOnceAndNotRetried)
{
    const QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:Custom\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                            "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const QByteArray otherZone = QByteArray(zone).replace("+0100", "+0200");
    const QByteArray vote = "BEGIN:X-VOTE\r\nX-CHOICE:yes\r\nEND:X-VOTE\r\n";
    const auto single = [](QByteArray text) { return text.replace("RRULE:FREQ=WEEKLY;COUNT=20\r\n", ""); };
    const struct {
        const char *name;
        QByteArray text;
        bool single = false; // no series: nothing asked
    } kinds[] = {
        {"a component of its own inside the event", weekly(vote)},
        {"a single event with a component of its own", single(weekly(vote)), true},
        {"an event of the file left out (no UID)",
         weekly({}, "FREQ=WEEKLY;COUNT=20",
                "BEGIN:VEVENT\r\nSUMMARY:No UID\r\nDTSTART:20260311T120000Z\r\n"
                "DTEND:20260311T130000Z\r\nEND:VEVENT\r\n")},
        {"two definitions of one zone",
         weekly().replace("BEGIN:VEVENT", zone + "BEGIN:VEVENT") + kHead + otherZone + kTail},
    };
    const Road roads[] = {Road::PanelThis, Road::PanelFuture, Road::DragFuture, Road::DeleteThis,
                          Road::DeleteFuture};
    for (const auto &kind : kinds) {
        for (const Road road : roads) {
            if (kind.single && (road == Road::PanelThis || road == Road::DeleteThis))
                continue;
            SCOPED_TRACE(std::string(kind.name) + ", " + nameOf(road));
            TearDown();
            SetUp();
            QStringList pendingTold, refused, refusedDetails;
            CalendarWritePending::writeFailed = [&](const QString &title, const QString &) {
                pendingTold << title;
            };
            CalendarWritePending::writeRefused = [&](const QString &title, const QString &detail) {
                refused << title;
                refusedDetails << detail;
            };
            write(QStringLiteral("work/series0.ics"), kind.text);
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            EntityTask *record = taskOn(kind.single ? QDate(2026, 3, 10) : QDate(2026, 4, 7));
            ASSERT_NE(record, nullptr);
            const QDateTime shownStart = record->startDate();
            ScriptedAlerts alerts;
            const bool edit =
                road == Road::PanelThis || road == Road::PanelFuture || road == Road::DragFuture;
            switch (road) {
            case Road::PanelThis:
            case Road::PanelFuture:
                editInPanel(
                    record, alerts,
                    kind.single                 ? QString()
                    : road == Road::PanelFuture ? QStringLiteral("Save All Future Tasks")
                                                : QStringLiteral("Save This Task Only"),
                    [] {}, false);
                break;
            case Road::DragFuture: {
                QMTask copy(record);
                copy.setTitle(record->title() + QLatin1Char('x'));
                if (!kind.single)
                    alerts.answer(QStringLiteral("Save All Future Tasks"));
                TaskManager::saveDroppedTask(copy);
                break;
            }
            default:
                alerts.answer(kind.single                  ? QStringLiteral("Delete")
                              : road == Road::DeleteFuture ? QStringLiteral("Delete All Future Tasks")
                                                           : QStringLiteral("Delete This Task Only"));
                TaskManager::deleteTasks({record}, {});
                break;
            }
            EXPECT_EQ(alerts.pending(), 0);
            ASSERT_TRUE(DBWorker::saveContext().ok());

            // Told once, as it is: nothing promised.
            EXPECT_TRUE(pendingTold.isEmpty()) << pendingTold.join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(refused.size(), 1);
            EXPECT_EQ(refused[0],
                      (edit ? QStringLiteral("“Series 0x” could not be written to the calendar “%1”.")
                            : QStringLiteral("“Series 0” could not be removed from the calendar “%1”."))
                          .arg(QStringLiteral("Work")))
                << refused[0].toStdString();
            EXPECT_TRUE(refusedDetails[0].contains(QStringLiteral("holds parts this program cannot read")))
                << refusedDetails[0].toStdString();
            EXPECT_FALSE(refusedDetails[0].contains(QStringLiteral("as soon as it can be")));
            // Undo and Redo of the edit write nothing and tell nothing again.
            if (edit) {
                QObject follows;
                StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
                StoreUndoLog *log = StoreUndoLog::of(store());
                ASSERT_NE(log, nullptr);
                ASSERT_TRUE(log->undo());
                EXPECT_EQ(taskAt(shownStart)->title(), QStringLiteral("Series 0"));
                ASSERT_TRUE(log->redo());
                EXPECT_EQ(taskAt(shownStart)->title(), QStringLiteral("Series 0x"));
                EXPECT_EQ(refused.size(), 1);
                EXPECT_EQ(allText(), kind.text);
            }
            // Nothing waits to be written, in the marks or in the record.
            EXPECT_EQ(CalendarWritePending::retry(), 0);
            EXPECT_TRUE(PutBackJournal::entries().empty());

            // The next activations: no write tried again, nothing told again,
            // the file as the other program left it.
            sync();
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            EXPECT_TRUE(pendingTold.isEmpty()) << pendingTold.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(refused.size(), 1);
            EXPECT_EQ(allText(), kind.text);
            EXPECT_EQ(files(), QStringList{QStringLiteral("series0.ics")});

            // The store keeps what the user was told.
            const EntityTask *shown = taskAt(shownStart);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->title(), edit ? QStringLiteral("Series 0x") : QStringLiteral("Series 0"));

            // Once another program writes the file so that it can be
            // written, the next activation writes the edit kept, untold.
            write(QStringLiteral("work/series0.ics"), kind.single ? single(weekly()) : weekly());
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            EXPECT_EQ(allText().contains("SUMMARY:Series 0x"), edit);
            EXPECT_TRUE(pendingTold.isEmpty()) << pendingTold.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(refused.size(), 1);
            EXPECT_EQ(CalendarWritePending::pendingTasks().size(), 0);
            CalendarWritePending::writeFailed = nullptr;
            CalendarWritePending::writeRefused = nullptr;
        }
    }
}

} // namespace series_change_roads
