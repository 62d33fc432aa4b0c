#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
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
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qm_probe"),
            QStringList{QStringLiteral("--root"), root.path(), QStringLiteral("--now"),
                        QStringLiteral("2026-03-11T10:00:00")} +
                steps);
    if (!p.waitForFinished(60000))
        return {};
    *exitCode = p.exitCode();
    // Each state is an indented JSON object starting at the start of a line.
    const QByteArray out = p.readAllStandardOutput();
    QList<QJsonObject> states;
    qsizetype from = out.indexOf("{\n");
    while (from >= 0) {
        const qsizetype next = out.indexOf("\n{\n", from + 1);
        states << QJsonDocument::fromJson(out.mid(from, next < 0 ? -1 : next + 1 - from)).object();
        from = next < 0 ? -1 : next + 1;
    }
    return states;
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
