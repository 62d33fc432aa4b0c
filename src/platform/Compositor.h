#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

// Whether a compositing manager runs, so that the translucent parts of a
// top-level window (a popover's shadow, the corners around its arrow) come
// out see-through. Without one they come out black, and such windows are
// drawn opaque instead. On X11 a compositing manager owns the selection
// _NET_WM_CM_S<screen>; the answer is looked at again every few seconds, so
// one started or stopped while the app runs is followed. Wayland always
// composites; other platforms (offscreen in tests) count as composited.
class Compositor : public QObject
{
    Q_OBJECT
public:
    static Compositor &instance();
    static bool isRunning();
    // Tests set the answer either way; nullopt asks the system again.
    static void setStubbed(std::optional<bool> running);

    // Asks the system now (the periodic look does the same).
    void refresh();

    static constexpr int CheckInterval = 2000; // ms

signals:
    void runningChanged(bool running);

private:
    Compositor();
    static bool systemAnswer();
    void setRunning(bool running);

    bool m_running = true;
    std::optional<bool> m_stub;
    QTimer m_check;
};
