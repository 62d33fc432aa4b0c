#include "ShellFixture.h"

#include "../calendar_sync/FaultyDisk.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/PutBackJournal.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/StoreUndo.h"
#include "shell/menus/MainMenu.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "task_editor/TaskDetailViewController.h"
#include "task_editor/WindowNewTask.h"
#include "tasks/lists/TabTaskViewController.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/views/TableViewExtended.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

// Another program's series changed as the user changes it: the panel's
// save (the call the probe's save-task makes, the question answered as the
// user answers it), Edit > Undo and Redo from the menu, a quit and a new
// launch with its activation. Whatever befell the change's files (a full
// disk part way, a kill between them, another program's write, a calendar
// removed), the user is told once what happened, and after the next launch
// the files and the store are what the user was last told: another
// program's line kept, nothing doubled, lost or brought back.
namespace waiting_change_roads
{
namespace
{
constexpr char kKilledChild[] = "QM_TEST_WAITING_CHANGE_KILLED";

// Weekly from Wednesday 9 December 2026 10:00 UTC, ten times, 30 December
// cancelled, 6 January moved to 12:00 as "Gym late".
const QByteArray gym2 = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
                        "BEGIN:VEVENT\r\nUID:gym2\r\nSUMMARY:Gym\r\nDTSTART:20261209T100000Z\r\n"
                        "DTEND:20261209T110000Z\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n"
                        "EXDATE:20261230T100000Z\r\nLOCATION:Hall\r\nDESCRIPTION:bring towel\r\n"
                        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Gym\r\nTRIGGER:-PT15M\r\n"
                        "END:VALARM\r\nEND:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nUID:gym2\r\nRECURRENCE-ID:20270106T100000Z\r\n"
                        "SUMMARY:Gym late\r\nDESCRIPTION:the late class\r\n"
                        "DTSTART:20270106T120000Z\r\nDTEND:20270106T130000Z\r\nEND:VEVENT\r\n"
                        "END:VCALENDAR\r\n";

// The user's change of the 16 December occurrence.
enum class Edit {
    Split,          // renamed "Swim", "Save All Future Tasks"
    SaveThisOnly,   // renamed "Swim" and two hours later, "Save This Task Only"
    DragSplit,      // an hour later, "Save All Future Tasks" (as a drop saves)
    DeleteThisOnly, // "Delete This Task Only"
    DoneThisOnly,   // Done, "Save This Task Only"
    MoveToWork,     // the first occurrence moved to "Work", "Save All Future Tasks"
};

// What befalls the change's files.
enum class Fault {
    None,
    FileFails,    // the disk full from the change's n-th file on
    ReadOnly,     // the folder cannot be written (immutable)
    StoreRefuses, // the store cannot be written
};

// The user's (or another program's) next step, before the quit.
enum class Then {
    Nothing,
    Touched,         // another program adds a line to gym2.ics
    Reserialised,    // another program writes gym2.ics again with LF line ends
    RecordGarbage,   // the record file of the earlier version holds garbage
    RecordCut,       // ... is cut to half
    Undo,            // Edit > Undo
    SecondEdit,      // "Swim" renamed "Run", "Save All Future Tasks"
    MadeFileDeleted, // another program deletes the file the change made, then Undo, Redo
    CalendarRemoved, // another program removes the folder of "Home"
};

// The occurrences as every reader is to see them after the next launch.
enum class Rows { Unchanged, Split, ThisOnly, Dragged, Without16th, Run, AfterMadeFileDeleted, None };

struct RoadCase {
    const char *name;
    Edit edit;
    Fault fault;
    int at; // the file that fails (FileFails)
    Then then;
    Rows rows;
    QStringList told;         // the alerts' titles, in order, questions left out
    bool keptOutside = false; // "Swim" kept as a task outside the calendar
};

const QString swimFailed = QStringLiteral("“Swim” could not be written to the calendar “Home”.");
const QString gymFailed = QStringLiteral("“Gym” could not be written to the calendar “Home”.");
const QString notSaved = QStringLiteral("Your changes could not be saved");
const QString swimUndoRefused =
    QStringLiteral("Undo could not change the calendar: another program removed “Swim” since.");
const QString swimRedoLeaves =
    QStringLiteral("Another program had removed “Swim” from the calendar; Redo leaves it removed.");

// Rows: "MM-dd HH:mm Title", in UTC, by date.
QStringList unchangedRows()
{
    return {QStringLiteral("12-09 10:00 Gym"), QStringLiteral("12-16 10:00 Gym"),
            QStringLiteral("12-23 10:00 Gym"), QStringLiteral("01-06 12:00 Gym late"),
            QStringLiteral("01-13 10:00 Gym"), QStringLiteral("01-20 10:00 Gym"),
            QStringLiteral("01-27 10:00 Gym"), QStringLiteral("02-03 10:00 Gym"),
            QStringLiteral("02-10 10:00 Gym")};
}

QStringList rowsOf(Rows r)
{
    QStringList out = unchangedRows();
    switch (r) {
    case Rows::Unchanged:
        return out;
    case Rows::Split:
    case Rows::Run:
        for (qsizetype i = 1; i < out.size(); ++i)
            if (!out[i].endsWith(QLatin1String("late")))
                out[i].replace(QStringLiteral(" Gym"),
                               r == Rows::Run ? QStringLiteral(" Run") : QStringLiteral(" Swim"));
        return out;
    case Rows::ThisOnly:
        out[1] = QStringLiteral("12-16 12:00 Swim");
        return out;
    case Rows::Dragged:
        for (qsizetype i = 1; i < out.size(); ++i)
            out[i]
                .replace(QStringLiteral(" 10:00 "), QStringLiteral(" 11:00 "))
                .replace(QStringLiteral(" 12:00 "), QStringLiteral(" 13:00 "));
        return out;
    case Rows::Without16th:
        out.removeAt(1);
        return out;
    case Rows::AfterMadeFileDeleted:
        // The later part deleted by another program stays deleted.
        return {out[0]};
    case Rows::None:
        return {};
    }
    return out;
}

void sortByDay(QStringList &rows)
{
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return std::pair(!a.startsWith(QLatin1String("12-")), a) <
               std::pair(!b.startsWith(QLatin1String("12-")), b);
    });
}

std::string joined(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

class WaitingChangeRoadsTest : public ShellFixture
{
public:
    void run(const RoadCase &c);
    using ::testing::Test::HasFatalFailure;

protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
        SeriesSaveSteps::setEnabled(true);
        answers.clear();
        told.clear();
        details.clear();
    }
    void TearDown() override
    {
        delegate.reset();
        Alert::setAnswerer(nullptr);
        CalendarEvent::setEventStoreFactory(nullptr);
        CalendarEvent::reset();
        QDir(root()).removeRecursively();
        ShellFixture::TearDown();
    }
    static QString root() { return VdirEventStore::defaultRoot(); }

    // The folders as the other program left them, the calendars "Home" and
    // "Work" chosen (then the first launch and its activation).
    void prepareFolders()
    {
        QDir(root()).removeRecursively();
        for (const char *folder : {"home", "work"})
            QDir().mkpath(root() + QLatin1Char('/') + QLatin1String(folder));
        writeFile(QStringLiteral("home/displayname"), "Home\n");
        writeFile(QStringLiteral("work/displayname"), "Work\n");
        writeFile(QStringLiteral("home/gym2.ics"), gym2);
        UserDefaults::standard().setValue(
            QStringLiteral("savedChooseCalendars"),
            CalendarEvent::joinIdentifierList({QStringLiteral("Home"), QStringLiteral("Work")}));
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1));
        disk = FaultyDisk();
        CalendarEvent::setEventStoreFactory(
            [this] { return std::make_shared<VdirEventStore>(root(), &disk); });
    }
    void prepare()
    {
        prepareFolders();
        launch();
    }
    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        QFile f(root() + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray fileText(const QString &relative) const
    {
        QFile f(root() + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every event file's text of both calendars.
    QByteArray allText() const
    {
        QByteArray out;
        for (const QString &folder : {QStringLiteral("home"), QStringLiteral("work")})
            for (const QString &name : files(folder))
                out += fileText(folder + QLatin1Char('/') + name);
        return out;
    }
    QStringList files(const QString &folder) const
    {
        return QDir(root() + QLatin1Char('/') + folder).entryList({QStringLiteral("*.ics")}, QDir::Files);
    }

    void launch()
    {
        AppWiring::install();
        // Alerts as the user meets them: a question gets the next answer
        // given, what is told is read and closed.
        Alert::setAnswerer([this](const AlertRequest &r) {
            if (r.buttons.size() > 1) {
                const int i = answers.isEmpty() ? -1 : r.buttons.indexOf(answers.takeFirst());
                EXPECT_GE(i, 0) << "an unexpected question: " << r.title.toStdString();
                return i >= 0 ? Alert::FirstButton + i : Alert::escapeAnswer(r);
            }
            told << r.title;
            details << r.message;
            return int(Alert::FirstButton);
        });
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
        settle();
    }
    static void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return !CalendarEvent::isReadingCalendars() && !InboundSyncRun::isRunning() &&
                       !SeriesSaveSteps::isUnderWay();
            },
            60000));
        QTest::qWait(20);
    }
    // Quit and start again, as a new process does.
    void relaunch(bool quit = true)
    {
        if (quit)
            delegate->applicationWillTerminate();
        delegate.reset();
        StoreStacks::closeAll();
        UserNotificationCenter::defaultUserNotificationCenter().reset();
        CalendarEvent::reset();
        launch();
    }
    void activate()
    {
        delegate->applicationDidBecomeActive();
        settle();
    }
    MainWindowController *main() const { return delegate->mainWindow(); }

    // Edit > Undo (Redo) from the menu, no text field at the keyboard.
    bool menu(const QString &item)
    {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        QAction *action = delegate->mainMenu() ? delegate->mainMenu()->item(item) : nullptr;
        if (!action)
            return false;
        // The menu validates its items as it opens.
        if (!(item == QLatin1String("itemUndo") ? StoreUndo::canUndo() : StoreUndo::canRedo()))
            return false;
        action->trigger();
        settle();
        return true;
    }

    EntityTask *openTaskOn(const QDate &day, const QString &title = QString())
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().toUTC().date() == day &&
                (title.isEmpty() || t->title() == title))
                return t;
        return nullptr;
    }
    static QDate dec16() { return QDate(2026, 12, 16); }

    // The save of a copy of the task as the panel's Done makes it, the
    // question answered.
    bool save(EntityTask *task, const std::function<void(QMTask &)> &change, const QString &answer)
    {
        QMTask copy(task);
        change(copy);
        answers << answer;
        const bool saved = TaskManager::saveTaskTemp(copy, true);
        settle();
        return saved;
    }
    bool make(Edit edit)
    {
        EntityTask *task = openTaskOn(dec16());
        EXPECT_NE(task, nullptr);
        if (!task)
            return false;
        const QString future = QStringLiteral("Save All Future Tasks");
        const QString thisOnly = QStringLiteral("Save This Task Only");
        switch (edit) {
        case Edit::Split:
            return save(
                task, [](QMTask &c) { c.setTitle(QStringLiteral("Swim")); }, future);
        case Edit::SaveThisOnly:
            return save(
                task,
                [](QMTask &c) {
                    c.setTitle(QStringLiteral("Swim"));
                    c.setStartDate(c.startDate().addSecs(7200));
                    c.setDueDate(c.dueDate().addSecs(7200));
                },
                thisOnly);
        case Edit::DragSplit: {
            QMTask copy(task);
            copy.setStartDate(copy.startDate().addSecs(3600));
            copy.setDueDate(copy.dueDate().addSecs(3600));
            answers << future;
            const bool saved = TaskManager::saveDroppedTask(copy);
            settle();
            return saved;
        }
        case Edit::DeleteThisOnly:
            answers << QStringLiteral("Delete This Task Only");
            TaskManager::deleteTasks({task}, nullptr);
            settle();
            return true;
        case Edit::DoneThisOnly:
            return save(
                task, [](QMTask &c) { c.setStatus(TaskStatus::Done); }, thisOnly);
        case Edit::MoveToWork: {
            EntityTask *first = openTaskOn(QDate(2026, 12, 9));
            EXPECT_NE(first, nullptr);
            const auto toWork = [](QMTask &c) {
                c.setTypeCalendarID(QStringLiteral("Work"));
                c.setCalendarTitle(QStringLiteral("Work"));
            };
            return first && save(first, toWork, future);
        }
        }
        return false;
    }

    // The occurrences of both calendars as another program reads them.
    QStringList occurrences() const
    {
        VdirEventStore fresh(root());
        fresh.refresh();
        QStringList out;
        for (const Event &e : fresh.events(QDateTime(QDate(2026, 12, 1), QTime(), Qt::UTC),
                                           QDateTime(QDate(2027, 3, 1), QTime(), Qt::UTC),
                                           {QStringLiteral("home"), QStringLiteral("work")}))
            out << e.start.toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + e.title;
        sortByDay(out);
        return out;
    }
    // The store's open tasks of the calendars, each once, in the sync's
    // window; and the rows the window is to hold.
    QStringList taskRows()
    {
        QStringList out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->status() != TaskStatus::Done && t->startDate().isValid() &&
                !t->typeCalendarID().isEmpty())
                out << t->startDate().toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + t->title();
        sortByDay(out);
        return out;
    }
    // The store agrees with the rows the files give: each task is one of
    // them, none twice (nothing doubled, reverted or brought back), and
    // each of December's is a task (a series makes tasks of its
    // first occurrences only; nothing lost).
    void expectTasksAgree(const QStringList &rows, const char *when)
    {
        SCOPED_TRACE(when);
        const QStringList tasks = taskRows();
        for (const QString &t : tasks)
            EXPECT_TRUE(rows.contains(t)) << "a task of no occurrence: " << t.toStdString();
        EXPECT_EQ(QSet<QString>(tasks.begin(), tasks.end()).size(), tasks.size()) << joined(tasks);
        for (const QString &row : rows)
            if (row.startsWith(QLatin1String("12-")))
                EXPECT_TRUE(tasks.contains(row)) << "no task of " << row.toStdString();
    }
    // Another program's write of gym2.ics.
    void otherProgram(Then then)
    {
        QByteArray text = fileText(QStringLiteral("home/gym2.ics"));
        ASSERT_FALSE(text.isEmpty());
        if (then == Then::Touched)
            text.replace(text.indexOf("BEGIN:VEVENT\r\n"), 14, "BEGIN:VEVENT\r\nCOMMENT:phone edit\r\n");
        else
            text.replace("\r\n", "\n");
        writeFile(QStringLiteral("home/gym2.ics"), text);
    }

    // A series moved to "Work" is there only.
    void expectWhere(Edit edit)
    {
        const bool moved = edit == Edit::MoveToWork;
        EXPECT_EQ(files(QStringLiteral("home")).contains(QStringLiteral("gym2.ics")), !moved);
        EXPECT_EQ(files(QStringLiteral("work")).contains(QStringLiteral("gym2.ics")), moved);
    }

    FaultyDisk disk;
    std::unique_ptr<AppDelegate> delegate;
    QStringList answers;
    QStringList told;
    QStringList details;
};

const RoadCase roadCases[] = {
    // The change as asked, nothing in its way.
    {"split", Edit::Split, Fault::None, 0, Then::Nothing, Rows::Split, {}},
    {"a move to Work", Edit::MoveToWork, Fault::None, 0, Then::Nothing, Rows::Unchanged, {}},
    {"a move to Work, a full disk",
     Edit::MoveToWork,
     Fault::FileFails,
     1,
     Then::Nothing,
     Rows::Unchanged,
     {QStringLiteral("“Gym” could not be written to the calendar “Work”.")}},
    {"Save This Task Only", Edit::SaveThisOnly, Fault::None, 0, Then::Nothing, Rows::ThisOnly, {}},
    // A store that cannot be written refuses the change: nothing is written.
    {"split, the store refuses",
     Edit::Split,
     Fault::StoreRefuses,
     0,
     Then::Nothing,
     Rows::Unchanged,
     {notSaved}},
    {"Save This Task Only, the store refuses",
     Edit::SaveThisOnly,
     Fault::StoreRefuses,
     0,
     Then::Nothing,
     Rows::Unchanged,
     {notSaved}},
    // The second file fails: told, waits, written at the next launch over
    // the files as they are then.
    {"split, a full disk", Edit::Split, Fault::FileFails, 2, Then::Nothing, Rows::Split, {swimFailed}},
    {"split, a full disk, the old record garbage",
     Edit::Split,
     Fault::FileFails,
     2,
     Then::RecordGarbage,
     Rows::Split,
     {swimFailed}},
    {"split, a full disk, the old record cut",
     Edit::Split,
     Fault::FileFails,
     2,
     Then::RecordCut,
     Rows::Split,
     {swimFailed}},
    {"split, a full disk, then another program's line",
     Edit::Split,
     Fault::FileFails,
     2,
     Then::Touched,
     Rows::Split,
     {swimFailed}},
    {"split, a full disk, then LF line ends",
     Edit::Split,
     Fault::FileFails,
     2,
     Then::Reserialised,
     Rows::Split,
     {swimFailed}},
    {"drag split, a full disk, then another program's line",
     Edit::DragSplit,
     Fault::FileFails,
     2,
     Then::Touched,
     Rows::Dragged,
     {gymFailed}},
    {"Save This Task Only, a full disk, then another program's line",
     Edit::SaveThisOnly,
     Fault::FileFails,
     2,
     Then::Touched,
     Rows::ThisOnly,
     {swimFailed}},
    {"Delete This Task Only, a full disk, then another program's line",
     Edit::DeleteThisOnly,
     Fault::FileFails,
     1,
     Then::Touched,
     Rows::Without16th,
     {gymFailed}},
    {"a move to Work, a full disk, then another program's line",
     Edit::MoveToWork,
     Fault::FileFails,
     1,
     Then::Touched,
     Rows::Unchanged,
     {QStringLiteral("“Gym” could not be written to the calendar “Work”.")}},
    // A waiting change meets the user's next step.
    {"split, a full disk, Undo", Edit::Split, Fault::FileFails, 2, Then::Undo, Rows::Unchanged, {swimFailed}},
    {"done alone, a full disk, Undo",
     Edit::DoneThisOnly,
     Fault::FileFails,
     1,
     Then::Undo,
     Rows::Unchanged,
     {gymFailed}},
    {"split, a full disk, a second edit",
     Edit::Split,
     Fault::FileFails,
     2,
     Then::SecondEdit,
     Rows::Run,
     {swimFailed}},
    {"split, the folder immutable, Undo",
     Edit::Split,
     Fault::ReadOnly,
     0,
     Then::Undo,
     Rows::Unchanged,
     {swimFailed}},
    // Redo after an Undo refused: what another program deleted stays so.
    {"split, its new file deleted, Undo, Redo",
     Edit::Split,
     Fault::None,
     0,
     Then::MadeFileDeleted,
     Rows::AfterMadeFileDeleted,
     {swimUndoRefused, swimRedoLeaves}},
    {"Save This Task Only, its new file deleted, Undo, Redo",
     Edit::SaveThisOnly,
     Fault::None,
     0,
     Then::MadeFileDeleted,
     Rows::Without16th,
     {swimUndoRefused, swimRedoLeaves}},
    // The calendar removed while the change waits: kept outside it.
    {"split, the folder immutable, the calendar removed",
     Edit::Split,
     Fault::ReadOnly,
     0,
     Then::CalendarRemoved,
     Rows::None,
     {swimFailed,
      QStringLiteral("The calendar “Home” no longer exists: “Swim” is kept as a task outside the calendar.")},
     true},
};

// The case: the change through the panel's save, its fault, the next step
// through the app (Edit > Undo from the menu), a quit and a new launch:
// the files and the store are what the user was last told, told once.
void WaitingChangeRoadsTest::run(const RoadCase &c)
{
    SetUp();
    prepare();
    ASSERT_FALSE(HasFatalFailure());
    expectTasksAgree(unchangedRows(), "the first launch");
    if (c.fault == Fault::StoreRefuses)
        makeSavesFail();
    if (c.fault == Fault::ReadOnly) {
        disk.readOnly = true;
        CalendarEvent::reset(); // the folder looked at afresh
        activate();
    }
    if (c.fault == Fault::FileFails)
        disk.failFrom = disk.writes + c.at;
    const bool saved = make(c.edit);
    EXPECT_EQ(saved, c.fault != Fault::StoreRefuses);

    switch (c.then) {
    case Then::Nothing:
        break;
    case Then::Touched:
    case Then::Reserialised:
        otherProgram(c.then);
        break;
    case Then::RecordGarbage:
    case Then::RecordCut: {
        QFile record(PutBackJournal::path());
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(c.then == Then::RecordGarbage ? QByteArray("}}not json{{")
                                                   : QByteArray("{\"entries\": [{\"id\": \"1\", \"pla"));
        break;
    }
    case Then::Undo:
        ASSERT_TRUE(menu(QStringLiteral("itemUndo")));
        break;
    case Then::SecondEdit: {
        EntityTask *swim = openTaskOn(dec16(), QStringLiteral("Swim"));
        ASSERT_NE(swim, nullptr);
        EXPECT_TRUE(save(
            swim, [](QMTask &t) { t.setTitle(QStringLiteral("Run")); },
            QStringLiteral("Save All Future Tasks")));
        break;
    }
    case Then::MadeFileDeleted: {
        QStringList made = files(QStringLiteral("home"));
        made.removeAll(QStringLiteral("gym2.ics"));
        ASSERT_EQ(made.size(), 1) << joined(made);
        ASSERT_TRUE(QFile::remove(root() + QStringLiteral("/home/") + made.front()));
        ASSERT_TRUE(menu(QStringLiteral("itemUndo")));
        ASSERT_TRUE(menu(QStringLiteral("itemRedo")));
        break;
    }
    case Then::CalendarRemoved:
        ASSERT_TRUE(QDir(root() + QStringLiteral("/home")).removeRecursively());
        break;
    }
    // The disk has room again, the folder can be written; a quit and a
    // new launch, and its activation.
    disk.failFrom = 0;
    disk.readOnly = false;
    relaunch();
    activate();
    EXPECT_EQ(joined(occurrences()), joined(rowsOf(c.rows)));
    if (c.then != Then::MadeFileDeleted && c.then != Then::CalendarRemoved)
        expectWhere(c.edit);
    if (c.then == Then::Touched)
        EXPECT_TRUE(allText().contains("COMMENT:phone edit")) << "another program's line kept";
    if (c.then == Then::Undo && c.rows == Rows::Unchanged)
        EXPECT_EQ(fileText(QStringLiteral("home/gym2.ics")), gym2) << "as before the change, byte for byte";
    expectTasksAgree(rowsOf(c.rows), "after the next launch");
    EXPECT_EQ(joined(told), joined(c.told));
    if (c.keptOutside) {
        int kept = 0;
        for (EntityTask *t : store()->all<EntityTask>())
            kept += !t->isDeleted() && t->title() == QLatin1String("Swim") && t->typeCalendarID().isEmpty();
        EXPECT_EQ(kept, 1) << "“Swim” kept outside the calendar";
        // Nothing will be written to a calendar that is no more.
        ASSERT_FALSE(details.isEmpty());
        EXPECT_FALSE(details.last().contains(QStringLiteral("as soon as it can be"))) << joined(details);
    }
    EXPECT_TRUE(PutBackJournal::entries().empty()) << "nothing waits";
    // Nothing more at the next launch.
    const QStringList before = told;
    relaunch();
    activate();
    EXPECT_EQ(joined(occurrences()), joined(rowsOf(c.rows))) << "the next launch";
    expectTasksAgree(rowsOf(c.rows), "the launch after");
    EXPECT_EQ(joined(told), joined(before)) << "nothing told again";
    TearDown();
}

// Which of the tests below a case belongs to, by its next step.
enum class Part { TheRecord, AnotherProgram, TheNextStep };

Part partOf(const RoadCase &c)
{
    switch (c.then) {
    case Then::Nothing:
    case Then::RecordGarbage:
    case Then::RecordCut:
        return Part::TheRecord;
    case Then::Touched:
    case Then::Reserialised:
        return Part::AnotherProgram;
    default:
        return Part::TheNextStep;
    }
}

void runPart(WaitingChangeRoadsTest &test, Part part)
{
    for (const RoadCase &c : roadCases)
        if (partOf(c) == part) {
            SCOPED_TRACE(c.name);
            test.run(c);
            if (test.HasFatalFailure())
                return;
        }
}
} // namespace

// A change the store acknowledged has its plan in the store: the store's
// refusal writes nothing, and a record of an earlier version, garbage or
// cut, loses nothing that waits.
TEST_F(WaitingChangeRoadsTest, AChangeWaitsInTheStoreOrIsRefusedWithIt)
{
    runPart(*this, Part::TheRecord);
}

// A change stopped between its files (a full disk) is finished over the
// file as another program left it, that program's line kept.
TEST_F(WaitingChangeRoadsTest, AWaitingChangeIsFinishedOverAnotherProgramsWrite)
{
    runPart(*this, Part::AnotherProgram);
}

// A waiting change meets the user's next step: Undo from the menu takes its
// place, a second edit is written over it, Redo leaves what another
// program deleted, a removed calendar keeps the edit outside it.
TEST_F(WaitingChangeRoadsTest, AWaitingChangeMeetsTheUsersNextStep)
{
    runPart(*this, Part::TheNextStep);
}

// Another program removes the folder of the calendar "Work" while a task of
// it is edited: in its panel ("U" typed, then Done) or in a New Task window
// with "Work" chosen (then Save). What was typed is kept as a task outside
// the calendar, told once by the calendar's title as the user knows it,
// and the next activation and launch neither delete it nor tell it again.
TEST_F(WaitingChangeRoadsTest, ACalendarRemovedWhileEditedIsToldOnceAndTheTaskKeptOutside)
{
    for (const bool newTask : {false, true}) {
        SCOPED_TRACE(newTask ? "a New Task window" : "the task panel");
        SetUp();
        prepare();
        if (HasFatalFailure())
            return;
        const QByteArray dentist =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\nUID:dentist\r\n"
            "SUMMARY:Dentist\r\nDTSTART:20261217T080000Z\r\nDTEND:20261217T090000Z\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n";
        writeFile(QStringLiteral("work/dentist.ics"), dentist);
        activate();
        QString typed;
        if (!newTask) {
            EntityTask *record = openTaskOn(QDate(2026, 12, 17), QStringLiteral("Dentist"));
            ASSERT_NE(record, nullptr);
            PanelFactories::showPanel(&main()->detailStack(), record, main()->listOnShow());
            QApplication::processEvents();
            QPointer<TaskDetailViewController> panel = qobject_cast<TaskDetailViewController *>(
                PanelFactories::panelShowing(&main()->detailStack(), record));
            ASSERT_FALSE(panel.isNull());
            panel->clickButtonEdit();
            ASSERT_TRUE(panel->editing());
            panel->textFieldTitle()->setFocus();
            panel->textFieldTitle()->moveCursor(QTextCursor::End);
            QTest::keyClicks(panel->textFieldTitle(), QStringLiteral("U"));
            ASSERT_TRUE(QDir(root() + QStringLiteral("/work")).removeRecursively());
            panel->clickButtonEdit();
            settle();
            ASSERT_FALSE(panel.isNull());
            EXPECT_FALSE(panel->editing()) << "Done ends the edit";
            typed = QStringLiteral("DentistU");
        } else {
            QPointer<WindowNewTask> window =
                qobject_cast<WindowNewTask *>(ToolBarWindows::make(ToolBarCommand::NewTask));
            ASSERT_FALSE(window.isNull());
            window->show();
            QApplication::processEvents();
            const std::vector<PopUpItem> &items = window->popups().content(TaskRow::Calendar).items;
            int work = -1;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].title == QLatin1String("Work"))
                    work = int(i);
            ASSERT_GE(work, 0);
            window->popups().changeCalendar(work);
            window->popups().changeType(1);
            window->currentTask().setStartDate(QDateTime(QDate(2026, 12, 18), QTime(8, 0), Qt::UTC));
            window->currentTask().setDueDate(QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC));
            window->textFieldTitle()->setPlainText(QStringLiteral("Meeting"));
            ASSERT_TRUE(QDir(root() + QStringLiteral("/work")).removeRecursively());
            window->clickButtonSave();
            settle();
            EXPECT_TRUE(window.isNull() || !window->isVisible()) << "saved and closed";
            delete window.data();
            typed = QStringLiteral("Meeting");
        }
        const QStringList expected{
            QStringLiteral(
                "The calendar “Work” no longer exists: “%1” is kept as a task outside the calendar.")
                .arg(typed)};
        const auto keptOutside = [&] {
            int kept = 0;
            for (EntityTask *t : store()->all<EntityTask>())
                kept += !t->isDeleted() && t->title() == typed && t->typeCalendarID().isEmpty();
            return kept;
        };
        EXPECT_EQ(joined(told), joined(expected)) << joined(details);
        EXPECT_FALSE(details.join(QLatin1Char('\n')).contains(QStringLiteral("as soon as it can be")))
            << "no promise of a later write";
        activate();
        EXPECT_EQ(keptOutside(), 1) << "after the next activation";
        relaunch();
        activate();
        EXPECT_EQ(keptOutside(), 1) << "after the next launch";
        EXPECT_EQ(joined(told), joined(expected)) << "told once";
        EXPECT_TRUE(CalendarWritePending::pendingTasks().isEmpty());
        TearDown();
    }
}

// Tasks of "Work" whose events are in no file (a store made elsewhere):
// Today, all selected (the series' past occurrence among them), Delete,
// "Delete This Task Only", then Edit > Undo and Redo from the menu. The
// meetings' delete removed no file, so Undo puts back none and Redo
// removes none; the series' file is put back as it was; nothing is told.
TEST_F(WaitingChangeRoadsTest, UndoOfADeleteOfTasksWithoutFilesFromTodayWritesNoFile)
{
    prepare();
    if (HasFatalFailure())
        return;
    const QStringList before = files(QStringLiteral("work"));
    for (int i = 0; i < 3; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("Meeting %1").arg(i));
        t->setType(TaskType::Appointment);
        t->setStatus(TaskStatus::Open);
        t->setStartDate(QDateTime(QDate(2026, 12, 15), QTime(13 + i, 0), Qt::UTC));
        t->setDueDate(QDateTime(QDate(2026, 12, 15), QTime(14 + i, 0), Qt::UTC));
        t->setTypeCalendarID(QStringLiteral("Work"));
        t->setCalendarTitle(QStringLiteral("Work"));
        t->setCalendarID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        t->setCreationDate(Clock::now());
    }
    ASSERT_TRUE(DBWorker::saveContext().ok());
    QTest::qWait(5); // the next change is a step of its own
    ASSERT_TRUE(main()->selectSidebarItem({QStringLiteral("Today"), nullptr}));
    QApplication::processEvents();
    auto *today = qobject_cast<TabTaskViewController *>(main()->listOnShow());
    ASSERT_NE(today, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return today->dataSourceTasks()->rowCount() > 0; }, 10000));
    QApplication::setActiveWindow(today->tableViewTasks()->window());
    today->tableViewTasks()->setFocus();
    today->tableViewTasks()->selectAll();
    answers << QStringLiteral("Delete This Task Only");
    QTest::keyClick(today->tableViewTasks(), Qt::Key_Delete);
    settle();
    EXPECT_TRUE(answers.isEmpty()) << joined(answers);
    const auto meetings = [&] {
        int n = 0;
        for (EntityTask *t : store()->all<EntityTask>())
            n += !t->isDeleted() && t->title().startsWith(QLatin1String("Meeting"));
        return n;
    };
    ASSERT_EQ(meetings(), 0) << "deleted";
    const QStringList deleted = occurrences();
    ASSERT_TRUE(menu(QStringLiteral("itemUndo")));
    EXPECT_EQ(meetings(), 3) << "back";
    EXPECT_EQ(files(QStringLiteral("work")), before) << "no file put back that was never there";
    EXPECT_EQ(fileText(QStringLiteral("home/gym2.ics")), gym2);
    ASSERT_TRUE(menu(QStringLiteral("itemRedo")));
    EXPECT_EQ(meetings(), 0);
    EXPECT_EQ(files(QStringLiteral("work")), before);
    EXPECT_EQ(files(QStringLiteral("home")), QStringList{QStringLiteral("gym2.ics")});
    EXPECT_EQ(joined(occurrences()), joined(deleted));
    EXPECT_TRUE(told.isEmpty()) << joined(told);
    relaunch();
    activate();
    EXPECT_EQ(files(QStringLiteral("work")), before) << "after the next launch";
    EXPECT_EQ(meetings(), 0);
}

// An occurrence ticked done in the list on a full disk (its write fails,
// told), then Edit > Undo from the menu: the 16th is there once, open, in
// the store; the file is as before, byte for byte, after the next launch.
TEST_F(WaitingChangeRoadsTest, AnOccurrenceTickedDoneOnAFullDiskThenUndoneIsThereOnce)
{
    prepare();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(main()->selectSidebarItem({QStringLiteral("Scheduled"), nullptr}));
    QApplication::processEvents();
    auto *list = qobject_cast<TabTaskViewController *>(main()->listOnShow());
    ASSERT_NE(list, nullptr);
    const auto rowOf16th = [&] {
        for (int i = 0; i < list->dataSourceTasks()->rowCount(); ++i)
            if (EntityTask *t = list->dataSourceTasks()->taskAt(i);
                t && t->startDate().toUTC().date() == dec16() && t->status() != TaskStatus::Done)
                return i;
        return -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf16th() >= 0; }, 10000));
    const int row = rowOf16th();
    TableViewExtended *table = list->tableViewTasks();
    const QModelIndex index = list->dataSourceTasks()->index(row, 0);
    table->scrollTo(index);
    QApplication::processEvents();
    const QRect r = table->visualRect(index);
    disk.failFrom = disk.writes + 1;
    answers << QStringLiteral("Save This Task Only");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(r.x() + list->dataSourceTasks()->lookAt(row).indentLeft + 25, r.center().y()));
    settle();
    EXPECT_EQ(openTaskOn(dec16()), nullptr) << "ticked done";
    EXPECT_EQ(joined(told), joined({gymFailed}));
    ASSERT_TRUE(menu(QStringLiteral("itemUndo")));
    disk.failFrom = 0;
    relaunch();
    activate();
    int on16th = 0;
    for (EntityTask *t : store()->all<EntityTask>())
        on16th += !t->isDeleted() && t->startDate().toUTC().date() == dec16();
    EXPECT_EQ(on16th, 1) << "the 16th once";
    EXPECT_NE(openTaskOn(dec16()), nullptr) << "open";
    EXPECT_EQ(fileText(QStringLiteral("home/gym2.ics")), gym2);
    EXPECT_EQ(joined(occurrences()), joined(unchangedRows()));
    expectTasksAgree(unchangedRows(), "after the next launch");
    EXPECT_EQ(joined(told), joined({gymFailed})) << "told once";
}

namespace
{
struct KillCase {
    const char *name;
    Edit edit;
    bool redo; // the change undone from the menu, then killed in its Redo
    int at;    // the file write the process dies at
    Then then;
    Rows rows;
};

const KillCase killCases[] = {
    {"split, another program's line", Edit::Split, false, 2, Then::Touched, Rows::Split},
    {"split, LF line ends", Edit::Split, false, 2, Then::Reserialised, Rows::Split},
    {"drag split, another program's line", Edit::DragSplit, false, 2, Then::Touched, Rows::Dragged},
    {"Save This Task Only, another program's line", Edit::SaveThisOnly, false, 2, Then::Touched,
     Rows::ThisOnly},
    {"Redo of a split, another program's line", Edit::Split, true, 2, Then::Touched, Rows::Split},
    {"a move to Work killed before its files, another program's line", Edit::MoveToWork, false, 1,
     Then::Touched, Rows::Unchanged},
    {"a move to Work killed between its files, another program's line", Edit::MoveToWork, false, 2,
     Then::Touched, Rows::Unchanged},
};
} // namespace

// Run by the kill table only, as a process of its own over the table's
// folders: the first launch, the change, the process killed at its write.
TEST_F(WaitingChangeRoadsTest, KilledChild)
{
    const QStringList args = qEnvironmentVariable(kKilledChild).split(QLatin1Char('|'));
    if (args.size() != 3)
        GTEST_SKIP() << "run as another process by the kill table";
    qputenv("XDG_DATA_HOME", args[0].toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", args[1].toLocal8Bit());
    UserDefaults::standard().reload();
    const KillCase &c = killCases[args[2].toInt()];
    CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root(), &disk); });
    launch();
    if (c.redo) {
        ASSERT_TRUE(make(c.edit));
        ASSERT_TRUE(menu(QStringLiteral("itemUndo")));
        disk.killAt = disk.writes + c.at;
        menu(QStringLiteral("itemRedo"));
    } else {
        disk.killAt = disk.writes + c.at;
        make(c.edit);
    }
    ASSERT_TRUE(false) << "the process was to die at its write";
}

// The change killed between its files, then another program writes the
// file the change wrote first: the next launch finishes the change over
// the file as it is, in silence, the other program's line kept.
TEST_F(WaitingChangeRoadsTest, AChangeKilledBetweenItsFilesIsFinishedAtTheNextLaunch)
{
    for (size_t i = 0; i < std::size(killCases); ++i) {
        const KillCase &c = killCases[i];
        SCOPED_TRACE(c.name);
        SetUp();
        prepareFolders();
        UserDefaults::standard().synchronize();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKilledChild),
                   QStringList{qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
                               QString::number(i)}
                       .join(QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WaitingChangeRoadsTest.KilledChild")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
        UserDefaults::standard().reload();
        otherProgram(c.then);
        launch();
        activate();
        EXPECT_EQ(joined(occurrences()), joined(rowsOf(c.rows)));
        expectWhere(c.edit);
        if (c.then == Then::Touched)
            EXPECT_TRUE(allText().contains("COMMENT:phone edit")) << "another program's line kept";
        expectTasksAgree(rowsOf(c.rows), "after the next launch");
        EXPECT_TRUE(told.isEmpty()) << joined(told);
        EXPECT_TRUE(PutBackJournal::entries().empty()) << "nothing waits";
        relaunch();
        activate();
        EXPECT_EQ(joined(occurrences()), joined(rowsOf(c.rows))) << "the next launch";
        expectTasksAgree(rowsOf(c.rows), "the launch after");
        EXPECT_TRUE(told.isEmpty()) << joined(told);
        TearDown();
    }
}
} // namespace waiting_change_roads
