#pragma once

// Connects the system-calendar bridge to the app: the bridge itself, the
// store's and the life cycle's calendar hooks and the settings window. Called
// by main() and the probe before the first store access.
class CalendarWiring
{
public:
    static void install();
};
