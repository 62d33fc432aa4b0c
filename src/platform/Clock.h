#pragma once

#include <QDateTime>

// The one source of "now". Tests fix it; the app reads the system clock.
class Clock {
public:
    static QDateTime now();
    static void setFixed(const QDateTime &moment);
    static void reset();
    static bool isFixed();
};
