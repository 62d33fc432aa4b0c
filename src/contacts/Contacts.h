#pragma once

// The contacts screens' part of the app's start-up: the "People" list and the
// group tabs of the sidebar, the contact panel of every contact opener and
// the toolbar's new-contact window.
class Contacts
{
public:
    static void install();
};
