/*
 * Checks what qm_probe reports about the app as a whole: the first launch and its defaults, the
 * sidebar with its badges, quitting after a failed save, and deleting a group by key. Each test
 * passes steps on the command line and reads the last printed state, mostly through the sidebar
 * row of a given title. Runs share data only where a test hands them the same root folder, as the
 * launch test does.
 */
#include "ProbeRunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace probe_test
{

namespace
{

// Runs qm_probe with the arguments and returns the state it printed.
QJsonObject probe(const QStringList &args, int *exitCode = nullptr)
{
    return ProbeRunner::lastState(args, exitCode);
}

// Gives the first sidebar row with this title, or an empty object when there is none. Tests use
// isEmpty() on the result to tell that a row is gone.
QJsonObject row(const QJsonObject &state, const QString &title)
{
    for (const QJsonValue &r : state.value(QStringLiteral("sidebar")).toArray())
        if (r.toObject().value(QStringLiteral("title")).toString() == title)
            return r.toObject();
    return {};
}

QString fixture(const char *name)
{
    return QStringLiteral(QM_SHELL_FIXTURES "/") + QLatin1String(name);
}

} // namespace

TEST(Probe, LaunchShowsHomeWithTheFirstRunDefaultsAndASecondLaunchAddsNothing)
{
    // Both launches below get this folder, so the second finds the store and defaults that the
    // first one left.
    QTemporaryDir root;
    int code = -1;
    const QJsonObject first = probe({QStringLiteral("--root"), root.path()}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(first).toJson().toStdString();
    const QJsonArray windows = first.value(QStringLiteral("windows")).toArray();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("MainWindow"));
    EXPECT_EQ(first.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Home"));
    EXPECT_TRUE(row(first, QStringLiteral("Home")).value(QStringLiteral("selected")).toBool());

    const QJsonObject counts =
        first.value(QStringLiteral("store")).toObject().value(QStringLiteral("counts")).toObject();
    // The four kinds of type are checked by their sum, so a changed default in one of them shows
    // up here without saying which.
    EXPECT_EQ(counts.value(QStringLiteral("EntityURLType")).toInt() +
                  counts.value(QStringLiteral("EntityPhoneType")).toInt() +
                  counts.value(QStringLiteral("EntityEmailType")).toInt() +
                  counts.value(QStringLiteral("EntityAddressType")).toInt(),
              22);
    EXPECT_EQ(counts.value(QStringLiteral("EntityCategory")).toInt(), 5);
    EXPECT_EQ(counts.value(QStringLiteral("EntityContactCategory")).toInt(), 12);
    // Comparing the two booleans works both ways: General must be the default category, and no
    // other category may be.
    for (const QJsonValue &c :
         first.value(QStringLiteral("store")).toObject().value(QStringLiteral("categories")).toArray())
        EXPECT_EQ(c.toObject().value(QStringLiteral("default")).toBool(),
                  c.toObject().value(QStringLiteral("title")).toString() == QLatin1String("General"));
    const QJsonObject defaults = first.value(QStringLiteral("defaults")).toObject();
    for (const char *key : {"FirstRun", "TaskFilters", "ProjectsFilters", "ContactsFilters", "TaskGrouped"})
        EXPECT_FALSE(defaults.value(QLatin1String(key)).isNull()) << key;

    const QJsonObject second = probe({QStringLiteral("--root"), root.path()});
    // Whole count objects are compared, so a second set of defaults for any counted entity fails
    // the test.
    EXPECT_EQ(second.value(QStringLiteral("store")).toObject().value(QStringLiteral("counts")).toObject(),
              counts);
    const QJsonObject again = second.value(QStringLiteral("defaults")).toObject();
    // An equal value shows that the second launch kept the first one's mark and did not write a
    // new one.
    EXPECT_EQ(again.value(QStringLiteral("FirstRun")), defaults.value(QStringLiteral("FirstRun")));
    EXPECT_EQ(again.value(QStringLiteral("CalendarState")).toInt(), 0);
    // toInt() gives 0 for a missing key, so -1 can only come from a stored value.
    EXPECT_EQ(again.value(QStringLiteral("SelectSortCategoryIndex")).toInt(), -1);
    // The key must be present with an explicit null, since a missing one would be undefined and
    // not null.
    EXPECT_TRUE(again.value(QStringLiteral("CalendarLastDate")).isNull());
}

TEST(Probe, FixtureStoreShowsItsGroupsAndTodayBadge)
{
    int code = -1;
    const QJsonObject state =
        probe({QStringLiteral("--fixture"), fixture("office.json"), QStringLiteral("--now"),
               QStringLiteral("2026-03-11T10:00:00"), QStringLiteral("click:Tasks")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(row(state, QStringLiteral("Family")).value(QStringLiteral("kind")).toString(),
              QStringLiteral("group"));
    EXPECT_EQ(row(state, QStringLiteral("Clients")).value(QStringLiteral("kind")).toString(),
              QStringLiteral("group"));
    // Today at 10:00: yesterday's ToDo and the 09:30 call are overdue, the
    // 14:00 stand-up and today's ToDo are not.
    const QJsonObject today = row(state, QStringLiteral("Today")).value(QStringLiteral("badge")).toObject();
    EXPECT_EQ(today.value(QStringLiteral("left")).toInt(), 2);
    EXPECT_EQ(today.value(QStringLiteral("right")).toInt(), 4);
    // A row without a badge leaves the key out altogether, which is why this asks for undefined
    // and not null.
    EXPECT_TRUE(row(state, QStringLiteral("People")).value(QStringLiteral("badge")).isUndefined());
    // The app's own badge shows the overdue number, the left one of the pair above, as text.
    EXPECT_EQ(state.value(QStringLiteral("badgeLabel")).toString(), QStringLiteral("2"));
    // Clicking Tasks lands on Inbox, the list selected under it.
    EXPECT_EQ(state.value(QStringLiteral("selectedRow")).toString(), QStringLiteral("Inbox"));
}

TEST(Probe, QuitAfterAFailedSaveFollowsTheAnswer)
{
    // The save's error is told first, then the quit question.
    const QJsonObject kept = probe({QStringLiteral("fail-saves"), QStringLiteral("answer:OK"),
                                    QStringLiteral("answer:Cancel"), QStringLiteral("quit")});
    // Answers are used in the order given: OK closes the save error, then Cancel refuses the quit.
    // Swapped, they would not match the buttons of the alerts they meet.
    EXPECT_FALSE(kept.value(QStringLiteral("quit")).toBool());
    const QJsonArray alerts = kept.value(QStringLiteral("alerts")).toArray();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("Your changes could not be saved"));
    EXPECT_EQ(alerts[1].toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("Could not save changes while quitting. Quit anyway?"));
    // Cancelling must not drop the unsaved changes, so the store still reports them.
    EXPECT_TRUE(kept.value(QStringLiteral("store")).toObject().value(QStringLiteral("hasChanges")).toBool());
    // The failed save was told to the user in an alert, so it does not count among the errors as
    // well.
    EXPECT_TRUE(kept.value(QStringLiteral("errors")).toArray().isEmpty());

    // A new run with the same failure, where only the second answer differs. The quit now goes on
    // although the save failed.
    const QJsonObject gone = probe({QStringLiteral("fail-saves"), QStringLiteral("answer:OK"),
                                    QStringLiteral("answer:Quit anyway"), QStringLiteral("quit")});
    EXPECT_TRUE(gone.value(QStringLiteral("quit")).toBool());
}

TEST(Probe, DeletingAGroupFromTheKeyboard)
{
    const QJsonObject state = probe({QStringLiteral("--fixture"), fixture("office.json"),
                                     QStringLiteral("click:Contacts"), QStringLiteral("select:Family"),
                                     QStringLiteral("answer:Delete"), QStringLiteral("key:Delete")});
    EXPECT_TRUE(row(state, QStringLiteral("Family")).isEmpty());
    // The other group is still there, so the key deleted the selected group alone.
    EXPECT_FALSE(row(state, QStringLiteral("Clients")).isEmpty());
    EXPECT_TRUE(state.value(QStringLiteral("errors")).toArray().isEmpty());
}

} // namespace probe_test
