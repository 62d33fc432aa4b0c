/*
 * Runs scripted step lists against the program and checks the JSON state left at the end. Each
 * test hands its steps to probe(), asserts the exit code and then reads the returned object
 * through small helpers for window names, row heights and the stored task count. Every run gets a
 * directory of its own, so nothing carries over from one run to the next, and a test that compares
 * two moments repeats the shared steps in a second script. An exit code of 0 means the script ran
 * through, 1 that a step failed.
 */
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace editor_probe_test
{

namespace
{
// Runs qm_probe with the office fixture at a fixed time; the last state.
QJsonObject probe(const QStringList &steps, int *exitCode)
{
    // The directory is deleted with its contents when this function returns, so callers can only
    // look at the returned JSON, never at files of the run.
    QTemporaryDir root;
    return ProbeRunner::onFixture(root.path(), QStringLiteral("office.json"), steps, exitCode);
}

// A state without a "windows" array gives an empty list, because Qt turns a missing value into an
// empty array. The tests therefore assert the exit code before they check that a window is absent.
QStringList windowNames(const QJsonObject &state)
{
    QStringList names;
    for (const QJsonValue &w : state.value(QStringLiteral("windows")).toArray())
        names << w.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// Takes the first row of that name. The result is 0 both for a row of no height and for a name
// that is not in the list.
double rowHeight(const QJsonObject &newTask, const QString &name)
{
    for (const QJsonValue &r : newTask.value(QStringLiteral("rows")).toArray())
        if (r.toObject().value(QStringLiteral("name")).toString() == name)
            return r.toObject().value(QStringLiteral("height")).toDouble();
    return 0;
}

// Walks store, counts, EntityTask; a level that is missing reads as an empty object and ends as 0.
int storedTasks(const QJsonObject &state)
{
    return state.value(QStringLiteral("store"))
        .toObject()
        .value(QStringLiteral("counts"))
        .toObject()
        .value(QStringLiteral("EntityTask"))
        .toInt();
}
} // namespace

TEST(EditorProbe, MenuNewTaskOpensTodaysWindowAndSaveStoresTheTask)
{
    // Starting at -1 keeps a run that never sets the code from passing as a success.
    int code = -1;
    const QJsonObject opened = probe({QStringLiteral("menu:itemNew")}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(windowNames(opened).contains(QStringLiteral("windowNewTask")));
    const QJsonObject task =
        opened.value(QStringLiteral("newTask")).toObject().value(QStringLiteral("task")).toObject();
    // A task made from the menu covers the whole of the probe's fixed day, from midnight to its
    // last second.
    EXPECT_EQ(task.value(QStringLiteral("start")).toString(), QStringLiteral("2026-03-11T00:00:00"));
    EXPECT_EQ(task.value(QStringLiteral("due")).toString(), QStringLiteral("2026-03-11T23:59:59"));
    // The baseline is counted while the window is open and nothing has been saved. The second run
    // starts over from the same fixture, so its count must be exactly one higher.
    const int before = storedTasks(opened);

    // "select:Today" comes last because the state is taken at the end, and its rows are searched
    // for the new title below.
    const QJsonObject saved = probe({QStringLiteral("menu:itemNew"), QStringLiteral("type:Call the bank"),
                                     QStringLiteral("click:@buttonSave"), QStringLiteral("select:Today")},
                                    &code);
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(windowNames(saved).contains(QStringLiteral("windowNewTask")));
    EXPECT_EQ(storedTasks(saved), before + 1);
    // One matching row at any position is enough; the flag stays true once it is set.
    bool listed = false;
    for (const QJsonValue &r : saved.value(QStringLiteral("rows")).toArray())
        listed = listed ||
                 r.toObject().value(QStringLiteral("text")).toString() == QStringLiteral("Call the bank");
    EXPECT_TRUE(listed);
}

// pick: chooses by title in the pop-up list a pop-up button opened, as a
// click on its row does; a title the list does not hold fails the step.
TEST(EditorProbe, PickChoosesInThePopUpListOnShow)
{
    struct Case {
        const char *title;
        int exitCode;
        QJsonValue priority; // stored number, null: none
    };
    // High is stored as 0 and Low as 2. Urgent is not in the list, so its step fails with exit
    // code 1 and the priority is not read.
    for (const Case &c : {Case{"High", 0, 0}, Case{"Low", 0, 2}, Case{"Urgent", 1, QJsonValue()}}) {
        SCOPED_TRACE(c.title);
        int code = -1;
        const QJsonObject state =
            probe({QStringLiteral("menu:itemNew"), QStringLiteral("click:@popUpButtonPriority"),
                   QStringLiteral("pick:") + QString::fromUtf8(c.title)},
                  &code);
        EXPECT_EQ(code, c.exitCode);
        // The values are compared as QJsonValue, not through toInt(), because a missing priority
        // would turn into 0 there and look the same as High.
        if (c.exitCode == 0)
            EXPECT_EQ(state.value(QStringLiteral("newTask"))
                          .toObject()
                          .value(QStringLiteral("task"))
                          .toObject()
                          .value(QStringLiteral("priority")),
                      c.priority);
    }
}

TEST(EditorProbe, CloseButtonFollowsTheAnswer)
{
    int code = -1;
    // The answer is given before the click, since closing the window is what asks the question.
    // With Cancel the window must still be there afterwards.
    const QJsonObject cancelled = probe({QStringLiteral("menu:itemNew"), QStringLiteral("answer:Cancel"),
                                         QStringLiteral("click:@buttonClose")},
                                        &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(windowNames(cancelled).contains(QStringLiteral("windowNewTask")));
    const QJsonObject dropped =
        probe({QStringLiteral("menu:itemNew"), QStringLiteral("type:Dropped"),
               QStringLiteral("answer:Don't Save"), QStringLiteral("click:@buttonClose")},
              &code);
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(windowNames(dropped).contains(QStringLiteral("windowNewTask")));
    // Both runs start from the same fixture, so equal counts mean that "Don't Save" stored no more
    // than the run that was cancelled.
    EXPECT_EQ(storedTasks(dropped), storedTasks(cancelled));
}

TEST(EditorProbe, SomedayListsNewTaskIsSomeday)
{
    int code = -1;
    // The list has to be selected before the add button is clicked: the new task gets its due
    // value from the list on show.
    const QJsonObject state =
        probe({QStringLiteral("select:Someday"), QStringLiteral("click:@buttonAdd")}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject newTask = state.value(QStringLiteral("newTask")).toObject();
    EXPECT_EQ(newTask.value(QStringLiteral("pickers"))
                  .toObject()
                  .value(QStringLiteral("datePickerDueDate"))
                  .toString(),
              QStringLiteral("Someday"));
    EXPECT_EQ(rowHeight(newTask, QStringLiteral("rowStartDate")), 0);
    // A missing rows array would also give 0 for the start row above. The title row's 50 shows
    // that the heights were really reported.
    EXPECT_EQ(rowHeight(newTask, QStringLiteral("rowTitle")), 50);
}

TEST(EditorProbe, LocationFieldOfTheNewTaskWindowPicksAPlace)
{
    int code = -1;
    // The steps depend on each other: the click on the location label opens the picker, the row
    // step chooses the place in it, and Done closes it.
    const QJsonObject state = probe({QStringLiteral("menu:itemNew"), QStringLiteral("type:Visit Anna"),
                                     QStringLiteral("click:@labelLocation_Content"),
                                     QStringLiteral("row:Northwind HQ"), QStringLiteral("click:@buttonDone")},
                                    &code);
    ASSERT_EQ(code, 0);
    const QJsonObject task =
        state.value(QStringLiteral("newTask")).toObject().value(QStringLiteral("task")).toObject();
    EXPECT_EQ(task.value(QStringLiteral("location")).toString(), QStringLiteral("Northwind HQ"));
    // The choice is checked on both sides: in the task's own data above, and here in the field,
    // which must be closed and show the same place.
    const QJsonObject field = state.value(QStringLiteral("locationPopup")).toObject();
    EXPECT_EQ(field.value(QStringLiteral("page")).toString(), QStringLiteral("closed"));
    EXPECT_EQ(field.value(QStringLiteral("text")).toString(), QStringLiteral("Northwind HQ"));
    EXPECT_FALSE(windowNames(state).contains(QStringLiteral("locationPopover")));
}

TEST(EditorProbe, TaskPanelEditsSendsTicksAndGoesBack)
{
    int code = -1;
    const QString call = QStringLiteral("dblclick:Call Anna about the contract");
    const QJsonObject opened = probe({QStringLiteral("select:Today"), call}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject panel = opened.value(QStringLiteral("taskPanel")).toObject();
    // One panel lies on the stack, and it opens for reading rather than editing.
    EXPECT_EQ(panel.value(QStringLiteral("stack")).toInt(), 1);
    EXPECT_EQ(panel.value(QStringLiteral("mode")).toString(), QStringLiteral("preview"));
    // An Email/Call shows its date in the row titled "Start Date" and no start row.
    bool startRow = false;
    for (const QJsonValue &r : panel.value(QStringLiteral("rows")).toArray())
        startRow = startRow ||
                   r.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("rowStartDate");
    EXPECT_FALSE(startRow);

    // The edit button is clicked twice: the first click starts editing, so that "!" goes into the
    // title, and the second returns to the preview. Sending and ticking are then done from the
    // preview.
    const QJsonObject edited =
        probe({QStringLiteral("select:Today"), call, QStringLiteral("click:@buttonEdit"),
               QStringLiteral("type:!"), QStringLiteral("click:@buttonEdit"),
               QStringLiteral("click:@buttonSendEmail"), QStringLiteral("click:@checkBoxDone")},
              &code);
    ASSERT_EQ(code, 0);
    const QJsonObject after = edited.value(QStringLiteral("taskPanel")).toObject();
    EXPECT_EQ(after.value(QStringLiteral("mode")).toString(), QStringLiteral("preview"));
    // Only the presence of "!" is checked, so the test does not depend on where in the title the
    // cursor stood.
    EXPECT_TRUE(after.value(QStringLiteral("title")).toString().contains(QLatin1Char('!')));
    // Ticking the done box leaves the task with status 3.
    EXPECT_EQ(after.value(QStringLiteral("task")).toObject().value(QStringLiteral("status")).toInt(), 3);
    const QJsonArray urls = edited.value(QStringLiteral("urls")).toArray();
    // last() needs a non-empty array, so the test stops here if no address was opened.
    ASSERT_FALSE(urls.isEmpty());
    EXPECT_TRUE(urls.last().toString().startsWith(QStringLiteral("mailto:")));

    // The wait gives the panel time to leave before the state is taken; the stack must then be
    // empty.
    const QJsonObject back = probe({QStringLiteral("select:Today"), call, QStringLiteral("click:@buttonBack"),
                                    QStringLiteral("wait:900")},
                                   &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(back.value(QStringLiteral("taskPanel")).toObject().value(QStringLiteral("stack")).toInt(), 0);
}

TEST(EditorProbe, TaskPanelLocationRowOpensThePicker)
{
    int code = -1;
    // The first edit click makes the location row available for picking. The last one goes back to
    // the preview, whose label is read below.
    const QJsonObject state =
        probe({QStringLiteral("select:Today"), QStringLiteral("dblclick:Call Anna about the contract"),
               QStringLiteral("click:@buttonEdit"), QStringLiteral("click:@labelLocation_Content"),
               QStringLiteral("row:Northwind HQ"), QStringLiteral("click:@buttonDone"),
               QStringLiteral("click:@buttonEdit")},
              &code);
    ASSERT_EQ(code, 0);
    const QJsonObject panel = state.value(QStringLiteral("taskPanel")).toObject();
    EXPECT_EQ(panel.value(QStringLiteral("mode")).toString(), QStringLiteral("preview"));
    EXPECT_EQ(panel.value(QStringLiteral("task")).toObject().value(QStringLiteral("location")).toString(),
              QStringLiteral("Northwind HQ"));
    // The preview label is a separate text from the task's location, so this shows that it was
    // filled again after the pick.
    EXPECT_EQ(panel.value(QStringLiteral("previews"))
                  .toObject()
                  .value(QStringLiteral("labelLocationPreview"))
                  .toString(),
              QStringLiteral("Northwind HQ"));
}

TEST(EditorProbe, HomeAndCalendarOpenTheTaskPanel)
{
    struct Case {
        QStringList steps;
        QString title;
    };
    // Three routes lead to the same panel: the Home screen, the calendar's day view and a task
    // list. Each ends with a double-click on a title, and the panel must show that title.
    const Case cases[] = {
        {{QStringLiteral("click:Home"), QStringLiteral("dblclick:Send the quarterly report")},
         QStringLiteral("Send the quarterly report")},
        {{QStringLiteral("calendar-screen:day"), QStringLiteral("item-dblclick:Team stand-up")},
         QStringLiteral("Team stand-up")},
        {{QStringLiteral("select:Inbox"), QStringLiteral("dblclick:Read the design notes")},
         QStringLiteral("Read the design notes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        int code = -1;
        const QJsonObject state = probe(c.steps, &code);
        ASSERT_EQ(code, 0);
        const QJsonObject panel = state.value(QStringLiteral("taskPanel")).toObject();
        EXPECT_EQ(panel.value(QStringLiteral("stack")).toInt(), 1);
        EXPECT_EQ(panel.value(QStringLiteral("title")).toString(), c.title);
    }
}

TEST(EditorProbe, PanelAndOpenStepsReachRecordsAndToolbarWindowsByName)
{
    int code = -1;
    // A record's panel by kind and title, twice: the second finds it on top.
    const QString panel = QStringLiteral("panel:task=Call Anna about the contract");
    const QJsonObject opened = probe({QStringLiteral("select:Today"), panel, panel}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject shown = opened.value(QStringLiteral("taskPanel")).toObject();
    EXPECT_EQ(shown.value(QStringLiteral("stack")).toInt(), 1);
    EXPECT_EQ(shown.value(QStringLiteral("title")).toString(),
              QStringLiteral("Call Anna about the contract"));

    // A title not stored, or no record kind, fails the step.
    for (const char *step : {"panel:task=No such task", "panel:planet=Mars"}) {
        // The first step has a valid kind with an unknown title, the second an unknown kind, so
        // each half of "kind=title" is tested for failure. The returned state is not needed.
        probe({QStringLiteral("select:Today"), QString::fromLatin1(step)}, &code);
        EXPECT_EQ(code, 1) << step;
    }

    // A toolbar window through its maker, by name.
    const QJsonObject window = probe({QStringLiteral("open:new-task")}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(windowNames(window).contains(QStringLiteral("windowNewTask")));
    // An unknown window name fails the step with the same code as an unknown record.
    probe({QStringLiteral("open:no-such-window")}, &code);
    EXPECT_EQ(code, 1);
}

} // namespace editor_probe_test
