#pragma once

// A window holding what the user typed or chose for a record the store does
// not have yet (the new-record windows). A quit asks each open one before
// the app ends (the windows registered with the screen host).
class PendingInput
{
public:
    virtual ~PendingInput() = default;

    // Whether the user typed or chose anything in the window.
    virtual bool holdsInput() const = 0;
    // Before a quit: a window holding input asks its close question; "Save"
    // saves as its Save button does, "Don't Save" closes it. False when the
    // quit is to stop: "Cancel", or a Save that its checks refused (the
    // window in front with its usual response). An untouched window is left
    // as it is (true).
    virtual bool settleBeforeQuit() = 0;
};
