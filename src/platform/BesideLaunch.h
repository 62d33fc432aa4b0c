#pragma once

#include <functional>

// Work the launch starts on a thread of its own and never waits for (the
// first user of what it makes waits, if it comes first). The threads are
// joined when the application object ends, before what they touched goes
// down with it; a run that ends without that (a quick exit) leaves them.
class BesideLaunch
{
public:
    // Needs the application object.
    static void start(std::function<void()> work);
};
