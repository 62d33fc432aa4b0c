#pragma once

// The session bus, connected beside the launch. Qt connects to it the first
// time a widget asks for the accessibility bridge or the global menu, and
// the asking thread waits for the connection. Without a bus the connection
// forks to try to start one: once the store is read, that fork copies the
// page tables of a process of a hundred megabytes or more, and the window's
// thread waits on it and on every page it writes until the child is gone.
class SessionBus
{
public:
    // Starts the connection on a thread of its own (once; later calls do
    // nothing). The first user of the bus finds it made, or waits for it
    // as before. Needs the application object.
    static void connectAhead();
};
