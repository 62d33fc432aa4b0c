/*
 * Builds 25 random step lists for each seed, then feeds them to child processes of the probe
 * program found beside the test binary. Each child gets a temporary root directory of its own and
 * passes its steps as arguments. A polling loop keeps up to three children running, lets Qt
 * deliver their signals, and judges each one after its finish has been noted. The signal handlers
 * and the loop share one record per run and work on the same thread, so they need no lock.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Runs of the app that open and close its windows and popovers in a random
// order and then end it through the quit road (the menu's quit, SIGTERM,
// SIGINT, two requests at once): the quit road itself ends every run, its
// loop and then its process, however busy the machine (no time is asserted:
// a hang is what the probe's watchdog catches).
namespace
{

const QStringList kSteps = {
    QStringLiteral("select:Inbox"),
    QStringLiteral("select:Today"),
    QStringLiteral("select:Home"),
    QStringLiteral("menu:itemNew"),
    QStringLiteral("menu:itemAboutQuillmate"),
    QStringLiteral("menu:itemPreferences"),
    QStringLiteral("menu:itemClose"),
    QStringLiteral("key:Escape"),
    QStringLiteral("search:a"),
    QStringLiteral("welcome"),
    QStringLiteral("reopen"),
    QStringLiteral("close"),
    QStringLiteral("calendar-screen:week"),
    QStringLiteral("grid-drag:10:00-11:00"),
    QStringLiteral("menu:itemGoToDate"),
    QStringLiteral("wait:30"),
};
const QStringList kEnds = {QStringLiteral("exit"), QStringLiteral("exit:TERM"), QStringLiteral("exit:INT"),
                           QStringLiteral("exit:twice")};

// The process is declared after the directory, so it is destroyed first, before its root is
// removed.
struct ProbeRun {
    QStringList steps;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<QProcess> process;
    // Only its validity is read: it turns valid once the error output contains "quitting".
    QElapsedTimer sinceQuit;
    bool finished = false;
    // Gathered over all reads, so that a word split between two of them is still found.
    QByteArray err;
};

class QuitStress : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitStress, TheQuitRoadEndsEveryRun)
{
    constexpr int kRounds = 25;
    constexpr int kAtOnce = 3;
    // Seeds 0 to 3 give 1, 7920, 15839 and 23758; the same parameter draws the same runs again, as
    // long as the step lists and the order of draws stay unchanged.
    QRandomGenerator random(quint32(GetParam()) * 7919u + 1u);
    std::vector<std::unique_ptr<ProbeRun>> runs;
    for (int i = 0; i < kRounds; ++i) {
        auto run = std::make_unique<ProbeRun>();
        // 1 to 6 steps, repeats allowed, before the one ending.
        const int n = 1 + int(random.bounded(6));
        for (int k = 0; k < n; ++k)
            run->steps << kSteps[int(random.bounded(qsizetype(kSteps.size())))];
        run->steps << kEnds[int(random.bounded(qsizetype(kEnds.size())))];
        runs.push_back(std::move(run));
    }

    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/qm_probe");
    size_t next = 0;
    std::vector<ProbeRun *> running;
    auto start = [&](ProbeRun *run) {
        run->root = std::make_unique<QTemporaryDir>();
        run->process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run->process->setProcessEnvironment(env);
        QProcess *p = run->process.get();
        QObject::connect(p, &QProcess::readyReadStandardError, p, [run, p] {
            run->err += p->readAllStandardError();
            if (!run->sinceQuit.isValid() && run->err.contains("quitting"))
                run->sinceQuit.start();
        });
        // Output may still be unread when the process ends, so it is drained and searched once
        // more.
        QObject::connect(p, &QProcess::finished, p, [run, p] {
            run->err += p->readAllStandardError();
            if (!run->sinceQuit.isValid() && run->err.contains("quitting"))
                run->sinceQuit.start();
            run->finished = true;
        });
        p->start(probe, QStringList{QStringLiteral("--root"), run->root->path()} + run->steps);
        running.push_back(run);
    };
    // A failed ASSERT leaves only this lambda; the loop goes on with the other runs.
    auto check = [](ProbeRun *run) {
        QProcess *p = run->process.get();
        const QString what = run->steps.join(QLatin1Char(' '));
        ASSERT_TRUE(run->sinceQuit.isValid()) << what.toStdString() << "\n" << run->err.toStdString();
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit) << what.toStdString();
        const QJsonObject state = QJsonDocument::fromJson(p->readAllStandardOutput()).object();
        // Other failed steps are tolerated, since only the ending is judged here. Output that is
        // not JSON yields an empty object, which the -1 default below turns into a failure.
        for (const QJsonValue &e : state.value(QStringLiteral("errors")).toArray())
            EXPECT_FALSE(e.toString().startsWith(QStringLiteral("step failed: exit")))
                << what.toStdString() << ": " << e.toString().toStdString();
        // The quit road ended the loop (the step failed otherwise) and the
        // process, its clean-up included, ended after it on its own.
        EXPECT_GE(state.value(QStringLiteral("exitMs")).toInt(-1), 0) << what.toStdString();
    };
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && running.size() < size_t(kAtOnce))
            start(runs[next++].get());
        // Delivers the process signals; without it no run would be marked finished.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        for (auto it = running.begin(); it != running.end();) {
            if ((*it)->finished) {
                check(*it);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QuitStress, ::testing::Values(0, 1, 2, 3));

} // namespace
