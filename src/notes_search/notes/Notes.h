#pragma once

// The notes screens' part of the app's start-up: the "Notes" list of the
// sidebar, the note panel of every note opener and the toolbar's new-note
// window.
class Notes
{
public:
    static void install();
};
