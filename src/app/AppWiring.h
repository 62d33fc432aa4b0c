#pragma once

// The app's composition root: the one place that sets every upward slot
// (UpwardSlot, listed by the SlotRegistry) and registers the screens the
// shell opens by name. main() and the probe call install() once, before the
// first store access; the wiring test runs it and fails on any slot left
// unset. A subsystem that adds a slot sets it here.
class AppWiring
{
public:
    static void install();
    // The app's look, set once the QApplication is made: formats of a C or
    // POSIX locale are en_US's, Inter is every widget's face, every pane
    // scrolls with the kit's thin bars, focus shows as the kit's ring.
    static void installAppearance();

    // Parts of install(), for tests that drive one layer with the app's
    // own wiring.
    static void installStoreHooks();
    static void installCalendarHooks();
    static void installScreens();
};
