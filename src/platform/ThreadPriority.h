#pragma once

// Work done beside the window (reading the search texts, ranking titles
// after an open) yields to the thread that answers the user: a screen
// asked for meanwhile gets the processor first.
class ThreadPriority
{
public:
    // Lowers the calling thread's priority (threads it starts later inherit
    // it). Does nothing where the system has no per-thread priority.
    static void lowerForBackgroundWork();
};
