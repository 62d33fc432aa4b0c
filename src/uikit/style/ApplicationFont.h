#pragma once

#include <QFont>

// The face of everything that sets no font of its own (menus, alerts, tool
// tips, plain fields): Inter at 13 px, never the system's fallback sans.
class ApplicationFont
{
public:
    static QFont font();
    // Makes font() the application's font; run once at start.
    static void install();
};
