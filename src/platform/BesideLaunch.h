#pragma once

#include <chrono>
#include <functional>

// Work the launch starts on a thread of its own and never waits for (the
// first user of what it makes waits, if it comes first). At the end of the
// run finish() waits a bounded time for it; work still under way then (a
// bus that accepts a connection and never answers) is not waited for: the
// run ends without it. The application object's end joins only work that
// is over.
class BesideLaunch
{
public:
    // Needs the application object.
    static void start(std::function<void()> work);
    // Waits up to `limit` for every work started to end, and joins it. False
    // when some is still under way: the caller ends the process without
    // waiting for it (what the process keeps is written first).
    static bool finish(std::chrono::milliseconds limit);
};
