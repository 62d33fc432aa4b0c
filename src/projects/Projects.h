#pragma once

// The projects screens' part of the app's start-up: the "Projects" list of
// the sidebar, the toolbar's new-project window and the project panel of
// every project opener.
class Projects
{
public:
    static void install();
};
