#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Tells when the wall clock (the one clock's "now") jumped: a suspend and
// resume, the user or a time service setting the clock. Timers run on the
// monotonic clock, which stands still during a sleep and ignores a clock
// set, so a timer armed for a wall-clock time comes late (or early) after
// either. A short tick compares the two clocks; the system's resume signal
// (logind's PrepareForSleep(false) on the system bus), where there is one,
// tells a wake at once.
class WallClockWatch : public QObject
{
    Q_OBJECT
public:
    // How often the clocks are compared, and by how much they must disagree
    // to count as a jump (ms).
    static constexpr int DefaultTickMs = 3000;
    static constexpr qint64 JumpMs = 1500;

    explicit WallClockWatch(QObject *parent = nullptr);

    // Starts comparing from now; a watch already running goes on as it was.
    void start();
    void stop();
    bool isRunning() const { return m_tick.isActive(); }
    void setTickMs(int ms);

    // Also reports the system's resume from sleep (once a process is enough;
    // without a system bus or logind nothing comes). The bus is connected
    // on a thread of its own: the caller never waits for it.
    void listenForResume();

signals:
    void jumped();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void check();
    qint64 offset() const;

    QTimer m_tick;
    QElapsedTimer m_monotonic;
    // Wall clock minus monotonic clock at the last comparison.
    qint64 m_offset = 0;
    bool m_listening = false;
};
