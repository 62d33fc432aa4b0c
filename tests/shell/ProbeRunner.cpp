/*
 * Starts the qm_probe found beside the test program, waits for it to end and parses the JSON it
 * printed. The functions build on each other: onFixture adds the fixed arguments, lastState picks
 * the last object, and output runs the process. A timeout travels up as no output and then as an
 * empty object.
 */
#include "ProbeRunner.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>

QProcessEnvironment ProbeRunner::environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

std::optional<QByteArray> ProbeRunner::output(const QStringList &args, int *exitCode,
                                              const QProcessEnvironment &env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qm_probe"), args);
    // Returning here destroys the QProcess, which kills a probe that is still running.
    if (!p.waitForFinished(timeoutMs))
        return std::nullopt;
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

QList<QJsonObject> ProbeRunner::states(const QByteArray &out)
{
    QList<QJsonObject> states;
    qsizetype from = out.indexOf("{\n");
    while (from >= 0) {
        // Nested objects are indented, so a brace alone on its line starts a state. For
        // "{\n}\n{\n}\n", next is 3: the first piece is 4 bytes long and the second starts at 4.
        const qsizetype next = out.indexOf("\n{\n", from + 1);
        states << QJsonDocument::fromJson(out.mid(from, next < 0 ? -1 : next + 1 - from)).object();
        from = next < 0 ? -1 : next + 1;
    }
    return states;
}

QJsonObject ProbeRunner::lastState(const QStringList &args, int *exitCode, const QProcessEnvironment &env,
                                   int timeoutMs)
{
    const std::optional<QByteArray> out = output(args, exitCode, env, timeoutMs);
    if (!out)
        return {};
    // With a single state at the very start nothing is found, and -1 + 1 = 0 takes the whole
    // output.
    return QJsonDocument::fromJson(out->mid(out->lastIndexOf("\n{") + 1)).object();
}

QJsonObject ProbeRunner::onFixture(const QString &root, const QString &fixture, const QStringList &steps,
                                   int *exitCode)
{
    return lastState(QStringList{QStringLiteral("--root"), root, QStringLiteral("--now"),
                                 QStringLiteral("2026-03-11T10:00:00"), QStringLiteral("--fixture"),
                                 QStringLiteral(QM_SHELL_FIXTURES "/") + fixture} +
                         steps,
                     exitCode);
}
