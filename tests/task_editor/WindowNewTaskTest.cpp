/*
 * Drives the new-task window as a user would and reads what comes of it. Presets fill the task
 * copy that the window holds; popups, date fields, text fields and delete buttons change that
 * copy, and its rules show, collapse or rename rows in turn. Save turns the copy into a stored
 * task or refuses and leaves the window open, so the tests look at the copy, the row heights, the
 * scripted alerts and the store. Answers to alerts are queued before the click that raises them.
 * The calendar access, the calendar choice and the picker delay are set outside the window, mostly
 * before it opens.
 */
#include "support/TaskValueArg.h"
#include "../model/ModelFixture.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/QMDate.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "support/SaveTellsDeleted.h"
#include "support/ScriptedAlerts.h"
#include "task_editor/WindowNewTask.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/QMButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace
{
// Holds one window at a time. The helpers task(), constant() and height() go straight through the
// window pointer, so open() must come first and they can't be used once a save or close has taken
// the window away.
class WindowNewTaskTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // The delay is a static setting shared by all windows of this class. At 0 a date popover
        // still opens through the event loop, but the tests needn't wait long for it.
        WindowNewTask::setPickerDelay(0);
    }
    void TearDown() override
    {
        // Deleting null does nothing, so this also fits tests whose window has already closed and
        // deleted itself. The window goes before the base fixture's teardown because its task copy
        // can refer to records.
        delete window.data();
        // Popovers and sheets are windows of their own and can outlast the one that opened them.
        // Left visible, they could take the focus that a later test checks.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() != QLatin1String("windowNewTask"))
                w->hide();
        WindowNewTask::setPickerDelay(100);
        ModelFixture::TearDown();
    }
    // Replaces a window left from an earlier round, which the tables rely on when they call this
    // in a loop. Processing the events lets the layout and the first focus take place before
    // anything is checked.
    WindowNewTask *open(const NewTaskPresets &presets = {})
    {
        delete window.data();
        window = new WindowNewTask(presets);
        window->show();
        QApplication::processEvents();
        return window;
    }
    double height(TaskRow row) const { return window->row(row)->height(); }
    // The height that the rules ask for, read from the row's constraint. It doesn't depend on the
    // layout having run, unlike the height of the widget itself.
    double constant(TaskRow row) const { return window->row(row)->heightConstraint()->constant(); }
    // A reference into the current window. Each open() builds a new window, and with it a new
    // copy, so the reference must not be kept across that call.
    QMTask &task() { return window->currentTask(); }
    // Runs the event loop for 20 ms, enough for timers set with the delay of 0 to fire before the
    // checks.
    static void settle() { QTest::qWait(20); }

    // Becomes null when the window deletes itself after a close or save. The tests accept null or
    // hidden as closed.
    QPointer<WindowNewTask> window;
};
} // namespace

TEST_F(WindowNewTaskTest, OpensWithItsTitleRowsAndNames)
{
    open();
    EXPECT_EQ(window->objectName(), "windowNewTask");
    EXPECT_EQ(window->titleToolBar(), "New Task");
    ASSERT_EQ(window->rows().size(), 17u);
    EXPECT_EQ(window->rows().front()->objectName(), "rowTitle");
    EXPECT_EQ(window->rows().back()->objectName(), "rowProject");
    EXPECT_FALSE(window->rows().back()->drawLine());
    EXPECT_NE(window->findChild<QWidget *>("buttonClose"), nullptr);
    EXPECT_NE(window->findChild<QWidget *>("buttonSave"), nullptr);
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    // Only the delegate's and company's delete buttons show at first.
    EXPECT_FALSE(window->deleteButton(TaskRow::Category)->isVisible());
    EXPECT_TRUE(window->deleteButton(TaskRow::Contacts)->isVisible());
    // These are the heights of empty fields. The test of growing text below starts from the same
    // 40 and 50.
    EXPECT_EQ(constant(TaskRow::Details), 40);
    EXPECT_EQ(constant(TaskRow::Title), 50);
    EXPECT_EQ(QApplication::focusWidget(), window->textFieldTitle());
}

TEST_F(WindowNewTaskTest, PresetsGiveTheStartingValues)
{
    const QDateTime now = at(2024, 5, 2, 10);
    // Both ends of the day of 2 May. As a pair they make an all-day task, as the "today" and "all
    // day" rows use them.
    const QDateTime todayStart = QMDate::getStartOfDay(now), todayEnd = QMDate::getEndOfDay(now);
    EntityCategory *home = store()->create<EntityCategory>();
    home->setTitle("Home");
    home->setIndex(6);
    // The last two numbers are expected row heights: 40 for a row that shows, 0 for a collapsed
    // one.
    struct Case {
        const char *name;
        NewTaskPresets presets;
        TaskTypeArg type;
        QDateTime start, due;
        bool someday;
        double startRow, alertRow;
    };
    // The presets are filled by position: the category is second, start and due are sixth and
    // seventh, the type is last. A field added in between would shift these rows. The rule they
    // trace: Alert shows once there is a start date, and the Start Date row collapses for a
    // someday task but stays at 40 when there is simply no date.
    const Case cases[] = {
        {"toolbar", {}, 0, {}, {}, false, 40, 0},
        {"today",
         {1, nullptr, nullptr, nullptr, nullptr, todayStart, todayEnd, {}},
         0,
         todayStart,
         todayEnd,
         false,
         40,
         40},
        {"someday", {3, nullptr, nullptr, nullptr, nullptr, {}, {}, {}}, 0, {}, {}, true, 0, 0},
        {"timed",
         {0, nullptr, nullptr, nullptr, nullptr, at(2024, 5, 3, 9), at(2024, 5, 3, 10), TaskType::Appointment},
         1,
         at(2024, 5, 3, 9),
         at(2024, 5, 3, 10),
         false,
         40,
         40},
        {"all day",
         {0, nullptr, nullptr, nullptr, nullptr, todayStart, todayEnd, TaskType::ToDo},
         0,
         todayStart,
         todayEnd,
         false,
         40,
         40},
        {"category", {4, home, nullptr, nullptr, nullptr, {}, {}, {}}, 0, {}, {}, false, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.presets);
        // Lets the rules that work through a timer finish, so the values read below are the final
        // ones.
        settle();
        EXPECT_EQ(task().type(), c.type);
        EXPECT_EQ(task().status(), TaskStatus::Open);
        EXPECT_EQ(task().priority(), TaskPriority::None);
        EXPECT_EQ(task().startDate(), c.start);
        EXPECT_EQ(task().dueDate(), c.due);
        EXPECT_EQ(task().isDueSomeDay(), c.someday);
        EXPECT_EQ(constant(TaskRow::StartDate), c.startRow);
        EXPECT_EQ(constant(TaskRow::Alert), c.alertRow);
        // Holds even for the rows with a start date, which would otherwise show Repeat; the test
        // of the date rules below switches the access on to show the difference.
        EXPECT_EQ(constant(TaskRow::Repeat), 0); // no calendar access
        EXPECT_EQ(constant(TaskRow::SecondAlert), 0);
        EXPECT_EQ(constant(TaskRow::EndRepeat), 0);
        EXPECT_EQ(task().category(), c.presets.category);
        if (c.someday)
            EXPECT_EQ(window->datePicker(TaskRow::EndDate)->text(), "Someday");
    }
}

TEST_F(WindowNewTaskTest, ProjectPresetLimitsTheDateFields)
{
    auto *project = store()->create<EntityProject>();
    project->setTitle("Launch");
    // The hours are odd on purpose of the check: the window uses the project's days, not its
    // times. The start at 15:00 gives a task from 0:00 to 1:00 on 6 May, and the due date at 11:00
    // still allows dates up to 23:59:59 on 9 May.
    project->setStartDate(at(2024, 5, 6, 15));
    project->setDueDate(at(2024, 5, 9, 11));
    NewTaskPresets presets;
    presets.project = project;
    open(presets);
    EXPECT_EQ(task().project(), project);
    EXPECT_EQ(task().startDate(), at(2024, 5, 6));
    EXPECT_EQ(task().dueDate(), at(2024, 5, 6, 1));
    for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate}) {
        EXPECT_EQ(window->datePicker(r)->minDate(), at(2024, 5, 6));
        EXPECT_EQ(window->datePicker(r)->maxDate(), at(2024, 5, 9, 23, 59, 59));
    }
    // Taking the project away has to lift its limits as well. An invalid date stands for no limit;
    // if the old ones stayed, the fields would go on refusing days outside a project that the task
    // no longer has.
    window->clickButtonDelete(TaskRow::Project);
    EXPECT_EQ(task().project(), nullptr);
    for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate}) {
        EXPECT_FALSE(window->datePicker(r)->minDate().isValid());
        EXPECT_FALSE(window->datePicker(r)->maxDate().isValid());
    }
}

TEST_F(WindowNewTaskTest, ContactPresetAndTheDelegatesCompany)
{
    auto *acme = store()->create<EntityCompany>();
    acme->setTitle("Acme");
    auto *beta = store()->create<EntityCompany>();
    beta->setTitle("Beta");
    // Makes contacts that differ in first name and company. They are created in the order Anna,
    // Bob, Cleo, and the delegate list below has them at 1, 2 and 3.
    auto contact = [this](const char *first, EntityCompany *company) {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName("Berg");
        c->setCompany(company);
        return c;
    };
    EntityContacts *anna = contact("Anna", acme);
    EntityContacts *bob = contact("Bob", beta);
    contact("Cleo", nullptr);
    NewTaskPresets presets;
    presets.contact = anna;
    open(presets);
    EXPECT_EQ(task().delegateToUser(), anna);
    EXPECT_EQ(task().company(), nullptr); // no company preset
    // Another delegate with a company fills it; the preset contact does not.
    window->popups().changeDelegate(2);
    EXPECT_EQ(task().company(), beta);
    EXPECT_EQ(window->popUp(TaskRow::Company)->title(), "Beta");
    // A delegate without a company leaves the company as it was, so Beta from Bob stays instead of
    // being cleared.
    window->popups().changeDelegate(3); // Cleo, no company
    EXPECT_EQ(task().company(), beta);
    // Cleared first, so that a null company afterwards proves that choosing Anna filled nothing.
    // She does have a company, Acme, but as the preset contact she doesn't bring it in.
    window->clickButtonDelete(TaskRow::Company);
    window->popups().changeDelegate(1); // Anna, the preset
    EXPECT_EQ(task().company(), nullptr);
    (void)bob;
}

TEST_F(WindowNewTaskTest, DateRulesShowAndCollapseRows)
{
    open();
    // A start date without calendar access: Alert shown, Repeat collapsed.
    task().setStartDate(at(2024, 5, 3, 9));
    EXPECT_EQ(constant(TaskRow::Alert), 40);
    EXPECT_EQ(constant(TaskRow::Repeat), 0);
    // Switching the access on doesn't move the row by itself here. Setting the same start date
    // again runs the rule once more, and this time Repeat shows.
    calendar.access = true;
    task().setStartDate(at(2024, 5, 3, 9));
    EXPECT_EQ(constant(TaskRow::Repeat), 40);
    // Two alerts and a rule go with the start date, and their rows collapse.
    task().setAlert(at(2024, 5, 3, 8));
    // The Second Alert row depends on the first alert: it shows as soon as that is set, before
    // there is a second one.
    EXPECT_EQ(constant(TaskRow::SecondAlert), 40); // shown at 40, not 55
    task().setSecondAlert(at(2024, 5, 3, 8, 30));
    task().setRepeat("RRULE:FREQ=DAILY");
    task().setEndRepeat(at(2024, 6, 1));
    EXPECT_EQ(constant(TaskRow::EndRepeat), 40);
    // Alerts and repetition are counted from the start date, so deleting it must clear all four
    // values in the copy too. Collapsing the rows alone would leave hidden values to be saved.
    window->clickButtonDelete(TaskRow::StartDate);
    EXPECT_FALSE(task().alert().isValid());
    EXPECT_FALSE(task().secondAlert().isValid());
    EXPECT_TRUE(task().repeat().isEmpty());
    EXPECT_FALSE(task().endRepeat().isValid());
    for (TaskRow r : {TaskRow::Alert, TaskRow::SecondAlert, TaskRow::EndRepeat, TaskRow::Repeat})
        EXPECT_EQ(constant(r), 0);
}

TEST_F(WindowNewTaskTest, SomedayCollapsesAndANewDateRestores)
{
    open();
    task().setStartDate(at(2024, 5, 3));
    task().setAlert(at(2024, 5, 3, 8));
    // The due date is emptied before someday is set, since a real due date and someday exclude
    // each other, as the end of this test shows.
    task().setDueDate(QDateTime());
    task().setDueSomeDay(true);
    for (TaskRow r : {TaskRow::StartDate, TaskRow::Alert, TaskRow::SecondAlert})
        EXPECT_EQ(constant(r), 0);
    EXPECT_EQ(window->datePicker(TaskRow::EndDate)->text(), "Someday");
    // A real due date ends someday without a call to setDueSomeDay(false). The three rows come
    // back to 40, Second Alert included, although no second alert was set here.
    task().setDueDate(at(2024, 5, 4, 23, 59, 59));
    EXPECT_FALSE(task().isDueSomeDay());
    EXPECT_EQ(constant(TaskRow::StartDate), 40);
    EXPECT_EQ(constant(TaskRow::Alert), 40);
    EXPECT_EQ(constant(TaskRow::SecondAlert), 40);
}

TEST_F(WindowNewTaskTest, TypeChangesRetitleAndOpenPickersLater)
{
    open();
    // This type has a single date. It is kept in the due date's row, which is renamed "Start
    // Date", while the real start row collapses.
    window->popups().changeType(2); // Email/Call
    EXPECT_EQ(window->label(TaskRow::EndDate)->text(), "Start Date");
    EXPECT_EQ(constant(TaskRow::StartDate), 0);
    EXPECT_FALSE(window->datePicker(TaskRow::StartDate)->isVisibleTo(window));
    // The popover opens through a timer, so the test polls for up to 2000 ms instead of checking
    // at once.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return window->datePicker(TaskRow::EndDate)->isShowingPopover(); }, 2000));
    // Closed before the next type change, so that the wait further down can only succeed on a
    // popover opened by that change.
    window->datePicker(TaskRow::EndDate)->hiddenDatePickerPopover();
    window->popups().changeType(0);
    EXPECT_EQ(window->label(TaskRow::EndDate)->text(), "Due Date");
    EXPECT_EQ(constant(TaskRow::StartDate), 40);
    window->popups().changeType(1); // Appointment
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return window->datePicker(TaskRow::StartDate)->isShowingPopover(); }, 2000));
    window->datePicker(TaskRow::StartDate)->hiddenDatePickerPopover();
}

// A range dragged out on the calendar gives both dates: the window opens
// with neither date popover (the type's rule and the start's rule would each
// open one, one over the other).
TEST_F(WindowNewTaskTest, ADraggedRangeOpensNoDatePopover)
{
    const QDateTime ten(QDate(2026, 3, 11), QTime(10, 0));
    NewTaskPresets presets;
    presets.type = TaskType::Appointment;
    presets.start = ten;
    presets.due = ten.addSecs(3600);
    open(presets);
    // Gives a late popover time to appear. Checked right after open(), the expectation would hold
    // even if a timer were about to open one.
    QTest::qWait(50);
    EXPECT_FALSE(window->datePicker(TaskRow::StartDate)->isShowingPopover());
    EXPECT_FALSE(window->datePicker(TaskRow::EndDate)->isShowingPopover());
    EXPECT_EQ(task().startDate(), ten);
    EXPECT_EQ(task().dueDate(), ten.addSecs(3600));
    // Once open, the rules open the pickers as before.
    window->popups().changeType(0);
    window->popups().changeType(1);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return window->datePicker(TaskRow::StartDate)->isShowingPopover(); }, 2000));
    window->datePicker(TaskRow::StartDate)->hiddenDatePickerPopover();
}

TEST_F(WindowNewTaskTest, TitleAndDetailsRowsFollowTheirText)
{
    open();
    // A fixed width comes first, because the wrapped height of the title depends on it.
    window->resize(560, 700);
    QApplication::processEvents();
    EXPECT_EQ(constant(TaskRow::Details), 40);
    QString longText;
    // Twelve times 37 characters make 444, too long for one line at either of the widths used
    // here.
    for (int i = 0; i < 12; ++i)
        longText += "many words in the title of this task ";
    window->textFieldTitle()->setPlainText(longText);
    const QFont font = window->textFieldTitle()->font();
    const double width = window->textFieldTitle()->width();
    // The expected height comes from the window's own static function, fed with the field's real
    // font and width. A fixed number would change with the platform's fonts.
    EXPECT_EQ(constant(TaskRow::Title), WindowNewTask::titleHeight(longText, font, width));
    EXPECT_GT(constant(TaskRow::Title), 50);
    const double wide = constant(TaskRow::Title);
    // A narrower window wraps the same text into more lines, so the row has to be measured again
    // on a resize and not only when the text changes.
    window->resize(420, 700);
    QApplication::processEvents();
    EXPECT_GT(constant(TaskRow::Title), wide);
    EXPECT_EQ(task().title(), longText);
    // Return starts a new line.
    window->textFieldDetails()->setFocus();
    // Typed as keys because the point is how the field handles Return; setting the text would pass
    // that by. The new line must reach the copy and make the row grow beyond 40.
    QTest::keyClicks(window->textFieldDetails(), "one");
    QTest::keyClick(window->textFieldDetails(), Qt::Key_Return);
    QTest::keyClicks(window->textFieldDetails(), "two");
    EXPECT_EQ(task().details(), "one\ntwo");
    EXPECT_GT(constant(TaskRow::Details), 40);
}

TEST_F(WindowNewTaskTest, DeleteButtonEffects)
{
    open();
    task().setStartDate(at(2024, 5, 3));
    task().setDueDate(at(2024, 5, 3, 23, 59, 59));
    task().setAlert(at(2024, 5, 3, 8));
    task().setSecondAlert(at(2024, 5, 3, 9));
    // The second alert moves up when the first is deleted: 8:00 goes, 9:00 becomes the alert and
    // the second is empty. A task thus has no second alert without a first.
    window->clickButtonDelete(TaskRow::Alert);
    EXPECT_EQ(task().alert(), at(2024, 5, 3, 9));
    EXPECT_FALSE(task().secondAlert().isValid());
    window->clickButtonDelete(TaskRow::EndDate);
    EXPECT_FALSE(task().dueDate().isValid());
    EXPECT_FALSE(task().startDate().isValid()); // a ToDo's due takes its start
    window->popups().changePriority(1);
    // Deleting a value that comes from a list means going back to its default, in the copy as well
    // as in the popup, where that is entry 0.
    window->clickButtonDelete(TaskRow::Priority);
    EXPECT_EQ(task().priority(), TaskPriority::None);
    EXPECT_EQ(window->popUp(TaskRow::Priority)->selectIndex(), 0);
    // The check box, the status and the popup show one value. Checking the box sets Done and moves
    // the popup to entry 3; deleting the status must in turn uncheck the box.
    window->checkBoxDone()->setChecked(true);
    EXPECT_EQ(task().status(), TaskStatus::Done);
    EXPECT_EQ(window->popUp(TaskRow::Status)->selectIndex(), 3);
    window->clickButtonDelete(TaskRow::Status);
    EXPECT_EQ(task().status(), TaskStatus::Open);
    EXPECT_FALSE(window->checkBoxDone()->isChecked());
}

TEST_F(WindowNewTaskTest, CloseAsksWhateverWasEntered)
{
    // open says whether the window remains after the answer, stored how many tasks the store then
    // holds.
    struct Case {
        const char *answer;
        const char *title;
        bool open;
        int stored;
    };
    const Case cases[] = {
        {"Cancel", "", true, 0},
        {"Save", "", true, 0}, // empty title: stays open
        {"Don't Save", "Dropped", false, 0},
        {"Save", "Kept", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + c.title);
        // Made anew for each case, so the count of one shown alert belongs to this case alone.
        ScriptedAlerts alerts;
        open();
        window->textFieldTitle()->setPlainText(QString::fromUtf8(c.title));
        // Queued before the click, because the close button raises the question and takes its
        // answer within that click.
        alerts.answer(QString::fromUtf8(c.answer));
        window->findChild<QAbstractButton *>("buttonClose")->click();
        QApplication::processEvents();
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, "Do you want to save the changes you have made?");
        // Tests for null first, since the window may already have deleted itself and must not be
        // asked whether it is visible.
        EXPECT_EQ(!window.isNull() && window->isVisible(), c.open);
        const std::vector<EntityTask *> tasks = store()->all<EntityTask>().toVector();
        EXPECT_EQ(int(tasks.size()), c.stored);
        // The next case counts all tasks in the store, so a stored one has to go before it.
        for (EntityTask *t : tasks)
            store()->deleteRecord(t);
    }
}

// Escape is the close button's question; its own Escape answer is Cancel,
// never the answer that drops the task.
TEST_F(WindowNewTaskTest, EscapeAsksAsTheCloseButtonDoes)
{
    ScriptedAlerts alerts;
    open();
    window->textFieldTitle()->setPlainText(QStringLiteral("Typed"));
    // The key goes to the title field, where a user would press it while typing, so its window is
    // made the active one first.
    QApplication::setActiveWindow(window);
    alerts.answer(QStringLiteral("Cancel"));
    QTest::keyClick(window->textFieldTitle(), Qt::Key_Escape);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, "Do you want to save the changes you have made?");
    // The scripted answer replaces the alert's own keys, so what Escape would answer inside the
    // alert is worked out from the request. That must be Cancel: pressing Escape twice may not
    // lose the typed task.
    EXPECT_EQ(Alert::escapeAnswer(alerts.shown()[0]), int(Alert::SecondButton)) << "Escape answers Cancel";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowNewTaskTest, SaveStoresTheTaskOrStaysOpen)
{
    calendar.twoSources();
    calendar.access = true;
    // The choice names the calendar by its identifier text.
    for (const SystemCalendar &c : calendar.calendarList)
        if (c.identifier == QLatin1String("work"))
            UserDefaults::standard().setValue("savedChooseCalendars", CalendarEvent::identifierOfCalendar(c));
    open();
    // Empty title: only the focus moves.
    window->textFieldDetails()->setFocus();
    // Calls the handler directly, since the button itself starts out disabled in a window without
    // a title. Details takes the focus beforehand, so that the move to the title can be seen.
    window->clickButtonSave();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->textFieldTitle());
    // A refused save keeps the window and the edits.
    ScriptedAlerts alerts;
    alerts.answer(1000);
    window->popups().changeType(1);
    // Choosing the appointment type opens the start date's popover. The wait lets it appear, and
    // the loop then hides it, so it doesn't lie over the window during the save.
    QTest::qWait(10);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->objectName() != QLatin1String("windowNewTask"))
            w->hide();
    task().setStartDate(at(2024, 5, 3, 9));
    // Start and due are both 9:00, an appointment of no length, which the save refuses. Setting
    // the due date to 10:00 below is the one change that makes it valid.
    task().setDueDate(at(2024, 5, 3, 9));
    window->textFieldTitle()->setPlainText("Meeting");
    window->clickButtonSave();
    EXPECT_EQ(alerts.shown().size(), 1);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // A valid one saves with the calendar's title and colour and closes.
    task().setDueDate(at(2024, 5, 3, 10));
    window->clickButtonSave();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    const std::vector<EntityTask *> tasks = store()->all<EntityTask>().toVector();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->title(), "Meeting");
    EXPECT_EQ(tasks[0]->calendarTitle(), "Work");
    // The colour is stored as a fraction of 1: a blue of 220 out of 255 is about 0.8627. It is
    // compared with a tolerance because it is a floating-point value.
    EXPECT_NEAR(tasks[0]->decimal(EntityTask::Attr::colorCalendarB), 220 / 255.0, 1e-6);
}

// With the default calendar not chosen a new task has no calendar. It saves
// so, but a repeating one is refused: without a calendar its rule would
// never repeat. The alert says so and the window stays open on its
// Calendar row; the row keeps showing no calendar until one is chosen.
TEST_F(WindowNewTaskTest, ARepeatingTaskNeedsACalendar)
{
    calendar.twoSources();
    calendar.access = true;
    UserDefaults::standard().setValue("savedChooseCalendars", "Work");
    UserDefaults::standard().setValue("defaultCalendar", "Home");
    // The three cases separate the two conditions: neither a missing calendar alone nor a
    // repetition alone is refused, only both together.
    const struct {
        const char *name;
        bool weekly;
        bool chooseWork;
        bool refused;
    } cases[] = {
        {"no calendar, no repeat", false, false, false},
        {"no calendar, weekly", true, false, true},
        {"Work chosen in the row, weekly", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAlerts alerts;
        open();
        EXPECT_TRUE(task().typeCalendarID().isEmpty());
        // An index below 0 means that the popup has no entry selected. The row must not quietly
        // fall back to Work, which is offered but wasn't chosen.
        EXPECT_LT(window->popUp(TaskRow::Calendar)->selectIndex(), 0);
        task().setStartDate(at(2024, 5, 3, 0));
        task().setDueDate(at(2024, 5, 3, 23, 59));
        window->textFieldTitle()->setPlainText(QStringLiteral("Standup"));
        if (c.weekly)
            window->popups().change(TaskRow::Repeat, 2);
        if (c.chooseWork) {
            // Finds the entry by its title, so the test doesn't depend on the order of the list or
            // on entries before it.
            const auto &items = window->popups().content(TaskRow::Calendar).items;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].title == QLatin1String("Work"))
                    window->popups().change(TaskRow::Calendar, int(i));
            ASSERT_EQ(task().typeCalendarID(), QStringLiteral("Work"));
        }
        // An answer is queued only where an alert is expected; in the other cases the empty list
        // of shown alerts is checked instead.
        if (c.refused)
            alerts.answer(QStringLiteral("OK"));
        window->clickButtonSave();
        QApplication::processEvents();
        const std::vector<EntityTask *> tasks = store()->all<EntityTask>().toVector();
        if (c.refused) {
            ASSERT_EQ(alerts.shown().size(), 1);
            EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("A repeating task needs a calendar."));
            EXPECT_EQ(alerts.shown()[0].message,
                      QStringLiteral("Choose a calendar for it, or set Repeat to Never."));
            ASSERT_FALSE(window.isNull());
            EXPECT_TRUE(window->isVisible());
            // The focus leads the user to the row that has to change. The repetition stays in the
            // copy, so choosing a calendar is all that is left to do.
            EXPECT_EQ(QApplication::focusWidget(), window->popUp(TaskRow::Calendar));
            EXPECT_FALSE(task().repeat().isEmpty());
            EXPECT_TRUE(task().typeCalendarID().isEmpty());
            EXPECT_TRUE(tasks.empty());
        } else {
            EXPECT_TRUE(alerts.shown().isEmpty());
            EXPECT_TRUE(window.isNull() || !window->isVisible());
            ASSERT_EQ(tasks.size(), 1u);
            EXPECT_EQ(tasks[0]->repeat().isEmpty(), !c.weekly);
            EXPECT_EQ(tasks[0]->calendarTitle(), c.chooseWork ? QStringLiteral("Work") : QString());
        }
        // Each case expects an empty store or exactly one task, so what this one stored is
        // removed.
        for (EntityTask *t : tasks)
            store()->deleteRecord(t);
    }
}

// With calendar access but no calendar chosen the Calendar row has none to
// offer ("None", not a control). A repeating task's alert then says where
// calendars are chosen and offers the Calendars sheet, on the window,
// which stays open; once calendars are chosen the row offers them.
TEST_F(WindowNewTaskTest, WithNoCalendarChosenTheAlertOffersTheCalendarsSheet)
{
    calendar.twoSources();
    calendar.access = true;
    UserDefaults::standard().setValue("savedChooseCalendars", "");
    UserDefaults::standard().setValue("defaultCalendar", "Home");
    QPointer<QWidget> sheet;
    int sheets = 0;
    // Puts a plain widget in place of the real sheet and counts how often it is asked for. It
    // deletes itself on close, and the pointer then becomes null.
    ToolBarWindows::setMaker(ToolBarCommand::Calendars, [&] {
        ++sheets;
        sheet = new QWidget;
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        return sheet.data();
    });
    // Enters the same input in both rounds, since each opens a new window with an empty copy.
    const auto repeatingStandup = [this] {
        task().setStartDate(at(2024, 5, 3, 0));
        task().setDueDate(at(2024, 5, 3, 23, 59));
        window->textFieldTitle()->setPlainText(QStringLiteral("Standup"));
        window->popups().change(TaskRow::Repeat, 2);
    };
    // Cancel comes first, so the count of sheets goes from 0 to 1. The window and the sheet of the
    // second round stay open and are used again after the loop.
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "Choose Calendars" : "Cancel");
        ScriptedAlerts alerts;
        open();
        QMPopUpButton *row = window->popUp(TaskRow::Calendar);
        EXPECT_FALSE(row->isEnabled());
        EXPECT_EQ(row->title(), QStringLiteral("None"));
        repeatingStandup();
        alerts.answer(choose ? QStringLiteral("Choose Calendars") : QStringLiteral("Cancel"));
        window->clickButtonSave();
        QApplication::processEvents();
        ASSERT_EQ(alerts.shown().size(), 1);
        const AlertRequest &alert = alerts.shown()[0];
        EXPECT_EQ(alert.title, QStringLiteral("A repeating task needs a calendar."));
        EXPECT_TRUE(alert.message.contains(QStringLiteral("Calendars sheet"))) << alert.message.toStdString();
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Choose Calendars"), QStringLiteral("Cancel")}));
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible()) << "the window stays open";
        EXPECT_TRUE(store()->all<EntityTask>().toVector().empty());
        EXPECT_EQ(sheets, choose ? 1 : 0);
        if (choose) {
            ASSERT_FALSE(sheet.isNull());
            EXPECT_TRUE(sheet->isVisible());
            // The sheet has to hang on this window and block it alone; with another parent it
            // could open behind the window that the user is working in.
            EXPECT_EQ(sheet->parentWidget(), window.data()) << "a sheet of the new-task window";
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        }
    }

    // Calendars chosen in the sheet: the row offers them at once. The
    // default calendar is not among them, so the row shows "None" until
    // one is chosen; the task then saves with it.
    UserDefaults::standard().setValue("savedChooseCalendars", "Work");
    sheet->close();
    NotificationCenter::defaultCenter().post(QStringLiteral("iCloudChange"));
    QApplication::processEvents();
    QMPopUpButton *row = window->popUp(TaskRow::Calendar);
    EXPECT_TRUE(row->isEnabled());
    EXPECT_LT(row->selectIndex(), 0);
    EXPECT_EQ(row->emptyTitle(), QStringLiteral("None"));
    const auto &items = window->popups().content(TaskRow::Calendar).items;
    int work = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].title == QLatin1String("Work"))
            work = int(i);
    ASSERT_GE(work, 0);
    window->popups().change(TaskRow::Calendar, work);
    EXPECT_EQ(row->selectIndex(), work);
    // A later change of the choice keeps the calendar chosen in the row.
    NotificationCenter::defaultCenter().post(QStringLiteral("iCloudChange"));
    EXPECT_EQ(task().typeCalendarID(), QStringLiteral("Work"));
    EXPECT_EQ(window->popUp(TaskRow::Calendar)->selectIndex(), work);
    ScriptedAlerts alerts;
    window->clickButtonSave();
    QApplication::processEvents();
    EXPECT_TRUE(alerts.shown().isEmpty());
    const std::vector<EntityTask *> tasks = store()->all<EntityTask>().toVector();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->calendarTitle(), QStringLiteral("Work"));
    EXPECT_FALSE(tasks[0]->repeat().isEmpty());
    // The maker refers to local variables of this test, so it is taken out before they end; it is
    // shared by later tests as well.
    ToolBarWindows::setMaker(ToolBarCommand::Calendars, nullptr);
}

TEST_F(WindowNewTaskTest, LocationFieldAnswersToTheWindow)
{
    UserDefaults::standard().setValue("GeoServicesEnabled", false);
    auto *office = store()->create<EntityLocation>();
    office->setTitle("Office");
    auto *home = store()->create<EntityLocation>();
    home->setTitle("Home");
    // Saved before the window opens, so that the popover's list finds both places in the store.
    ASSERT_TRUE((store()->save()).ok());
    open();
    LocationPopup *field = window->labelLocationContent();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->objectName(), "labelLocation_Content");
    EXPECT_EQ(field->delegateLabel(), window.data());
    EXPECT_EQ(field->location(), nullptr); // a new task has none

    // Done with a marked place: the copy, the text and the field take it,
    // the popover closes and the next opening starts on the list.
    field->showPopover();
    ASSERT_EQ(field->page(), LocationPopup::Page::List);
    ASSERT_EQ(field->locationsDataBase().size(), 2u);
    EXPECT_EQ(field->locationsDataBase()[1], office); // by title
    // Rows count one more than the list's index: Home is index 0 and row 1, Office index 1 and row
    // 2. The clicks below follow the same count.
    field->clickRow(2);
    field->clickDone();
    QApplication::processEvents();
    EXPECT_EQ(task().location(), office);
    EXPECT_EQ(field->text(), "Office");
    EXPECT_EQ(field->location(), office);
    EXPECT_FALSE(field->isShowingPopover());
    EXPECT_TRUE(field->activeTable());

    // Cancel changes nothing.
    field->showPopover();
    EXPECT_EQ(field->markedLocation(), office);
    // Marks Home while Office is the chosen place. A mark is only a proposal until Done, so
    // closing must drop it and leave the copy, the text and the location at Office.
    field->clickRow(1);
    field->clickClose();
    QApplication::processEvents();
    EXPECT_EQ(task().location(), office);
    EXPECT_EQ(field->text(), "Office");

    // Done without a mark clears it.
    field->showPopover();
    field->clickRow(2); // unmarks the chosen one
    field->clickDone();
    EXPECT_EQ(task().location(), nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->location(), nullptr);

    // Deleting the chosen place from the list also clears the copy's.
    field->showPopover();
    field->clickRow(1);
    field->clickDone();
    ASSERT_EQ(task().location(), home);
    field->showPopover();
    {
        ScriptedAlerts alerts;
        // Removing a place asks first, so the answer is queued before the call. Row 1 is Home, the
        // place chosen just above; the copy would otherwise go on referring to a deleted record.
        alerts.answer(1000);
        field->removeRows({1});
    }
    EXPECT_EQ(task().location(), nullptr);
    EXPECT_EQ(field->text(), "");
    field->hiddenPopover();

    // The delete button clears the copy, the text and the field's mark.
    field->showPopover();
    // With Home deleted, Office has moved up from row 2 to row 1.
    field->clickRow(1);
    field->clickDone();
    ASSERT_EQ(task().location(), office);
    window->clickButtonDelete(TaskRow::Location);
    EXPECT_EQ(task().location(), nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->location(), nullptr);
}

TEST_F(WindowNewTaskTest, ChosenLocationIsSavedAndTheFieldLetGoOnClose)
{
    UserDefaults::standard().setValue("GeoServicesEnabled", false);
    auto *office = store()->create<EntityLocation>();
    office->setTitle("Office");
    ASSERT_TRUE((store()->save()).ok());
    open();
    LocationPopup *field = window->labelLocationContent();
    field->showPopover();
    field->clickRow(1);
    field->clickDone();
    window->textFieldTitle()->setPlainText("Visit");
    // Watches the field past the save, because the window that owns it is about to close.
    QPointer<LocationPopup> kept = field;
    field->showPopover();
    ASSERT_TRUE(field->isShowingPopover());
    window->clickButtonSave();
    // Closing took the open popover, the map and the delegate with it.
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(kept->isShowingPopover());
    EXPECT_EQ(kept->delegateLabel(), nullptr);
    EXPECT_EQ(kept->mapViewLocations(), nullptr);
    QApplication::processEvents();
    const std::vector<EntityTask *> tasks = store()->all<EntityTask>().toVector();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->location(), office);
}

// A project and a contact chosen in the window are deleted elsewhere while
// it is open: Save drops them, says which, keeps the window and the rest of
// the input; the next Save stores the task without them.
TEST_F(WindowNewTaskTest, SaveDropsChoicesDeletedMeanwhileAndSays)
{
    auto *kitchen = store()->create<EntityProject>();
    kitchen->setTitle("Kitchen");
    auto *anna = store()->create<EntityContacts>();
    anna->setFirstName("Anna");
    anna->setLastName("Berg");
    // Stored first, so that the later deletion is one of saved records, as when another window
    // deletes them.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    NewTaskPresets presets;
    presets.project = kitchen;
    presets.contact = anna;
    open(presets);
    window->textFieldTitle()->setPlainText("Order tiles");
    window->textFieldDetails()->setPlainText("white, 20 cm");

    // Deleted and saved behind the window's back; its copy still holds both choices when Save is
    // clicked.
    store()->deleteRecord(kitchen);
    store()->deleteRecord(anna);
    ASSERT_TRUE(DBWorker::saveContext().ok());

    ScriptedAlerts alerts;
    expectSaveTellsDeleted(
        alerts, window,
        "\u201cKitchen\u201d and \u201cAnna Berg\u201d were deleted while this window was open.");
    // A fatal failure inside the helper ends only the helper. Without this check the test would go
    // on with a window that may be gone.
    if (HasFatalFailure())
        return;
    // The first Save must store nothing, so the user sees what was dropped before a task without
    // it exists.
    EXPECT_TRUE(store()->all<EntityTask>().toVector().empty());
    EXPECT_EQ(task().project(), nullptr);
    EXPECT_EQ(task().delegateToUser(), nullptr);
    EXPECT_EQ(window->popUp(TaskRow::Project)->title(), QMLocalized("None"));
    EXPECT_EQ(window->textFieldTitle()->toPlainText(), "Order tiles");
    EXPECT_EQ(window->textFieldDetails()->toPlainText(), "white, 20 cm");

    // The dropped choices are gone from the copy, so this save has nothing left to tell. The count
    // of shown alerts stays at the one from the first save.
    window->clickButtonSave();
    QApplication::processEvents();
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    const std::vector<EntityTask *> tasks = store()->all<EntityTask>().toVector();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->title(), "Order tiles");
    EXPECT_EQ(tasks[0]->details(), "white, 20 cm");
    EXPECT_EQ(tasks[0]->project(), nullptr);
    EXPECT_EQ(tasks[0]->delegateToUser(), nullptr);
}
