#pragma once

#include <QObject>
#include <functional>

// Runs a block once on the main thread after a delay. The block is dropped
// when its owner is destroyed before the delay ends.
class Delayed {
public:
    static void perform(QObject *owner, int milliseconds, std::function<void()> block);
    // Seconds, as the callers of performDelayed: think of delays.
    static void performSeconds(QObject *owner, double seconds, std::function<void()> block);
};
