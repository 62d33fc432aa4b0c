// The welcome window and the store switch, end to end through qm_probe.
#include "ProbeRunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Hands the arguments to ProbeRunner::lastState and returns its JSON state; the exit code comes
// back through the pointer, so the caller decides whether it matters.
QJsonObject runProbe(const QStringList &args, int *exitCode)
{
    return ProbeRunner::lastState(args, exitCode);
}

// Converts a JSON array to a string list in the same order, so callers can compare whole lists. A
// missing key or a value that is not an array gives an empty list, and an element that is not a
// string becomes an empty one.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &s : v.toArray())
        out << s.toString();
    return out;
}

// Gives each test a temporary folder of its own. Several run() calls inside one test share that
// folder, so a later run starts from the stores and settings that the earlier one left behind.
class WelcomeProbe : public ::testing::Test
{
protected:
    // Runs the steps on this test's folders; fails the test on a failed step.
    QJsonObject run(QStringList steps, const QStringList &options = {})
    {
        // Starts at -1 so that a run which never reports an exit code cannot pass for a successful
        // one.
        int code = -1;
        // The clock is pinned to one moment, so results that depend on today do not vary with the
        // day of the test run. Options go before the steps, and the steps keep the order in which
        // the test lists them.
        const QJsonObject state =
            runProbe(QStringList{QStringLiteral("--root"), root.path(), QStringLiteral("--now"),
                                 QStringLiteral("2026-03-11T10:00:00")} +
                         options + steps,
                     &code);
        // Not fatal: on a failed step the state is printed and still returned, and the test goes
        // on to its own checks.
        EXPECT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
        return state;
    }
    // Without a "store" key this is an empty object, from which numbers read as 0, strings as
    // empty and booleans as false.
    static QJsonObject store(const QJsonObject &state)
    {
        return state.value(QStringLiteral("store")).toObject();
    }
    static QStringList titles(const QJsonObject &state)
    {
        return strings(store(state).value(QStringLiteral("taskTitles")));
    }

    // Made anew with each fixture object and deleted with it, so no test sees another's files.
    QTemporaryDir root;
};

} // namespace

TEST_F(WelcomeProbe, StartPageShowsTheWelcomeWindowWithItsTilesAndHidesTheMainWindow)
{
    const QJsonObject state = run({QStringLiteral("welcome")});
    const QJsonArray windows = state.value(QStringLiteral("windows")).toArray();
    // Must be fatal, since the next check reads the first element. A count of one also shows that
    // the main window is not listed beside the welcome window.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("StartWindowController"));
    const QJsonObject welcome = state.value(QStringLiteral("welcome")).toObject();
    EXPECT_TRUE(welcome.value(QStringLiteral("visible")).toBool());
    // Compares the whole list, so an extra, missing or reordered tile fails.
    EXPECT_EQ(strings(welcome.value(QStringLiteral("tiles"))),
              (QStringList{QStringLiteral("itemGetStarted"), QStringLiteral("itemSample"),
                           QStringLiteral("itemUserGuide")}));
}

TEST_F(WelcomeProbe, SampleOpensTheMainWindowOnTheSampleStoreAroundToday)
{
    const QJsonObject state = run({QStringLiteral("welcome"), QStringLiteral("tile:Sample")});
    EXPECT_EQ(store(state).value(QStringLiteral("active")).toString(), QStringLiteral("sample"));
    EXPECT_EQ(state.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Home"));
    const QJsonArray windows = state.value(QStringLiteral("windows")).toArray();
    // One window again, but now the other one: opening the sample has to close the welcome window
    // as well as show the main window.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("MainWindow"));
    // Moved next to today: something on Today, in the coming week and overdue.
    EXPECT_GT(store(state).value(QStringLiteral("today")).toInt(), 0);
    EXPECT_GT(store(state).value(QStringLiteral("week")).toInt(), 0);
    EXPECT_GT(store(state).value(QStringLiteral("overdue")).toInt(), 0);
    EXPECT_GT(store(state).value(QStringLiteral("inbox")).toInt(), 0);
    const QJsonObject counts = store(state).value(QStringLiteral("counts")).toObject();
    // These are lower bounds, so the sample may gain records without breaking the test.
    EXPECT_GE(counts.value(QStringLiteral("EntityContacts")).toInt(), 10);
    EXPECT_GE(counts.value(QStringLiteral("EntityContactGroup")).toInt(), 2);
    EXPECT_GT(counts.value(QStringLiteral("EntityNote")).toInt(), 0);
    // Moving the sample's dates next to today must not leave unsaved edits behind.
    EXPECT_FALSE(store(state).value(QStringLiteral("hasChanges")).toBool());
    // The choice of store is kept in the defaults, with 1 while the sample is active. A missing
    // value would read as 0 and fail here.
    EXPECT_EQ(state.value(QStringLiteral("defaults"))
                  .toObject()
                  .value(QStringLiteral("valueSwitchDatabase"))
                  .toInt(),
              1);
    // The photos were copied next to the store.
    EXPECT_FALSE(QDir(root.path() + QStringLiteral("/data/Quillmate/Vantorel Images"))
                     .entryList({QStringLiteral("*.png")}, QDir::Files)
                     .isEmpty());
}

TEST_F(WelcomeProbe, SampleAgainBringsBackAFreshCopyAndGetStartedReturnsToTheUsersRecords)
{
    // The order matters: the first task is made before the sample opens and so lands in the user's
    // store, while the edit and the last task go to the sample. In the edit step the old title
    // stands before the equals sign and the new one after it.
    const QJsonObject state = run({QStringLiteral("new-task:My own errand"), QStringLiteral("welcome"),
                                   QStringLiteral("tile:Sample"),
                                   QStringLiteral("edit-task:Order printer toner=Toner ordered already"),
                                   QStringLiteral("new-task:Added in the sample")});
    EXPECT_TRUE(titles(state).contains(QStringLiteral("Toner ordered already")));
    EXPECT_FALSE(titles(state).contains(QStringLiteral("My own errand")));

    // Sample again, later: the edits are gone.
    const QJsonObject again = run({QStringLiteral("welcome"), QStringLiteral("tile:Sample")});
    EXPECT_EQ(store(again).value(QStringLiteral("active")).toString(), QStringLiteral("sample"));
    // The original title has to be back as well; the two checks below would also pass on an empty
    // list.
    EXPECT_TRUE(titles(again).contains(QStringLiteral("Order printer toner")));
    EXPECT_FALSE(titles(again).contains(QStringLiteral("Toner ordered already")));
    EXPECT_FALSE(titles(again).contains(QStringLiteral("Added in the sample")));
    EXPECT_EQ(again.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Home"));

    // Get Started: the user's store with the user's own task, Home selected.
    const QJsonObject back = run({QStringLiteral("welcome"), QStringLiteral("tile:GetStarted")});
    EXPECT_EQ(store(back).value(QStringLiteral("active")).toString(), QStringLiteral("user"));
    EXPECT_TRUE(titles(back).contains(QStringLiteral("My own errand")));
    // A title from the sample must be absent, which shows that the list was read from the user's
    // store and not from a mix of both.
    EXPECT_FALSE(titles(back).contains(QStringLiteral("Order printer toner")));
    EXPECT_EQ(back.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Home"));
}

TEST_F(WelcomeProbe, ATaskMadeInTheSampleStoreIsFoundBySearch)
{
    // The search word is in lower case and the title is not, so the match has to ignore case.
    // Comparing the whole list also rules out hits on other records.
    const QJsonObject state =
        run({QStringLiteral("welcome"), QStringLiteral("tile:Sample"),
             QStringLiteral("new-task:Zeppelin hangar visit"), QStringLiteral("find:zeppelin")});
    EXPECT_EQ(strings(state.value(QStringLiteral("found"))),
              QStringList{QStringLiteral("Zeppelin hangar visit")});
    // The bundled records are indexed too.
    const QJsonObject bundled = run({QStringLiteral("find:catalogue")});
    EXPECT_FALSE(strings(bundled.value(QStringLiteral("found"))).isEmpty());
}

TEST_F(WelcomeProbe, UserGuideLeavesTheWelcomeWindowAndTheStoreAsTheyAre)
{
    const QJsonObject state = run({QStringLiteral("welcome"), QStringLiteral("tile:UserGuide")});
    EXPECT_TRUE(state.value(QStringLiteral("welcome")).toObject().value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(store(state).value(QStringLiteral("active")).toString(), QStringLiteral("user"));
    // The tile opens the online user guide in the browser.
    const QJsonArray urls = state.value(QStringLiteral("urls")).toArray();
    // Exactly one address, and a fatal check because the next line reads element 0.
    ASSERT_EQ(urls.size(), 1);
    EXPECT_TRUE(urls.at(0).toString().contains(QStringLiteral("/guide/"))) << urls.at(0).toString().toStdString();
}

TEST_F(WelcomeProbe, GetStartedOnTheUsersStoreKeepsTheMainWindowAsItWasButSampleAlwaysReloads)
{
    // Inbox is selected before the welcome window opens. Since the user's store is already active,
    // Get Started has nothing to switch and the selection survives, unlike the return from the
    // sample, which selects Home.
    const QJsonObject user =
        run({QStringLiteral("select:Inbox"), QStringLiteral("welcome"), QStringLiteral("tile:GetStarted")});
    EXPECT_EQ(user.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Inbox"));
    EXPECT_EQ(store(user).value(QStringLiteral("active")).toString(), QStringLiteral("user"));

    // The second Sample step finds the sample already active with Inbox selected. Ending on Home
    // shows that the store was loaded again rather than just brought to the front.
    const QJsonObject sample =
        run({QStringLiteral("welcome"), QStringLiteral("tile:Sample"), QStringLiteral("select:Inbox"),
             QStringLiteral("welcome"), QStringLiteral("tile:Sample")});
    EXPECT_EQ(sample.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Home"));
}
