/*
 * Runs qm_probe on a temporary root folder and checks the home screen through the JSON state it
 * prints last. Each test owns its folder, and that folder is what carries data from one run to the
 * next. probeHome builds the arguments and runs the probe, then texts flattens a table's rows into
 * strings that can be compared as a whole list.
 */
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Runs qm_probe on a root folder with the home fixture, at a fixed time,
// and returns the state it printed last.
QJsonObject probeHome(const QString &root, const QStringList &steps, int *exitCode)
{
    // The time is pinned because the expected texts depend on it: with 2026-03-11 as today, the
    // headers read TODAY and TOMORROW and the third one starts with FRI.
    QStringList args{QStringLiteral("--root"), root, QStringLiteral("--now"),
                     QStringLiteral("2026-03-11T10:00:00")};
    // "--fixture" counts as a marker only when it is the first step; it is then replaced by the
    // flag and the path of home.json.
    if (!steps.isEmpty() && steps.first() == QLatin1String("--fixture"))
        args << QStringLiteral("--fixture") << QStringLiteral(QM_SHELL_FIXTURES "/home.json");
    // value(0) gives an empty string for an empty list, so running without steps is fine; mid(1)
    // drops the marker.
    args << steps.mid(steps.value(0) == QLatin1String("--fixture") ? 1 : 0);
    return ProbeRunner::lastState(args, exitCode);
}

// One row becomes "kind text height", such as "task Book the venue 60". A missing key turns into
// an empty string or 0 and so shows up in the comparison.
QStringList texts(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &r : rows)
        out << r.toObject().value(QStringLiteral("kind")).toString() + QLatin1Char(' ') +
                   r.toObject().value(QStringLiteral("text")).toString() + QLatin1Char(' ') +
                   QString::number(r.toObject().value(QStringLiteral("height")).toInt());
    return out;
}

} // namespace

TEST(HomeProbe, TablesListTheStoreAndATickedTaskIsSavedDoneAndLeaves)
{
    QTemporaryDir root;
    // Starts at a failing value, so a run that leaves it untouched does not pass as exit code 0.
    int code = -1;
    const QJsonObject before = probeHome(root.path(), {QStringLiteral("--fixture")}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(before).toJson().toStdString();
    ASSERT_EQ(before.value(QStringLiteral("list")).toString(), QStringLiteral("Home"));
    const QJsonObject home = before.value(QStringLiteral("home")).toObject();
    // Open tasks due before today; the one with a project is taller. The
    // done one stays out.
    EXPECT_EQ(texts(home.value(QStringLiteral("overdue")).toArray()),
              (QStringList{"task Book the venue 60", "task Send the quarterly report 85"}));
    const QJsonObject sent = home.value(QStringLiteral("overdue")).toArray()[1].toObject();
    EXPECT_EQ(sent.value(QStringLiteral("date")).toString(), QStringLiteral("Yesterday"));
    EXPECT_EQ(sent.value(QStringLiteral("detail")).toString(), QStringLiteral("Website relaunch"));
    EXPECT_TRUE(sent.value(QStringLiteral("checkBox")).toBool());
    EXPECT_FALSE(sent.value(QStringLiteral("checked")).toBool());

    // Seven days from today, each day with items under its header.
    const QStringList week = texts(home.value(QStringLiteral("week")).toArray());
    // Must stop here on a wrong count, since rows 0 to 6 are indexed below. The eight rows hold
    // three day headers, so days without items get none.
    ASSERT_EQ(week.size(), 8) << week.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(week[0].startsWith(QLatin1String("day "))) << week[0].toStdString();
    EXPECT_TRUE(week[0].endsWith(QLatin1String(", TODAY 30"))) << week[0].toStdString();
    EXPECT_EQ(week.mid(1, 2), (QStringList{"task Call Anna 60", "task Team stand-up 85"}));
    EXPECT_TRUE(week[3].endsWith(QLatin1String(", TOMORROW 30"))) << week[3].toStdString();
    EXPECT_EQ(week.mid(4, 2), (QStringList{"project Garden shed 60", "task Buy paint 60"}));
    EXPECT_TRUE(week[6].startsWith(QLatin1String("day FRI, "))) << week[6].toStdString();

    // Ticking saves the task Done: it leaves the list now and after a
    // relaunch from the file.
    const QJsonObject ticked = probeHome(
        root.path(), {QStringLiteral("tick:Send the quarterly report"), QStringLiteral("wait:1200")}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(ticked).toJson().toStdString();
    EXPECT_EQ(
        texts(ticked.value(QStringLiteral("home")).toObject().value(QStringLiteral("overdue")).toArray()),
        QStringList{"task Book the venue 60"});
    // No step asked for a save, so the tick itself must have written the change.
    EXPECT_FALSE(
        ticked.value(QStringLiteral("store")).toObject().value(QStringLiteral("hasChanges")).toBool());
    const QJsonObject relaunched = probeHome(root.path(), {}, &code);
    EXPECT_EQ(
        texts(relaunched.value(QStringLiteral("home")).toObject().value(QStringLiteral("overdue")).toArray()),
        QStringList{"task Book the venue 60"});
}

TEST(HomeProbe, AnEmptyStoreShowsNoEventsInBothTables)
{
    QTemporaryDir root;
    int code = -1;
    const QJsonObject state = probeHome(root.path(), {}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject home = state.value(QStringLiteral("home")).toObject();
    EXPECT_EQ(texts(home.value(QStringLiteral("overdue")).toArray()), QStringList{"text No events 53"});
    EXPECT_EQ(texts(home.value(QStringLiteral("week")).toArray()), QStringList{"text No events 53"});
}
