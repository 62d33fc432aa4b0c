#pragma once

#include <functional>

// For the launch benchmark: with QUILLMATE_EXIT_AFTER_FIRST_PAINT set, the
// app writes "painted <peak memory in KiB>" to its standard output once the
// main window has been painted for the first time, and ends at once (no
// quit road, nothing saved). Before that line come the steps of the launch
// marked on the way, one "mark <steady clock in ns> <peak KiB> <resident
// KiB> <step>" line each, so the benchmark can tell where the time and the
// memory went. Set to "dashboard", the run goes on past the window's first
// paint (marked), the home dashboard's showing and its first paint on
// screen (both marked; a dashboard made ahead, hidden, counts from its
// showing) until the dashboard is complete: its Overdue and Week columns
// filled (or 5 s gone by without rows) and nothing painted for 250 ms; the
// last mark, "dashboard complete", is the end of its last paint, and the
// memory then. Set to "settled", the run goes on past that until the
// launch's background reads are over (backgroundReadsOver(), looked at
// every few milliseconds; 20 s at most): a last mark, "background reads
// over", has the memory then. Without the variable it does nothing.
class LaunchProbe
{
public:
    static void installFromEnvironment(std::function<bool()> backgroundReadsOver = {});
    // Notes that the launch has reached this step (a literal; no newline).
    static void mark(const char *step);
};
