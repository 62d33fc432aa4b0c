/*
 * Drives the attach window through ProbeRunner and checks the JSON state that comes back. The
 * window's rows are flattened to strings first, so that group headers and ticked tasks can be
 * compared as plain text. One run only looks at the list; a second, on its own folder, picks a
 * row, confirms, relaunches and reads the list again.
 */
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Runs qm_probe with the office fixture at a fixed time; the last state.
QJsonObject probeOffice(const QString &root, const QStringList &steps, int *exitCode)
{
    return ProbeRunner::onFixture(root, QStringLiteral("office.json"), steps, exitCode);
}

// A header row becomes "[text]", a chosen task "text *" and any other task its bare text. Without
// a "rows" array the list is empty.
QStringList rowsOf(const QJsonObject &attach)
{
    QStringList out;
    for (const QJsonValue &v : attach.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject r = v.toObject();
        out << (r.contains(QStringLiteral("header"))
                    ? QStringLiteral("[") + r.value(QStringLiteral("header")).toString() + QStringLiteral("]")
                    : r.value(QStringLiteral("task")).toString() +
                          (r.value(QStringLiteral("chosen")).toBool() ? QStringLiteral(" *") : QString()));
    }
    return out;
}
} // namespace

TEST(AttachProbe, ProjectWindowListsLetterGroupsAndDoneAttaches)
{
    QTemporaryDir root;
    // Starts at a failing value, so an exit code that is never filled in cannot pass for 0.
    int code = -1;
    const QJsonObject open =
        probeOffice(root.path(), {QStringLiteral("attach:Website relaunch"), QStringLiteral("state")}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject attach = open.value(QStringLiteral("attach")).toObject();
    EXPECT_EQ(attach.value(QStringLiteral("title")).toString(), QStringLiteral("Add current Task"));
    const QStringList rows = rowsOf(attach);
    // Its own task is marked; another project's task is not offered.
    EXPECT_TRUE(rows.contains(QStringLiteral("Send the quarterly report *")));
    // filter() matches part of a row, so this catches the task with or without the " *" mark.
    EXPECT_FALSE(rows.filter(QStringLiteral("Buy paint")).size());
    // first() below needs a non-empty list.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().startsWith(QLatin1Char('[')));

    // A fresh folder keeps the second run apart from the first; its relaunch step stays within
    // this one run.
    QTemporaryDir other;
    const QJsonObject done =
        probeOffice(other.path(),
                    {QStringLiteral("attach:Website relaunch"), QStringLiteral("attach-row:Team stand-up"),
                     QStringLiteral("click:@buttonDone"), QStringLiteral("relaunch"),
                     QStringLiteral("attach:Website relaunch")},
                    &code);
    ASSERT_EQ(code, 0);
    const QJsonObject again = done.value(QStringLiteral("attach")).toObject();
    // Saved: still attached after a relaunch; "Done" posted once.
    EXPECT_TRUE(rowsOf(again).contains(QStringLiteral("Team stand-up *")));
    EXPECT_EQ(again.value(QStringLiteral("donePosts")).toInt(), 1);
}
