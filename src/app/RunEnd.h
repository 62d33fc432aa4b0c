#pragma once

#include <chrono>

// The end of a run, after the event loop: the store closes and the settings
// are written first, whatever still waits; work beside the launch (a system
// bus that accepts a connection and never answers) gets a few seconds, and
// is not waited for after that: the process ends without it.
//
//   const int code = app.exec();
//   delegate.reset();
//   return RunEnd::finish(code);
class RunEnd
{
public:
    // Returns `code` when everything beside the launch ended; otherwise the
    // process ends here with `code`, without waiting for the rest.
    static int finish(int code, std::chrono::milliseconds limit = std::chrono::seconds(2));
};
