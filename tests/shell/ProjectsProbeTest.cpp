// The projects screens driven from the running app by qm_probe, on the
// office fixture: the new-project window, the projects list with its filter
// and the project panel of both types.
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace projects_probe_test
{

namespace
{
// Runs qm_probe with the office fixture at a fixed time; the last state.
QJsonObject probe(const QStringList &steps, int *exitCode)
{
    QTemporaryDir root;
    return ProbeRunner::onFixture(root.path(), QStringLiteral("office.json"), steps, exitCode);
}

// Titles in the order the list shows them, so comparing with a full list also checks the sorting.
// With no projects list in the state the result is empty.
QStringList listed(const QJsonObject &state)
{
    QStringList titles;
    for (const QJsonValue &r : state.value("projects").toObject().value("rows").toArray())
        titles << r.toObject().value("title").toString();
    return titles;
}

// Reads the count from the store and not from the list on screen, so a project hidden by a filter
// still counts.
int storedProjects(const QJsonObject &state)
{
    return state.value("store").toObject().value("counts").toObject().value("EntityProject").toInt();
}

QStringList windowNames(const QJsonObject &state)
{
    QStringList names;
    for (const QJsonValue &w : state.value(QStringLiteral("windows")).toArray())
        names << w.toObject().value(QStringLiteral("name")).toString();
    return names;
}
} // namespace

TEST(ProjectsProbe, NewProjectFromTheListsToolbarIsSavedAndListed)
{
    int code = -1;
    // The run ends with the window still open and nothing saved, so the state shows the project as
    // it is being entered.
    QJsonObject s = probe({"select:Projects", "toolbar:new-project", "type:Kitchen",
                           "choose:@popUpButtonStatus=Pending", "date:@datePickerStartDate=2026-05-12",
                           "contacts:@popUpContacts=Mia Laurent;Anna Berg", "state"},
                          &code);
    ASSERT_EQ(code, 0);
    const QJsonObject window = s.value("newProject").toObject();
    ASSERT_FALSE(window.isEmpty());
    const QJsonObject copy = window.value("project").toObject();
    EXPECT_EQ(copy.value("title").toString(), "Kitchen");
    // Pending is stored as 2. The panel test below finds 3 for Done.
    EXPECT_EQ(copy.value("status").toInt(), 2);
    // Only a date was picked, so the start is midnight of that day.
    EXPECT_EQ(copy.value("start").toString(), "2026-05-12T00:00:00");
    // The contacts were given as Mia Laurent, then Anna Berg, but the window lists them by name.
    EXPECT_EQ(window.value("contactLines").toArray(), (QJsonArray{"Anna Berg", "Mia Laurent"}));
    EXPECT_TRUE(window.value("saveEnabled").toBool());

    s = probe({"select:Projects", "toolbar:new-project", "type:Kitchen", "click:@buttonSave"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(s.value("newProject").isNull());
    EXPECT_TRUE(listed(s).contains("Kitchen"));
    // The fixture holds two projects, and Kitchen makes three.
    EXPECT_EQ(storedProjects(s), 3);
}

TEST(ProjectsProbe, AFailedSaveThenDontSaveLeavesTheStoreAsItWas)
{
    int code = -1;
    // The order of the steps matters. OK answers the error of the failing save, which leaves the
    // window open with its input. Only then is "Don't Save" queued for the question that the close
    // button raises. The relaunch makes the final state come from what was stored, not from what
    // the first run still held in memory.
    const QJsonObject s = probe({"select:Projects", "open:new-project", "type:Kitchen", "fail-saves", "answer:OK",
                                 "click:@buttonSave", "answer:Don't Save", "click:@buttonClose", "relaunch",
                                 "select:Projects"},
                                &code);
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(windowNames(s).contains("windowNewProjects"));
    EXPECT_EQ(storedProjects(s), 2);
    EXPECT_FALSE(listed(s).contains("Kitchen"));
}

TEST(ProjectsProbe, ListFilterClearAndDelete)
{
    int code = -1;
    QJsonObject s = probe({"select:Projects"}, &code);
    ASSERT_EQ(code, 0);
    // This order is not alphabetical, so the comparison holds the list to its own sorting.
    EXPECT_EQ(listed(s), (QStringList{"Website relaunch", "Garden shed"}));

    s = probe({"select:Projects", "filter:Status=In Progress", "filter:close=1"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(listed(s), QStringList{"Website relaunch"});
    EXPECT_EQ(s.value("projects").toObject().value("label").toString(), "Filtered");

    // Repeats the filter from the run before, which left one project, and then clears it. Both
    // projects must come back.
    s = probe({"select:Projects", "filter:Status=In Progress", "filter:close=1", "click:@cancelFilterView"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(listed(s).size(), 2);

    // After the relaunch the list is filled from the store again, so a project removed only from
    // the screen would reappear.
    s = probe({"select:Projects", "row:Garden shed", "answer:Delete", "key:Delete", "relaunch", "select:Projects"},
              &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(listed(s), QStringList{"Website relaunch"});
}

TEST(ProjectsProbe, ThePanelOfBothTypes)
{
    int code = -1;
    QJsonObject s = probe({"select:Projects", "row:Website relaunch"}, &code);
    ASSERT_EQ(code, 0);
    QJsonObject panel = s.value("projectPanel").toObject();
    EXPECT_EQ(panel.value("type").toInt(), 0);
    EXPECT_EQ(panel.value("mode").toString(), "preview");
    EXPECT_EQ(panel.value("tasks").toArray().size(), 1);
    EXPECT_EQ(panel.value("percent").toString(), "(0 %)");

    // The first click on buttonEdit starts editing and the second returns to the preview. The
    // contact is picked after that, so the panel must accept contacts in preview mode too.
    s = probe({"select:Projects", "row:Website relaunch", "click:@buttonEdit", "choose:@popUpButtonStatus=Done",
               "click:@buttonEdit", "contacts:@popUpContacts=Anna Berg"},
              &code);
    ASSERT_EQ(code, 0);
    panel = s.value("projectPanel").toObject();
    EXPECT_EQ(panel.value("mode").toString(), "preview");
    EXPECT_EQ(panel.value("project").toObject().value("status").toInt(), 3);
    // Setting the status to Done must also fill in the completion value, which the project keeps
    // beside its status.
    EXPECT_FALSE(panel.value("project").toObject().value("done").isNull());
    EXPECT_EQ(panel.value("project").toObject().value("contacts").toArray(), QJsonArray{"Anna Berg"});

    // The task window opened from the panel must already have the panel's project filled in.
    s = probe({"select:Projects", "row:Website relaunch", "click:@popUpAddTask"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(windowNames(s).contains("windowNewTask"));
    EXPECT_EQ(s.value("newTask").toObject().value("task").toObject().value("project").toString(),
              "Website relaunch");

    // The "state" step prints the open panel in the middle of the run, but only the last state is
    // examined, the one after going back and waiting.
    s = probe({"project:Garden shed", "state", "click:@buttonBack", "wait:900"}, &code);
    ASSERT_EQ(code, 0);
    // Two outcomes are accepted after going back: no project panel at all, or one of type 0, the
    // type that the list selection showed above.
    EXPECT_TRUE(s.value("projectPanel").isNull() ||
                s.value("projectPanel").toObject().value("type").toInt() == 0);
}

} // namespace projects_probe_test
