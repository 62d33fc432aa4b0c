#pragma once

#include <QFont>

// The face of everything that sets no font of its own (menus, alerts, tool
// tips, plain fields): Inter at 13 px, never the system's fallback sans.
class ApplicationFont
{
public:
    static QFont font();
    // Makes font() the application's font and starts reading the system's
    // font list beside the launch; run once at start, after the application
    // object. The display faces (QMFont) register on their first use.
    static void install();
};
