#include "ProbeRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Runs qm_probe with the steps; every state it printed ("state" steps and
// the final one), in order.
QList<QJsonObject> probeStates(const QStringList &steps, int *exitCode)
{
    // Local notifications stand in for calendar alarms only without calendar
    // access: the system's settings say it was refused.
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QStringLiteral("data/calendars")));
    QFile settings(root.filePath(QStringLiteral("data/calendars/.system-calendar.json")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(R"({"authorization": "denied"})") < 0)
        return {};
    settings.close();
    const std::optional<QByteArray> out =
        ProbeRunner::output(QStringList{QStringLiteral("--root"), root.path(), QStringLiteral("--now"),
                                        QStringLiteral("2026-03-11T10:00:00")} +
                                steps,
                            exitCode);
    return out ? ProbeRunner::states(*out) : QList<QJsonObject>();
}

QStringList scheduled(const QJsonObject &state)
{
    QStringList list;
    for (const QJsonValue &n : state.value(QStringLiteral("notifications")).toArray())
        list << n[QStringLiteral("title")].toString() + QLatin1Char(' ') +
                    n[QStringLiteral("date")].toString();
    return list;
}
} // namespace

TEST(NotificationsProbe, ATaskWithAnAlertIsScheduledUntilItIsDeleted)
{
    int code = -1;
    const QList<QJsonObject> states =
        probeStates({QStringLiteral("alert-task:Call the bank=10"), QStringLiteral("state"),
                     QStringLiteral("delete-task:Call the bank")},
                    &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(scheduled(states[0]), QStringList{QStringLiteral("Call the bank 2026-03-11T10:10:00")});
    EXPECT_EQ(scheduled(states[1]), QStringList());
}

// The schedule lives in the process: a relaunch kept in front (no
// resignation) has its tasks' reminders scheduled all the same.
TEST(NotificationsProbe, ARelaunchKeptActiveHasItsRemindersScheduled)
{
    int code = -1;
    const QList<QJsonObject> states = probeStates(
        {QStringLiteral("alert-task:Call the bank=10"), QStringLiteral("relaunch"), QStringLiteral("state")},
        &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(scheduled(states[0]), QStringList{QStringLiteral("Call the bank 2026-03-11T10:10:00")});
}

// Edit > Undo of a delete brings the task's reminder back with it, Redo
// takes it away again, at once (not at the next resignation).
TEST(NotificationsProbe, UndoAndRedoOfADeleteCarryTheReminder)
{
    int code = -1;
    const QList<QJsonObject> states = probeStates(
        {QStringLiteral("alert-task:Call the bank=10"), QStringLiteral("wait:20"),
         QStringLiteral("delete-task:Call the bank"), QStringLiteral("wait:20"),
         QStringLiteral("menu:itemUndo"), QStringLiteral("state"), QStringLiteral("menu:itemRedo"),
         QStringLiteral("state"), QStringLiteral("menu:itemUndo")},
        &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(states.size(), 3);
    const QStringList one{QStringLiteral("Call the bank 2026-03-11T10:10:00")};
    EXPECT_EQ(scheduled(states[0]), one) << "Undo";
    EXPECT_EQ(scheduled(states[1]), QStringList()) << "Redo";
    EXPECT_EQ(scheduled(states[2]), one) << "Undo again";
}
