#pragma once

// For the launch benchmark: with QUILLMATE_EXIT_AFTER_FIRST_PAINT set, the
// app writes "painted <peak memory in KiB>" to its standard output once the
// main window has been painted for the first time, and ends at once (no
// quit road, nothing saved). Without the variable it does nothing.
class LaunchProbe
{
public:
    static void installFromEnvironment();
};
