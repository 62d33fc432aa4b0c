/*
 * Drives the app through qm_probe with scripted steps and checks the JSON state it prints for the
 * task lists, the overdue tasks on Home and the categories. Each test has its own temporary root
 * and loads a fixture in its first run only; later runs on that root see what the earlier ones
 * stored, so the order of the runs within a test matters. Helpers flatten the state into short
 * strings that can be compared in one go.
 */
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace task_lists_probe_test
{
namespace
{
// Runs qm_probe on a root folder at a fixed time (with the fixture when the
// first step is "--fixture FILE") and returns the state it printed last.
QJsonObject probe(const QString &root, QStringList steps, int *exitCode)
{
    // The fixed time keeps results that depend on the date, such as what belongs to Today, the
    // same on whatever day the tests run.
    QStringList args{QStringLiteral("--root"), root, QStringLiteral("--now"),
                     QStringLiteral("2026-03-11T10:00:00")};
    // value(0) gives an empty string for an empty list, so a run without steps is fine. With
    // "--fixture", "lists.json", "select:Today" the file name gets the fixtures folder in front,
    // and mid(2) leaves only "select:Today" as a step.
    if (steps.value(0) == QLatin1String("--fixture")) {
        args << QStringLiteral("--fixture") << QStringLiteral(QM_SHELL_FIXTURES "/") + steps.value(1);
        steps = steps.mid(2);
    }
    return ProbeRunner::lastState(args + steps, exitCode);
}

// "kind text" of every row of the shown list.
QStringList rows(const QJsonObject &state)
{
    QStringList out;
    for (const QJsonValue &v : state.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject r = v.toObject();
        // A row without text would end in the joining space; trimming makes it plain "separator",
        // as the expected lists have it.
        out << (r.value(QStringLiteral("kind")).toString() + QLatin1Char(' ') +
                r.value(QStringLiteral("text")).toString())
                   .trimmed();
    }
    return out;
}
} // namespace

TEST(TaskListsProbe, TodayGroupsInboxReordersAndKeepsItsOrder)
{
    QTemporaryDir root;
    int code = -1;
    const QJsonObject today =
        probe(root.path(), {"--fixture", "lists.json", "select:Today", "segment:Category"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(today).toJson().toStdString();
    EXPECT_EQ(today.value("list").toString(), "Today");
    const QStringList grouped = rows(today);
    ASSERT_FALSE(grouped.isEmpty());
    EXPECT_TRUE(grouped.first().startsWith("header ")) << grouped.join('\n').toStdString();
    EXPECT_TRUE(grouped.contains("header Work")) << grouped.join('\n').toStdString();
    EXPECT_TRUE(grouped.contains("task Pick up the parcel"));

    // Rows 1 and 3 are dropped in front of row 3. From a0, a1, a2, a3, separator that takes out a1
    // and a3, leaves a0, a2, separator, and puts the pair back before the separator: a0, a2, a1,
    // a3. The relaunch before the last select shows that the order was stored and not just
    // displayed.
    const QJsonObject dropped =
        probe(root.path(), {"select:Inbox", "drop:1,3>3", "relaunch", "select:Inbox"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(dropped).toJson().toStdString();
    EXPECT_EQ(rows(dropped), (QStringList{"task a0", "task a2", "task a1", "task a3", "separator"}));

    // A cancelled Delete changes nothing.
    const QJsonObject kept =
        probe(root.path(), {"select:Inbox", "row:a2", "answer:Cancel", "key:Delete"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(kept).toJson().toStdString();
    EXPECT_EQ(rows(kept), (QStringList{"task a0", "task a2", "task a1", "task a3", "separator"}));
    const QJsonArray keptRows = kept.value("rows").toArray();
    // Index 1 is a2 in the reordered list: the row chosen before the cancelled Delete is still
    // selected.
    EXPECT_TRUE(keptRows[1].toObject().value("selected").toBool());

    const QJsonObject done = probe(root.path(), {"select:Done"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(rows(done).value(0), "header 7 March 2026") << rows(done).join('\n').toStdString();
    EXPECT_TRUE(rows(done).contains("task Renew the domain"));
}

TEST(TaskListsProbe, MenuStatusDoneLeavesTheListAfterTheDelay)
{
    QTemporaryDir root;
    int code = -1;
    // The wait gives the delayed removal time to happen before the state is printed; without it
    // the finished task could still be listed.
    const QJsonObject after = probe(root.path(),
                                    {"--fixture", "lists.json", "select:Today",
                                     "rightclick:Send the quarterly report", "pick:Status/Done", "wait:1200"},
                                    &code);
    ASSERT_EQ(code, 0) << QJsonDocument(after).toJson().toStdString();
    EXPECT_FALSE(rows(after).contains("task Send the quarterly report"));
    // Another task must still be there, so a list that came out empty does not pass for a removal.
    EXPECT_TRUE(rows(after).contains("task Pick up the parcel"));
}

TEST(TaskListsProbe, HomeOverdueMenu)
{
    QTemporaryDir root;
    int code = -1;
    // There is no select step: the right click goes to what the app shows at launch, and the
    // result is read from the state's "home" part.
    const QJsonObject after = probe(
        root.path(),
        {"--fixture", "office.json", "rightclick:Send the quarterly report", "pick:Status/Done", "wait:1200"},
        &code);
    ASSERT_EQ(code, 0) << QJsonDocument(after).toJson().toStdString();
    for (const QJsonValue &r : after.value("home").toObject().value("overdue").toArray())
        EXPECT_NE(r.toObject().value("text").toString(), "Send the quarterly report");
}

// pick: chooses in the sort pop-up's list: Inactive leaves only the
// categories without tasks, Active brings back those with tasks.
TEST(TaskListsProbe, CategoriesSortIsPickedByTitle)
{
    QTemporaryDir root;
    int code = -1;
    const auto titles = [](const QJsonObject &state) {
        QStringList out;
        for (const QJsonValue &v : state.value("categories").toArray())
            out << v.toObject().value("title").toString();
        return out;
    };
    const QJsonObject inactive =
        probe(root.path(),
              {"--fixture", "office.json", "select:Categories", "click:@sortPopUp", "pick:Inactive"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(inactive).toJson().toStdString();
    EXPECT_EQ(titles(inactive), QStringList{"None"});
    // Runs without the fixture on the same root, so the categories come from the store that the
    // first run left.
    const QJsonObject active =
        probe(root.path(), {"select:Categories", "click:@sortPopUp", "pick:Active"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(active).toJson().toStdString();
    EXPECT_EQ(titles(active), (QStringList{"General", "Home", "Personal", "Sport", "Work", "None"}));
}

TEST(TaskListsProbe, CategoriesAddSetDefaultAndDelete)
{
    QTemporaryDir root;
    int code = -1;
    const QJsonObject listed = probe(root.path(), {"--fixture", "office.json", "select:Categories"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(listed).toJson().toStdString();
    EXPECT_EQ(listed.value("list").toString(), "Categories");
    const QJsonArray entries = listed.value("categories").toArray();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.last().toObject().value("title").toString(), "None");
    bool workBadge = false;
    // workBadge stays false when Work is missing as well as when its badge is 0, so one check
    // covers both.
    for (const QJsonValue &v : entries)
        if (v.toObject().value("title").toString() == "Work")
            workBadge = v.toObject().value("badge").toInt() > 0;
    EXPECT_TRUE(workBadge) << QJsonDocument(entries).toJson().toStdString();

    // The steps depend on their order: the click starts a new category, the typed title is ended
    // by Return, and only then can the right click find a row called Errands. The waits let the
    // window catch up between them.
    const QJsonObject added =
        probe(root.path(),
              {"select:Categories", "click:@buttonAddCategory", "wait:400", "type:Errands", "key:Return",
               "wait:100", "rightclick:Errands", "pick:Set Default"},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(added).toJson().toStdString();
    QJsonObject errands;
    for (const QJsonValue &v : added.value("categories").toArray())
        if (v.toObject().value("title").toString() == "Errands")
            errands = v.toObject();
    // An object that is still empty means no entry had the title; stopping here keeps the checks
    // below from reading default values.
    ASSERT_FALSE(errands.isEmpty()) << QJsonDocument(added).toJson().toStdString();
    EXPECT_EQ(errands.value("index").toInt(), 6);
    EXPECT_TRUE(errands.value("largeDot").toBool());

    const QJsonObject deleted =
        probe(root.path(), {"select:Categories", "row:Errands", "answer:Delete", "key:Delete"}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(deleted).toJson().toStdString();
    bool anyDefault = false;
    // Reads the "store" part of the state, not the rows on show, so the category must be gone from
    // the data itself.
    for (const QJsonValue &v : deleted.value("store").toObject().value("categories").toArray()) {
        EXPECT_NE(v.toObject().value("title").toString(), "Errands");
        anyDefault = anyDefault || v.toObject().value("default").toBool();
    }
    // Errands was made the default above, so deleting it must leave no default at all; no other
    // category takes its place.
    EXPECT_FALSE(anyDefault);

    const QJsonObject relaunched = probe(root.path(), {"select:Categories", "relaunch"}, &code);
    ASSERT_EQ(code, 0);
    // toInt() gives 0 for a missing key, so -1 can only come from a value that is really there.
    EXPECT_EQ(relaunched.value("defaults").toObject().value("SelectSortCategoryIndex").toInt(), -1)
        << QJsonDocument(relaunched.value("defaults").toObject()).toJson().toStdString();
}

} // namespace task_lists_probe_test
