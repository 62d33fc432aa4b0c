#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Paces a long piece of the window thread's work that runs in steps (the
// calendars read, the sync pass), so that the window answers a key or a
// click within a frame while it runs:
// - A step waits for one round of the event loop, then for every paint
//   asked for by then: input waiting in the window system's queue is
//   handled first, and what it changed is painted before the next step
//   starts, never after it. Input handled in the round just before the
//   step (a key's queued call) puts it off by one more round, once.
// - Right after input, and for as long as the user goes on (QuietMs after
//   the last input), steps are shorter: slice().
// - It never waits for the user to stop: a step waits at most three rounds
//   of the loop and the paints asked for in them, so continuous input only
//   slows the work down.
class StepPacer : public QObject
{
    Q_OBJECT
public:
    explicit StepPacer(std::function<void()> step, QObject *parent = nullptr);
    ~StepPacer() override;

    // The next step, once what waits for the window has run.
    void next();
    // The next step after ms, then as next().
    void nextIn(int ms);
    // The step asked for is dropped.
    void stop();
    bool isPending() const { return m_wait != Wait::None; }

    // How long a step may run now: ms, or at most InputSliceMs while the
    // user is at work (input within QuietMs).
    static int slice(int ms);
    static constexpr int InputSliceMs = 4;
    static constexpr int QuietMs = 1000;
    // Input the window was given (keys, clicks, the wheel, the pointer's
    // moves): once a pacer exists, the app's events are looked at for it.
    static void noteInput();
    static bool isInputEvent(int eventType);
    // Tests: the clock slice() reads, in ms (null: the monotonic clock).
    static void setClock(std::function<qint64()> nowMs);

    // Below the window's paints (Qt::LowEventPriority): a step posted at
    // this priority comes after every paint asked for before it runs.
    static constexpr int Priority = Qt::LowEventPriority - 1;

protected:
    bool event(QEvent *event) override;

private:
    enum class Wait { None, Delay, Round, Paints };
    void post(Wait wait);

    std::function<void()> m_step;
    QTimer m_delay;
    Wait m_wait = Wait::None;
    // Posted events of a wait dropped since (stop, a new wait) are ignored.
    quint64 m_serial = 0;
    // Input seen when the step's round began; whether it waited once more.
    quint64 m_inputsAtRound = 0;
    bool m_waitedAgain = false;
};
