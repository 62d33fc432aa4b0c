#include "platform/StepPacer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// A window as the pacer sees it: a key handled asks for a paint, posted
// below the other events as a widget's update() posts it.
class Window : public QObject
{
public:
    QStringList *log = nullptr;
    // Each key handled brings the next one (a user who never stops).
    bool typing = false;
    int keys = 0;

    void press() { QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_R, {}, "r")); }
    // A key pressed in the loop's next round: delivered in the round the
    // step waits in, just before it (as a key's queued call is).
    void pressNextRound() { QCoreApplication::postEvent(this, new QEvent(NextRound)); }
    static inline const QEvent::Type NextRound = QEvent::Type(QEvent::registerEventType());
    void askForPaint()
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            ++keys;
            log->append(QStringLiteral("key"));
            askForPaint();
            if (typing)
                press();
            return true;
        }
        if (e->type() == NextRound) {
            press();
            return true;
        }
        if (e->type() == QEvent::UpdateRequest) {
            log->append(QStringLiteral("paint"));
            return true;
        }
        return QObject::event(e);
    }
};

class StepPacerTest : public ::testing::Test
{
protected:
    QStringList log;
    Window window;
    int steps = 0;
    int stepsWanted = 3;
    std::function<void(int)> duringStep;
    StepPacer pacer{[this] {
        ++steps;
        log.append(QStringLiteral("step"));
        if (duringStep)
            duringStep(steps);
        if (steps < stepsWanted)
            pacer.next();
    }};

    void SetUp() override { window.log = &log; }
    void TearDown() override
    {
        pacer.stop();
        window.typing = false;
        QCoreApplication::sendPostedEvents();
        StepPacer::setClock(nullptr);
    }
    // The loop runs until the work is over (or plainly stuck).
    void runLoop(int rounds = 10000)
    {
        for (int i = 0; i < rounds && (steps < stepsWanted || pacer.isPending()); ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(); // the paints asked for last
    }
};

TEST_F(StepPacerTest, InputAndPaintsWaitingAsAStepEndsComeBeforeTheNextStep)
{
    struct Case {
        const char *name;
        std::function<void(Window &)> inStep; // during the first step
        QStringList expected;
    };
    const Case cases[] = {
        {"a key pressed during the step",
         [](Window &w) { w.press(); },
         {"step", "key", "paint", "step", "step"}},
        {"a paint the step asked for", [](Window &w) { w.askForPaint(); }, {"step", "paint", "step", "step"}},
        {"two keys",
         [](Window &w) { w.press(), w.press(); },
         {"step", "key", "key", "paint", "step", "step"}}, // one paint for both, as Qt gives
        {"a key in the round before the step",
         [](Window &w) { w.pressNextRound(); },
         {"step", "key", "paint", "step", "step"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        steps = 0;
        duringStep = [&](int step) {
            if (step == 1)
                c.inStep(window);
        };
        pacer.next();
        runLoop();
        EXPECT_EQ(log.join(' ').toStdString(), c.expected.join(' ').toStdString());
    }
}

TEST_F(StepPacerTest, WorkGoesOnWhileInputNeverStops)
{
    // Input is always waiting: every key handled brings the next one.
    stepsWanted = 20;
    window.typing = true;
    window.press();
    pacer.next();
    runLoop();
    window.typing = false;
    EXPECT_EQ(steps, 20);
    // Each step waited a few rounds of the loop, not for the keys to stop.
    EXPECT_LE(window.keys, 4 * 20) << log.join(' ').toStdString();
}

TEST_F(StepPacerTest, AStepStoppedOrPutOffDoesNotRun)
{
    stepsWanted = 1;
    pacer.next();
    pacer.stop();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(pacer.isPending());

    // Asked for at once, then put off: it runs once, after the delay.
    pacer.next();
    pacer.nextIn(60'000);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(pacer.isPending());
    // Asked for at once again: the delay is dropped, one step runs.
    pacer.next();
    pacer.next();
    runLoop();
    EXPECT_EQ(steps, 1);
}

TEST_F(StepPacerTest, StepsAreShorterWhileTheUserIsAtWork)
{
    qint64 now = 5000;
    StepPacer::setClock([&] { return now; });
    EXPECT_EQ(StepPacer::slice(8), 8);
    // An event that is not input leaves the slice as it is.
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &paint);
    EXPECT_EQ(StepPacer::slice(8), 8);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, {}, "a");
    QCoreApplication::sendEvent(&window, &key);
    EXPECT_EQ(StepPacer::slice(8), StepPacer::InputSliceMs);
    EXPECT_EQ(StepPacer::slice(0), 0); // a slice shorter already stays so
    now += StepPacer::QuietMs - 1;
    EXPECT_EQ(StepPacer::slice(8), StepPacer::InputSliceMs);
    now += 1;
    EXPECT_EQ(StepPacer::slice(8), 8);

    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::Wheel, QEvent::MouseMove,
                                    QEvent::KeyRelease, QEvent::InputMethod})
        EXPECT_TRUE(StepPacer::isInputEvent(type)) << type;
    for (const QEvent::Type type : {QEvent::Paint, QEvent::Timer, QEvent::MetaCall, QEvent::UpdateRequest})
        EXPECT_FALSE(StepPacer::isInputEvent(type)) << type;
}

// The first pacer of a process made on another thread than the window's
// (a bench's or a helper's): the window's input is watched all the same. In
// a process of its own, where no pacer was made before.
TEST(StepPacerInputWatch, APacerMadeFirstOnAnotherThreadStillWatchesTheWindowsInput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] { StepPacer beside([] {}); }).join();
            QCoreApplication::processEvents(); // the watch is put in place
            QObject target;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_R, {}, QStringLiteral("r"));
            QCoreApplication::sendEvent(&target, &key);
            std::exit(StepPacer::slice(100) == StepPacer::InputSliceMs ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
