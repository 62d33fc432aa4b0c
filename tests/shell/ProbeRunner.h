#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

// qm_probe, which runs the app offscreen through the steps on its command
// line and prints its state as indented JSON, run by the end-to-end tests.
namespace ProbeRunner
{
// The test's own environment with the offscreen platform.
QProcessEnvironment environment();

// What qm_probe printed with these arguments, and its exit status; nothing
// (exitCode left alone) when it has not ended in time.
std::optional<QByteArray> output(const QStringList &args, int *exitCode,
                                 const QProcessEnvironment &env = environment(), int timeoutMs = 60000);

// Every state of the output, in order: each an object starting a line.
QList<QJsonObject> states(const QByteArray &output);

// The state qm_probe printed last; empty when it has not ended in time.
QJsonObject lastState(const QStringList &args, int *exitCode, const QProcessEnvironment &env = environment(),
                      int timeoutMs = 60000);

// The last state of a run on the folders under root with a fixture of
// tests/shell/fixtures, the clock at 11 March 2026, 10:00.
QJsonObject onFixture(const QString &root, const QString &fixture, const QStringList &steps, int *exitCode);
} // namespace ProbeRunner
