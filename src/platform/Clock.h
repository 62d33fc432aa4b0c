#pragma once

#include <QDateTime>

// The one source of "now". Tests fix it; the app reads the system clock.
class Clock
{
public:
    static QDateTime now();
    static void setFixed(const QDateTime &moment);
    static void reset();
    static bool isFixed();

    // Local-time conversions go through the C library, which, with TZ unset,
    // stats /etc/localtime on every conversion (most of a calendar layout at
    // 100k tasks). Pinning names the system zone's file once; TZ set by the
    // user or a test is left alone.
    static void pinSystemTimeZone();
    // Lets the C library look at the zone file again (a pinned zone is not
    // re-checked by itself): a zone changed while the app ran is picked up.
    static void refreshSystemTimeZone();
};
