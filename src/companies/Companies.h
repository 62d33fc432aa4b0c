#pragma once

// The companies screens' part of the app's start-up: the "Companies" list of
// the sidebar, the company panel of every company opener and the toolbar's
// new-company window.
class Companies
{
public:
    static void install();
};
